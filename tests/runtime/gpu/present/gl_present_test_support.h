// The OpenGL presenter tests' shared fixtures: a real window with the renderer
// and the presenter's hooks on it, the present thread on top, and a renderer
// made at 4x for internal-scale changes.
#pragma once

#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_opengl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <optional>
#include <regex>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "debug/debug_reply.h"
#include "debug/debug_switches.h"
#include "debug/diag_files.h"
#include "runtime/gpu/gpu_test_support.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl/openxr_bridge.h"
#include "debug/frame_trace.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/present/fmv_hd.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_present_rules.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/core/video_timing.h"
#include "runtime/include/psx_cycles.h"
#include "runtime/gpu/present/pfx_chain.h"
#include "runtime/gpu/present/present_thread.h"
#include "runtime/gpu/present/presentation_gpu.h"
#include "runtime/gpu/gl/render_thread.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait.h"

namespace gl = Tamarind::gl;
using namespace Tamarind::gputest;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace glptest {

// What the hooks saw.
struct HookLog {
    std::vector<uint8_t> frame;  // the last read-back, RGB top row first
    int w = 0, h = 0;
    int readbacks = 0;
    std::string pending_shot;
    std::vector<std::string> written;
    std::vector<int> done;
    std::filesystem::path folder;
    std::vector<uint32_t> osd;  // shown while not empty, 40 x 10
    std::vector<uint32_t> menu;  // the menu overlay, shown while not empty, 64 x 48
    int osd_done = 0;
    bool capturing = false;  // a video capture runs
    bool hud = false;        // the HUD painter paints a green square
    int hud_draws = 0;
    // What the HUD painter last found on: blending and the stencil test as
    // the renderer's capability cache tells them, then as GL has them.
    std::array<bool, 4> hud_caps{};
    int overlay_draws = 0;              // the menu provider's draws
    std::vector<int> swaps_reported;    // each swap's result as the telemetry heard it
    std::vector<int> compose;  // the last composition reported
    bool vsync_cadence = false;  // the host says the driver's vsync paces the frames
};
inline HookLog* g_hooks = nullptr;

inline const GlPresentHooks kHooks = [] {
    GlPresentHooks h{};
    h.capture_wants_readback = [] { return 1; };
    h.capture_store_frame = [](const uint8_t* rgb, int w, int hh) {
        g_hooks->frame.assign(rgb, rgb + static_cast<size_t>(w) * hh * 3);
        g_hooks->w = w;
        g_hooks->h = hh;
        ++g_hooks->readbacks;
    };
    h.shot_take = [](char* name, int size) {
        if (g_hooks->pending_shot.empty()) return 0;
        std::snprintf(name, static_cast<size_t>(size), "%s", g_hooks->pending_shot.c_str());
        g_hooks->pending_shot.clear();
        return 1;
    };
    h.shot_write_png = [](const char* name, const uint8_t* rgb, int w, int hh) {
        g_hooks->written.push_back(name);
        const std::string path = (g_hooks->folder / name).string();
        return stbi_write_png(path.c_str(), w, hh, 3, rgb, w * 3) ? 1 : 0;
    };
    h.shot_done = [](int ok) { g_hooks->done.push_back(ok); };
    h.osd_image = [](const uint32_t** pixels, int* w, int* hh) {
        if (g_hooks->osd.empty()) return 0;
        *pixels = g_hooks->osd.data();
        *w = 40;
        *hh = 10;
        return 1;
    };
    h.menu_overlay_image = [](const uint32_t** pixels, int* w, int* hh) {
        if (g_hooks->menu.empty()) return 0;
        *pixels = g_hooks->menu.data();
        *w = 64;
        *hh = 48;
        return 1;
    };
    h.osd_present_done = [] { return ++g_hooks->osd_done; };
    h.capture_active = [] { return g_hooks->capturing ? 1 : 0; };
    // A painter drawing on the current context: 10 x 10 green, 10 pixels in
    // from the window's bottom-right corner.
    h.hud_draw = [](int W, int hh) {
        ++g_hooks->hud_draws;
        bool blend = false, stencil = false;
        Tamarind::gl::pgpu_core_caps(&blend, &stencil);
        g_hooks->hud_caps = {blend, stencil, glIsEnabled(GL_BLEND) == GL_TRUE, glIsEnabled(GL_STENCIL_TEST) == GL_TRUE};
        if (!g_hooks->hud) return;
        (void)hh;
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glEnable(GL_SCISSOR_TEST);
        glScissor(W - 20, 10, 10, 10);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!scissor) glDisable(GL_SCISSOR_TEST);
    };
    h.overlay_draw = [](int, int) { ++g_hooks->overlay_draws; };
    h.vsync_owns_cadence = [] { return g_hooks->vsync_cadence ? 1 : 0; };
    h.telemetry_present = [](int ok) { g_hooks->swaps_reported.push_back(ok); };
    h.telemetry_compose = [](int path, int scale, int w, int hh, int ww, int wh, int bw, int bh) {
        g_hooks->compose = {path, scale, w, hh, ww, wh, bw, bh};
    };
    h.diag_write_png = [](const char* name, const uint8_t* rgb, int w, int hh) {
        std::string error;
        return diag_write_png(name, rgb, w, hh, &error) ? 1 : 0;
    };
    return h;
}();

