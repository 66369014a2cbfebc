// The render thread's command ring. The producer writes records in place and
// publishes them in batches; the only shared words on the fast path are the
// two cursors and the frame counters. Every sleep and wake goes through one
// lock and two condition variables, and a side signals only when the other
// has said that it sleeps (consumer sleeping, producer waiting).
#include "runtime/gpu/gl/render_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/core/switches.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RT_PAUSE() _mm_pause()
#else
#define RT_PAUSE() ((void)0)
#endif

namespace {

constexpr uint64_t kMinRing = 1u << 20;
constexpr int kDefaultPublishBatch = 32;
constexpr uint64_t kPublishBytes = 0x3FFF;
constexpr uint64_t kWakeBytes = 0x1FFFF;
constexpr uint32_t kWakeCommits = 255;
constexpr int kSpins = 4096;
constexpr int kEvents = 64;
constexpr int16_t kFrameMarker = static_cast<int16_t>(0x8000);

std::atomic<uint64_t (*)(void)> s_test_clock{nullptr};

uint64_t now_ns() {
    if (uint64_t (*clock)(void) = s_test_clock.load(std::memory_order_relaxed)) return clock();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct alignas(64) Line {
    std::atomic<uint64_t> value{0};
};

struct Ring {
    // Shared, one group per cache line.
    Line published;
    Line produced;
    Line read;
    Line consumed;
    Line busy_ns;
    Line idle_ns;

    std::atomic<int> consumer_sleeping{0};
    std::atomic<int> producer_waiting{0};
    std::atomic<int> running{0};
    std::atomic<int> held{0};
    std::atomic<int> park_request{0};
    std::atomic<int> stop_request{0};
    std::atomic<int> parked{0};
    std::atomic<uint64_t> tick_deadline{0};

    // Producer only.
    uint8_t* base = nullptr;
    uint64_t size = 0;
    uint64_t mask = 0;
    int32_t limit = 1;
    uint64_t write = 0;
    uint64_t cached_read = 0;
    uint64_t unpublished_bytes = 0;
    uint32_t unpublished_records = 0;
    uint64_t open_start = 0;
    uint32_t open_size = 0;
    bool open = false;
    uint64_t bytes_since_wake = 0;
    uint32_t commits_since_wake = 0;
    uint32_t seq = 0;
    int publish_batch = kDefaultPublishBatch;

    // Counters.
    uint64_t records = 0, bytes = 0, acquisitions = 0, releases = 0, refused = 0;
    uint64_t throttle_waits = 0, throttle_ns = 0, room_waits = 0, room_ns = 0, acquire_ns = 0;
    uint64_t high_water = 0;
    std::atomic<uint64_t> backpressure{0};
    uint64_t consumer_signals = 0;  // the producer's signals of the consumer's variable
    RtAcquireEvent events[kEvents] = {};
    uint64_t event_count = 0;

    RtConfig config{};
    std::mutex mu;
    std::condition_variable consumer_cv;
    std::condition_variable producer_cv;
    std::thread thread;
};

Ring s_ring;
thread_local int t_render = 0;

int publish_batch_from_env() {
    const char* v = psx_switch(PSX_SW_RENDER_THREAD_PUBLISH);
    // Only plain digits: strtol would also take leading blanks and a sign.
    if (!v || *v < '0' || *v > '9') return kDefaultPublishBatch;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end != '\0' || n < 1 || n > 4096) return kDefaultPublishBatch;
    return static_cast<int>(n);
}

RtRecordHeader* header_at(uint64_t cursor) {
    return reinterpret_cast<RtRecordHeader*>(s_ring.base + (cursor & s_ring.mask));
}

void publish() {
    s_ring.published.value.exchange(s_ring.write, std::memory_order_seq_cst);
    s_ring.unpublished_bytes = 0;
    s_ring.unpublished_records = 0;
}

void wake_consumer() {
    if (s_ring.consumer_sleeping.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> lock(s_ring.mu);
        ++s_ring.consumer_signals;
        s_ring.consumer_cv.notify_one();
    }
}

void clear_since_wake() {
    s_ring.bytes_since_wake = 0;
    s_ring.commits_since_wake = 0;
}

// Blocks until the ring has room up to `end`. Returns the nanoseconds waited.
uint64_t wait_for_room(uint64_t end) {
    const uint64_t start = now_ns();
    if (s_ring.unpublished_records || s_ring.unpublished_bytes) publish();
    clear_since_wake();
    wake_consumer();
    {
        std::unique_lock<std::mutex> lock(s_ring.mu);
        s_ring.producer_waiting.store(1, std::memory_order_seq_cst);
        s_ring.producer_cv.wait(lock, [&] {
            s_ring.cached_read = s_ring.read.value.load(std::memory_order_seq_cst);
            return end - s_ring.cached_read <= s_ring.size;
        });
        s_ring.producer_waiting.store(0, std::memory_order_seq_cst);
    }
    return now_ns() - start;
}

bool has_room(uint64_t end) {
    if (end - s_ring.cached_read <= s_ring.size) return true;
    s_ring.cached_read = s_ring.read.value.load(std::memory_order_acquire);
    return end - s_ring.cached_read <= s_ring.size;
}

// Producer sleeps on its condition variable until pred holds.
template <typename Pred>
void producer_wait(Pred pred) {
    std::unique_lock<std::mutex> lock(s_ring.mu);
    s_ring.producer_waiting.store(1, std::memory_order_seq_cst);
    s_ring.producer_cv.wait(lock, pred);
    s_ring.producer_waiting.store(0, std::memory_order_seq_cst);
}

void signal_producer() {
    if (s_ring.producer_waiting.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> lock(s_ring.mu);
        s_ring.producer_cv.notify_all();
    }
}

void drain_published() {
    uint64_t read = s_ring.read.value.load(std::memory_order_relaxed);
    uint64_t batch_start = now_ns();
    int since_busy = 0;
    while (read != s_ring.published.value.load(std::memory_order_acquire)) {
        const RtRecordHeader* h = header_at(read);
        if (h->kind != 0) {
            s_ring.config.exec(s_ring.config.user, h, h + 1);
        } else if (h->flags & kFrameMarker) {
            s_ring.consumed.value.fetch_add(1, std::memory_order_seq_cst);
        }
        read += h->size;
        s_ring.read.value.exchange(read, std::memory_order_seq_cst);
        if (++since_busy == 64) {
            const uint64_t t = now_ns();
            s_ring.busy_ns.value.fetch_add(t - batch_start);
            batch_start = t;
            since_busy = 0;
        }
        signal_producer();
    }
    s_ring.busy_ns.value.fetch_add(now_ns() - batch_start);
}

void run_tick() {
    const uint64_t deadline = s_ring.tick_deadline.load();
    if (!s_ring.config.tick || deadline == 0) return;
    const uint64_t t = now_ns();
    if (t < deadline) return;
    s_ring.tick_deadline.store(0);
    const uint64_t next = s_ring.config.tick(s_ring.config.user, t);
    s_ring.busy_ns.value.fetch_add(now_ns() - t);
    if (next != 0) {
        const uint64_t meanwhile = s_ring.tick_deadline.load();
        if (meanwhile == 0 || next < meanwhile) s_ring.tick_deadline.store(next);
    }
}

bool ring_empty() {
    return s_ring.published.value.load(std::memory_order_seq_cst) ==
           s_ring.read.value.load(std::memory_order_relaxed);
}

void render_main() {
    t_render = 1;
    s_ring.config.make_current(s_ring.config.user, 1);
    bool left_parked = false;
    for (;;) {
        run_tick();
        drain_published();
        if (s_ring.stop_request.load() && ring_empty()) break;
        bool fresh = false;
        for (int i = 0; i < kSpins && !s_ring.park_request.load() && !s_ring.stop_request.load(); ++i) {
            if (!ring_empty()) {
                fresh = true;
                break;
            }
            RT_PAUSE();
        }
        if (fresh) continue;
        const uint64_t idle_start = now_ns();
        {
            std::unique_lock<std::mutex> lock(s_ring.mu);
            s_ring.consumer_sleeping.store(1, std::memory_order_seq_cst);
            auto idle = [] {
                return ring_empty() && !s_ring.park_request.load() && !s_ring.stop_request.load();
            };
            while (idle()) {
                const uint64_t deadline = s_ring.config.tick ? s_ring.tick_deadline.load() : 0;
                if (deadline == 0) {
                    s_ring.consumer_cv.wait(lock);
                    continue;
                }
                const uint64_t t = now_ns();
                if (t >= deadline) break;
                const uint64_t ms = std::max<uint64_t>(1, (deadline - t + 999999) / 1000000);
                s_ring.consumer_cv.wait_for(lock, std::chrono::milliseconds(ms));
                if (now_ns() >= deadline) break;
            }
            s_ring.consumer_sleeping.store(0, std::memory_order_seq_cst);
        }
        // Only the sleep is idle: while parked the emulation thread draws.
        s_ring.idle_ns.value.fetch_add(now_ns() - idle_start);
        if (s_ring.park_request.load() && ring_empty()) {
            s_ring.config.make_current(s_ring.config.user, 0);
            std::unique_lock<std::mutex> lock(s_ring.mu);
            s_ring.parked.store(1);
            s_ring.producer_cv.notify_all();
            s_ring.consumer_cv.wait(lock, [] { return !s_ring.park_request.load() || s_ring.stop_request.load(); });
            s_ring.parked.store(0);
            if (s_ring.stop_request.load()) {
                left_parked = true;
                lock.unlock();
                if (ring_empty()) break;
            } else {
                lock.unlock();
                s_ring.config.make_current(s_ring.config.user, 1);
            }
        }
    }
    if (!left_parked) s_ring.config.make_current(s_ring.config.user, 0);
    t_render = 0;
}

void reset_ring_state(uint8_t* base, uint64_t size) {
    s_ring.published.value = 0;
    s_ring.produced.value = 0;
    s_ring.read.value = 0;
    s_ring.consumed.value = 0;
    s_ring.busy_ns.value = 0;
    s_ring.idle_ns.value = 0;
    s_ring.consumer_sleeping = 0;
    s_ring.producer_waiting = 0;
    s_ring.held = 0;
    s_ring.park_request = 0;
    s_ring.stop_request = 0;
    s_ring.parked = 0;
    s_ring.tick_deadline = 0;
    s_ring.base = base;
    s_ring.size = size;
    s_ring.mask = size - 1;
    s_ring.write = s_ring.cached_read = 0;
    s_ring.unpublished_bytes = 0;
    s_ring.unpublished_records = 0;
    s_ring.open = false;
    s_ring.open_start = 0;
    s_ring.open_size = 0;
    clear_since_wake();
    s_ring.seq = 0;
    s_ring.records = s_ring.bytes = s_ring.acquisitions = s_ring.releases = s_ring.refused = 0;
    s_ring.throttle_waits = s_ring.throttle_ns = s_ring.room_waits = s_ring.room_ns = 0;
    s_ring.acquire_ns = s_ring.high_water = 0;
    s_ring.backpressure = 0;
    s_ring.consumer_signals = 0;
    std::memset(s_ring.events, 0, sizeof s_ring.events);
    s_ring.event_count = 0;
}

void drain_now() {
    if (s_ring.unpublished_records || s_ring.unpublished_bytes) publish();
    if (s_ring.read.value.load(std::memory_order_seq_cst) == s_ring.write) return;
    clear_since_wake();
    wake_consumer();
    producer_wait([] { return s_ring.read.value.load(std::memory_order_seq_cst) == s_ring.write; });
}

}  // namespace

