// Present cadence: which clock paces presentation for a given panel, the
// swap interval, the logged decision, the guest standard, and the
// fast-forward multiplier.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/frame/present_cadence.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_presentation.h"

namespace {

uint64_t g_now_ms;
uint64_t fake_clock() { return g_now_ms; }

class Cadence : public testing::Test {
protected:
    void SetUp() override {
        // These cases read the panel from the environment alone: a window
        // another test left open would answer with its display's mode.
        saved_window_ = sdl_window;
        sdl_window = nullptr;
        psx_switch_set(PSX_SW_HOST_REFRESH_HZ, nullptr);
        psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, nullptr);
        psx_video_timing_set_pal(0);
        // Slow presents earlier in the process (a window test under a
        // sanitizer) switch vsync off for good.
        psx_present_vsync_reset();
        saved_vsync_ = g_video_vsync;
        g_video_vsync = 1;
        present_cadence_reset();
    }
    void TearDown() override {
        psx_switch_set(PSX_SW_HOST_REFRESH_HZ, nullptr);
        psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, nullptr);
        psx_video_timing_set_pal(0);
        present_cadence_reset();
        present_cadence_set_clock_for_test(nullptr);
        sdl_window = saved_window_;
        g_video_vsync = saved_vsync_;
    }
    SDL_Window* saved_window_ = nullptr;
    int saved_vsync_ = 1;
    // The panel as the environment reports it (no window: no display mode).
    static std::string panel(const char* hz) {
        psx_switch_set(PSX_SW_HOST_REFRESH_HZ, hz);
        present_cadence_read_env();
        testing::internal::CaptureStdout();
        refresh_host_display_cadence(1, 1);
        log_present_cadence();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Cadence, PanelWithinTwoPercentSetsThePace) {
    const std::string out = panel("60");
    EXPECT_NEAR(g_frame_period_ms, 1000.0 / 60.0, 1e-9);
    EXPECT_EQ(present_effective_swap_interval(), 1);
    EXPECT_EQ(psx_present_vsync_owns_cadence(), 1);
    EXPECT_EQ(present_should_wall_pace(), 1) << "the pacer stays on as a cap";
    EXPECT_EQ(out,
              "tamarind: sync-to-host-refresh: pacing to 60.0 Hz panel (16.6667 ms/frame)\n"
              "tamarind: present cadence: driver vsync (60.0 Hz panel; wall-clock cap 16.6667 ms/frame)\n");
}

TEST_F(Cadence, OtherPanelsKeepTheGuestPace) {
    struct Case {
        const char* hz;
        int interval;
        const char* lines;
    };
    const Case cases[] = {
        {"144", 1,
         "tamarind: host panel 144.0 Hz does not match guest cadence; keeping 59.94 Hz pacing\n"
         "tamarind: present cadence: wall-clock pacer (16.6834 ms/frame); synchronized swaps on 144 Hz panel\n"},
        {"58.7", 0,
         "tamarind: host panel 58.7 Hz does not match guest cadence; keeping 59.94 Hz pacing\n"
         "tamarind: present cadence: wall-clock pacer (16.6834 ms/frame); driver vsync off on 59 Hz panel\n"},
        {"0", 0,
         "tamarind: host refresh unknown; keeping 59.94 Hz pacing\n"
         "tamarind: present cadence: wall-clock pacer (16.6834 ms/frame); driver vsync off (host refresh "
         "unknown)\n"},
        {"-5", 0,
         "tamarind: host refresh unknown; keeping 59.94 Hz pacing\n"
         "tamarind: present cadence: wall-clock pacer (16.6834 ms/frame); driver vsync off (host refresh "
         "unknown)\n"},
        // An endless rate would reach whole-tick timing and frame generation.
        {"inf", 0,
         "tamarind: host refresh unknown; keeping 59.94 Hz pacing\n"
         "tamarind: present cadence: wall-clock pacer (16.6834 ms/frame); driver vsync off (host refresh "
         "unknown)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        present_cadence_reset();
        EXPECT_EQ(panel(c.hz), c.lines);
        EXPECT_DOUBLE_EQ(g_frame_period_ms, kNtscFramePeriodMs);
        EXPECT_EQ(present_effective_swap_interval(), c.interval);
        EXPECT_EQ(psx_present_vsync_owns_cadence(), 0);
    }
}

TEST_F(Cadence, VariableRefreshAndVsyncOffNeverAskForSwaps) {
    for (int vsync : {2, 0}) {
        SCOPED_TRACE(vsync);
        present_cadence_reset();
        g_video_vsync = vsync;
        const std::string out = panel("60");
        EXPECT_EQ(present_effective_swap_interval(), 0);
        EXPECT_EQ(psx_present_vsync_owns_cadence(), 0);
        const std::string last = out.substr(out.find('\n') + 1);
        EXPECT_EQ(last, vsync == 2 ? "tamarind: present cadence: wall-clock pacer (16.6667 ms/frame); driver vsync "
                                     "off on 60 Hz panel\n"
                                   : "tamarind: present cadence: wall-clock pacer (16.6667 ms/frame)\n");
    }
    g_frame_period_ms = 0;
    testing::internal::CaptureStdout();
    log_present_cadence();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: present cadence: uncapped (no pacer, no vsync)\n");
    EXPECT_EQ(present_should_wall_pace(), 0);
}

TEST_F(Cadence, FollowsTheGuestVideoStandard) {
    testing::internal::CaptureStdout();
    sync_guest_cadence_to_video_standard();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "NTSC from the start: nothing changes";
    ASSERT_EQ(psx_video_timing_set_pal(1), 1);
    testing::internal::CaptureStdout();
    sync_guest_cadence_to_video_standard();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: guest video standard PAL: pacing 50.00 Hz\n");
    EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, 20.0);
    EXPECT_DOUBLE_EQ(g_frame_period_ms, 20.0);
    g_mod_native_vblank_rate = 1;
    psx_video_timing_set_pal(0);
    sync_guest_cadence_to_video_standard();
    EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, 20.0) << "a mod fixed the vblank rate";
}

