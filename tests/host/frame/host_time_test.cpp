#include "host/frame/host_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Simulated clock in nanoseconds: every reading advances it by a step, every
// sleep advances it by the time slept and is recorded.
struct SimClock {
    uint64_t now = 1000000000ull;
    uint64_t step = 1000;  // 1 us per counter read
    std::vector<uint64_t> sleeps;
    int reads = 0;
};
SimClock* g_sim = nullptr;

uint64_t sim_counter() {
    ++g_sim->reads;
    g_sim->now += g_sim->step;
    return g_sim->now;
}
void sim_sleep(uint64_t ns) {
    g_sim->sleeps.push_back(ns);
    g_sim->now += ns;
}

class HostTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sim = &sim;
        const PsxHostClock clock{sim_counter, 1000000000ull, sim_sleep};
        psx_host_time_set_clock(&clock);
    }
    void TearDown() override {
        psx_host_time_set_clock(nullptr);
        g_sim = nullptr;
        psx_video_timing_set_pal(0);
    }
    SimClock sim;
};

constexpr uint64_t kFreq = 1000000000ull;  // ns ticks
constexpr uint64_t kMs = 1000000ull;

TEST_F(HostTimeTest, FreshPacerStartsWithoutWaiting) {
    uint64_t pacer = 0;
    frame_pacer_wait(&pacer, 20.0);
    EXPECT_TRUE(sim.sleeps.empty());
    EXPECT_EQ(pacer, sim.now + 20 * kMs);
}

TEST_F(HostTimeTest, NoPacerIsNoWait) {
    frame_pacer_wait(nullptr, 20.0);
    EXPECT_TRUE(sim.sleeps.empty());
    EXPECT_EQ(sim.reads, 0) << "the clock is not even read";
}

TEST_F(HostTimeTest, PacerCatchesUpWhenLateAndRestartsAfterTwelvePeriods) {
    const uint64_t period = 20 * kMs;
    // Five periods late: no wait, the deadline moves by one period.
    uint64_t pacer = sim.now - 5 * period;
    const uint64_t late5 = pacer;
    frame_pacer_wait(&pacer, 20.0);
    EXPECT_TRUE(sim.sleeps.empty());
    EXPECT_EQ(pacer, late5 + period);
    // Twelve periods late: restart one period from now.
    pacer = sim.now - 12 * period;
    frame_pacer_wait(&pacer, 20.0);
    EXPECT_TRUE(sim.sleeps.empty());
    EXPECT_EQ(pacer, sim.now + period);
}

TEST_F(HostTimeTest, PacerWaitsForAFutureDeadlineAndSpinsTheEnd) {
    uint64_t pacer = sim.now + 10 * kMs;
    const uint64_t deadline = pacer;
    frame_pacer_wait(&pacer, 20.0);
    EXPECT_EQ(pacer, deadline + 20 * kMs);
    EXPECT_GE(sim.now, deadline);
    ASSERT_FALSE(sim.sleeps.empty());
    // The first sleep ends 200 us early; the rest is spun (1 us per read).
    EXPECT_EQ(sim.sleeps.front(), 10 * kMs - 2000 - 200000);
    EXPECT_LT(sim.now - deadline, 1000u + 1000u);
}

TEST_F(HostTimeTest, WaitUntilOnlySpinsTheLast300Microseconds) {
    const uint64_t deadline = sim.now + 250000;
    const uint64_t waited = psx_host_wait_until(deadline, kFreq, 20 * kMs);
    EXPECT_TRUE(sim.sleeps.empty());
    EXPECT_GE(waited, 250000u - 1000u);
    EXPECT_GE(sim.now, deadline);
}

TEST_F(HostTimeTest, WaitUntilNeverWaitsPastMaxTicks) {
    const uint64_t start = sim.now;
    psx_host_wait_until(sim.now + 1000 * kMs, kFreq, 5 * kMs);
    EXPECT_LT(sim.now - start, 5 * kMs + 3000);
    EXPECT_EQ(psx_host_wait_until(0, kFreq, 5), 0u);
    EXPECT_EQ(psx_host_wait_until(sim.now + 10, 0, 5), 0u);
    EXPECT_EQ(psx_host_wait_until(sim.now + 10, kFreq, 0), 0u);
    EXPECT_EQ(psx_host_wait_until(1, kFreq, 5), 0u);  // already passed
}

