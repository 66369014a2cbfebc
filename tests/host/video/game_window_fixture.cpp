#include "host/video/game_window_fixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_input.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "psx_cycles.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/mdec/mdec.h"

namespace Tamarind::test {

void GameWindowFixture::open_window(const char* driver, bool opengl, int vsync) {
    // The driver from before the first window of the test comes back.
    if (!driver_saved_) {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        saved_driver_ = old ? std::optional<std::string>(old) : std::nullopt;
        driver_saved_ = true;
    }
    setenv("SDL_VIDEODRIVER", driver, 1);
    reset_host();
    // As an offline start decides: the scale reaches the presented picture.
    g_video_scale_applies = true;
    // As start-up does: the renderer's table before the GPU reset.
    gr_set_backend(opengl ? 1 : 0);
    sw_renderer_set_scale(1);
    sw_set_texture_filter(0);
    gpu_reset_state(1);
    mdec_init();
    g_video_aa = 0;
    g_video_vsync = vsync;
    if (vsync != 0) present_cadence_read_env();
    present_shot_set_folder(dir_.path());
    reopen(640, 480, opengl);
}

void GameWindowFixture::reopen(int width, int height, bool opengl) {
    if (opened_) host_video_close();
    opened_ = false;
    HostVideoOptions options;
    options.window_width = width;
    options.window_height = height;
    options.opengl = opengl;
    std::string error;
    testing::internal::CaptureStdout();
    const int rc = host_video_open(options, &error);
    opened_output_ = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << error;
    opened_ = true;
}

void GameWindowFixture::TearDown() {
    if (opened_) host_video_close();
    opened_ = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (saved_driver_) setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    reset_host();
    gpu_reset_state(1);
    MachineCoreTest::TearDown();
}

void GameWindowFixture::reset_host() {
    host_frame_reset();
    present_cadence_reset();
    video_settings_reset();
    sw_present_reset();
    host_osd_reset();
    psx_window_fullscreen_reset();
    g_manual_turbo_latched = 0;
}

void GameWindowFixture::run_frames(int n) {
    for (int i = 0; i < n; ++i) psx_advance_cycles_slow(g_psx_vblank_cycles);
}

}  // namespace Tamarind::test
