// Host time. Every clock reading and every sleep
// goes through the monotonic clock, so wall-clock adjustments never stretch or
// cut a frame.
#include "host/frame/host_time.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

constexpr uint64_t kNsPerSecond = 1000000000ull;

uint64_t system_counter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

// A relative monotonic sleep that resumes after signals for the time left.
void system_sleep_ns(uint64_t ns) {
    timespec req{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
    timespec rem{};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &rem) == EINTR) req = rem;
}

const PsxHostClock kSystemClock = {system_counter, kNsPerSecond, system_sleep_ns};
PsxHostClock s_clock = kSystemClock;

constexpr uint64_t kSpinUs = 300;   // the last stretch before a deadline is spun
constexpr uint64_t kEarlyUs = 200;  // sleeps end this much before the deadline

uint64_t ticks_to_us(uint64_t ticks, uint64_t frequency) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * 1000000u / frequency);
}

}  // namespace

extern "C" {

void psx_host_time_set_clock(const PsxHostClock* clock) {
    s_clock = (clock && clock->counter && clock->frequency && clock->sleep_ns) ? *clock : kSystemClock;
}

uint64_t psx_host_counter(void) { return s_clock.counter(); }
uint64_t psx_host_counter_frequency(void) { return s_clock.frequency; }

uint64_t psx_host_mono_ms(void) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(s_clock.counter()) * 1000u /
                                 s_clock.frequency);
}

void psx_host_sleep_micros(uint32_t us) {
    if (us == 0) return;
    s_clock.sleep_ns(static_cast<uint64_t>(us) * 1000u);
}

void psx_host_sleep_ms(uint32_t ms) {
    if (ms == 0) return;
    s_clock.sleep_ns(static_cast<uint64_t>(std::min<uint32_t>(ms, 1000000u)) * 1000000u);
}

uint64_t psx_host_wait_until(uint64_t deadline, uint64_t frequency, uint64_t max_ticks) {
    if (frequency == 0 || max_ticks == 0 || deadline == 0) return 0;
    const uint64_t start = s_clock.counter();
    if (start >= deadline) return 0;
    if (deadline - start > max_ticks) deadline = start + max_ticks;
    const uint64_t slice = std::min(max_ticks, frequency);
    uint64_t now = start;
    while (now < deadline) {
        const uint64_t remaining_us = ticks_to_us(std::min(deadline - now, slice), frequency);
        if (remaining_us > kSpinUs) {
            psx_host_sleep_micros(static_cast<uint32_t>(remaining_us - kEarlyUs));
        }
        now = s_clock.counter();
    }
    return now - start;
}

uint64_t psx_host_deadline_sleep_us(uint64_t now, uint64_t deadline, uint64_t frequency,
                                    uint64_t max_ticks) {
    if (now >= deadline || max_ticks == 0 || frequency == 0) return 0;
    const uint64_t r = std::min({deadline - now, max_ticks, frequency});
    const uint64_t u = ticks_to_us(r, frequency);
    return u > kSpinUs ? u - kEarlyUs : 0;
}

uint64_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t frequency,
                               uint64_t max_ticks) {
    if (now >= deadline || frequency == 0) return 0;
    const uint64_t m = static_cast<uint64_t>(
        static_cast<unsigned __int128>(std::min(max_ticks, deadline - now)) * 1000u / frequency);
    return m >= 2 ? m - 1 : 0;
}

void frame_pacer_wait(uint64_t* pacer, double period_ms) {
    if (!pacer) return;
    const uint64_t frequency = s_clock.frequency;
    const double ticks = period_ms / 1000.0 * static_cast<double>(frequency);
    const uint64_t period = ticks > 0 ? static_cast<uint64_t>(ticks) : 0;
    const uint64_t now = s_clock.counter();
    const uint64_t deadline = *pacer;
    if (deadline == 0 || deadline + 12 * period <= now) {
        *pacer = now + period;
        return;
    }
    if (now < deadline) psx_host_wait_until(deadline, frequency, period);
    *pacer = deadline + period;
}

int psx_build_idle_wait_configure(void) { return -1; }

}  // extern "C"
