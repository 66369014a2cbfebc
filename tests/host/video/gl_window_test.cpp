// The game window with the OpenGL renderer chosen: an OpenGL window whose
// frames and screenshots go through the OpenGL presenter, and the software
// presenter kept when no context comes up.
#include "support/tools.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/host_enhancements.h"
#include "config/runtime_settings.h"
#include "host/frame/present_cadence.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/guest_start.h"
#include "host/video/game_window_fixture.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "host/video/video_settings.h"
#include "host/video/video_startup.h"
#include "host/video/window.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_render.h"
#include "support/netplay_profile.h"

namespace {

class GlGameWindow : public Tamarind::test::GameWindowFixture {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        GameWindowFixture::TearDown();
        gl_renderer_set_proc_loader(nullptr);
        gr_set_backend(0);
    }
};

TEST_F(GlGameWindow, FramesAndScreenshotsGoThroughTheOpenGlPresenter) {
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    EXPECT_EQ(gr_backend(), 1);
    EXPECT_NE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_OPENGL, 0u);
    const unsigned before = present_shot_seq();
    ASSERT_EQ(present_shot_request("gl.png"), 1);
    run_frames(2);
    ASSERT_NE(present_shot_seq(), before) << "no present took the request";
    EXPECT_EQ(present_shot_ok(), 1);
    const std::string path = (dir_ / "gl.png").string();
    EXPECT_TRUE(Tamarind::test::run_tool({"pngcheck", "-q", path}));
}

// The OpenGL window sizes the host pixel buffer when it opens, as the
// software window does: a start without the memory for the picture is
// refused there, not left to fail at some later frame.
TEST_F(GlGameWindow, TheOpenGlWindowSizesThePixelBufferWhenItOpens) {
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    const size_t scale = static_cast<size_t>(std::min(std::max(g_video_scale, 1), 4));
    EXPECT_GE(sdl_pixel_buf_capacity, scale * scale * 640u * 576u);
}

// The start-up's video options hand the stored renderer settings to the
// renderer, whose window is made afterwards and draws with them.
TEST_F(GlGameWindow, StoredRendererSettingsReachTheRenderer) {
    // Back to what the next start-up (and test) finds, however this ends.
    struct Restore {
        RuntimeSettings saved = g_runtime_settings;
        ~Restore() {
            g_runtime_settings = saved;
            psx_host_enh_player_clear();
            psx_host_enh_reset();
            gl_renderer_set_dithering(0);
            gl_renderer_set_accurate_blending(0);
            gl_renderer_set_texture_lod(0, 1);
            gl_renderer_set_fmv_chroma_smoothing(0);
            gl_renderer_set_pgxp_depth(0);
            gl_renderer_set_pgxp_color_perspective(0);
            gl_renderer_set_pgxp_seam(0);
        }
    } restore;
    // Dithering is the player's request, which the session's look settles.
    ASSERT_EQ(psx_host_enh_player_set("video.dithering", "fine"), 1);
    psx_host_enh_reset();
    g_runtime_settings.video_accurate_blending = 1;
    g_runtime_settings.video_texture_lod = 1;
    g_runtime_settings.video_aniso = 8;
    g_runtime_settings.video_fmv_chroma = 1;
    g_runtime_settings.video_pgxp_depth_buffer = 1;
    g_runtime_settings.video_pgxp_color_correction = 1;
    g_runtime_settings.video_pgxp_seam = 2;
    testing::internal::CaptureStdout();
    video_startup_options(false);
    testing::internal::GetCapturedStdout();
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    EXPECT_EQ(gl_renderer_dithering(), 2);
    EXPECT_EQ(gl_renderer_accurate_blending(), 1);
    EXPECT_EQ(gl_renderer_texture_lod(), 1);
    EXPECT_EQ(gl_renderer_anisotropy(), 8);
    EXPECT_EQ(gl_renderer_fmv_chroma_smoothing(), 1);
    EXPECT_EQ(gl_renderer_get_pgxp_depth(), 1);
    EXPECT_EQ(gl_renderer_get_pgxp_color_perspective(), 1);
    EXPECT_EQ(gl_renderer_get_pgxp_seam(), 2);
}

// A mod's heads-up display draws with the renderer it was made for: the
// presenter calls it every frame, and once the renderer is shut down the
// callback is gone, so the next OpenGL window never calls it.
TEST_F(GlGameWindow, AModsHudEndsWithTheRendererItDrewWith) {
    static int calls = 0;
    calls = 0;
    struct Clear {
        ~Clear() { psx_host_set_hud_draw_cb(nullptr, nullptr); }
    } clear;
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    psx_host_set_hud_draw_cb([](int, int, void*) { ++calls; }, nullptr);
    ASSERT_EQ(present_shot_request("hud.png"), 1);
    run_frames(2);
    ASSERT_GT(calls, 0) << "the presenter draws the HUD";
    host_video_close();
    opened_ = false;
    const int drawn = calls;
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    const unsigned before = present_shot_seq();
    ASSERT_EQ(present_shot_request("next.png"), 1);
    run_frames(2);
    ASSERT_NE(present_shot_seq(), before) << "the next window presented";
    EXPECT_EQ(calls, drawn) << "the old renderer's HUD reached the new one";
}

