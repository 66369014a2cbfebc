// The sample is taken inside the emulation thread's own signal handler (the
// platform sampler), so the globals read there are consistent with the
// instruction pointer, as with a suspended thread.
#include "debug/host_sampler.h"

#include "platform/exit_handlers.h"
#include "platform/stack_trace.h"
#include "platform/thread_sampler.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/ring_storage.h"
#include "runtime/gpu/gpu_ports.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr uint64_t kRing = 1048576;

// The samples' storage (24 MiB) is taken at the first sample.
PsxLazyRing<HostSample, kRing> s_ring;
std::atomic<uint64_t> s_seq{0};
std::atomic<int> s_supported{0};
std::atomic<int> s_stopped{0};
std::atomic<int> s_running{0};
std::mutex s_sample_lock;
uintptr_t s_image_base = 0;
Tamarind::platform::SampledThread s_target;

struct Probe {
    uint32_t frame, render_pass, function, in_exception;
};

void read_guest(void* user) {
    auto* p = static_cast<Probe*>(user);
    p->frame = static_cast<uint32_t>(s_frame_count);
    p->render_pass = g_psx_render_pass_active ? 1 : 0;
    p->function = g_psx_last_fn_entry;
    p->in_exception = psx_get_in_exception() ? 1 : 0;
}

uint64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

void sampler_main() {
    uint64_t deadline = monotonic_ns();
    for (;;) {
        deadline = host_sampler_next_wake_ns(deadline, monotonic_ns());
        const timespec next{static_cast<time_t>(deadline / 1000000000ull),
                            static_cast<long>(deadline % 1000000000ull)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        std::lock_guard<std::mutex> lock(s_sample_lock);
        if (s_stopped.load()) {
            s_running.store(0);
            return;
        }
        uintptr_t pc = 0;
        Probe probe{};
        if (!Tamarind::platform::sample_thread(s_target, &pc, read_guest, &probe, 50)) continue;
        const uint64_t seq = s_seq.load(std::memory_order_relaxed);
        HostSample* slot = s_ring.slot_for(seq);
        if (!slot) continue;
        HostSample& r = *slot;
        r.pc_offset = pc >= s_image_base ? pc - s_image_base : 0;
        r.frame = probe.frame;
        r.render_pass = probe.render_pass;
        r.guest_function = probe.function;
        r.in_exception = probe.in_exception;
        s_seq.store(seq + 1, std::memory_order_release);
    }
}

}  // namespace

extern "C" {

// Wake-ups stay on a 1 ms grid. Like a periodic timer, periods missed while
// the sampler was held up (a late signal answer, a descheduled thread) give
// one wake-up at once, not a burst that would sample the same spot many times.
uint64_t host_sampler_next_wake_ns(uint64_t deadline_ns, uint64_t now_ns) {
    constexpr uint64_t kPeriod = 1000000;
    const uint64_t next = deadline_ns + kPeriod;
    if (now_ns <= next) return next;
    return next + (now_ns - next) / kPeriod * kPeriod;
}

int host_sampler_start(void) {
    if (s_supported.load()) return 1;
    Tamarind::platform::program_text_range(&s_image_base, nullptr, nullptr);
    s_target = Tamarind::platform::sampled_thread_current();
    s_running.store(1);
    try {
        std::thread([] {
            pthread_setname_np(pthread_self(), "psx-host-sampler");
            sampler_main();
        }).detach();
    } catch (...) {
        s_running.store(0);
        return 0;
    }
    s_supported.store(1);
    static bool s_exit_handler = false;
    if (!s_exit_handler) psx_register_exit_handler(host_sampler_stop);
    s_exit_handler = true;
    return 1;
}

void host_sampler_reset_for_test(void) {
    host_sampler_stop();
    while (s_running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_supported.store(0);
    s_stopped.store(0);
}

void host_sampler_stop(void) {
    if (!s_supported.load()) return;
    std::lock_guard<std::mutex> lock(s_sample_lock);
    s_stopped.store(1);
}

int host_sampler_supported(void) { return s_supported.load(); }
uint64_t host_sampler_seq(void) { return s_seq.load(); }
uintptr_t host_sampler_image_base(void) { return s_image_base; }

int host_sampler_get(uint64_t seq, HostSample* out) {
    const uint64_t total = s_seq.load(std::memory_order_acquire);
    if (!out || seq >= total || total - seq > kRing) return 0;
    *out = s_ring.at(seq);
    return 1;
}

}  // extern "C"
