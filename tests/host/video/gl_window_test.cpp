// The game window with the OpenGL renderer chosen: an OpenGL window whose
// frames and screenshots go through the OpenGL presenter, and the software
// presenter kept when no context comes up.
#include "support/tools.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/frame/present_cadence.h"
#include "host/video/game_window_fixture.h"
#include "host/video/sw_present.h"
#include "host/video/window.h"
#include "runtime/gpu/gl_renderer.h"
#include "runtime/gpu/gpu_render.h"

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

TEST_F(GlGameWindow, DriverWithoutOpenGlOpensAPlainWindow) {
    open_window("dummy", true);
    EXPECT_EQ(g_gl_active, 0);
    EXPECT_NE(opened_output_.find("tamarind: OpenGL window refused ("), std::string::npos) << opened_output_;
    EXPECT_EQ(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_OPENGL, 0u);
}

}  // namespace
