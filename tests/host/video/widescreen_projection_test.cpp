// The host's widescreen projection: what each refresh hands the widescreen
// layer, the netplay split's doubled aspect, and the display-aspect setters'
// refusals.
#include <gtest/gtest.h>

#include <string>

#include "config/runtime_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "mods/mod_live_options.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime_state.h"
#include "tests/runtime/core/machine_fixture.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/interp/fntrace.h"
#include "state/state_hooks.h"

namespace Tamarind::test {
namespace {

int netplay_on() { return 1; }

class WsProjection : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        host_frame_reset();
        video_settings_reset();
        gpu_ws_config_reset();
        g_runtime_settings.fov_scale = 1.0;
        fntrace_restore_game_started(1);
        g_ws_engaged = 1;
        hres1 = 1;  // 320 wide, 240 lines, shown
        h_display_x1 = h_display_x2 = v_display_y1 = v_display_y2 = 0;
        display_depth = display_disabled = 0;
    }
    void TearDown() override {
        g_ws_netplay_active = psx_netplay_active;
        g_netplay_local_viewport = g_netplay_local_viewport_projection = 0;
        split_recent_left_age = split_recent_right_age = 255;
        fntrace_restore_game_started(0);
        host_frame_reset();
        video_settings_reset();
        gpu_ws_config_reset();
        gte_set_display_aspect(0, 0);
        MachineCoreTest::TearDown();
    }
    static void aspect(int num, int den) {
        g_video_aspect_num = num;
        g_video_aspect_den = den;
    }
};

TEST_F(WsProjection, AnUnchangedRefreshConfiguresNothing) {
    aspect(16, 9);
    g_ws_native_wide = 0;
    EXPECT_TRUE(refresh_widescreen_projection());
    EXPECT_EQ(ws_mode, 1);
    EXPECT_EQ(ws_xnum, 3);
    EXPECT_EQ(ws_xden, 4);
    gpu_ws_configure(4, 3, 0, 0, 0);  // anything configured since
    refresh_widescreen_projection();
    EXPECT_EQ(ws_mode, 0) << "the second refresh left the widescreen layer alone";
    g_ws_native_wide = 1;
    refresh_widescreen_projection();
    EXPECT_EQ(ws_mode, 2);
    EXPECT_EQ(ws_cfg_num, 16);
    aspect(4, 3);
    refresh_widescreen_projection();
    EXPECT_EQ(ws_mode, 0);
}

TEST_F(WsProjection, TheNetplaySplitProjectsEachHalfTwiceAsWide) {
    g_ws_netplay_active = netplay_on;
    g_netplay_local_viewport = 1;
    g_netplay_local_viewport_projection = 1;
    split_recent_left_age = split_recent_right_age = 0;
    struct Case {
        int num, den, pnum, pden;
    } cases[] = {{16, 9, 32, 9}, {8, 3, 16, 3}, {4, 3, 4, 3}};
    for (const Case& c : cases) {
        aspect(c.num, c.den);
        g_ws_projection_mode = -1;
        refresh_widescreen_projection();
        EXPECT_EQ(g_ws_projection_num, c.pnum) << c.num << ":" << c.den;
        EXPECT_EQ(g_ws_projection_den, c.pden) << c.num << ":" << c.den;
        EXPECT_EQ(ws_cfg_num, c.pnum);
    }
    aspect(16, 9);
    split_recent_right_age = 9;
    refresh_widescreen_projection();
    EXPECT_EQ(g_ws_projection_num, 16) << "no split in the last frame";
    EXPECT_EQ(ws_mode, 1);
    // The native-wide local viewport widens only while the split is seen.
    g_netplay_local_viewport_projection = 0;
    refresh_widescreen_projection();
    EXPECT_EQ(ws_mode, 1);
    split_recent_right_age = 0;
    refresh_widescreen_projection();
    EXPECT_EQ(ws_mode, 2);
    gpu_ws_set_local_view_only(1);
    split_recent_right_age = 9;
    refresh_widescreen_projection();
    EXPECT_EQ(ws_mode, 0) << "only a local view is widened";
}

