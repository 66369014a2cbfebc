#include "debug/video_telemetry.h"

#include "debug/host_frame_diag.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kIntervals = 4096;

std::atomic<uint64_t> s_presents{0};
std::atomic<uint64_t> s_errors{0};
std::atomic<uint32_t> s_status_available{0};
std::atomic<uint32_t> s_intervals[kIntervals];
std::atomic<uint64_t> s_cadence_count{0};
std::atomic<uint64_t> s_cadence_version{0};
std::atomic<uint8_t> s_cadence_reset{0};
uint64_t s_last_present_us = 0;
bool s_have_last_present = false;
std::atomic<uint32_t> s_fields[8];
std::atomic<uint32_t> s_generation{0};
// Presents can come from two threads at once: with the present thread on, its
// swaps, and the presents the drawing thread skips for an unchanged picture
// (which count as shown). One present at a time keeps the ring, its count and
// the last present's time whole; readers still take no lock.
std::mutex s_present_turn;
std::atomic<void (*)(void)> s_present_hook_for_test{nullptr};

uint64_t steady_us() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

extern "C" {

void psx_video_telemetry_present_at(int ok, uint64_t now_us) {
    s_status_available.store(ok >= 0 ? 1u : 0u);
    if (ok == 0) {
        s_errors.fetch_add(1);
        return;
    }
    s_presents.fetch_add(1);
    std::lock_guard<std::mutex> turn(s_present_turn);
    s_cadence_version.fetch_add(1);
    if (auto* hook = s_present_hook_for_test.load()) hook();
    if (s_cadence_reset.exchange(0)) {
        s_cadence_count.store(0);
    } else if (s_have_last_present && s_last_present_us < now_us) {
        const uint64_t d = now_us - s_last_present_us;
        const uint64_t n = s_cadence_count.load();
        s_intervals[n % kIntervals].store(static_cast<uint32_t>(std::min<uint64_t>(d, 0xFFFFFFFFull)));
        s_cadence_count.store(n + 1);
    }
    s_last_present_us = now_us;
    s_have_last_present = true;
    s_cadence_version.fetch_add(1);
}

void psx_video_telemetry_present(int ok) { psx_video_telemetry_present_at(ok, steady_us()); }

void psx_video_telemetry_compose(int backend, int scale, int a, int b, int width, int height, int c, int d) {
    s_generation.fetch_add(1);
    const int values[8] = {backend, scale, a, b, width, height, c, d};
    for (int i = 0; i < 8; ++i) s_fields[i].exchange(static_cast<uint32_t>(values[i]));
    s_generation.fetch_add(1);
}

void psx_video_telemetry_cadence(int window_ms, int reset, PsxVideoCadence* out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    static uint32_t taken[kIntervals];
    uint32_t n = 0;
    bool valid = false;
    for (int attempt = 0; attempt < 3 && !valid; ++attempt) {
        const uint64_t v = s_cadence_version.load();
        if (v & 1) continue;
        n = 0;
        if (!s_cadence_reset.load()) {
            const uint64_t count = s_cadence_count.load();
            const uint64_t held = std::min<uint64_t>(count, kIntervals);
            const uint64_t limit = window_ms > 0 ? static_cast<uint64_t>(window_ms) * 1000 : ~0ull;
            uint64_t sum = 0;
            for (uint64_t k = 0; k < held; ++k) {
                const uint32_t iv = s_intervals[(count - 1 - k) % kIntervals].load();
                if (window_ms > 0 && sum + iv > limit) break;
                sum += iv;
                taken[n++] = iv;
            }
        }
        valid = s_cadence_version.load() == v;
    }
    if (reset) s_cadence_reset.exchange(1);
    if (!valid) return;
    out->valid = 1;
    if (n == 0) return;
    std::sort(taken, taken + n);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum += taken[i];
    out->count = n;
    out->mean = static_cast<uint32_t>(sum / n);
    out->p50 = taken[n / 2];
    out->p95 = taken[(95 * n - 95) / 100];
    out->p99 = taken[(99 * n - 99) / 100];
    out->max = taken[n - 1];
    for (uint32_t i = 0; i < n; ++i) {
        if (2ull * taken[i] > 3ull * out->p50) ++out->hitches;
    }
    out->span_ms = static_cast<double>(sum) / 1000.0;
    out->fps = sum ? static_cast<double>(n) * 1000000.0 / static_cast<double>(sum) : 0.0;
}

int psx_video_telemetry_cadence_json(int window_ms, int reset, char* buffer, int size) {
    PsxVideoCadence c;
    psx_video_telemetry_cadence(window_ms, reset, &c);
    if (!buffer || size <= 0) return 0;
    const int n = std::snprintf(buffer, static_cast<size_t>(size),
                                "\"valid\":%s,\"measurement\":\"host_api_completion\",\"swaps\":%u,\"span_ms\":%.1f,"
                                "\"fps\":%.2f,\"mean_us\":%u,\"p50_us\":%u,\"p95_us\":%u,\"p99_us\":%u,\"max_us\":%u,"
                                "\"hitches\":%u",
                                c.valid ? "true" : "false", c.count, c.span_ms, c.fps, c.mean, c.p50, c.p95, c.p99,
                                c.max, c.hitches);
    return n < 0 ? 0 : std::min(n, size - 1);
}

void psx_video_telemetry_snapshot(PsxVideoTelemetrySnapshot* out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    out->presents = s_presents.load();
    out->errors = s_errors.load();
    out->status_available = s_status_available.load();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t g = s_generation.load();
        if (g == 0 || (g & 1)) continue;
        uint32_t v[8];
        for (int i = 0; i < 8; ++i) v[i] = s_fields[i].load();
        if (s_generation.load() != g) continue;
        out->composition_valid = 1;
        out->backend = v[0];
        out->scale = v[1];
        for (int i = 0; i < 6; ++i) out->fields[i] = v[2 + i];
        return;
    }
}

void psx_video_telemetry_set_present_hook_for_test(void (*hook)(void)) { s_present_hook_for_test = hook; }

void psx_video_telemetry_reset_for_test(void) {
    s_presents.store(0);
    s_errors.store(0);
    s_status_available.store(0);
    for (auto& i : s_intervals) i.store(0);
    s_cadence_count.store(0);
    s_cadence_version.store(0);
    s_cadence_reset.store(0);
    s_last_present_us = 0;
    s_have_last_present = false;
    for (auto& f : s_fields) f.store(0);
    s_generation.store(0);
}

}  // extern "C"
