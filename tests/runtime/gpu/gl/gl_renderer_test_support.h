// The OpenGL renderer tests' shared fixture: a hidden window with the renderer
// on it, and the GP0 streams compared against the software rasteriser.
#pragma once

#include <gtest/gtest.h>

#include "support/wide_gameplay.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "debug/debug_reply.h"
#include "debug/frame_trace.h"
#include "runtime/gpu/gpu_test_support.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_internal.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"
#include "psx_memory.h"
#include "runtime/gpu/gl/render_thread.h"
#include "runtime/gpu/textures/texture_banks.h"

using namespace Tamarind::gputest;
namespace gl = Tamarind::gl;

namespace glrtest {

inline bool same(const VramRect& r, int x0, int y0, int x1, int y1) {
    return r.valid && r.x0 == x0 && r.y0 == y0 && r.x1 == x1 && r.y1 == y1;
}

// ---------------------------------------------------------------------------
// With a context.

// One hidden OpenGL window and the renderer on it, under the given SDL video
// driver.
class GlContext {
public:
    explicit GlContext(const char* driver) {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("SDL_VIDEODRIVER", driver, 1);
        // A busy virtual X server can refuse a connection now and then while
        // many test processes share it: try a few times.
        for (int attempt = 0; attempt < 5 && !window_; ++attempt) {
            if (attempt) SDL_Delay(200);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                error_ = SDL_GetError();
                continue;
            }
            window_ = SDL_CreateWindow("gl", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window_) {
                video_ = true;
            } else {
                error_ = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            }
        }
    }
    ~GlContext() {
        gl_renderer_shutdown();
        gl_renderer_set_proc_loader(nullptr);
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (saved_) {
            setenv("SDL_VIDEODRIVER", saved_->c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }
    SDL_Window* window() const { return window_; }
    const std::string& error() const { return error_; }

private:
    std::optional<std::string> saved_;
    SDL_Window* window_ = nullptr;
    bool video_ = false;
    std::string error_;
};

// Captures what the renderer writes to standard error.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    std::string take() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::string out;
        std::rewind(file_);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
        std::fclose(file_);
        return out;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// A fresh frame on the OpenGL backend: VRAM cleared, the drawing area the
// whole VRAM, and the GPU's images made again from the CPU copy.
inline void start_gl_frame() {
    gr_set_backend(1);
    gpu_reset_state(1);
    // Drawing state a GP0 primitive leaves behind (its semi-transparency)
    // outlives the reset; tests that draw through the renderer's calls
    // directly start from none.
    gr_set_semi_transparency(0, 0);
    gr_set_mask_bits(0, 0);
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
    gl_renderer_restage_vram_after_savestate();
}

// A 320 x 240 display whose drawing area is the display buffer at x 0, the
// one native wide gives a wide surface.
inline void display_buffer_320x240() {
    gpu_write_gp1(0x08000001u);  // 320 wide
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
}

class GlRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
        reset_gpu();
    }
    void TearDown() override {
        // The scale request outlives the context: the next test starts at 1x.
        gl_renderer_render_thread_stop();
        if (const GpuRenderBackend* table = gl_backend_get()) table->set_scale(1);
        // The drawing options outlive the context too: the next test starts
        // from the renderer's own defaults (colours read back as k x 8).
        gl_renderer_set_accurate_blending(1);
        gl_renderer_set_dithering(1);
        gl_renderer_set_texture_lod(0, 1);
        gl_renderer_set_wide_fast(1);
        context_.reset();
        psx_switches_clear();
        reset_gpu();
    }
    // Opens the renderer at `scale` and selects it.
    void open(int scale = 1, const char* driver = "x11") {
        context_.emplace(driver);
        ASSERT_NE(context_->window(), nullptr) << context_->error();
        gr_set_backend(1);  // chosen before its context, as start-up does
        ASSERT_EQ(gr_backend(), 1);
        SW_BACKEND.set_scale(1);
        const GpuRenderBackend* table = nullptr;
        ASSERT_EQ(gl_renderer_init_context(context_->window()), 1);
        table = gl_backend_get();
        ASSERT_NE(table, nullptr);
        table->set_scale(scale);
        if (scale != 1 || table->scale() != 1) {
            // The scale is chosen at set-up: do it again with the request
            // (a test that shut the renderer down itself left its own).
            gl_renderer_shutdown();
            ASSERT_EQ(gl_renderer_init_context(context_->window()), 1);
        }
        start_gl_frame();
        ASSERT_EQ(gr_backend(), 1);
    }
    std::optional<GlContext> context_;
};