TEST_F(WsProjection, OnlyAspectsFrom4By3To99By99AreAccepted) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_fixed_display_aspect(16, 9), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: mod selected fixed display aspect 16:9\n");
    EXPECT_EQ(g_video_aspect_num, 16);
    EXPECT_EQ(g_video_aspect_den, 9);
    const unsigned refused[][2] = {{5, 4}, {0, 1}, {100, 9}, {16, 0}};
    for (const auto& r : refused) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_mod_set_fixed_display_aspect(r[0], r[1]), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: mod rejected invalid display aspect " +
                                                              std::to_string(r[0]) + ":" + std::to_string(r[1]) +
                                                              "\n");
        EXPECT_EQ(g_video_aspect_num, 16) << "nothing changed";
        EXPECT_EQ(g_video_aspect_den, 9);
    }
    EXPECT_EQ(psx_mod_set_adaptive_display_aspect(0, 0), 1);
    EXPECT_EQ(g_ws_adaptive_view, 1);
    EXPECT_EQ(g_ws_adaptive_max_num, 0);
    EXPECT_EQ(psx_mod_set_adaptive_display_aspect(3, 2), 1);
    EXPECT_EQ(g_ws_adaptive_max_num, 3);
    EXPECT_EQ(g_ws_adaptive_max_den, 2);
    EXPECT_EQ(psx_mod_set_adaptive_display_aspect(5, 4), 0);
    EXPECT_EQ(g_ws_adaptive_max_num, 3);
    EXPECT_EQ(psx_mod_set_frame_interpolation(1), 0);
}

TEST_F(WsProjection, NativeVblankRates) {
    g_video_vsync = 1;
    EXPECT_EQ(psx_mod_set_native_vblank_rate(60), 1);
    EXPECT_DOUBLE_EQ(g_frame_period_ms, 1000.0 / 60);
    EXPECT_EQ(g_video_vsync, 1) << "60 keeps vsync";
    EXPECT_EQ(psx_mod_set_native_vblank_rate(59), 0);
    EXPECT_EQ(psx_mod_set_native_vblank_rate(1001), 0);
    EXPECT_DOUBLE_EQ(g_frame_period_ms, 1000.0 / 60);
    EXPECT_EQ(psx_mod_set_native_vblank_rate(0), 1);
    EXPECT_EQ(g_frame_period_ms, 0);
    EXPECT_EQ(g_video_vsync, 0);
    g_mod_native_vblank_rate = 0;
    EXPECT_EQ(psx_mod_set_bezel_artwork(""), 0);
}

// A plugin that paces the guest off 60 Hz turns vsync off; the launcher then
// marks its feature.
TEST_F(WsProjection, AVblankRateOff60MarksTheRunningPluginsFeature) {
    TamarindV4::ModResolution::Plugin plugin;
    plugin.id = "pace.plugin";
    plugin.package = "pace.mod";
    plugin.feature = "rate";
    struct Case {
        unsigned fps;
        const char* feature;
        bool marked;
    };
    const Case cases[] = {{60, "at60", false}, {120, "at120", true}, {0, "uncapped", true}};
    for (const Case& c : cases) {
        plugin.feature = c.feature;
        TamarindV4::state().current_plugin = &plugin;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(psx_mod_set_native_vblank_rate(c.fps), 1);
        ::testing::internal::GetCapturedStdout();
        TamarindV4::state().current_plugin = nullptr;
        EXPECT_EQ(TamarindV4::mod_runtime_vsync_forced(std::string("pace.mod/") + c.feature), c.marked) << c.fps;
    }
    // Outside a plugin callback nothing is recorded.
    EXPECT_EQ(psx_mod_set_native_vblank_rate(90), 1);
    EXPECT_FALSE(TamarindV4::mod_runtime_vsync_forced("pace.mod/"));
    g_mod_native_vblank_rate = 0;
    g_video_vsync = 1;
}

// Before the game starts the projection goes back to 4:3 once, and every
// refresh hands the geometry coprocessor the field-of-view scale.
TEST_F(WsProjection, BeforeTheGameStartsTheProjectionIs4By3) {
    aspect(16, 9);
    g_ws_native_wide = 0;
    refresh_widescreen_projection();
    ASSERT_EQ(ws_mode, 1);
    fntrace_restore_game_started(0);
    EXPECT_FALSE(refresh_widescreen_projection());
    EXPECT_EQ(g_ws_engaged, 0);
    EXPECT_EQ(g_ws_projection_mode, -1);
    EXPECT_EQ(ws_mode, 0);
    EXPECT_EQ(ws_cfg_num, 4);
    EXPECT_EQ(ws_cfg_den, 3);
    EXPECT_EQ(Tamarind::GTE::g_projection.ws_xnum, 1) << "the coprocessor projects at 4:3";
    EXPECT_EQ(Tamarind::GTE::g_projection.ws_xden, 1);
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_FALSE(refresh_widescreen_projection());
    EXPECT_EQ(ws_mode, 1) << "disengaged: nothing configured again";
}

