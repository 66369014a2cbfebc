// Steps of the host frame that follow the game's start, run headless: the
// geometry coprocessor's projection (nothing before the game starts, then
// the field-of-view scale and, by projection mode, the display aspect; a
// reset game returns to 4:3), the automatic multitap, and the stack profile.
#include <gtest/gtest.h>

#include <string>

#include "config/runtime_settings.h"
#include "debug/host_frame_reports.h"
#include "host/frame/host_frame.h"
#include "host/startup/start_flags.h"
#include "host/video/sdl_shim.h"
#include "host/video/window.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "mods/mod_runtime.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/interp/fntrace.h"
#include "runtime/sio/sio_pads.h"

namespace Tamarind::test {
namespace {

using Tamarind::GTE::g_projection;

class GameFrames : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        host_frame_reset();
        video_settings_reset();
        g_headless = 1;
        g_runtime_settings.fov_scale = 1.0;
        gte_set_display_aspect(0, 0);
        gte_set_fov_scale(1, 1);
    }
    void TearDown() override {
        fntrace_restore_game_started(0);
        host_frame_reset();
        video_settings_reset();
        g_headless = 0;
        g_offline_pad_count = 2;
        g_runtime_settings.fov_scale = 1.0;
        gte_set_display_aspect(0, 0);
        gte_set_fov_scale(1, 1);
        MachineCoreTest::TearDown();
    }
};

int g_mod_frame_calls = 0;
void count_mod_frame() { ++g_mod_frame_calls; }

// Each host frame runs the frame hooks mods registered.
TEST_F(GameFrames, RunsTheModsFrameHooks) {
    mod_frame_hooks_clear_for_tests();
    g_mod_frame_calls = 0;
    mod_register_frame_hook(count_mod_frame);
    sdl_vblank_present();
    sdl_vblank_present();
    EXPECT_EQ(g_mod_frame_calls, 2);
    mod_frame_hooks_clear_for_tests();
}

TEST_F(GameFrames, TheStartValuesAreEngagedAndNativeWide) {
    EXPECT_EQ(g_ws_engaged, 1);
    EXPECT_EQ(g_ws_native_wide, 1);
}

TEST_F(GameFrames, EngagesOnceTheGameRunsAndDisengagesOnReset) {
    g_ws_native_wide = 0;  // the x-scale projection
    g_ws_engaged = 0;      // as the video start leaves it for a wide aspect
    g_video_aspect_num = 16;
    g_video_aspect_den = 9;
    g_runtime_settings.fov_scale = 1.25;
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 0);
    EXPECT_EQ(g_projection.h_den, 1) << "the BIOS is projected as it is";

    fntrace_restore_game_started(1);
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 1);
    EXPECT_EQ(g_ws_projection_mode, 1);
    EXPECT_EQ(g_projection.h_num * 1250, g_projection.h_den * 1000);
    EXPECT_EQ(g_projection.ws_xnum * 4, g_projection.ws_xden * 3) << "4:3 squeezed into 16:9";

    fntrace_restore_game_started(0);
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 0);
    EXPECT_EQ(g_ws_projection_mode, -1);
    EXPECT_EQ(g_projection.ws_xnum, g_projection.ws_xden);
}

TEST_F(GameFrames, TheModeFollowsTheAspectAndNativeWide) {
    struct Case {
        int num, den, native_wide, mode, xnum, xden;
    } const cases[] = {
        {4, 3, 0, 0, 1, 1},
        {4, 3, 1, 0, 1, 1},
        {16, 9, 0, 1, 3, 4},
        {21, 9, 0, 1, 4, 7},
        {16, 9, 1, 2, 1, 1},
    };
    fntrace_restore_game_started(1);
    g_ws_engaged = 1;
    for (const Case& c : cases) {
        g_video_aspect_num = c.num;
        g_video_aspect_den = c.den;
        g_ws_native_wide = c.native_wide;
        g_ws_projection_mode = -1;
        EXPECT_TRUE(refresh_widescreen_projection());
        EXPECT_EQ(g_ws_projection_mode, c.mode) << c.num << ":" << c.den << " native wide " << c.native_wide;
        EXPECT_EQ(g_projection.ws_xnum, c.xnum) << c.num << ":" << c.den << " native wide " << c.native_wide;
        EXPECT_EQ(g_projection.ws_xden, c.xden) << c.num << ":" << c.den << " native wide " << c.native_wide;
    }
}

