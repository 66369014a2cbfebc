#include "debug/latency_ring.h"

#include "debug/host_frame_diag.h"
#include "debug/reply_text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr uint64_t kBusy = ~0ull;
constexpr int kSamples = 4096;

struct Entry {
    std::atomic<uint64_t> stamp[4];  // input, paced, swap_begin, swap_end
    std::atomic<uint64_t> frame;
};

Entry s_ring[LATENCY_RING_FRAMES];
std::atomic<uint64_t> s_counter{0};
thread_local int64_t t_replay_frame = -1;
char s_backend[16] = "?";
std::atomic<int> s_present_mode{1};
uint64_t (*s_now)(void) = nullptr;
uint64_t s_frequency = 0;
double s_samples[kSamples];

uint64_t steady_ticks() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

uint64_t now_ticks() { return s_now ? s_now() : steady_ticks(); }
uint64_t frequency() { return s_now ? s_frequency : 1000000000ull; }

// Without a frequency a tick counts as a second: the factor is 1,000,000.
double ticks_to_us(uint64_t ticks) {
    const uint64_t f = frequency();
    const double us = static_cast<double>(ticks) * 1000000.0;
    return f > 0 ? us / static_cast<double>(f) : us;
}

// Stamps kind into the frame's entry while it still owns it; the entry's
// frame word read after the stamp (which differs when the entry was reused
// meanwhile), or no value when nothing was stamped.
std::optional<uint64_t> store_mark(uint64_t frame, int kind) {
    if (kind < 1 || kind > 3) return std::nullopt;
    const uint64_t counter = s_counter.load();
    if (frame >= counter || counter - frame > LATENCY_RING_FRAMES) return std::nullopt;
    Entry& e = s_ring[frame % LATENCY_RING_FRAMES];
    if (e.frame.load() != frame) return std::nullopt;
    e.stamp[kind].exchange(now_ticks());
    return e.frame.load();
}

struct Stats {
    double mean = 0, min = 0, max = 0, p50 = 0, p95 = 0;
    int n = 0;
};

// Samples of one metric over the last window frames: start and end stamp
// indexes (start -1: the previous frame's input).
Stats collect(uint64_t window, int start, int end) {
    Stats st;
    const uint64_t f = s_counter.load();
    if (f == 0) return st;
    int n = 0;
    for (uint64_t fr = f - std::min<uint64_t>(f, window); fr < f && n < kSamples; ++fr) {
        const Entry& e = s_ring[fr % LATENCY_RING_FRAMES];
        if (e.frame.load() != fr) continue;
        uint64_t a = 0;
        if (start < 0) {
            if (fr == 0) continue;
            const Entry& prev = s_ring[(fr - 1) % LATENCY_RING_FRAMES];
            if (prev.frame.load() != fr - 1) continue;
            a = prev.stamp[0].load();
        } else {
            a = e.stamp[start].load();
        }
        const uint64_t b = e.stamp[end].load();
        if (a == 0 || b == 0 || a > b) continue;
        s_samples[n++] = ticks_to_us(b - a);
    }
    if (n == 0) return st;
    std::sort(s_samples, s_samples + n);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += s_samples[i];
    st.n = n;
    st.mean = sum / n;
    st.min = s_samples[0];
    st.max = s_samples[n - 1];
    st.p50 = s_samples[static_cast<int>(0.5 * n)];
    st.p95 = s_samples[static_cast<int>(0.95 * n)];
    return st;
}

}  // namespace