// The panel is read again at most once a second on the same display; a
// re-read that finds the rate within 0.05 Hz changes nothing, one that finds
// it moved further paces to it and marks the renderer's display rate stale.
TEST_F(Cadence, ThePanelIsReadAgainOncePerSecondAndOnlyARealMoveCounts) {
    present_cadence_set_clock_for_test(fake_clock);
    g_now_ms = 5000;
    const uint64_t epoch = Tamarind::gl::present_display_rate_epoch();
    panel("60");
    EXPECT_EQ(Tamarind::gl::present_display_rate_epoch(), epoch + 1) << "the first probe is a new display";
    struct Step {
        uint64_t now;
        const char* hz;
        int reprobe;
        double stored;
        bool lines;
        uint64_t stale;  // invalidations so far
    } steps[] = {
        {5999, "61", 0, 60, false, 1},     // less than a second since the probe
        {6000, "61", 0, 61, true, 2},      // a second later: moved by 1 Hz
        {6100, "61.04", 0, 61, false, 2},  // throttled
        {7000, "61.04", 0, 61, false, 2},  // within 0.05 Hz: nothing
        {7001, "60.5", 1, 60.5, true, 3},  // a re-probe skips the throttle
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        g_now_ms = s.now;
        psx_switch_set(PSX_SW_HOST_REFRESH_HZ, s.hz);
        present_cadence_read_env();
        testing::internal::CaptureStdout();
        refresh_host_display_cadence(0, s.reprobe);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_DOUBLE_EQ(g_host_refresh_hz, s.stored);
        EXPECT_EQ(!out.empty(), s.lines) << out;
        EXPECT_EQ(Tamarind::gl::present_display_rate_epoch(), epoch + s.stale);
    }
    EXPECT_NEAR(g_frame_period_ms, 1000.0 / 60.5, 1e-9);
    // A probe at tick 0 still counts as a probe.
    g_now_ms = 0;
    refresh_host_display_cadence(1, 1);
    EXPECT_EQ(g_host_refresh_last_probe_ms, 1u);
}

TEST_F(Cadence, FastForwardMultiplier) {
    struct Case {
        const char* env;
        double preference;
        double expected;
    };
    const Case cases[] = {
        {"2.34", 4, 2.3}, {"17", 3, 3}, {"fast", 3, 3}, {"0", 3, -1}, {"max", 3, -1}, {"MAX", 3, -1},
        {"16", 3, 16},    {"1", 3, 1},  {nullptr, 7, 5}, {nullptr, NAN, 4}, {nullptr, 0.5, 1}, {nullptr, 2.26, 2.3},
        // Only a plain decimal number counts: no hexadecimal, no blanks around it.
        {"0x2", 3, 3},    {" 2", 3, 3}, {"2 ", 3, 3},    {"1e1", 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "preference");
        psx_switch_set(PSX_SW_FAST_FORWARD_SPEED, c.env);
        present_cadence_read_env();
        g_fast_forward_preference = c.preference;
        EXPECT_DOUBLE_EQ(manual_fast_forward_multiplier(), c.expected);
    }
    EXPECT_DOUBLE_EQ(psx_fast_forward_preference(7), 5);
    EXPECT_DOUBLE_EQ(psx_fast_forward_preference(1.25), 1.3);
}

}  // namespace
