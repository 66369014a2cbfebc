// The host frame's cadence on a simulated clock: which vblanks are
// presented and how long each waits, in normal play, fast forward and
// headless runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/frame/host_frame.h"
#include "host/frame/frame_report.h"
#include "host/frame/host_time.h"
#include "host/frame/frame_fixture.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/input/host_input.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "host/video/dynres.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_ports.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000ull;

using Tamarind::test::reset_host_frame_side;
using Tamarind::test::SimHostClock;

class HostFrame : public testing::Test {
protected:
    void SetUp() override {
        psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, nullptr);
        psx_video_timing_set_pal(0);
        reset();
    }
    void TearDown() override {
        reset();
        psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, nullptr);
        psx_switch_set(PSX_SW_FRAME_REPORT_MS, nullptr);
        psx_switch_set(PSX_SW_FPS_TELEMETRY, nullptr);
        s_fps_telemetry_enabled = -1;
    }
    static void reset() {
        reset_host_frame_side();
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
    SimHostClock sim_;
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

TEST_F(HostFrame, TheNetplayPacingWaitIsCountedWithTheDiagnosticsOn) {
    HostFrameResult r;
    r.netplay_step = 1;
    host_frame_netplay_tail(r);  // the pacer's first wait only starts its clock
    const RuntimePerf saved = g_runtime_perf;
    g_runtime_perf.enabled = 1;
    g_runtime_perf.pacer_ticks = 0;
    const uint64_t slept_before = sim_.slept;
    host_frame_netplay_tail(r);
    const uint64_t slept = sim_.slept - slept_before;
    const uint64_t counted = g_runtime_perf.pacer_ticks;
    g_runtime_perf = saved;
    ASSERT_GT(slept, 0u) << "a session frame waits for the guest period";
    // Each simulated counter read adds a microsecond on top of the sleep.
    EXPECT_GE(counted, slept) << "the wait is added to the pacer's total";
    EXPECT_LT(counted, slept + slept / 10);
}

// Dynamic resolution leaves pacer waits out of the host's work: a session's
// wait is one of them, or the frame looks fully busy and the scale drops.
TEST_F(HostFrame, TheNetplayPacingWaitIsCountedForDynamicResolution) {
    HostFrameResult r;
    r.netplay_step = 1;
    host_frame_netplay_tail(r);  // the pacer's first wait only starts its clock
    const bool was_enabled = dynres_enabled();
    dynres_set_enabled(true);
    const uint64_t counted_before = dynres_pacing_wait_ticks();
    const uint64_t slept_before = sim_.slept;
    host_frame_netplay_tail(r);
    const uint64_t slept = sim_.slept - slept_before;
    const uint64_t counted = dynres_pacing_wait_ticks() - counted_before;
    dynres_set_enabled(was_enabled);
    ASSERT_GT(slept, 0u) << "a session frame waits for the guest period";
    EXPECT_GE(counted, slept) << "the wait is added to dynamic resolution's pacing total";
    EXPECT_LT(counted, slept + slept / 10);
}

// The shorter waits of fast forward are pacer waits too: the diagnostics
// count them as pacer time, not as the guest's.
TEST_F(HostFrame, FastForwardPacingWaitsAreCountedWithTheDiagnosticsOn) {
    psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, "3");
    present_cadence_read_env();
    g_manual_turbo_latched = 1;
    run(1);  // the pacer's first wait only starts its clock
    const RuntimePerf saved = g_runtime_perf;
    g_runtime_perf.initialised = 1;
    g_runtime_perf.enabled = 1;
    g_runtime_perf.frequency = psx_host_counter_frequency();
    g_runtime_perf.pacer_ticks = 0;
    const uint64_t slept_before = sim_.slept;
    run(6);
    const uint64_t slept = sim_.slept - slept_before;
    const uint64_t counted = g_runtime_perf.pacer_ticks;
    g_runtime_perf = saved;
    ASSERT_GT(slept, 0u) << "fast forward at 3x still waits a third of the period";
    EXPECT_GE(counted, slept) << "each fast-forward wait is added to the pacer's total";
    EXPECT_LT(counted, slept + slept / 10);
}

TEST_F(HostFrame, FrameReportGivesTheRateAndTheBusyShareEachInterval) {
    psx_switch_set(PSX_SW_FRAME_REPORT_MS, "1000");
    testing::internal::CaptureStdout();
    run(125);  // about 2.08 s
    std::istringstream out(testing::internal::GetCapturedStdout());
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line, "tamarind: frame report every 1000 ms");
    int reports = 0;
    while (std::getline(out, line)) {
        unsigned long long frames = 0, elapsed = 0;
        double fps = 0, avg = 0, emu = 0, render = 0, load = 0, gen = 0, real = 0;
        int dynres = -1;
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "tamarind: frames=%llu elapsed_ms=%llu fps=%lf avg_fps=%lf emu_busy=%lf%% "
                              "render_busy=%lf%% dynres=%d load=%lf gen_fps=%lf real_fps=%lf",
                              &frames, &elapsed, &fps, &avg, &emu, &render, &dynres, &load, &gen, &real),
                  10)
            << line;
        ++reports;
        EXPECT_GE(elapsed, 1000u * reports);
        EXPECT_NEAR(fps, 59.94, 1.5) << line;
        EXPECT_NEAR(avg, 59.94, 1.5) << line;
        EXPECT_LT(emu, 10.0) << "the simulated frame spends its time in the pacer: " << line;
        EXPECT_EQ(render, 0.0);
        EXPECT_EQ(gen, 0.0) << "no frames are generated";
    }
    EXPECT_EQ(reports, 2);
}

TEST_F(HostFrame, ANegativeFrameReportIntervalIsSilent) {
    psx_switch_set(PSX_SW_FRAME_REPORT_MS, "-5");
    testing::internal::CaptureStdout();
    run(20);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(HostFrame, TheFpsReadoutGivesTheGameRateEverySecond) {
    psx_switch_set(PSX_SW_FPS_TELEMETRY, "1");
    s_fps_telemetry_enabled = -1;
    testing::internal::CaptureStderr();
    run(125);  // about 2.08 s
    std::istringstream out(testing::internal::GetCapturedStderr());
    std::string line;
    int readouts = 0;
    while (std::getline(out, line)) {
        double fps = 0, speed = 0;
        unsigned long long frames = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "[FPS] game: %lf fps (%lfx) | frames: %llu", &fps, &speed, &frames), 3)
            << line;
        EXPECT_NEAR(fps, 59.94, 1.5) << line;  // whole frames in a second
        EXPECT_NEAR(speed, 1.0, 0.03) << line;
        ++readouts;
    }
    EXPECT_EQ(readouts, 2);
    EXPECT_EQ(host_osd_needs_present(), 1) << "the status line is shown";
}

}  // namespace
