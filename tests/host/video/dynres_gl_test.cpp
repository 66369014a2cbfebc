// Dynamic resolution set-up on a real OpenGL renderer: the renderer only
// reports a dynamic ceiling while its dynamic resolution is switched on, so
// the set-up switches it as wanted before reading that ceiling (a live
// change of the setting then takes effect without a relaunch).
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <string>

#include "config/runtime_settings.h"
#include "host/frame/present_cadence.h"
#include "host/video/dynres.h"
#include "host/video/video_settings.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/core/switches.h"
#include "support/temp_dir.h"

namespace {

class DynamicResolutionGl : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
        saved_ = {g_runtime_settings.video_dynres, g_runtime_settings.video_dynres_min, g_video_dynres_env,
                  g_video_dynres_min_env, g_gl_active, g_video_ref_lines};
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("dynres", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        gr_set_backend(1);
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        const GpuRenderBackend* table = gl_backend_get();
        ASSERT_NE(table, nullptr);
        // The scale is chosen when the context is made: make it again at 4x.
        table->set_scale(4);
        gl_renderer_shutdown();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
    }
    void TearDown() override {
        g_gl_active = 0;
        dynres_setup();  // back to the idle, zeroed state
        if (window_) {
            gl_renderer_set_dynamic_resolution(0);
            if (const GpuRenderBackend* table = gl_backend_get()) table->set_scale(1);
            gl_renderer_shutdown();
            gr_set_backend(0);
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            unsetenv("SDL_VIDEODRIVER");
        }
        g_runtime_settings.video_dynres = saved_[0];
        g_runtime_settings.video_dynres_min = saved_[1];
        g_video_dynres_env = saved_[2];
        g_video_dynres_min_env = saved_[3];
        g_gl_active = saved_[4];
        g_video_ref_lines = saved_[5];
    }
    // Dynamic resolution wanted by the settings (no environment override),
    // on this OpenGL context, at 240 reference lines.
    static void wanted_on_gl() {
        g_gl_active = 1;
        g_video_ref_lines = 240;
        g_video_dynres_env = -1;
        g_video_dynres_min_env = 0;
    }
    std::array<int, 6> saved_{};
    SDL_Window* window_ = nullptr;
};

TEST_F(DynamicResolutionGl, SetUpSwitchesTheRenderersDynamicResolutionAsWanted) {
    gl_renderer_set_dynamic_resolution(0);  // as a run that started without it
    ASSERT_EQ(gl_renderer_dynamic_resolution_ceiling(), 0);
    wanted_on_gl();
    g_runtime_settings.video_dynres_min = 480;  // floor 2 at 240 lines
    g_runtime_settings.video_dynres = 1;
    dynres_setup();
    EXPECT_EQ(gl_renderer_dynamic_resolution_ceiling(), 4);
    EXPECT_TRUE(dynres_enabled()) << "the setting turned on takes effect at this set-up";
    int enabled = 0, level = 0, floor = 0, ceiling = 0;
    psx_dynres_summary(&enabled, &level, &floor, &ceiling);
    EXPECT_EQ(floor, 2);
    EXPECT_EQ(ceiling, 4);

    g_runtime_settings.video_dynres = 0;
    dynres_setup();
    EXPECT_EQ(gl_renderer_dynamic_resolution_ceiling(), 0) << "not wanted: the renderer is switched off too";
    EXPECT_FALSE(dynres_enabled());
}

// The debug server's force goes through the controller in use to the
// renderer's internal scale, held within floor and ceiling; the step's
// measured cost reaches the host controller's average.
TEST_F(DynamicResolutionGl, AForcedLevelReachesTheRenderer) {
    gpu_reset_state(1);  // the renderer draws from the GPU's VRAM, as in a run
    wanted_on_gl();
    g_runtime_settings.video_dynres_min = 480;  // floor 2 at 240 lines
    g_runtime_settings.video_dynres = 1;
    dynres_setup();
    ASSERT_TRUE(dynres_enabled());
    int enabled = 0, level = 0, floor = 0, ceiling = 0;
    psx_dynres_summary(&enabled, &level, &floor, &ceiling);
    ASSERT_EQ(level, 4);
    EXPECT_EQ(psx_dynres_force(3), 3);
    psx_dynres_summary(&enabled, &level, &floor, &ceiling);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(psx_dynres_force(1), 2) << "held at the floor";
    psx_dynres_summary(&enabled, &level, &floor, &ceiling);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(psx_dynres_force(0), 2) << "released where it stands";
    psx_dynres_summary(&enabled, &level, &floor, &ceiling);
    EXPECT_EQ(level, 2);
}

// The switches: a forced level turns control on even with the floor at the
// ceiling, and the log says so; a trace starts with its header, the first tick
// takes only the baseline, and the tick after a step writes the step row with
// the new level twice. Forcing while control is off changes nothing.
TEST_F(DynamicResolutionGl, ForcedLevelTraceAndTheFirstTick) {
    struct Unset {
        ~Unset() {
            psx_switch_set(PSX_SW_DYNRES_TRACE, nullptr);
            psx_switch_set(PSX_SW_DYNRES_FORCE, nullptr);
        }
    } unset;
    gpu_reset_state(1);
    wanted_on_gl();
    g_runtime_settings.video_dynres = 1;
    g_runtime_settings.video_dynres_min = 960;  // floor 4 = the ceiling
    testing::internal::CaptureStdout();
    dynres_setup();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("dynamic resolution inert (floor = ceiling): 4x..4x"),
              std::string::npos);
    EXPECT_FALSE(dynres_enabled());
    EXPECT_EQ(psx_dynres_force(3), -1);
    int enabled = 0, level = 0;
    psx_dynres_summary(&enabled, &level, nullptr, nullptr);
    EXPECT_EQ(level, 4) << "a force while off changes nothing";

    g_runtime_settings.video_dynres_min = 480;  // floor 2
    Tamarind::test::TempDir dir;
    const std::string trace = (dir / "dynres.csv").string();
    psx_switch_set(PSX_SW_DYNRES_TRACE, trace.c_str());
    testing::internal::CaptureStdout();
    dynres_setup();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("dynamic resolution on: 2x..4x (480..960 lines)"),
              std::string::npos);
    EXPECT_EQ(psx_dynres_force(3), 3);
    dynres_tick();  // the baseline only: the step waits for a measured tick
    EXPECT_EQ(Tamarind::test::read_file(trace), "t_s,level,load,late,vblank_hz,decision\n");
    dynres_tick();
    const std::string text = Tamarind::test::read_file(trace);
    const size_t row = text.find('\n') + 1;
    ASSERT_LT(row, text.size());
    const std::string step = text.substr(row, text.find('\n', row) - row);
    EXPECT_NE(step.find(",3,,,,step 4->3 "), std::string::npos) << step;
    EXPECT_NE(step.find(" ms interval "), std::string::npos) << step;
    psx_switch_set(PSX_SW_DYNRES_TRACE, nullptr);

    psx_switch_set(PSX_SW_DYNRES_FORCE, "4");
    g_runtime_settings.video_dynres_min = 960;
    testing::internal::CaptureStdout();
    dynres_setup();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("dynamic resolution on: 4x..4x"), std::string::npos);
    EXPECT_TRUE(dynres_enabled()) << "a forced level turns control on";
    psx_switch_set(PSX_SW_DYNRES_FORCE, nullptr);
}

}  // namespace