TEST_F(WsProjection, TheFieldOfViewScaleReachesTheProjection) {
    struct Case {
        double scale;
        int num, den;
    } cases[] = {{1.0, 1, 1}, {1.25, 1000, 1250}, {0.8, 1000, 800}, {1.2346, 1000, 1235}, {0.0001, 1000, 1}, {0, 1, 1}, {-2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        g_runtime_settings.fov_scale = c.scale;
        Tamarind::GTE::g_projection.h_num = Tamarind::GTE::g_projection.h_den = 7;
        refresh_widescreen_projection();
        EXPECT_EQ(Tamarind::GTE::g_projection.h_num, c.num);
        EXPECT_EQ(Tamarind::GTE::g_projection.h_den, c.den);
    }
    g_runtime_settings.fov_scale = 1.0;
    refresh_widescreen_projection();
}

// The debug server's fixed aspect reconfigures the projection even when it
// is unchanged; its refusals and native-wide switch act as the setters do.
TEST_F(WsProjection, TheDebugAspectAndNativeWideReconfigure) {
    aspect(16, 9);
    g_ws_native_wide = 0;
    refresh_widescreen_projection();
    gpu_ws_configure(4, 3, 0, 0, 0);  // anything configured since
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_debug_display_aspect(16, 9, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: mod selected fixed display aspect 16:9\n");
    EXPECT_EQ(ws_mode, 1);
    EXPECT_EQ(ws_cfg_num, 16);
    gpu_ws_configure(4, 3, 0, 0, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_debug_display_aspect(5, 4, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: mod rejected invalid display aspect 5:4\n");
    EXPECT_EQ(ws_mode, 0) << "refused: the projection is left alone";
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_debug_display_aspect(21, 9, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind: mod selected adaptive display aspect (initial 16:9, range 4:3 through 21:9)\n");
    EXPECT_EQ(g_ws_adaptive_max_num, 21);
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_adaptive_display_aspect(0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind: mod selected adaptive display aspect (initial 16:9, fit to window, no upper aspect limit)\n");
    struct Case {
        int on, flag, mode;
    } cases[] = {{7, 1, 2}, {0, 0, 1}, {-1, 1, 2}};
    for (const Case& c : cases) {
        gpu_ws_configure(4, 3, 0, 0, 0);
        psx_ws_set_native_wide(c.on);
        EXPECT_EQ(psx_ws_get_native_wide(), c.flag) << c.on;
        EXPECT_EQ(ws_mode, c.mode) << c.on;
    }
}

TEST_F(WsProjection, TheRateAndBezelSettersSayWhatTheyDid) {
    struct Case {
        unsigned fps;
        int result;
        const char* out;
        const char* err;
    } cases[] = {
        {120, 1, "tamarind: mod selected native guest VBlank pacing at 120 FPS (8.3333 ms/frame)\n", ""},
        {0, 1, "tamarind: mod selected uncapped native guest VBlank pacing\n", ""},
        {59, 0, "", "tamarind: mod rejected invalid native VBlank rate 59 FPS\n"},
        {4294967295u, 0, "", "tamarind: mod rejected invalid native VBlank rate 4294967295 FPS\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_mod_set_native_vblank_rate(c.fps), c.result) << c.fps;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
    EXPECT_EQ(g_mod_native_vblank_rate, 1);
    EXPECT_EQ(g_guest_frame_period_ms, 0) << "the last accepted rate was uncapped";
    g_mod_native_vblank_rate = 0;
    g_video_vsync = 1;
    g_frame_period_ms = g_guest_frame_period_ms = kNtscFramePeriodMs;
    const int renderer = g_video_renderer;
    g_video_renderer = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_bezel_artwork("art/bezel.png"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: mod selected bezel artwork art/bezel.png\n");
    EXPECT_EQ(g_bezel_path, "art/bezel.png");
    EXPECT_EQ(g_video_renderer, 1) << "bezels need the OpenGL presentation";
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_bezel_artwork(""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: mod rejected empty bezel artwork path\n");
    EXPECT_EQ(psx_mod_set_bezel_artwork(nullptr), 0);
    EXPECT_EQ(g_bezel_path, "art/bezel.png");
    g_bezel_path.clear();
    g_video_renderer = renderer;
}

TEST_F(WsProjection, TheHudSizeSetterTakesZeroOrOne) {
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(1), 1);
    EXPECT_EQ(gpu_ws_auto_ui_proportional(), 1);
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(2), 0);
    EXPECT_EQ(gpu_ws_auto_ui_proportional(), 1) << "refused: unchanged";
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(0), 1);
    EXPECT_EQ(gpu_ws_auto_ui_proportional(), 0);
}

}  // namespace
}  // namespace Tamarind::test
