// The present step with the OpenGL presenter: a native-wide frame whose wide
// surface the presenter refuses is built by the CPU path (which falls back
// to the canonical picture), not shown as the plain VRAM present; a split
// screen's local half is shown widened from its own edge.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "debug/host_frame_reports.h"
#include "host/frame/frame_fixture.h"
#include "host/frame/host_frame.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/present/present_records.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "support/wide_gameplay.h"

namespace {

class FramePresentGl : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("present", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        gr_set_backend(1);
        gr_set_scale(1);  // an earlier test's scale stays with the renderer
        Tamarind::test::reset_host_frame_side();
        host_frame_reports_reset();
        gpu_reset_state(1);
        gpu_write_gp1(0x03000000u);  // display on
        gpu_write_gp1(0x08000001u);  // 320 x 240
        g_gl_active = 1;
        g_gl_fbo_present = 1;
        g_ws_engaged = 1;
    }
    void TearDown() override {
        gpu_ws_config_reset();
        g_ws_engaged = 0;
        g_gl_active = 0;
        Tamarind::test::reset_host_frame_side();
        host_frame_reports_reset();
        if (window_) {
            gr_set_scale(1);
            gl_renderer_shutdown();
            gr_set_backend(0);
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        unsetenv("SDL_VIDEODRIVER");
        gpu_reset_state(1);
    }
    // The kind of the presenter's newest present: 0 the VRAM surface, 1 the
    // wide surface, 2 a picture the CPU path built.
    static int last_present_kind() {
        uint8_t e[36] = {};
        const uint64_t n = gl_renderer_pres_total();
        return n > 0 && gl_renderer_pres_get(n - 1, e) ? e[8] : -1;
    }
    SDL_Window* window_ = nullptr;
};

TEST_F(FramePresentGl, ARefusedWidePresentGoesThroughTheCpuPath) {
    Tamarind::test::WideGameplay gameplay;
    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 2), 1);
    ASSERT_EQ(ws_native_wide_active(), 1);
    // A display area no wide surface was made for: nothing to show there.
    gpu_write_gp1(0x05000000u | 640u);
    ASSERT_EQ(gl_renderer_present_wide_fbo(ws_nw_present_base(), 0, 240, 0), 0);
    host_present_frame(false);
    PresentRingEntry e{};
    ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
    EXPECT_EQ(e.kind, 3);
    EXPECT_EQ(e.fallback, 1);
    EXPECT_EQ(e.source_width, 320);
    EXPECT_EQ(last_present_kind(), 2) << "the host picture, not the VRAM surface";
}

// Above 4x the host picture buffer holds only the 4x picture: at 8x the
// CPU path draws the refused wide frame at 1x, not past the buffer's end.
TEST_F(FramePresentGl, ARefusedWidePresentAbove4xIsDrawnAt1x) {
    // The renderer takes its scale when its context is made.
    gl_renderer_shutdown();
    gr_set_scale(8);
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    gr_set_backend(1);
    ASSERT_EQ(gr_scale(), 8);
    Tamarind::test::WideGameplay gameplay;
    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 2), 1);
    gpu_write_gp1(0x05000000u | 640u);
    ASSERT_EQ(gl_renderer_present_wide_fbo(ws_nw_present_base(), 0, 240, 0), 0);
    host_present_frame(false);
    ASSERT_EQ(last_present_kind(), 2);
    uint8_t e[36] = {};
    ASSERT_TRUE(gl_renderer_pres_get(gl_renderer_pres_total() - 1, e));
    Tamarind::gl::PresEntry shown;
    std::memcpy(&shown, e, sizeof shown);
    EXPECT_EQ(shown.rect[2], 320) << "the picture's width";
    EXPECT_EQ(shown.rect[3], 240) << "the picture's height";
}

// A split screen's local half under native wide: the wide surface laid out
// for the half is presented, from the half's left edge, not the half's plain
// rectangle (which drops the wide view) nor a wide present from the display's
// edge (which shows the other player's columns).
TEST_F(FramePresentGl, ASplitScreensLocalHalfIsPresentedWidenedFromItsOwnEdge) {
    Tamarind::test::WideGameplay gameplay;
    gpu_write_gp0(0xE3000000u);                         // drawing area: the whole display
    gpu_write_gp0(0xE4000000u | 319u | (239u << 10));
    split_recent_left_age = split_recent_right_age = 0;  // both halves drawn lately
    for (const int port : {0, 1}) {
        SCOPED_TRACE(port);
        gpu_ws_set_netplay_local_viewport(1, port);
        ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 2), 1);
        ASSERT_EQ(ws_native_wide_active(), 1);
        const int half_x = 160 * port;
        ASSERT_EQ(ws_nw_present_base(), half_x) << "the half's own layout";
        PresentNetplayFacts facts;
        facts.viewport = 1;
        facts.active = 1;
        facts.split = 1;
        facts.local_port = port;
        present_set_netplay_facts_for_test(&facts);
        const uint64_t before = gl_renderer_pres_total();
        host_present_frame(false);
        present_set_netplay_facts_for_test(nullptr);
        ASSERT_GT(gl_renderer_pres_total(), before);
        uint8_t e[36] = {};
        ASSERT_TRUE(gl_renderer_pres_get(gl_renderer_pres_total() - 1, e));
        uint16_t rect[8];
        std::memcpy(rect, e + 14, sizeof rect);
        EXPECT_EQ(static_cast<int>(e[8]), 1) << "the wide surface, not the half's plain rectangle";
        EXPECT_EQ(rect[0], half_x) << "from the half's left edge";
        EXPECT_EQ(rect[2], ws_nw_present_width()) << "at the half's widened width";
        EXPECT_GT(rect[2], 160);
    }
    gpu_ws_set_netplay_local_viewport(0, 0);
    split_recent_left_age = split_recent_right_age = 255;
}

}  // namespace