TEST(HostTimeBudget, DeadlineSleepMicroseconds) {
    struct Case {
        uint64_t now, deadline, max_ticks;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, 1 * kMs, 1000 * kMs, 800},     // 1 ms to go
        {0, 300000, 1000 * kMs, 0},        // 0.3 ms to go
        {0, 301000, 1000 * kMs, 101},      // just past the spin window
        {5, 5, 1000 * kMs, 0},             // now at the deadline
        {0, 10 * kMs, 2 * kMs, 1800},      // capped by max_ticks
        {0, 5000 * kMs, 10000 * kMs, 999800},  // capped at one second
        {0, 10 * kMs, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(psx_host_deadline_sleep_us(c.now, c.deadline, kFreq, c.max_ticks), c.expected)
            << c.deadline;
    }
    EXPECT_EQ(psx_host_deadline_sleep_us(0, 10, 0, 10), 0u);
}

TEST(HostTimeBudget, FramePacingSleepMilliseconds) {
    EXPECT_EQ(frame_pacing_sleep_ms(0, 1500000, kFreq, 100 * kMs), 0u);
    EXPECT_EQ(frame_pacing_sleep_ms(0, 10 * kMs, kFreq, 100 * kMs), 9u);
    EXPECT_EQ(frame_pacing_sleep_ms(0, 2 * kMs, kFreq, 100 * kMs), 1u);
    EXPECT_EQ(frame_pacing_sleep_ms(0, 10 * kMs, kFreq, 4 * kMs), 3u);
    EXPECT_EQ(frame_pacing_sleep_ms(10, 5, kFreq, 100 * kMs), 0u);
    EXPECT_EQ(frame_pacing_sleep_ms(0, 10 * kMs, 0, 100 * kMs), 0u);
}

TEST_F(HostTimeTest, SleepsAreCappedAndZeroReturnsAtOnce) {
    psx_host_sleep_ms(0);
    psx_host_sleep_micros(0);
    EXPECT_TRUE(sim.sleeps.empty());
    psx_host_sleep_ms(2000000);
    psx_host_sleep_ms(7);
    psx_host_sleep_micros(1500);
    ASSERT_EQ(sim.sleeps.size(), 3u);
    EXPECT_EQ(sim.sleeps[0], 1000000ull * kMs);
    EXPECT_EQ(sim.sleeps[1], 7 * kMs);
    EXPECT_EQ(sim.sleeps[2], 1500000u);
}

TEST_F(HostTimeTest, MonotonicMillisecondsFollowTheCounter) {
    sim.step = 0;
    sim.now = 123456789012ull;
    EXPECT_EQ(psx_host_mono_ms(), 123456u);
}

TEST(HostTimeSystem, SystemClockIsMonotonicAndSleepsAtLeastTheRequest) {
    psx_host_time_set_clock(nullptr);
    EXPECT_EQ(psx_host_counter_frequency(), kFreq);
    const uint64_t a = psx_host_counter();
    psx_host_sleep_micros(500);
    const uint64_t b = psx_host_counter();
    EXPECT_GE(b - a, 500000u);
    EXPECT_GE(psx_host_mono_ms(), a / kMs);
}

TEST(VideoTiming, StandardSetsFrameTimingAndCountsChanges) {
    psx_video_timing_set_pal(0);
    const int gen = psx_video_timing_generation();
    EXPECT_EQ(psx_video_timing_is_pal(), 0);
    EXPECT_EQ(g_psx_vblank_cycles, 564480u);
    EXPECT_EQ(g_psx_hblank_cycles, 2146u);
    EXPECT_EQ(g_psx_lines_per_frame, 263u);
    EXPECT_EQ(psx_video_timing_set_pal(1), 1);
    EXPECT_EQ(psx_video_timing_generation(), gen + 1);
    EXPECT_EQ(psx_video_timing_is_pal(), 1);
    EXPECT_EQ(g_psx_vblank_cycles, 677376u);
    EXPECT_EQ(g_psx_hblank_cycles, 2157u);
    EXPECT_EQ(g_psx_lines_per_frame, 314u);
    // Any true value is PAL: no change.
    EXPECT_EQ(psx_video_timing_set_pal(2), 0);
    EXPECT_EQ(psx_video_timing_generation(), gen + 1);
    EXPECT_EQ(psx_video_timing_set_pal(0), 1);
    EXPECT_EQ(psx_video_timing_generation(), gen + 2);
    EXPECT_EQ(g_psx_vblank_cycles, 33868800u / 60);
    EXPECT_EQ(psx_build_idle_wait_configure(), -1);
}

}  // namespace