// GP0 streams the oracle compares. Exact: fills, copies, uploads, opaque
// flat primitives and raw 1:1 sprites. Otherwise each channel may differ by
// `tolerance` (the software rasteriser truncates its gouraud steps in 5-bit
// units, OpenGL interpolates in 8-bit ones) and a share of pixels may differ
// more (line ends: OpenGL's diamond rule against the console's steps).
struct StreamCase {
    const char* name;
    std::vector<uint32_t> words;
    int tolerance;
    double edge_share;
};

inline uint32_t cmd(int op, int r, int g, int b) { return static_cast<uint32_t>(op) << 24 | rgb(r, g, b); }

inline std::vector<StreamCase> stream_cases() {
    const uint32_t clut4 = static_cast<uint32_t>(kClutWord4), clut8 = static_cast<uint32_t>(kClutWord8);
    const uint32_t page4 = static_cast<uint32_t>(kPage4), page8 = static_cast<uint32_t>(kPage8),
                   page15 = static_cast<uint32_t>(kPage15);
    return {
        {"fills",
         {cmd(0x02, 255, 0, 0), xy(16, 8), xy(64, 20), cmd(0x02, 0, 128, 255), xy(1008, 504), xy(32, 16)},
         0,
         0.0},
        {"flat triangles and quads",
         {cmd(0x20, 255, 255, 0), xy(10, 10), xy(90, 20), xy(30, 80), cmd(0x28, 0, 200, 80), xy(100, 10),
          xy(160, 12), xy(98, 70), xy(170, 75), cmd(0x20, 40, 40, 255), xy(200, 100), xy(180, 30), xy(240, 60)},
         0,
         0.0},
        {"flat rectangles",
         {cmd(0x60, 255, 0, 255), xy(20, 30), xy(40, 17), cmd(0x68, 0, 255, 0), xy(5, 5), cmd(0x70, 0, 0, 255),
          xy(70, 5), cmd(0x78, 255, 255, 255), xy(90, 5)},
         0,
         0.0},
        {"gouraud triangles",
         {cmd(0x30, 255, 0, 0), xy(10, 10), rgb(0, 255, 0), xy(120, 30), rgb(0, 0, 255), xy(40, 110),
          cmd(0x38, 255, 255, 255), xy(130, 10), rgb(0, 0, 0), xy(230, 10), rgb(255, 0, 0), xy(130, 90),
          rgb(0, 0, 255), xy(230, 90)},
         2,
         0.0},
        {"semi-transparent flat primitives",
         {cmd(0x02, 100, 160, 200), xy(0, 0), xy(256, 64), 0xE1000000u | (0u << 5), cmd(0x22, 255, 0, 0), xy(10, 5),
          xy(60, 5), xy(10, 55), 0xE1000000u | (1u << 5), cmd(0x62, 80, 80, 80), xy(70, 5), xy(40, 40),
          0xE1000000u | (2u << 5), cmd(0x62, 80, 80, 80), xy(120, 5), xy(40, 40), 0xE1000000u | (3u << 5),
          cmd(0x62, 255, 255, 255), xy(170, 5), xy(40, 40)},
         1,
         0.0},
        {"textured triangles and quads",
         {cmd(0x25, 0, 0, 0), xy(10, 10), clut4 << 16 | uvw(0, 0, 0), xy(74, 10), page4 << 16 | uvw(16, 0, 0),
          xy(10, 74), uvw(0, 16, 0), cmd(0x2C, 128, 128, 128), xy(100, 10), clut8 << 16 | uvw(0, 0, 0), xy(164, 10),
          page8 << 16 | uvw(16, 0, 0), xy(100, 74), uvw(0, 16, 0), xy(164, 74), uvw(16, 16, 0),
          cmd(0x2C, 255, 128, 64), xy(180, 10), uvw(0, 0, 0), xy(212, 10), page15 << 16 | uvw(16, 0, 0), xy(180, 42),
          uvw(0, 16, 0), xy(212, 42), uvw(16, 16, 0)},
         1,
         0.03},
        {"raw sprites",
         {0xE1000000u | page4, cmd(0x65, 0, 0, 0), xy(10, 100), clut4 << 16 | uvw(0, 0, 0), xy(16, 16),
          0xE1000000u | page8, cmd(0x7D, 0, 0, 0), xy(40, 100), clut8 << 16 | uvw(0, 0, 0),
          0xE1000000u | page15, cmd(0x65, 0, 0, 0), xy(70, 100), uvw(2, 3, 0), xy(12, 9)},
         0,
         0.0},
        {"semi-transparent sprites",
         {cmd(0x02, 60, 90, 200), xy(0, 90), xy(128, 40), 0xE1000000u | page4 | (1u << 5), cmd(0x67, 0, 0, 0),
          xy(10, 100), clut4 << 16 | uvw(0, 0, 0), xy(16, 16), 0xE1000000u | page8 | (2u << 5), cmd(0x67, 0, 0, 0),
          xy(40, 100), clut8 << 16 | uvw(0, 0, 0), xy(16, 16)},
         1,
         0.0},
        {"lines",
         {cmd(0x40, 255, 255, 255), xy(10, 10), xy(100, 40), cmd(0x40, 255, 0, 0), xy(10, 60), xy(40, 120),
          cmd(0x50, 255, 0, 0), xy(120, 10), rgb(0, 0, 255), xy(200, 10)},
         1,
         0.08},
        {"copies and uploads",
         {cmd(0x02, 255, 0, 0), xy(0, 200), xy(32, 32), cmd(0x20, 0, 255, 0), xy(0, 200), xy(31, 200), xy(0, 231),
          0x80000000u, xy(0, 200), xy(100, 220), xy(32, 32), 0x80000000u, xy(640, 0), xy(300, 300), xy(64, 16),
          0xA0000000u, xy(50, 300), xy(2, 2), 0x801F7C00u, 0x03E00000u},
         0,
         0.0},
        {"mask bits",
         {0xE6000001u, cmd(0x02, 0, 0, 0), xy(0, 400), xy(64, 32), cmd(0x60, 255, 0, 0), xy(0, 400), xy(32, 16),
          0xE6000002u, cmd(0x60, 0, 255, 0), xy(16, 408), xy(32, 16), 0xE6000000u},
         0,
         0.0},
    };
}