// A mod's adaptive aspect follows the window each frame: the window's own
// ratio while it is wider than 4:3, the mod's widest aspect once the window
// reaches it, 4:3 otherwise.
TEST_F(GameFrames, AnAdaptiveAspectFollowsTheWindow) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_window = SDL_CreateWindow("adaptive", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
    fntrace_restore_game_started(1);
    g_ws_native_wide = 0;
    g_video_aspect_num = 4;
    g_video_aspect_den = 3;
    sdl_vblank_present();
    EXPECT_EQ(g_video_aspect_num, 4) << "no adaptive view asked for";

    ASSERT_EQ(psx_mod_set_adaptive_display_aspect(0, 0), 1);
    sdl_vblank_present();
    EXPECT_EQ(g_video_aspect_num, 16);
    EXPECT_EQ(g_video_aspect_den, 9);
    EXPECT_EQ(g_ws_projection_mode, 1) << "the projection follows the new aspect in the same frame";
    EXPECT_EQ(g_projection.ws_xnum * 4, g_projection.ws_xden * 3);
    SDL_SetWindowSize(sdl_window, 640, 480);
    sdl_vblank_present();
    EXPECT_EQ(g_video_aspect_num, 4);
    EXPECT_EQ(g_video_aspect_den, 3);
    SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    struct Case {
        int w, h, max_num, max_den, num, den;
    } const cases[] = {
        {1280, 720, 0, 0, 16, 9},    {1000, 600, 0, 0, 5, 3},  {2560, 1080, 16, 9, 16, 9},
        {1280, 720, 21, 9, 16, 9},   {2520, 1080, 21, 9, 21, 9}, {641, 480, 0, 0, 4, 3},
        {640, 480, 0, 0, 4, 3},      {800, 800, 16, 9, 4, 3},
    };
    g_ws_native_wide = 0;
    for (const Case& c : cases) {
        g_ws_adaptive_max_num = c.max_num;
        g_ws_adaptive_max_den = c.max_den;
        int num = 0, den = 0;
        const bool wide = adaptive_view_aspect(c.w, c.h, &num, &den);
        EXPECT_EQ(num, c.num) << c.w << "x" << c.h;
        EXPECT_EQ(den, c.den) << c.w << "x" << c.h;
        EXPECT_EQ(wide, c.num * 3 != c.den * 4) << c.w << "x" << c.h;
    }
}

TEST_F(GameFrames, MoreThanTwoPlayersGetTheMultitapOnceTheGameRuns) {
    g_offline_pad_count = 3;
    for (int slot = 0; slot < 5; ++slot) sio_set_pad_analog(slot, 1, 128, 128, 128, 128);
    sdl_vblank_present();
    EXPECT_EQ(sio_get_multitap(), 0) << "not before the game runs";
    fntrace_restore_game_started(1);
    sdl_vblank_present();
    EXPECT_EQ(sio_get_multitap(), 1);
    for (int slot = 0; slot < 5; ++slot) {
        if (sio_pad_on_multitap(static_cast<unsigned>(slot))) EXPECT_EQ(sio_get_pad_analog(slot), 0) << slot;
        else EXPECT_EQ(sio_get_pad_analog(slot), 1) << "the pad beside the multitap keeps its mode";
    }
}

TEST_F(GameFrames, TwoPlayersKeepThePortsAsTheyAre) {
    fntrace_restore_game_started(1);
    sdl_vblank_present();
    EXPECT_EQ(sio_get_multitap(), 0);
}

TEST_F(GameFrames, TheStackProfileSamplesEvery128thFrameAndItsJsonFitsTheBuffer) {
    const uint64_t seq_before = g_stack_prof_seq;
    for (int i = 0; i < 256; ++i) sdl_vblank_present();
    EXPECT_EQ(g_stack_prof_seq - seq_before, 2u);
    EXPECT_GT(g_stack_used_max_kb, 0u);
    EXPECT_EQ(g_stack_prof[(g_stack_prof_seq - 1) % kStackProfileRing].frame % kStackProfileStride, 0u);

    g_stack_prof_seq = 600;  // the ring wrapped
    char big[32768];
    const int n = stack_profile_json(big, sizeof big);
    const std::string all(big, static_cast<size_t>(n));
    EXPECT_NE(all.find("\"stride\":128,\"count\":512,\"samples\":[{"), std::string::npos) << all.substr(0, 120);
    EXPECT_EQ(all.substr(all.size() - 2), "]}");
    char small[160];
    const std::string cut(small, static_cast<size_t>(stack_profile_json(small, sizeof small)));
    EXPECT_LT(cut.size(), sizeof small);
    EXPECT_EQ(cut.substr(cut.size() - 2), "]}") << "whole samples only: " << cut;
}

}  // namespace
}  // namespace Tamarind::test
