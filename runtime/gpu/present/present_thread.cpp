// The present thread. Every slot, queue and statistics access is under one
// lock; the present callback runs outside it. Both sides wait on the same
// condition variable and every state change wakes all waiters.
#include "runtime/gpu/present/present_thread.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

enum SlotState : int { kFree = 0, kProducer = 1, kQueued = 2, kPresenting = 3 };
constexpr int kMaxSlots = 4;

uint64_t now_ns() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct Slot {
    int state = kFree;
    uint64_t payload = 0;
    uint64_t result = 0;
};

struct PresentState {
    PtConfig config{};
    Slot slots[kMaxSlots];
    int queue[kMaxSlots] = {};
    int head = 0;
    int count = 0;
    int current = 0;
    bool running = false;
    bool stop = false;
    bool started = false;
    bool ok = false;
    std::thread thread;
    PtStats stats{};
    bool ever_started = false;
    std::mutex mu;
    std::condition_variable cv;
};

PresentState s_pt;

void present_loop() {
    // Swaps are what the player sees: they come before other threads' work
    // (refused without the right to raise it, which changes nothing else).
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    const int bound = s_pt.config.make_current(s_pt.config.user, 1);
    std::unique_lock<std::mutex> lock(s_pt.mu);
    s_pt.ok = bound != 0;
    s_pt.started = true;
    s_pt.cv.notify_all();
    if (!bound) return;
    for (;;) {
        if (s_pt.count > 0) {
            const int slot = s_pt.queue[s_pt.head];
            s_pt.head = (s_pt.head + 1) % kMaxSlots;
            --s_pt.count;
            Slot& s = s_pt.slots[slot];
            s.state = kPresenting;
            const uint64_t payload = s.payload;
            s.payload = 0;
            lock.unlock();
            const uint64_t start = now_ns();
            const uint64_t result = s_pt.config.present(s_pt.config.user, slot, payload);
            const uint64_t took = now_ns() - start;
            lock.lock();
            ++s_pt.stats.presents;
            s_pt.stats.present_ns_total += took;
            if (took > s_pt.stats.longest_present_ns) s_pt.stats.longest_present_ns = took;
            s.result = result;
            s.state = kFree;
            s_pt.cv.notify_all();
        } else if (s_pt.stop) {
            for (int i = 0; i < s_pt.config.slots; ++i) {
                Slot& s = s_pt.slots[i];
                if (s.result != 0) {
                    if (s_pt.config.dispose) s_pt.config.dispose(s_pt.config.user, s.result);
                    s.result = 0;
                }
            }
            lock.unlock();
            s_pt.config.make_current(s_pt.config.user, 0);
            return;
        } else {
            s_pt.cv.wait(lock);
        }
    }
}

}  // namespace

extern "C" {

int pt_start(const PtConfig* config) {
    if (!config || !config->make_current || !config->present) return 0;
    if (config->slots < 2 || config->slots > kMaxSlots) return 0;
    {
        std::lock_guard<std::mutex> lock(s_pt.mu);
        if (s_pt.running) return 0;
        s_pt.config = *config;
        for (Slot& s : s_pt.slots) s = Slot{};
        s_pt.slots[0].state = kProducer;
        s_pt.current = 0;
        s_pt.head = s_pt.count = 0;
        s_pt.stats = PtStats{};
        s_pt.stats.slots = static_cast<uint32_t>(config->slots);
        s_pt.stop = s_pt.started = s_pt.ok = false;
        s_pt.ever_started = true;
    }
    try {
        s_pt.thread = std::thread(present_loop);
    } catch (...) {
        return 0;
    }
    // The thread raises its own priority as it starts (present_loop).
    std::unique_lock<std::mutex> lock(s_pt.mu);
    s_pt.cv.wait(lock, [] { return s_pt.started; });
    if (s_pt.ok) {
        s_pt.running = true;
        return 1;
    }
    lock.unlock();
    s_pt.thread.join();
    return 0;
}

int pt_stop(void) {
    {
        std::lock_guard<std::mutex> lock(s_pt.mu);
        if (!s_pt.running) return 0;
        s_pt.stop = true;
        s_pt.cv.notify_all();
    }
    s_pt.thread.join();
    std::lock_guard<std::mutex> lock(s_pt.mu);
    s_pt.running = false;
    return 1;
}

int pt_running(void) {
    std::lock_guard<std::mutex> lock(s_pt.mu);
    return s_pt.running ? 1 : 0;
}

int pt_current(void) {
    std::lock_guard<std::mutex> lock(s_pt.mu);
    return s_pt.running ? s_pt.current : -1;
}

int pt_submit(uint64_t payload, uint64_t* out_result, uint64_t* out_wait_ns) {
    if (out_result) *out_result = 0;
    if (out_wait_ns) *out_wait_ns = 0;
    std::unique_lock<std::mutex> lock(s_pt.mu);
    if (!s_pt.running) return -1;
    ++s_pt.stats.submits;
    Slot& cur = s_pt.slots[s_pt.current];
    cur.payload = payload;
    cur.state = kQueued;
    s_pt.queue[(s_pt.head + s_pt.count) % kMaxSlots] = s_pt.current;
    ++s_pt.count;
    if (static_cast<uint32_t>(s_pt.count) > s_pt.stats.queue_high_water) {
        s_pt.stats.queue_high_water = static_cast<uint32_t>(s_pt.count);
    }
    s_pt.cv.notify_all();
    const int n = s_pt.config.slots;
    bool waited = false;
    uint64_t wait_start = 0;
    int found = -1;
    for (;;) {
        for (int i = 1; i <= n; ++i) {
            const int candidate = (s_pt.current + i) % n;
            if (s_pt.slots[candidate].state == kFree) {
                found = candidate;
                break;
            }
        }
        if (found >= 0) break;
        if (!waited) {
            waited = true;
            wait_start = now_ns();
            ++s_pt.stats.waits;
        }
        s_pt.cv.wait(lock);
    }
    if (waited) {
        const uint64_t w = now_ns() - wait_start;
        s_pt.stats.wait_ns += w;
        if (out_wait_ns) *out_wait_ns = w;
    }
    Slot& next = s_pt.slots[found];
    next.state = kProducer;
    s_pt.current = found;
    if (out_result) {
        *out_result = next.result;
    } else if (next.result != 0 && s_pt.config.dispose) {
        s_pt.config.dispose(s_pt.config.user, next.result);
    }
    next.result = 0;
    return found;
}

int pt_optional_room(void) {
    std::lock_guard<std::mutex> lock(s_pt.mu);
    if (!s_pt.running || s_pt.count != 0) return 0;
    int free_slots = 0;
    for (int i = 0; i < s_pt.config.slots; ++i) {
        if (s_pt.slots[i].state == kPresenting) return 0;
        if (s_pt.slots[i].state == kFree) ++free_slots;
    }
    return free_slots >= 2 ? 1 : 0;
}

void pt_drain(void) {
    std::unique_lock<std::mutex> lock(s_pt.mu);
    s_pt.cv.wait(lock, [] {
        if (s_pt.count != 0) return false;
        for (int i = 0; i < kMaxSlots; ++i) {
            if (s_pt.slots[i].state == kPresenting) return false;
        }
        return true;
    });
}

void pt_get_stats(PtStats* out) {
    if (!out) return;
    std::lock_guard<std::mutex> lock(s_pt.mu);
    *out = s_pt.ever_started ? s_pt.stats : PtStats{};
}

}  // extern "C"