// Draws the case with the software backend and keeps VRAM as the oracle.
inline std::vector<uint16_t> software_oracle(const StreamCase& c) {
    reset_gpu();
    load_test_textures();
    send(c.words);
    return std::vector<uint16_t>(vram, vram + 1024 * 512);
}

inline void expect_matches_oracle(const StreamCase& c, const std::vector<uint16_t>& oracle) {
    int worse = 0, beyond_tolerance = 0, first = -1;
    for (int i = 0; i < 1024 * 512; ++i) {
        const uint16_t a = vram[i], b = oracle[i];
        if (a == b) continue;
        int delta = (a & 0x8000) != (b & 0x8000) ? 99 : 0;
        for (int s = 0; s < 15; s += 5) delta = std::max(delta, std::abs(((a >> s) & 31) - ((b >> s) & 31)));
        if (delta > c.tolerance) {
            if (first < 0) first = i;
            ++beyond_tolerance;
        }
        ++worse;
    }
    int drawn = 0;
    for (uint16_t w : oracle) drawn += w != 0;
    const double share = drawn ? static_cast<double>(beyond_tolerance) / drawn : 0.0;
    EXPECT_LE(share, c.edge_share) << c.name << ": " << beyond_tolerance << " of " << drawn
                                   << " pixels beyond tolerance, first at (" << (first % 1024) << ", "
                                   << (first / 1024) << ") GL " << std::hex << vram[first > 0 ? first : 0]
                                   << " software " << oracle[first > 0 ? first : 0];
    if (c.tolerance == 0 && c.edge_share == 0.0) {
        EXPECT_EQ(worse, 0) << c.name;
    }
}

// Every stream case on the direct path against its oracle.
inline void expect_stream_cases_match() {
    for (const StreamCase& c : stream_cases()) {
        const std::vector<uint16_t> oracle = software_oracle(c);
        start_gl_frame();
        load_test_textures();
        send(c.words);
        gl_renderer_sync_cpu();
        expect_matches_oracle(c, oracle);
    }
}

// A wide view of 704 with margins of 32 on VRAM x 0, drawn in full (not
// wide-fast); answers whether the target exists.
inline bool wide_target_at_zero() {
    gl_renderer_set_wide_fast(0);
    return wide_target(704, 32);
}

}  // namespace glrtest

using namespace glrtest;
