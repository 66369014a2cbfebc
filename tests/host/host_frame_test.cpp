// The host frame's cadence on a simulated clock: which vblanks are
// presented and how long each waits, in normal play, fast forward and
// headless runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/host_frame.h"
#include "host/host_input.h"
#include "host/host_osd.h"
#include "host/host_time.h"
#include "host/present_cadence.h"
#include "host/start_flags.h"
#include "host/sw_present.h"
#include "host/video_settings.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_ports.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000ull;

struct SimClock {
    uint64_t now = 1000000000ull;
    uint64_t slept = 0;
};
SimClock* g_sim = nullptr;
uint64_t sim_counter() { return g_sim->now += 1000; }
void sim_sleep(uint64_t ns) {
    g_sim->slept += ns;
    g_sim->now += ns;
}

class HostFrame : public testing::Test {
protected:
    void SetUp() override {
        g_sim = &sim_;
        const PsxHostClock clock{sim_counter, 1000000000ull, sim_sleep};
        psx_host_time_set_clock(&clock);
        psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, nullptr);
        psx_video_timing_set_pal(0);
        reset();
    }
    void TearDown() override {
        reset();
        psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, nullptr);
        psx_host_time_set_clock(nullptr);
        g_sim = nullptr;
    }
    static void reset() {
        host_frame_reset();
        present_cadence_reset();
        video_settings_reset();
        sw_present_reset();
        host_osd_reset();
        g_manual_turbo_latched = 0;
        g_headless = 0;
    }
    // Runs n vblanks; answers the simulated time of each presented frame.
    std::vector<uint64_t> run(int n) {
        std::vector<uint64_t> presents;
        for (int i = 0; i < n; ++i) {
            const uint64_t before = host_frame_presented_count();
            sdl_vblank_present();
            if (host_frame_presented_count() != before) presents.push_back(sim_.now);
        }
        return presents;
    }
    SimClock sim_;
};

TEST_F(HostFrame, EveryVblankIsPresentedAtTheGuestPeriod) {
    const uint64_t frames_before = s_frame_count;
    const std::vector<uint64_t> t = run(6);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(s_frame_count, frames_before + 6);
    for (size_t i = 2; i < t.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(t[i] - t[i - 1]) / kNsPerMs, kNtscFramePeriodMs, 0.05) << i;
    }
}

TEST_F(HostFrame, FastForwardPresentsEveryThirdVblankAtAThirdOfThePeriod) {
    psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, "3");
    present_cadence_read_env();
    g_manual_turbo_latched = 1;
    const std::vector<uint64_t> t = run(12);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(psx_presentation_fast_forward(), 1);
    for (size_t i = 2; i < t.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(t[i] - t[i - 1]) / kNsPerMs, kNtscFramePeriodMs, 0.05)
            << "three vblanks of a third of the period each";
    }
}

TEST_F(HostFrame, UncappedFastForwardPresentsEveryFourthVblankWithoutPacing) {
    psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, "max");
    present_cadence_read_env();
    g_manual_turbo_latched = 1;
    const std::vector<uint64_t> t = run(12);
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(sim_.slept, 0u);
}

TEST_F(HostFrame, HeadlessNeverPacesNorPresents) {
    g_headless = 1;
    const uint64_t frames_before = s_frame_count;
    EXPECT_TRUE(run(5).empty());
    EXPECT_EQ(sim_.slept, 0u);
    EXPECT_EQ(s_frame_count, frames_before + 5) << "the frame still counts every vblank";
    HostFrameResult r;
    sdl_vblank_present_body(&r);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.netplay_step, 0);
}

}  // namespace
