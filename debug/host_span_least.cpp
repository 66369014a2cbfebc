// Smallest working form of the host span ring: lock-free slots chosen by a
// running counter; a slot being written by another thread is skipped.
#include "debug/host_span.h"

#include <atomic>
#include <chrono>

namespace {

struct HostSpan {
    std::atomic<int> busy{0};
    uint64_t start = 0;
    uint32_t duration = 0;
    int argument = 0;
    int kind = 0;
};

constexpr uint32_t kRingSize = 65536;
HostSpan g_ring[kRingSize];
std::atomic<uint64_t> g_next{0};

}  // namespace

extern "C" {

uint64_t host_span_begin(void) {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void host_span_end(int kind, uint64_t start, int argument) {
    const uint64_t now = host_span_begin();
    const uint64_t took = now > start ? now - start : 0;
    if (took < 50) return;
    HostSpan& slot = g_ring[g_next.fetch_add(1, std::memory_order_relaxed) % kRingSize];
    int idle = 0;
    if (!slot.busy.compare_exchange_strong(idle, 1, std::memory_order_acquire)) return;
    slot.start = start;
    slot.duration = took > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(took);
    slot.argument = argument;
    slot.kind = kind;
    slot.busy.store(0, std::memory_order_release);
}

uint64_t host_span_recorded(void) { return g_next.load(std::memory_order_relaxed); }

}