extern "C" {

void latency_ring_frame_begin(void) {
    const uint64_t frame = s_counter.load();
    Entry& e = s_ring[frame % LATENCY_RING_FRAMES];
    e.frame.exchange(kBusy);
    for (auto& st : e.stamp) st.exchange(0);
    e.frame.exchange(frame);
    e.stamp[0].exchange(now_ticks());
    s_counter.fetch_add(1);
}

int64_t latency_ring_mark(int kind) {
    const uint64_t counter = s_counter.load();
    if (t_replay_frame < 0 && counter == 0) return -1;
    const uint64_t target = t_replay_frame >= 0 ? static_cast<uint64_t>(t_replay_frame) : counter - 1;
    const std::optional<uint64_t> owner = store_mark(target, kind);
    return static_cast<int64_t>(owner ? *owner : target);
}

int latency_ring_mark_frame(uint64_t frame, int kind) {
    const std::optional<uint64_t> owner = store_mark(frame, kind);
    return owner && *owner == frame ? 1 : 0;
}

int64_t latency_ring_current_frame(void) { return static_cast<int64_t>(s_counter.load()) - 1; }

void latency_ring_replay_frame(int64_t frame) { t_replay_frame = frame; }

void latency_ring_restamp_input(void) {
    const uint64_t counter = s_counter.load();
    if (counter == 0) return;
    Entry& e = s_ring[(counter - 1) % LATENCY_RING_FRAMES];
    if (e.frame.load() == counter - 1) e.stamp[0].exchange(now_ticks());
}

void latency_ring_set_backend(const char* name) {
    if (name) std::snprintf(s_backend, sizeof s_backend, "%s", name);
}

void latency_ring_set_present_mode(int mode) { s_present_mode.store(mode); }

int latency_ring_summary_json(char* buffer, int size, int window) {
    const uint64_t w = window <= 0 ? 240 : static_cast<uint64_t>(window);
    CountedText out{buffer, size};
    out.add("{\"backend\":\"%s\",\"present_mode\":%d,\"frames\":%llu", s_backend, s_present_mode.load(),
            static_cast<unsigned long long>(s_counter.load()));
    static const struct {
        const char* name;
        int start, end;
    } kMetrics[] = {{"frame_period", -1, 0}, {"input_to_swap", 0, 2}, {"swap_block", 2, 3}, {"input_to_paced", 0, 1}};
    for (const auto& m : kMetrics) {
        const Stats st = collect(w, m.start, m.end);
        out.add(",\"%s\":{\"mean_us\":%.1f,\"min_us\":%.1f,\"max_us\":%.1f,\"p50_us\":%.1f,\"p95_us\":%.1f,\"n\":%d}",
                m.name, st.mean, st.min, st.max, st.p50, st.p95, st.n);
    }
    out.add("}");
    return out.len;
}

int latency_ring_dump_json(char* buffer, int size, int count) {
    const uint64_t c = count <= 0 ? 120 : static_cast<uint64_t>(count);
    const uint64_t f = s_counter.load();
    CountedText out{buffer, size};
    out.add("[");
    bool first = true;
    uint64_t base = 0;
    for (uint64_t fr = f - std::min<uint64_t>(f, c); fr < f; ++fr) {
        const Entry& e = s_ring[fr % LATENCY_RING_FRAMES];
        if (e.frame.load() != fr) continue;
        uint64_t st[4];
        for (int i = 0; i < 4; ++i) st[i] = e.stamp[i].load();
        if (e.frame.load() != fr) continue;
        if (first) base = st[0];
        double us[4];
        for (int i = 0; i < 4; ++i) {
            us[i] = st[i] == 0 ? -1.0
                               : (st[i] >= base ? ticks_to_us(st[i] - base) : -ticks_to_us(base - st[i]));
        }
        out.add("%s{\"f\":%llu,\"input\":%.1f,\"paced\":%.1f,\"swap_begin\":%.1f,\"swap_end\":%.1f}", first ? "" : ",",
                static_cast<unsigned long long>(fr), us[0], us[1], us[2], us[3]);
        first = false;
        if (out.remaining() < 128) break;
    }
    out.add("]");
    return out.len;
}

void latency_ring_set_clock_for_test(uint64_t (*now)(void), uint64_t freq) {
    s_now = now;
    s_frequency = freq;
}

void latency_ring_reset_for_test(void) {
    for (auto& e : s_ring) {
        e.frame.store(0);
        for (auto& st : e.stamp) st.store(0);
    }
    s_counter.store(0);
    t_replay_frame = -1;
    std::strcpy(s_backend, "?");
    s_present_mode.store(1);
}

}  // extern "C"