// A match whose title profile shares retained texture banks keeps them with
// the OpenGL window in dual raster (the netplay pipeline): the match may
// start and the bank is sampled. Without the active profile dual raster
// refuses them.
TEST_F(GlGameWindow, AnActiveProfileThatSharesBanksKeepsThemInDualRaster) {
    struct Reset {
        ~Reset() {
            gl_renderer_set_cpu_auth_dual(0);
            psx_mod_netplay_reset_for_test();
        }
    } reset;
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    PSXModNetplayProfile& p = Tamarind::test::test_netplay_profile("t.window.banks");
    p.texture_banks = 1;
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    gl_renderer_set_cpu_auth_dual(1);
    StartState st;
    st.netplay.enabled = 1;
    struct Case {
        int active, supported, check;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 1, -1}, Case{0, 0, 1}}) {
        psx_mod_netplay_set_active(c.active);
        EXPECT_EQ(gl_renderer_texture_banks_supported(), c.supported) << "active " << c.active;
        EXPECT_EQ(psx_mod_texture_banks_supported(), c.supported) << "active " << c.active;
        testing::internal::CaptureStderr();
        EXPECT_EQ(netplay_texture_banks_check(st), c.check) << "active " << c.active;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(GlGameWindow, WithoutAContextTheSoftwarePresenterStays) {
    gl_renderer_set_proc_loader([](const char* name) -> void* {
        if (std::strcmp(name, "glBlitFramebuffer") == 0) return nullptr;
        return SDL_GL_GetProcAddress(name);
    });
    open_window("x11", true);
    EXPECT_EQ(g_gl_active, 0);
    EXPECT_EQ(gr_backend(), 0);
    EXPECT_EQ(ensure_sw_sdl_present(), 0);
}

// A context that does not come up leaves the software table drawing at the
// scale the player asked for, as far as that table goes (4x).
TEST_F(GlGameWindow, AFailedContextDrawsInSoftwareAtThePlayersScale) {
    // The scales this test sets, back to 1 however it ends: a software
    // present after it would draw at 4x into a 1x picture.
    struct Restore {
        ~Restore() {
            g_video_requested_scale = 1;
            g_video_scale = 1;
            gr_set_scale(1);
        }
    } restore;
    gl_renderer_set_proc_loader([](const char* name) -> void* {
        if (std::strcmp(name, "glBlitFramebuffer") == 0) return nullptr;
        return SDL_GL_GetProcAddress(name);
    });
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 0);
    for (const int asked : {3, 8}) {
        SCOPED_TRACE(asked);
        host_video_close();
        opened_ = false;
        gr_set_backend(1);
        gr_set_scale(asked);
        g_video_requested_scale = asked;
        g_video_scale = asked;
        reopen(640, 480, true);
        EXPECT_EQ(gr_backend(), 0);
        EXPECT_EQ(gr_scale(), std::min(asked, 4));
        EXPECT_EQ(g_video_scale, std::min(asked, 4));
    }
}

// A hidden window opens windowed whatever fullscreen mode was asked for,
// and that request becomes windowed too.
TEST_F(GlGameWindow, AHiddenWindowIsWindowedAndSoIsTheRequestedMode) {
    open_window("x11", false);
    host_video_close();
    opened_ = false;
    const int saved = g_fullscreen;
    g_fullscreen = 2;
    HostVideoOptions options;
    options.window_width = 640;
    options.window_height = 480;
    options.hidden = true;
    options.fullscreen = g_fullscreen;
    std::string error;
    testing::internal::CaptureStdout();
    const int rc = host_video_open(options, &error);
    const std::string out = testing::internal::GetCapturedStdout();
    opened_ = rc == 0;
    const int requested = g_fullscreen;
    g_fullscreen = saved;
    ASSERT_EQ(rc, 0) << error;
    EXPECT_NE(out.find("tamarind: window: requested fullscreen=0 (0 windowed, 1 borderless, 2 exclusive), applied "
                       "mode=0,"),
              std::string::npos)
        << out;
    EXPECT_NE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(requested, 0);
}

TEST_F(GlGameWindow, DriverWithoutOpenGlOpensAPlainWindow) {
    open_window("dummy", true);
    EXPECT_EQ(g_gl_active, 0);
    EXPECT_NE(opened_output_.find("tamarind: OpenGL window refused ("), std::string::npos) << opened_output_;
    EXPECT_EQ(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_OPENGL, 0u);
}

// The settings and a mod's internal resolution back to what the next test
// finds, however the test ends.
struct ResolutionRestore {
    RuntimeSettings saved = g_runtime_settings;
    ~ResolutionRestore() {
        g_runtime_settings = saved;
        psx_mod_internal_resolution_reset();
    }
};

// A display at or above the supersampling limit drops supersampling from the
// window's measure of the scale only: the player's factor stays set.
TEST_F(GlGameWindow, TheWindowsMeasureKeepsThePlayersSupersampling) {
    const ResolutionRestore restore;
    ASSERT_EQ(psx_mod_set_internal_resolution(720), 1);
    g_runtime_settings.video_ss_milli = 2000;
    g_runtime_settings.video_ss_disable_at_lines = 100;
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    EXPECT_NE(opened_output_.find("tamarind: internal resolution 720p: "), std::string::npos) << opened_output_;
    EXPECT_EQ(g_video_requested_scale, 3) << "720 lines over 240 without supersampling";
    EXPECT_EQ(g_runtime_settings.video_ss_milli, 2000);
}

// The supersampling limit is a height of the display itself: a cap on the
// lines "display" may match does not bring a tall display under it.
TEST_F(GlGameWindow, TheSupersamplingLimitIsMeasuredOnTheDisplayNotItsMatchCap) {
    const ResolutionRestore restore;
    ASSERT_EQ(psx_mod_set_internal_resolution(720), 1);
    g_runtime_settings.video_ss_milli = 2000;
    g_runtime_settings.video_ss_disable_at_lines = 300;
    g_runtime_settings.video_match_max_lines = 240;
    open_window("x11", true);
    ASSERT_EQ(g_gl_active, 1);
    ASSERT_GE(psx_sdl_display_pixel_height(sdl_window), 300) << "a display at the limit";
    EXPECT_EQ(g_video_requested_scale, 3) << "720 lines over 240 without supersampling";
}

}  // namespace