// A PNG file that pngcheck passes, as RGB pixels (empty when unreadable).
inline std::vector<uint8_t> checked_png(const std::string& path, int* w, int* h) {
    EXPECT_TRUE(Tamarind::test::run_tool({"pngcheck", "-q", path})) << path;
    int n = 0;
    stbi_uc* png = stbi_load(path.c_str(), w, h, &n, 3);
    if (!png) return {};
    std::vector<uint8_t> rgb(png, png + static_cast<size_t>(*w) * *h * 3);
    stbi_image_free(png);
    return rgb;
}

class GlPresent : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        before_context();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
        reset_gpu();
        g_hooks = &log_;
        log_.folder = dir_.path();
        gl_renderer_set_present_hooks(&kHooks);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        for (int attempt = 0; attempt < 5 && !window_; ++attempt) {
            if (attempt) SDL_Delay(200);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
            int ww = 1280, wh = 720;
            window_extent(&ww, &wh);
            window_ = SDL_CreateWindow("present", 0, 0, ww, wh, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        gr_set_backend(1);
        gpu_reset_state(1);
        gr_set_semi_transparency(0, 0);
        gr_set_mask_bits(0, 0);
        send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
        gl_renderer_restage_vram_after_savestate();
        gl_renderer_set_swap_interval(0);
        gl_renderer_set_display_aspect(4, 3);
    }
    void TearDown() override {
        gl_renderer_post_settings_reset();
        gl_renderer_test_swap_extra_ns(0);
        psx_present_vsync_reset();
        // The scale request outlives the context: the next test starts at 1x.
        if (const GpuRenderBackend* table = gl_backend_get()) table->set_scale(1);
        gl_renderer_shutdown();
        gl_renderer_set_present_hooks(nullptr);
        g_hooks = nullptr;
        if (window_) {
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        unsetenv("SDL_VIDEODRIVER");
        psx_switches_clear();
        reset_gpu();
    }
    // Switches the context reads when it is made.
    virtual void before_context() {}
    // The window's size when it is made (a hidden window's drawable does not
    // follow a later resize everywhere).
    virtual void window_extent(int*, int*) {}
    // The read-back pixel at (x, y) counted from the top-left.
    const uint8_t* at(int x, int y) const {
        return &log_.frame[(static_cast<size_t>(y) * log_.w + x) * 3];
    }
    bool is(int x, int y, int r, int g, int b) const {
        const uint8_t* p = at(x, y);
        return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
    }
    void fill(int x, int y, int w, int h, int r, int g, int b) { send({0x02000000u | rgb(r, g, b), xy(x, y), xy(w, h)}); }
    // Resizes the window and waits until its drawable has the new width.
    void resize_window(int w, int h) {
        SDL_SetWindowSize(window_, w, h);
        Tamarind::test::wait_until([&] {
            SDL_PumpEvents();
            int dw = 0, dh = 0;
            SDL_GetWindowSizeInPixels(window_, &dw, &dh);
            return dw == w;
        });
    }
    uint64_t skipped() {
        uint64_t s = 0;
        gl_renderer_present_probe_take(&s, nullptr, nullptr, nullptr);
        return s;
    }

    SDL_Window* window_ = nullptr;
    HookLog log_;
    TempDir dir_;
};

// A driver that takes the intervals 0 and 1 only (the virtual X server here
// refuses every interval).
inline int g_driver_interval = 1;
inline int driver_interval(int n) {
    if (n < 0 || n > 1) return -1;
    g_driver_interval = n;
    return 0;
}

class GlPresentThread : public GlPresent {
protected:
    void SetUp() override {
        GlPresent::SetUp();
        if (!window_) return;
        gl_renderer_test_swap_interval_setter(driver_interval);
        gl_renderer_set_present_thread(1, 3);
        pt_get_stats(&before_);
    }
    void TearDown() override {
        gl_renderer_render_thread_stop();
        gl_renderer_set_present_thread(0, 3);
        gl_renderer_test_swap_interval_setter(nullptr);
        GlPresent::TearDown();
    }
    // Presents n frames of the display area, each replayed before its frame ends.
    void present_frames(int n) {
        for (int i = 0; i < n; ++i) {
            gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
            gl_renderer_render_thread_sync("test_frame");
            gl_renderer_render_thread_frame_boundary();
        }
    }
    PtStats before_{};
};

// Internal-scale changes on a renderer made at 4x: a 320 x 240 display
// area at the origin, shown, and flat fills whose every VRAM pixel is one
// colour (so a change and its way back give the same surface).
class GlScaleChange : public GlPresent {
protected:
    void SetUp() override {
        GlPresent::SetUp();
        if (!window_) return;
        gl_backend_get()->set_scale(4);
        gl_renderer_shutdown();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        gr_set_backend(1);
        gl_renderer_set_accurate_blending(0);  // surface colours read back as k/31
        gpu_write_gp1(0x03000000u);  // display on
        gpu_write_gp1(0x08000001u);  // 320 wide
        gpu_write_gp1(0x05000000u);  // from (0, 0)
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        ASSERT_EQ(d.disabled, 0u);
        display_w_ = static_cast<int>(d.width);
        display_h_ = static_cast<int>(d.height);
        fill(0, 0, 320, 240, 200, 40, 0);
        fill(16, 16, 16, 16, 0, 0, 255);
        fill(640, 320, 32, 32, 0, 255, 0);  // off screen: carried by the 1x copy
    }
    void area(int x0, int y0, int x1, int y1) { gr_set_draw_area(x0, y0, x1, y1); }
    uint64_t surface_hash(int* w = nullptr) {
        std::vector<uint8_t> out(4096ull * 2048 * 4);
        int sw = 0, sh = 0;
        if (!gl_renderer_read_surface(out.data(), out.size(), &sw, &sh)) return 0;
        if (w) *w = sw;
        uint64_t h = 0xCBF29CE484222325ull;
        for (size_t i = 0; i < static_cast<size_t>(sw) * sh * 4; ++i) h = (h ^ out[i]) * 0x100000001B3ull;
        return h;
    }
    // The surface pixel (x, y) at scale s, R, G, B.
    std::vector<int> surface_px(int x, int y, int s) {
        std::vector<uint8_t> out(static_cast<size_t>(1024 * s) * 512 * s * 4);
        int sw = 0, sh = 0;
        if (!gl_renderer_read_surface(out.data(), out.size(), &sw, &sh) || sw != 1024 * s) return {};
        const uint8_t* p = &out[(static_cast<size_t>(y) * sw + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int rects() {
        int n = -1;
        gl_renderer_dynres_counts(nullptr, nullptr, &n);
        return n;
    }
    int display_w_ = 0, display_h_ = 0;
};

}  // namespace glptest

using namespace glptest;
