#include "debug/host_span.h"

#include "platform/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kSpanSlots = 65536;
constexpr uint64_t kFrameSlots = 131072;

struct SpanSlot {
    std::atomic<uint32_t> lock{0};
    uint64_t stamp = 0;
    HostSpan span{};
};

struct FrameSlot {
    std::atomic<uint32_t> lock{0};
    uint64_t stamp = 0;
    uint64_t time_us = 0;
    uint32_t frame = 0, value1 = 0, value2 = 0, page_faults = 0, read_kib = 0;
};

SpanSlot s_spans[kSpanSlots];
FrameSlot s_frames[kFrameSlots];
std::atomic<uint64_t> s_span_seq{0};
std::atomic<uint64_t> s_frame_seq{0};
std::atomic<uint64_t> s_origin_us{0};
std::atomic<uint32_t> s_cur_frame{0};
std::atomic<uint32_t> s_emu_tid{0};

uint64_t raw_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// Bytes the process has read through its read calls (the system's own
// count, cached file data included), 0 when the system does not tell.
uint64_t process_read_bytes() {
    static const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* at = std::strstr(text, "rchar:");
    return at ? std::strtoull(at + 6, nullptr, 10) : 0;
}

bool try_lock(std::atomic<uint32_t>& l) {
    uint32_t expected = 0;
    return l.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void unlock(std::atomic<uint32_t>& l) { l.store(0, std::memory_order_release); }

}  // namespace

extern "C" {

uint64_t host_clock_us(void) {
    uint64_t now = raw_us();
    if (now == 0) now = 1;
    uint64_t origin = s_origin_us.load();
    if (origin == 0) {
        uint64_t expected = 0;
        s_origin_us.compare_exchange_strong(expected, now);
        origin = s_origin_us.load();
    }
    return now > origin ? now - origin : 0;
}

uint64_t host_span_begin(void) { return host_clock_us(); }

void host_span_record(int kind, uint64_t start_us, uint64_t duration_us, uint32_t argument) {
    if (duration_us < 50) return;
    const uint64_t seq = s_span_seq.fetch_add(1);
    SpanSlot& slot = s_spans[seq % kSpanSlots];
    if (!try_lock(slot.lock)) return;
    if (seq >= slot.stamp) {
        slot.span.start_us = start_us;
        slot.span.duration_us = duration_us > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(duration_us);
        slot.span.frame = s_cur_frame.load(std::memory_order_relaxed);
        slot.span.argument = argument;
        slot.span.kind = static_cast<uint16_t>(kind);
        slot.span.on_frame_thread = Tamarind::platform::current_thread_id() == s_emu_tid.load() ? 1 : 0;
        slot.stamp = seq + 1;
    }
    unlock(slot.lock);
}

void host_span_end(int kind, uint64_t start_us, int argument) {
    const uint64_t now = host_clock_us();
    if (now < start_us) return;
    host_span_record(kind, start_us, now - start_us, static_cast<uint32_t>(argument));
}

uint64_t host_span_total(void) { return s_span_seq.load(); }
uint64_t host_span_recorded(void) { return s_span_seq.load(); }

int host_span_get(uint64_t seq, HostSpan* out) {
    const uint64_t total = s_span_seq.load();
    if (!out || seq >= total || total - seq > kSpanSlots) return 0;
    SpanSlot& slot = s_spans[seq % kSpanSlots];
    if (!try_lock(slot.lock)) return 0;
    const bool ok = slot.stamp == seq + 1;
    if (ok) *out = slot.span;
    unlock(slot.lock);
    return ok ? 1 : 0;
}

const char* host_span_kind_name(uint32_t kind) {
    static const char* const kNames[] = {"none",         "autocapture_tick", "provider_poll",     "publish_commit",
                                         "loader_rescan", "dll_register",     "lazy_load",         "capture_on_dma",
                                         "capture_before_dma", "ac_request",  "ac_done_join",      "ac_prepare_image",
                                         "ac_child",     "overlay_dispatch",  "mod_work",          "frame_present",
                                         "disc_read"};
    return kind <= 16 ? kNames[kind] : "?";
}

void host_frame_stamp(uint64_t frame64, uint32_t value1, uint32_t value2) {
    const uint32_t frame = static_cast<uint32_t>(frame64);
    s_emu_tid.store(Tamarind::platform::current_thread_id());
    s_cur_frame.store(frame);
    const uint64_t seq = s_frame_seq.fetch_add(1);
    FrameSlot& slot = s_frames[seq % kFrameSlots];
    if (!try_lock(slot.lock)) return;
    if (seq >= slot.stamp) {
        rusage ru{};
        const bool have = getrusage(RUSAGE_SELF, &ru) == 0;
        slot.time_us = host_clock_us();
        slot.frame = frame;
        slot.value1 = value1;
        slot.value2 = value2;
        slot.page_faults = have ? static_cast<uint32_t>(ru.ru_minflt + ru.ru_majflt) : 0;
        slot.read_kib = static_cast<uint32_t>(process_read_bytes() / 1024);
        slot.stamp = seq + 1;
    }
    unlock(slot.lock);
}

uint64_t host_frame_stamp_total(void) { return s_frame_seq.load(); }

int host_frame_stamp_get(uint64_t seq, uint32_t* frame, uint64_t* time_us, uint32_t* value1, uint32_t* value2,
                         uint32_t* page_faults, uint32_t* read_kib) {
    const uint64_t total = s_frame_seq.load();
    if (seq >= total || total - seq > kFrameSlots) return 0;
    FrameSlot& slot = s_frames[seq % kFrameSlots];
    if (!try_lock(slot.lock)) return 0;
    const bool ok = slot.stamp == seq + 1;
    if (ok) {
        if (frame) *frame = slot.frame;
        if (time_us) *time_us = slot.time_us;
        if (value1) *value1 = slot.value1;
        if (value2) *value2 = slot.value2;
        if (page_faults) *page_faults = slot.page_faults;
        if (read_kib) *read_kib = slot.read_kib;
    }
    unlock(slot.lock);
    return ok ? 1 : 0;
}

}  // extern "C"