extern "C" {

int rt_start(const RtConfig* config) {
    if (s_ring.running.load() || !config || !config->exec || !config->make_current) return 0;
    const uint64_t size = config->ring_bytes;
    if (size < kMinRing || (size & (size - 1)) != 0) return 0;
    auto* base = static_cast<uint8_t*>(std::aligned_alloc(64, size));
    if (!base) return 0;
    reset_ring_state(base, size);
    s_ring.config = *config;
    s_ring.limit = config->frames_ahead <= 0 ? 1 : config->frames_ahead;
    s_ring.publish_batch = publish_batch_from_env();
    s_ring.config.make_current(s_ring.config.user, 0);
    s_ring.running = 1;
    try {
        s_ring.thread = std::thread(render_main);
    } catch (...) {
        s_ring.running = 0;
        s_ring.config.make_current(s_ring.config.user, 1);
        std::free(base);
        s_ring.base = nullptr;
        return 0;
    }
    return 1;
}

void rt_stop(void) {
    if (!s_ring.running.load()) return;
    const bool was_held = s_ring.held.load() != 0;
    if (!was_held) drain_now();
    {
        std::lock_guard<std::mutex> lock(s_ring.mu);
        s_ring.park_request = 0;
        s_ring.stop_request = 1;
        ++s_ring.consumer_signals;
        s_ring.consumer_cv.notify_all();
    }
    s_ring.thread.join();
    s_ring.running = 0;
    s_ring.held = 0;
    if (!was_held) s_ring.config.make_current(s_ring.config.user, 1);
    std::free(s_ring.base);
    s_ring.base = nullptr;
}

void* rt_cmd_begin(uint16_t kind, int16_t flags, uint32_t payload_bytes) {
    if (!s_ring.running.load() || s_ring.open || kind == 0) return nullptr;
    const uint64_t size = (static_cast<uint64_t>(payload_bytes) + 31) & ~uint64_t{15};
    if (size > s_ring.size / 2) {
        ++s_ring.refused;
        return nullptr;
    }
    const uint64_t off = s_ring.write & s_ring.mask;
    const uint64_t pad = off + size <= s_ring.size ? 0 : s_ring.size - off;
    const uint64_t start = s_ring.write + pad;
    if (!has_room(start + size)) {
        ++s_ring.room_waits;
        s_ring.room_ns += wait_for_room(start + size);
        s_ring.backpressure.fetch_add(1);
    }
    if (pad) {
        RtRecordHeader* p = header_at(s_ring.write);
        *p = RtRecordHeader{static_cast<uint32_t>(pad), 0, 0, 0, 0};
    }
    RtRecordHeader* h = header_at(start);
    *h = RtRecordHeader{static_cast<uint32_t>(size), kind, flags, payload_bytes, s_ring.seq++};
    s_ring.open = true;
    s_ring.open_start = start;
    s_ring.open_size = static_cast<uint32_t>(size);
    return h + 1;
}

void rt_cmd_commit(void) {
    if (!s_ring.open) return;
    const uint64_t end = s_ring.open_start + s_ring.open_size;
    const uint64_t advance = end - s_ring.write;
    s_ring.write = end;
    s_ring.open = false;
    s_ring.unpublished_bytes += advance;
    ++s_ring.unpublished_records;
    ++s_ring.records;
    s_ring.bytes += s_ring.open_size;
    if (end - s_ring.cached_read > s_ring.high_water) s_ring.high_water = end - s_ring.cached_read;
    s_ring.bytes_since_wake += advance;
    ++s_ring.commits_since_wake;
    if (s_ring.unpublished_records >= static_cast<uint32_t>(s_ring.publish_batch) ||
        s_ring.unpublished_bytes > kPublishBytes) {
        publish();
    }
    if (s_ring.bytes_since_wake > kWakeBytes || s_ring.commits_since_wake > kWakeCommits) {
        clear_since_wake();
        wake_consumer();
    }
}

void rt_kick(void) {
    if (!s_ring.running.load()) return;
    publish();
    clear_since_wake();
    wake_consumer();
}

void rt_frame_end(void) {
    if (!s_ring.running.load()) return;
    if (s_ring.held.load()) {
        s_ring.produced.value.fetch_add(1);
        s_ring.consumed.value.fetch_add(1);
        return;
    }
    s_ring.produced.value.fetch_add(1, std::memory_order_seq_cst);
    const uint64_t end = s_ring.write + 16;
    if (!has_room(end)) wait_for_room(end);
    *header_at(s_ring.write) = RtRecordHeader{16, 0, kFrameMarker, 0, s_ring.seq++};
    s_ring.write = end;
    publish();
    clear_since_wake();
    wake_consumer();
    const uint64_t limit = static_cast<uint64_t>(s_ring.limit);
    auto within = [limit] {
        return s_ring.produced.value.load(std::memory_order_seq_cst) -
                   s_ring.consumed.value.load(std::memory_order_seq_cst) <=
               limit;
    };
    if (within()) return;
    ++s_ring.throttle_waits;
    s_ring.backpressure.fetch_add(1);
    const uint64_t start = now_ns();
    producer_wait(within);
    s_ring.throttle_ns += now_ns() - start;
}

uint64_t rt_frames_ahead(void) {
    const uint64_t p = s_ring.produced.value.load();
    const uint64_t c = s_ring.consumed.value.load();
    return p > c + 1 ? p - c - 1 : 0;
}

void rt_drain(void) {
    if (!s_ring.running.load() || s_ring.held.load()) return;
    drain_now();
}

void rt_acquire(const char* label) {
    if (!s_ring.running.load() || s_ring.held.load()) return;
    const uint64_t start = now_ns();
    drain_now();
    {
        std::lock_guard<std::mutex> lock(s_ring.mu);
        s_ring.park_request = 1;
        ++s_ring.consumer_signals;
        s_ring.consumer_cv.notify_all();
    }
    if (!s_ring.parked.load()) {
        publish();
        wake_consumer();
        producer_wait([] { return s_ring.parked.load() != 0; });
    }
    s_ring.config.make_current(s_ring.config.user, 1);
    s_ring.held = 1;
    ++s_ring.acquisitions;
    const uint64_t waited = now_ns() - start;
    s_ring.acquire_ns += waited;
    s_ring.events[s_ring.event_count % kEvents] =
        RtAcquireEvent{s_ring.produced.value.load(), waited, label ? label : ""};
    ++s_ring.event_count;
}

void rt_release(void) {
    if (!s_ring.running.load() || !s_ring.held.load()) return;
    s_ring.config.make_current(s_ring.config.user, 0);
    {
        std::lock_guard<std::mutex> lock(s_ring.mu);
        s_ring.park_request = 0;
        ++s_ring.consumer_signals;
        s_ring.consumer_cv.notify_all();
    }
    ++s_ring.releases;
    s_ring.held = 0;
}

int rt_held(void) { return s_ring.held.load(); }
int rt_running(void) { return s_ring.running.load(); }
int rt_on_render_thread(void) { return t_render; }
int rt_has_pending_records(void) {
    return s_ring.published.value.load() != s_ring.read.value.load() ? 1 : 0;
}
uint64_t rt_render_idle_ns(void) { return s_ring.idle_ns.value.load(); }
uint64_t rt_backpressure_events(void) { return s_ring.backpressure.load(); }

uint64_t rt_now_ns(void) { return now_ns(); }
void rt_set_clock_for_test(uint64_t (*clock)(void)) { s_test_clock.store(clock); }
uint64_t rt_consumer_signals_for_test(void) { return s_ring.consumer_signals; }

void rt_tick_at(uint64_t ns) {
    if (!t_render || ns == 0) return;
    const uint64_t current = s_ring.tick_deadline.load();
    if (current == 0 || ns < current) s_ring.tick_deadline.store(ns);
}

void rt_get_stats(RtStats* out) {
    if (!out) return;
    *out = RtStats{};
    out->records_committed = s_ring.records;
    out->bytes_committed = s_ring.bytes;
    out->frames_produced = s_ring.produced.value.load();
    out->frames_consumed = s_ring.consumed.value.load();
    out->acquisitions = s_ring.acquisitions;
    out->releases = s_ring.releases;
    out->refused_oversize = s_ring.refused;
    out->frame_throttle_waits = s_ring.throttle_waits;
    out->room_waits = s_ring.room_waits;
    out->frame_throttle_wait_ns = s_ring.throttle_ns;
    out->room_wait_ns = s_ring.room_ns;
    out->acquire_wait_ns = s_ring.acquire_ns;
    out->render_busy_ns = s_ring.busy_ns.value.load();
    out->render_idle_ns = s_ring.idle_ns.value.load();
    out->ring_high_water = s_ring.high_water;
    out->frames_ahead_limit = static_cast<uint32_t>(s_ring.limit);
    out->running = static_cast<uint32_t>(s_ring.running.load());
    out->held = static_cast<uint32_t>(s_ring.held.load());
}

int rt_acquire_events(RtAcquireEvent* out, int n) {
    if (!out || n <= 0) return 0;
    const uint64_t available = s_ring.event_count < kEvents ? s_ring.event_count : kEvents;
    const int count = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n), available));
    for (int i = 0; i < count; ++i) {
        out[i] = s_ring.events[(s_ring.event_count - 1 - static_cast<uint64_t>(i)) % kEvents];
    }
    return count;
}

}  // extern "C"
