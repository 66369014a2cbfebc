// The OpenGL renderer: its rules by table without GL, and what it draws
// against the software rasteriser on the same GP0 stream at 1x.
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
#include "gpu_test_support.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gl_render_pass.h"
#include "runtime/gpu/gl_stereo.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/gl_renderer.h"
#include "runtime/gpu/gl_renderer_internal.h"
#include "runtime/gpu/gl_renderer_session.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/gpu_ws_tags.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_ws_config.h"
#include "runtime/gpu/gpu_ws_native_wide.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"
#include "psx_memory.h"
#include "runtime/gpu/render_thread.h"
#include "runtime/gpu/texture_banks.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using namespace Tamarind::gputest;
namespace gl = Tamarind::gl;

namespace {

// ---------------------------------------------------------------------------
// Rules without GL.

TEST(GlRendererRules, ScaleChoice) {
    constexpr uint64_t k2G = 0x80000000ull;
    struct Case {
        int request, limit;
        uint64_t budget;
        int window_switch;
        int hr, out, window, reason;
        const char* words;  // expected in the message, "" = no message
    };
    const Case cases[] = {
        {1, 16384, k2G, 0, 1, 1, 0, 0, ""},
        {4, 16384, k2G, 0, 4, 4, 0, 0, ""},
        {8, 4096, k2G, 0, 1, 8, 1, 0, "keeping VRAM at 1x and the displayed area at 8x (high-resolution window)"},
        {8, 4096, k2G, -1, 4, 4, 0, 1, "clamped to 4x (texture limit ; GPU max texture 4096, budget 2048 MiB)"},
        {16, 0, 256ull << 20, -1, 8, 8, 0, 2, "clamped to 8x (memory budget ;"},
        {40, 0, 0, -1, 32, 32, 0, 4, "clamped to 32x (ceiling ;"},
        {4, 16384, k2G, 1, 1, 4, 1, 0, "(high-resolution window)"},
    };
    for (const Case& c : cases) {
        const gl::ScaleChoice got = gl::choose_scale(c.request, c.limit, c.budget, c.window_switch);
        EXPECT_EQ(got.hr_scale, c.hr) << c.request << " under " << c.limit;
        EXPECT_EQ(got.out_scale, c.out) << c.request << " under " << c.limit;
        EXPECT_EQ(got.window_mode, c.window) << c.request << " under " << c.limit;
        EXPECT_EQ(got.reason, c.reason) << c.request << " under " << c.limit;
        if (*c.words) {
            EXPECT_NE(got.message.find(c.words), std::string::npos) << got.message;
        } else {
            EXPECT_TRUE(got.message.empty()) << got.message;
        }
    }
}

TEST(GlRendererRules, BudgetAndWindowSwitchTexts) {
    EXPECT_EQ(gl::parse_vram_budget("256"), 256ull << 20);
    EXPECT_EQ(gl::parse_vram_budget("abc"), 0x80000000ull);
    EXPECT_EQ(gl::parse_vram_budget(nullptr), 0x80000000ull);
    EXPECT_EQ(gl::parse_vram_budget(""), 0x80000000ull);
    EXPECT_EQ(gl::parse_vram_budget("0"), 0u);
    EXPECT_EQ(gl::parse_window_switch("1"), 1);
    EXPECT_EQ(gl::parse_window_switch("0"), -1);
    EXPECT_EQ(gl::parse_window_switch("yes"), 0);
    EXPECT_EQ(gl::parse_window_switch(nullptr), 0);
}

TEST(GlRendererRules, BatchPolicies) {
    struct Case {
        int semi, check, bank;
        int hle_key, hle_isolate, lle_key, lle_isolate;
    };
    const Case cases[] = {
        {-1, 0, 0, 4, 0, -1, 0}, {0, 0, 0, 4, 0, 4, 1}, {1, 0, 1, 4, 0, 4, 0}, {3, 0, 0, 4, 0, 4, 1},
        {2, 0, 0, 2, 1, 2, 1},   {2, 0, 1, 2, 0, 2, 0}, {-1, 1, 0, -1, 0, -1, 0}, {1, 1, 1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const uint64_t hle = gl::batch_policy_hle(c.semi, c.check, c.bank);
        const uint64_t lle = gl::batch_policy_lle(c.semi, c.check, c.bank);
        EXPECT_EQ(static_cast<int32_t>(hle & 0xFFFFFFFFu), c.hle_key) << c.semi << "/" << c.check;
        EXPECT_EQ(static_cast<int>(hle >> 32), c.hle_isolate) << c.semi << "/" << c.check;
        EXPECT_EQ(static_cast<int32_t>(lle & 0xFFFFFFFFu), c.lle_key) << c.semi << "/" << c.check;
        EXPECT_EQ(static_cast<int>(lle >> 32), c.lle_isolate) << c.semi << "/" << c.check;
        EXPECT_EQ(gl_batch_classify(c.semi, c.check, c.bank), hle);
    }
    EXPECT_STREQ(gl_batch_policy_name(), "HLE");
}

// What a batch's textured vertices (27 floats: semi code at 18, replacement
// kind at 25, filter at 26) ask of the fragment stage: each primitive's
// sampler, replacement and dither flag, and classification when it is on.
TEST(GlRendererRules, TexturedDrawFeatures) {
    struct Prim {
        float filter, hd_kind, semi;
    };
    struct Case {
        std::vector<Prim> prims;
        bool classification, dithering;
        unsigned features;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {0, 0, 2}}, false, false, 0u},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, false, false, gl::kTexBilinear},
        {{{2, 0, 0}, {3, 0, 0}}, false, false, gl::kTexStable | gl::kTexEdge},
        {{{16, 0, 0}, {18, 0, 0}}, false, false, gl::kTexLod | gl::kTexStable},
        {{{0, 3, 0}}, false, false, gl::kTexHd},
        {{{0, 0, 9}}, false, false, 0u},
        {{{0, 0, 9}}, false, true, gl::kTexDither},
        {{{0, 0, 1}}, false, true, 0u},
        {{{0, 0, 0}}, true, false, gl::kTexBcls},
        {{{0.9f, 0.2f, 8.1f}}, false, true, gl::kTexBilinear | gl::kTexDither},
        {{}, false, true, 0u},
    };
    for (const Case& c : cases) {
        std::vector<float> v;
        for (const Prim& p : c.prims) {
            for (int k = 0; k < 3; ++k) {
                std::vector<float> vertex(27, 0.0f);
                vertex[18] = p.semi;
                vertex[25] = p.hd_kind;
                vertex[26] = p.filter;
                v.insert(v.end(), vertex.begin(), vertex.end());
            }
        }
        EXPECT_EQ(gl::tex_features(v.data(), static_cast<int>(v.size() / 27), c.classification, c.dithering),
                  c.features)
            << c.prims.size() << " primitives, first filter " << (c.prims.empty() ? -1.0f : c.prims[0].filter);
    }
    const std::string text = gl::tex_fragment_variant(gl::kTexEdge | gl::kTexDither);
    EXPECT_EQ(text.rfind("#version 330 core\n#define TEX_FEATURES 68\n", 0), 0u) << text.substr(0, 60);
}

bool same(const VramRect& r, int x0, int y0, int x1, int y1) {
    return r.valid && r.x0 == x0 && r.y0 == y0 && r.x1 == x1 && r.y1 == y1;
}

TEST(GlRendererRules, Depth24BandAndMovieFrames) {
    struct Band {
        uint32_t x, y, w, h;
        int x0, y0, x1, y1;
    };
    const Band bands[] = {
        {0, 0, 320, 240, 0, 0, 479, 239},        // one and a half words a pixel
        {0, 0, 2, 1, 0, 0, 7, 0},                // never under 8 words
        {1000, 0, 320, 240, 1000, 0, 1023, 239}, // cut at the right edge
        {1024 + 16, 512 + 4, 256, 0, 16, 4, 399, 4},  // wrapped start, at least a line
    };
    for (const Band& b : bands) {
        const VramRect r = gl::depth24_band(b.x, b.y, b.w, b.h);
        EXPECT_TRUE(same(r, b.x0, b.y0, b.x1, b.y1)) << b.x << "," << b.w << ": " << r.x0 << ".." << r.x1;
    }
    struct Transfer {
        int x, y, w, h;
        bool movie;
    };
    // A 320 x 240 display at (0, 0) shows words 0..479.
    const Transfer transfers[] = {
        {0, 0, 320, 240, true},     // half the shown words or more
        {0, 0, 480, 240, true},     // the whole picture
        {0, 256, 320, 240, false},  // a hidden area
        {400, 0, 300, 150, false},  // overlaps, but too small
        {0, 0, 256, 256, false},    // neither side over 256
        {0, 0, 0, 300, false},
        {479, 239, 360, 236, true}, // overlaps by one word, the picture's size
        {480, 0, 360, 240, false},  // beside the picture
    };
    for (const Transfer& t : transfers) {
        EXPECT_EQ(gl::movie_frame_transfer(0, 0, 320, 240, t.x, t.y, t.w, t.h), t.movie)
            << t.x << "," << t.y << " " << t.w << "x" << t.h;
    }
}

TEST(GlRendererRules, WideStencilStaleAreas) {
    // A draw over x 10.2 .. 20.7, y 5 .. 9 at shift 30, with its margins.
    const float v[3 * 2] = {10.2f, 5.0f, 20.7f, 9.0f, 15.0f, 7.0f};
    gl::StaleRect r = gl::wide_draw_area(v, 3, 2, 30, 1.0f, 0.0f, 704);
    EXPECT_EQ(r.x0, 38);
    EXPECT_EQ(r.x1, 54);
    EXPECT_EQ(r.y0, 3);
    EXPECT_EQ(r.y1, 12);
    // A stretched backdrop: doubled around the centre, or (negative) only
    // outside the middle half-width / 2.
    const float wide[2 * 2] = {300.0f, 0.0f, 400.0f, 0.0f};
    r = gl::wide_draw_area(wide, 2, 2, 0, 2.0f, 352.0f, 704);
    EXPECT_EQ(r.x0, 248 - 2);
    EXPECT_EQ(r.x1, 448 + 3);
    const float edges[2 * 2] = {100.0f, 0.0f, 600.0f, 0.0f};
    r = gl::wide_draw_area(edges, 2, 2, 0, -2.0f, 352.0f, 704);
    EXPECT_EQ(r.x0, 24 - 2);
    EXPECT_EQ(r.x1, 672 + 3);
    // Clipped to the surface; a union grows.
    r = gl::stale_add(gl::StaleRect{}, -5, -5, 800, 600, 704);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x1, 704);
    EXPECT_EQ(r.y1, 512);
    r = gl::stale_add(gl::StaleRect{10, 10, 20, 20}, 5, 15, 8, 30, 704);
    EXPECT_EQ(r.x0, 5);
    EXPECT_EQ(r.y1, 30);
    EXPECT_TRUE(gl::stale_add(gl::StaleRect{}, 800, 0, 900, 10, 704).empty());
    // Margin 32 on 704: the bands are rebuilt, the frame waits.
    gl::StaleRect parts[2], pending;
    ASSERT_EQ(gl::stale_bands(gl::StaleRect{0, 0, 704, 512}, 32, 672, parts, &pending), 2);
    EXPECT_EQ(parts[0].x0, 0);
    EXPECT_EQ(parts[0].x1, 32);
    EXPECT_EQ(parts[1].x0, 672);
    EXPECT_EQ(parts[1].x1, 704);
    EXPECT_EQ(pending.x0, 32);
    EXPECT_EQ(pending.x1, 672);
    ASSERT_EQ(gl::stale_bands(gl::StaleRect{40, 0, 60, 8}, 32, 672, parts, &pending), 0);
    EXPECT_EQ(pending.x0, 40);
    ASSERT_EQ(gl::stale_bands(gl::StaleRect{0, 0, 20, 8}, 32, 672, parts, &pending), 1);
    EXPECT_TRUE(pending.empty());
    // 5000 pixels wide at scale 8: three column tiles a row.
    int tiles[16][4];
    ASSERT_EQ(gl::stencil_tiles(100, 0, 5000, 600, tiles, 16), 3);
    EXPECT_EQ(tiles[1][0], 100 + 2048);
    EXPECT_EQ(tiles[2][2], 5000 - 4096);
    EXPECT_EQ(tiles[2][3], 600);
    EXPECT_EQ(gl::stencil_tiles(0, 0, 4096, 4096, tiles, 16), 4);
}

TEST(GlRendererRules, UploadQueueMerges) {
    gl::UploadQueue q;
    gl::upload_queue_add(&q, 0, 0, 9, 9, 1);
    gl::upload_queue_add(&q, 10, 0, 19, 9, 1);
    ASSERT_EQ(q.n, 1);
    EXPECT_TRUE(same(q.rects[0], 0, 0, 19, 9));
    gl::upload_queue_add(&q, 0, 10, 19, 12, 1);
    ASSERT_EQ(q.n, 1);
    EXPECT_TRUE(same(q.rects[0], 0, 0, 19, 12));
    gl::upload_queue_add(&q, 5, 5, 6, 6, 1);  // inside: nothing queued
    EXPECT_EQ(q.n, 1);

    gl::UploadQueue gap;
    gl::upload_queue_add(&gap, 0, 0, 9, 9, 1);
    gl::upload_queue_add(&gap, 11, 0, 19, 9, 1);
    EXPECT_EQ(gap.n, 2);

    // Sixteen disjoint rectangles fill the queue; a seventeenth asks for the
    // queue to be applied when the pipeline is ready, and collapses all of
    // them into their bounding box when it is not.
    gl::UploadQueue full, collapsed;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(gl::upload_queue_add(&full, i * 20, 0, i * 20 + 9, 9, 1), 0);
        gl::upload_queue_add(&collapsed, i * 20, 0, i * 20 + 9, 9, 0);
    }
    EXPECT_EQ(gl::upload_queue_add(&full, 400, 100, 409, 109, 1), 1);
    EXPECT_EQ(full.n, 16);
    EXPECT_EQ(gl::upload_queue_add(&collapsed, 400, 100, 409, 109, 0), 0);
    ASSERT_EQ(collapsed.n, 1);
    EXPECT_TRUE(same(collapsed.rects[0], 0, 0, 409, 109));
}

TEST(GlRendererRules, WrappedAreasSplit) {
    VramRect parts[4];
    ASSERT_EQ(gl::split_wrapped(1016, 504, 16, 16, parts), 4);
    EXPECT_TRUE(same(parts[0], 1016, 504, 1023, 511));
    EXPECT_TRUE(same(parts[1], 0, 504, 7, 511));
    EXPECT_TRUE(same(parts[2], 1016, 0, 1023, 7));
    EXPECT_TRUE(same(parts[3], 0, 0, 7, 7));
    ASSERT_EQ(gl::split_wrapped(1000, 500, 48, 20, parts), 4);
    EXPECT_TRUE(same(parts[0], 1000, 500, 1023, 511));  // 24 x 12
    EXPECT_TRUE(same(parts[1], 0, 500, 23, 511));
    EXPECT_TRUE(same(parts[2], 1000, 0, 1023, 7));  // 24 x 8
    EXPECT_TRUE(same(parts[3], 0, 0, 23, 7));
    ASSERT_EQ(gl::split_wrapped(1030, 600, 2000, 3, parts), 2);  // x 6, y 88, 1024 wide
    EXPECT_TRUE(same(parts[0], 6, 88, 1023, 90));
    EXPECT_TRUE(same(parts[1], 0, 88, 5, 90));
    EXPECT_EQ(gl::split_wrapped(0, 0, 0, 5, parts), 0);
}

TEST(GlRendererRules, RectAddClampsAndUnites) {
    VramRect r{};
    gl::rect_add(&r, -5, -5, -1, 10);  // empty after clamping
    EXPECT_FALSE(r.valid);
    gl::rect_add(&r, 1020, 500, 1030, 520);
    EXPECT_TRUE(same(r, 1020, 500, 1023, 511));
    gl::rect_add(&r, 0, 0, 1, 1);
    EXPECT_TRUE(same(r, 0, 0, 1023, 511));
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
void start_gl_frame() {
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
void display_buffer_320x240() {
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

TEST_F(GlRenderer, InitUnderXAndOffscreenDrivers) {
    for (const char* driver : {"x11", "offscreen"}) {
        GlContext c(driver);
        if (!c.window() && std::string(driver) == "offscreen") {
            GTEST_SKIP() << "SDL has no offscreen OpenGL here: " << c.error();
        }
        ASSERT_NE(c.window(), nullptr) << driver << ": " << c.error();
        StderrCapture log;
        const int ok = gl_renderer_init_context(c.window());
        const std::string text = log.take();
        EXPECT_EQ(ok, 1) << driver << "\n" << text;
        EXPECT_NE(text.find("tamarind: GL GPU pipeline ready (internal scale "), std::string::npos)
            << text;
        EXPECT_NE(text.find("tamarind: GL textured batching = HLE"), std::string::npos);
        EXPECT_EQ(gl_renderer_ready(), 1);
        gl_renderer_shutdown();
        EXPECT_EQ(gl_renderer_ready(), 0);
        ASSERT_NE(gl_backend_get(), nullptr) << "the table outlives the context";
        EXPECT_STREQ(gl_backend_get()->name, "opengl");
    }
}

// The debug server's view of the OpenGL VRAM: equal to the CPU copy after a
// drawing, then one word apart after the CPU copy alone is changed.
TEST_F(GlRenderer, DebugVramDiffAndPeekCommands) {
    open();
    send({0x02000000u | rgb(255, 0, 0), xy(16, 8), xy(16, 4)});
    gl_renderer_sync_cpu();
    nlohmann::json r = Tamarind::test::run_debug_command(R"({"cmd":"gl_vram_diff"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["mismatches"], 0);
    EXPECT_EQ(r["bbox"], nlohmann::json::array({1024, 512, -1, -1}));
    EXPECT_EQ(r["samples_xy_fbo_cpu"], nlohmann::json::array());
    const nlohmann::json peek = Tamarind::test::run_debug_command(R"({"cmd":"gl_fbo_peek","x":16,"y":8,"w":2})");
    ASSERT_EQ(peek["ok"], true) << peek.dump();
    EXPECT_EQ(peek["hex"], "001f001f");
    vram[9 * 1024 + 40] ^= 0x7FFFu;  // behind the renderer's back
    r = Tamarind::test::run_debug_command(R"({"cmd":"gl_vram_diff"})");
    EXPECT_EQ(r["mismatches"], 1);
    EXPECT_EQ(r["bbox"], nlohmann::json::array({40, 9, 40, 9}));
    ASSERT_EQ(r["samples_xy_fbo_cpu"].size(), 1u);
    EXPECT_EQ(r["samples_xy_fbo_cpu"][0][0], 40);
    EXPECT_EQ(r["samples_xy_fbo_cpu"][0][1], 9);
    EXPECT_EQ(r["samples_xy_fbo_cpu"][0][2], "0x0000");
    EXPECT_EQ(r["samples_xy_fbo_cpu"][0][3], "0x7FFF");
}

TEST_F(GlRenderer, MissingEntryPointFallsBackToSoftware) {
    GlContext c("x11");
    ASSERT_NE(c.window(), nullptr) << c.error();
    gl_renderer_set_proc_loader([](const char* name) -> void* {
        if (std::strcmp(name, "glBlitFramebuffer") == 0) return nullptr;
        return SDL_GL_GetProcAddress(name);
    });
    StderrCapture log;
    EXPECT_EQ(gl_renderer_init_context(c.window()), 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("tamarind: GL pipeline init failed \xE2\x80\x94 falling back to software renderer"),
              std::string::npos)
        << text;
    // Start-up chose the OpenGL table before the context failed; until it
    // goes back to software that table draws through the software rasteriser.
    gr_set_backend(1);
    gpu_reset_state(1);
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
    const uint16_t beside = vram[20 * 1024 + 50];
    send({0x02000000u | rgb(0, 255, 0), xy(32, 16), xy(16, 8)});
    EXPECT_EQ(vram[20 * 1024 + 40], 0x03E0u);
    EXPECT_EQ(vram[20 * 1024 + 50], beside);
    reset_gpu();
}

// Without a window there is no context: the refusal is logged and the
// renderer stays down (no display needed).
TEST(GlRendererRules, NoWindowIsRefusedWithALogLine) {
    StderrCapture log;
    EXPECT_EQ(gl_renderer_init_context(nullptr), 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("tamarind: GL context creation failed (no window)"), std::string::npos) << text;
    EXPECT_EQ(gl_renderer_ready(), 0);
    ASSERT_NE(gl_backend_get(), nullptr) << "the table exists without a context";
    EXPECT_STREQ(gl_backend_get()->name, "opengl");
    gl_renderer_shutdown();
}

// The limit and the window switch at set-up (the table above holds the
// rule; here the surfaces stay small: 1x in window mode, 2x when clamped).
TEST_F(GlRenderer, ScaleLimitSwitchesAtSetUp) {
    GlContext c("x11");
    ASSERT_NE(c.window(), nullptr) << c.error();
    struct Case {
        const char* max_dim;
        const char* window_switch;
        int request, hr, out, window;
        const char* words;
    };
    const Case cases[] = {
        {"4096", nullptr, 8, 1, 8, 1, "keeping VRAM at 1x and the displayed area at 8x (high-resolution window)"},
        {"2048", "0", 4, 2, 2, 0, "clamped to 2x (texture limit ; GPU max texture 2048"},
    };
    for (const Case& k : cases) {
        psx_switch_set(PSX_SW_GL_MAX_DIM, k.max_dim);
        psx_switch_set(PSX_SW_GL_HIRES_WINDOW, k.window_switch);
        // The request reaches the renderer through its set_scale slot and
        // counts at the next set-up.
        ASSERT_EQ(gl_renderer_init_context(c.window()), 1);
        gl_backend_get()->set_scale(k.request);
        gl_renderer_shutdown();
        StderrCapture log;
        ASSERT_EQ(gl_renderer_init_context(c.window()), 1);
        const std::string text = log.take();
        int hr = 0, out = 0, reason = 0, window = 0;
        gl_renderer_scale_info(&hr, &out, &reason, &window);
        EXPECT_EQ(window, k.window) << k.max_dim;
        EXPECT_EQ(hr, k.hr) << k.max_dim;
        EXPECT_EQ(out, k.out) << k.max_dim;
        EXPECT_NE(text.find(k.words), std::string::npos) << text;
        gl_backend_get()->set_scale(1);
        gl_renderer_shutdown();
    }
}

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

uint32_t cmd(int op, int r, int g, int b) { return static_cast<uint32_t>(op) << 24 | rgb(r, g, b); }

std::vector<StreamCase> stream_cases() {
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
std::vector<uint16_t> software_oracle(const StreamCase& c) {
    reset_gpu();
    load_test_textures();
    send(c.words);
    return std::vector<uint16_t>(vram, vram + 1024 * 512);
}

void expect_matches_oracle(const StreamCase& c, const std::vector<uint16_t>& oracle) {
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
void expect_stream_cases_match() {
    for (const StreamCase& c : stream_cases()) {
        const std::vector<uint16_t> oracle = software_oracle(c);
        start_gl_frame();
        load_test_textures();
        send(c.words);
        gl_renderer_sync_cpu();
        expect_matches_oracle(c, oracle);
    }
}

TEST_F(GlRenderer, PrimitivesMatchTheSoftwareRasteriser) {
    open(1);
    expect_stream_cases_match();
}

TEST_F(GlRenderer, FillRecordsItsPiecesAndCoherence) {
    open(1);
    const uint64_t before = gl_renderer_coh_total();
    gr_fill_rect(1000, 500, 48, 20, 0x7FFF);  // the GP0 command would round x to 16
    VramRect pack{}, cpu{};
    int gpu_dirty = 0;
    gl_renderer_dirty_state(&pack, &cpu, &gpu_dirty);
    EXPECT_EQ(gpu_dirty, 1);
    EXPECT_TRUE(same(pack, 0, 0, 1023, 511));
    // The fill's own record carries the unsplit rectangle.
    bool found = false;
    for (uint64_t s = before; s < gl_renderer_coh_total(); ++s) {
        int kind = 0;
        int16_t c[4];
        ASSERT_EQ(gl_renderer_coh_get(s, nullptr, &kind, c), 1);
        if (kind != 2) continue;
        found = true;
        EXPECT_EQ(c[0], 1000);
        EXPECT_EQ(c[1], 500);
        EXPECT_EQ(c[2], 1047);
        EXPECT_EQ(c[3], 519);
    }
    EXPECT_TRUE(found);
    gl_renderer_sync_cpu();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1000, 500}, {1023, 511}, {0, 500}, {23, 511},
                                                                {1000, 0}, {23, 7}, {0, 0}}) {
        EXPECT_EQ(px(x, y), 0x7FFF) << x << "," << y;
    }
    EXPECT_EQ(px(24, 0), 0);
    EXPECT_EQ(px(1000, 8), 0);
}

TEST_F(GlRenderer, TransferQueuesWrappedRectanglesAndReadsBack) {
    open(1);
    gl_renderer_flush_cpu_uploads();
    std::vector<uint16_t> block(16 * 16);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint16_t>(0x8000 | i * 97);
    upload(1016, 504, 16, 16, block);
    VramRect q[16];
    ASSERT_EQ(gl_renderer_upload_queue(q), 4);
    EXPECT_TRUE(same(q[0], 1016, 504, 1023, 511));
    EXPECT_TRUE(same(q[1], 0, 504, 7, 511));
    EXPECT_TRUE(same(q[2], 1016, 0, 1023, 7));
    EXPECT_TRUE(same(q[3], 0, 0, 7, 7));
    // What the GPU holds after the upload, read through the probe.
    std::vector<uint16_t> peek(8 * 8);
    ASSERT_EQ(gl_renderer_fbo_peek(0, 0, 8, 8, peek.data()), 1);
    EXPECT_EQ(gl_renderer_upload_queue(q), 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(peek[y * 8 + x], block[(y + 8) * 16 + x + 8]) << x << "," << y;
    }
    EXPECT_EQ(gl_renderer_fbo_peek(1000, 0, 30, 1, peek.data()), 0);
    int count = -1, box[4];
    uint32_t items[8], values[8];
    EXPECT_EQ(gl_renderer_vram_diff(&count, box, items, values), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(box[0], 1024);
    EXPECT_EQ(box[1], 512);
    EXPECT_EQ(box[2], -1);
    EXPECT_EQ(box[3], -1);
}

// While the display shows 24-bit colour, movie frames stay in the CPU copy;
// when it ends, the band it showed is cleared on the GPU surfaces.
TEST_F(GlRenderer, Depth24DisplayKeepsMovieFramesOffTheSurfaces) {
    for (const bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "render thread on" : "render thread off");
        open(1);
        if (thread) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        const uint16_t backdrop = c15(10, 20, 30);
        send({cmd(0x02, 80, 160, 240), xy(0, 0), xy(1008, 511)});
        auto gpu_word = [](int x, int y) {
            uint16_t w = 0xDEAD;
            EXPECT_EQ(gl_renderer_fbo_peek(x, y, 1, 1, &w), 1);
            return w;
        };
        const uint16_t fill = gpu_word(0, 0);
        ASSERT_EQ(fill, backdrop);
        gpu_write_gp1(0x08000011u);  // 320 wide, 24-bit
        ASSERT_EQ(gpu_display_is_depth24(), 1);
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        const VramRect band = gl::depth24_band(d.display_x, d.display_y, d.width, d.height);
        ASSERT_TRUE(band.valid);
        ASSERT_LT(band.x1, 1000);
        ASSERT_LT(band.y1, 500);
        const int fw = band.x1 - band.x0 + 1, fh = band.y1 - band.y0 + 1;
        ASSERT_GT(fw, 256);
        std::vector<uint16_t> frame(static_cast<size_t>(fw) * fh, 0x1234);
        upload(band.x0, band.y0, fw, fh, frame);
        VramRect q[16];
        EXPECT_EQ(gl_renderer_upload_queue(q), 0) << "a movie frame is not queued for the surfaces";
        EXPECT_EQ(px(band.x0, band.y0), 0x1234);
        EXPECT_EQ(gpu_word(band.x0, band.y0), backdrop);
        // Elsewhere CPU writes still reach the surfaces.
        const std::vector<uint16_t> small(4 * 4, 0x0421);
        upload(1000, 500, 4, 4, small);
        EXPECT_EQ(gpu_word(1001, 501), 0x0421);
        // A mode change between two 24-bit modes keeps the skip.
        gpu_write_gp1(0x08000013u);
        gpu_write_gp1(0x08000011u);
        EXPECT_EQ(gpu_word(band.x0, band.y0), backdrop);
        // Back to 15-bit: the shown band is cleared, the rest kept.
        gpu_write_gp1(0x08000001u);
        EXPECT_EQ(gpu_word(band.x0, band.y0), 0);
        EXPECT_EQ(gpu_word(band.x1, band.y1), 0);
        EXPECT_EQ(gpu_word(band.x1 + 1, band.y0), backdrop);
        EXPECT_EQ(gpu_word(band.x0, band.y1 + 1), backdrop);
        EXPECT_EQ(gpu_word(1001, 501), 0x0421);
        // And the CPU copy follows the surfaces again.
        gl_renderer_sync_cpu();
        EXPECT_EQ(px(band.x0, band.y0), 0);
        // A 24-bit display with no upload during it leaves the surfaces alone.
        gpu_write_gp1(0x08000011u);
        send({cmd(0x02, 80, 160, 240), xy(0, 0), xy(64, 16)});
        gpu_write_gp1(0x08000001u);
        EXPECT_EQ(gpu_word(band.x0, band.y0), backdrop);
        gl_renderer_render_thread_stop();
        context_.reset();
    }
}

// A mod's texture bank is sampled instead of VRAM while it is selected.
TEST_F(GlRenderer, TextureBanksReplaceVramWhileSelected) {
    EXPECT_EQ(gl_renderer_select_texture_bank(0), 1) << "no bank needs no pipeline";
    EXPECT_EQ(gl_renderer_select_texture_bank(5), 0);
    open(1);
    mod_texture_banks_clear();
    const uint16_t page_word = c15(31, 0, 0), bank_word = c15(0, 31, 0) | 0x8000;
    send({cmd(0x02, 248, 0, 0), xy(0, 0), xy(64, 64)});  // the page in VRAM
    std::vector<uint16_t> texels(16 * 16, bank_word);
    ASSERT_EQ(psx_mod_define_texture_bank(7, 16, 16, texels.data()), 1);
    ASSERT_EQ(psx_mod_define_texture_bank(0xFFFF, 16, 16, texels.data()), 1);
    auto sprite_at = [](int x) {
        // A raw 15-bit sprite from page (0, 0).
        send({0xE1000100u, 0x65000000u, xy(x, 100), 0u, 16u << 16 | 16u});
        uint16_t w = 0;
        EXPECT_EQ(gl_renderer_fbo_peek(x + 3, 103, 1, 1, &w), 1);
        return w;
    };
    EXPECT_EQ(sprite_at(100), page_word);
    EXPECT_EQ(gl_renderer_texture_banks_supported(), 1);
    EXPECT_EQ(gl_renderer_select_texture_bank(6), 0) << "a bank without texels";
    ASSERT_EQ(gl_renderer_select_texture_bank(7), 1);
    EXPECT_EQ(sprite_at(200), bank_word);
    // Forgetting the selected bank samples VRAM again.
    EXPECT_EQ(psx_mod_forget_texture_bank_range(7, 1), 1);
    EXPECT_EQ(sprite_at(300), page_word);
    EXPECT_EQ(gl_renderer_select_texture_bank(7), 0) << "the store forgot it too";
    // A failed upload selects nothing and is tried again next time.
    gl_renderer_test_fail_bank_uploads(1);
    EXPECT_EQ(gl_renderer_select_texture_bank(0xFFFF), 0);
    gl_renderer_test_fail_bank_uploads(0);
    ASSERT_EQ(gl_renderer_select_texture_bank(0xFFFF), 1);
    EXPECT_EQ(sprite_at(400), bank_word);
    // A range past the last bank is ignored; the last bank alone is not.
    gl_renderer_test_fail_bank_uploads(1);
    gl_renderer_forget_texture_bank_range(0xFFFF, 2);
    EXPECT_EQ(gl_renderer_select_texture_bank(0xFFFF), 1) << "its texture was kept";
    gl_renderer_forget_texture_bank_range(0xFFFF, 1);
    EXPECT_EQ(sprite_at(500), page_word);
    EXPECT_EQ(gl_renderer_select_texture_bank(0xFFFF), 0) << "its texture is made again";
    gl_renderer_test_fail_bank_uploads(0);
    // Dual raster refuses banks unless a mod netplay profile needs them.
    gl_renderer_set_cpu_auth_dual(1);
    EXPECT_EQ(gl_renderer_texture_banks_supported(), 0);
    EXPECT_EQ(gl_renderer_select_texture_bank(0xFFFF), 0);
    gl_renderer_set_mod_netplay_banks_query([] { return 1; });
    EXPECT_EQ(gl_renderer_texture_banks_supported(), 1);
    EXPECT_EQ(gl_renderer_select_texture_bank(0xFFFF), 1);
    gl_renderer_set_mod_netplay_banks_query(nullptr);
    gl_renderer_set_cpu_auth_dual(0);
    EXPECT_EQ(gl_renderer_select_texture_bank(0), 1);
    mod_texture_banks_clear();
}

TEST(TextureBanks, DefinitionsAreCheckedAndNeverChange) {
    mod_texture_banks_clear();
    const std::vector<uint16_t> a(4 * 2, 0x1234), b(4 * 2, 0x4321);
    EXPECT_EQ(psx_mod_define_texture_bank(0, 4, 2, a.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(3, 0, 2, a.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(3, 1025, 2, a.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(3, 4, 513, a.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(3, 4, 2, nullptr), 0);
    ASSERT_EQ(psx_mod_define_texture_bank(3, 4, 2, a.data()), 1);
    EXPECT_EQ(psx_mod_define_texture_bank(3, 4, 2, a.data()), 1) << "the same definition again";
    EXPECT_EQ(psx_mod_define_texture_bank(3, 4, 2, b.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(3, 2, 4, a.data()), 0);
    int32_t w = -1, h = -1;
    const uint16_t* p = mod_texture_bank_pixels(0x10003, &w, &h);  // only the low 16 bits count
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(p[7], 0x1234);
    EXPECT_EQ(mod_texture_bank_pixels(4, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(mod_texture_bank_pixels(3, nullptr, &h), nullptr);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(0, 4), 0);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(3, 0), 0);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(0xFFFF, 2), 0);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(2, 2), 1);
    EXPECT_EQ(mod_texture_bank_pixels(3, &w, &h), nullptr);
    // 256 MiB of banks at most: 256 banks of 1024 x 512 words fill it.
    const std::vector<uint16_t> big(1024 * 512, 1);
    for (unsigned id = 1; id <= 256; ++id) ASSERT_EQ(psx_mod_define_texture_bank(id, 1024, 512, big.data()), 1) << id;
    EXPECT_EQ(psx_mod_define_texture_bank(257, 1, 1, big.data()), 0);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(256, 1), 1);
    EXPECT_EQ(psx_mod_define_texture_bank(257, 1, 1, big.data()), 1);
    // Batching: switched on, a bank, no mask check, blend 0, 1 or 3.
    psx_mod_set_texture_bank_batching(1);
    const int modes[] = {-1, 0, 1, 2, 3};
    const int want[] = {0, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mod_texture_bank_batchable(1, 0, modes[i]), want[i]) << modes[i];
    EXPECT_EQ(mod_texture_bank_batchable(0, 0, 0), 0);
    EXPECT_EQ(mod_texture_bank_batchable(1, 1, 0), 0);
    mod_texture_banks_clear();
    EXPECT_EQ(mod_texture_bank_batchable(1, 0, 0), 0);
    EXPECT_EQ(mod_texture_bank_pixels(1, &w, &h), nullptr);
}

TEST_F(GlRenderer, DiagnosticsReadTheCounters) {
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    open(1);
    uint64_t up_before[6], up_after[6];
    gl_renderer_runtime_diag(up_before);
    const std::vector<uint16_t> block(8 * 4, 0x7FFF);
    upload(100, 50, 8, 4, block);
    upload(300, 50, 8, 4, block);
    int gpu_dirty = -1, uploads[5], pack[5];
    gl_renderer_diag(&gpu_dirty, uploads, pack);
    EXPECT_EQ(uploads[0], 2);
    EXPECT_EQ(uploads[1], 100);
    EXPECT_EQ(uploads[2], 50);
    EXPECT_EQ(uploads[3], 307);
    EXPECT_EQ(uploads[4], 53);
    gl_renderer_flush_cpu_uploads();
    gl_renderer_runtime_diag(up_after);
    EXPECT_EQ(up_after[0], up_before[0] + 1) << "one upload call";
    EXPECT_EQ(up_after[1], up_before[1] + 2) << "two rectangles";
    EXPECT_EQ(up_after[2], up_before[2] + 64) << "their pixels";
    gl_renderer_diag(nullptr, uploads, nullptr);
    EXPECT_EQ(uploads[0], 0);
    EXPECT_EQ(uploads[1], 0);
    // A draw leaves the pack rectangle pending and the GPU ahead of the CPU.
    send({cmd(0x60, 0, 248, 0), xy(20, 30), xy(4, 4)});
    gl_renderer_flush_cpu_uploads();
    gl_renderer_diag(&gpu_dirty, nullptr, pack);
    EXPECT_EQ(gpu_dirty, 1);
    EXPECT_EQ(pack[0], 1);
    EXPECT_LE(pack[1], 20);
    EXPECT_GE(pack[3], 23);
    uint64_t all = 0, textured = 0;
    gl_renderer_scene_prim_counts(&all, &textured);
    double ratio = -1.0;
    EXPECT_EQ(gl_renderer_perf_prim_split(&ratio), all);
    EXPECT_GE(all, 1u);
    EXPECT_DOUBLE_EQ(ratio, static_cast<double>(textured) / static_cast<double>(all));
    // Flush sites in table order, at most `max`.
    int sites[128];
    uint64_t counts[128];
    const int n = gl_renderer_batch_sites(1, sites, counts, 128);
    ASSERT_GE(n, 1);
    EXPECT_EQ(gl_renderer_batch_sites(1, sites, counts, 0), 0);
    int few[3];
    const int k = gl_renderer_batch_sites(1, few, nullptr, 3);
    EXPECT_EQ(k, std::min(n, 3));
    for (int i = 0; i < k; ++i) EXPECT_EQ(few[i], sites[i]);
    uint64_t batches[9];
    EXPECT_EQ(gl_renderer_batch_diag(batches), batches[0]);
    EXPECT_GT(gl_renderer_perf_frequency(), 0u);
}

TEST_F(GlRenderer, VramReadAfterDrawReturnsTheDrawnWord) {
    open(1);
    send({cmd(0x60, 248, 0, 0), xy(300, 300), xy(4, 4)});
    EXPECT_EQ(px(301, 301), 0) << "the CPU copy is stale until read back";
    send({0xC0000000u, xy(300, 300), xy(2, 1)});
    EXPECT_EQ(gpu_read_gpuread() & 0xFFFF, 0x1Fu);
    // Dual raster: the software rasteriser owns VRAM, nothing is read back.
    gl_renderer_set_cpu_auth_dual(1);
    send({cmd(0x60, 0, 248, 0), xy(310, 300), xy(4, 4)});
    EXPECT_EQ(px(311, 301), 0x3E0);
    VramRect cpu{};
    int gpu_dirty = 1;
    gl_renderer_dirty_state(nullptr, &cpu, &gpu_dirty);
    EXPECT_EQ(gpu_dirty, 0);
    gl_renderer_set_cpu_auth_dual(0);
}

// Texture feedback: a page the GPU has just drawn into is packed into the
// raw texture before the next textured primitive samples it, at any scale.
TEST_F(GlRenderer, APageDrawnOnTheGpuIsSampledByTheNextPrimitive) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        open(scale);
        send({cmd(0x60, 0, 248, 0), xy(640, 0), xy(16, 16)});  // green into the page at x 640
        send({0xE1000000u | 10u | (2u << 7), 0x65000000u, xy(100, 100), 0u, xy(16, 16)});  // 15-bit, raw
        send({0xC0000000u, xy(105, 105), xy(1, 1)});
        EXPECT_EQ(gpu_read_gpuread() & 0xFFFF, 0x3E0u);
        context_.reset();
        reset_gpu();
    }
}

TEST_F(GlRenderer, TexturedBatchBreaksWhenFull) {
    open(1);
    load_test_textures();
    uint64_t reasons[8], flushes = 0;
    int tex_vertices = 0;
    gl_renderer_batch_counts(reasons, &flushes, nullptr, nullptr, nullptr);
    const uint64_t full_before = reasons[6], flushes_before = flushes;
    for (int i = 0; i < 2731; ++i) {
        gr_draw_textured_triangle(10, 10, 0, 0, 20, 10, 8, 0, 10, 20, 0, 8, 0, 480, kPage4);
        if (i == 2729) {
            gl_renderer_batch_counts(reasons, &flushes, nullptr, nullptr, &tex_vertices);
            EXPECT_EQ(tex_vertices, 8190);
            EXPECT_EQ(reasons[6], full_before);
        }
    }
    gl_renderer_batch_counts(reasons, &flushes, nullptr, nullptr, &tex_vertices);
    EXPECT_EQ(reasons[6], full_before + 1);
    EXPECT_EQ(flushes, flushes_before + 1);
    EXPECT_EQ(tex_vertices, 3);
}

// Textured primitives of every sampler, with and without dithering, a
// texture window, semi-transparency and bloom classification, mixed in the
// same batches, at 4x where the samplers differ most.
void draw_textured_feature_scene() {
    load_test_textures();
    gl_renderer_set_dithering(1);
    gl_renderer_set_texture_lod(1, 4);
    const uint32_t clut4 = static_cast<uint32_t>(kClutWord4) << 16, clut8 = static_cast<uint32_t>(kClutWord8) << 16;
    const uint32_t page4 = static_cast<uint32_t>(kPage4) << 16, page8 = static_cast<uint32_t>(kPage8) << 16;
    auto quad = [&](int x, int y, int size, uint32_t clut, uint32_t page, int texels) {
        send({cmd(0x2C, 128, 128, 128), xy(x, y), clut | uvw(0, 0, 0), xy(x + size, y), page | uvw(texels, 0, 0),
              xy(x, y + size), uvw(0, texels, 0), xy(x + size, y + size), uvw(texels, texels, 0)});
    };
    for (int filter = 0; filter < 4; ++filter) {
        gr_set_texture_filter(filter);
        quad(10 + 70 * filter, 10, 60, clut4, page4, 16);
        quad(10 + 70 * filter, 80, 40, clut8, page8, 16);
        // Minified and precise: the level of detail.
        const int x = 10 + 70 * filter;
        gr_set_precise_triangle(1, x << 16, 130 << 16, (x + 3) << 16, 130 << 16, x << 16, 133 << 16);
        gr_draw_textured_triangle(x, 130, 0, 0, x + 3, 130, 15, 0, x, 133, 0, 15, 0, 0, kPage15);
    }
    gr_set_texture_filter(0);
    // Dithered gouraud texturing, then a texture window and blending.
    send({0xE1000200u | static_cast<uint32_t>(kPage8), 0x34FF8040u, xy(300, 10), clut8 | uvw(0, 0, 0), 0x0040FF80u,
          xy(360, 20), page8 | uvw(15, 0, 0), 0x008040FFu, xy(310, 70), uvw(0, 15, 0)});
    send({0xE2000000u | 1u | (1u << 5), 0xE1000000u | static_cast<uint32_t>(kPage4) | (1u << 5)});
    send({cmd(0x2E, 128, 128, 128), xy(300, 80), clut4 | uvw(0, 0, 0), xy(340, 80), page4 | uvw(32, 0, 0),
          xy(300, 120), uvw(0, 32, 0), xy(340, 120), uvw(32, 32, 0)});
    send({0xE2000000u, 0xE1000000u});
    gl_renderer_set_bloom_classification(1);
    quad(380, 10, 30, clut4, page4, 16);
    send({0xE1000000u | static_cast<uint32_t>(kPage4) | (1u << 5)});
    send({cmd(0x2E, 128, 128, 128), xy(380, 50), clut4 | uvw(0, 0, 0), xy(410, 50), page4 | uvw(16, 0, 0),
          xy(380, 80), uvw(0, 16, 0), xy(410, 80), uvw(16, 16, 0)});
    send({0xE1000000u});
    gl_renderer_set_bloom_classification(0);
    gl_renderer_set_texture_lod(0, 1);
    gl_renderer_set_dithering(0);
}

// Each textured batch takes a program variant without what none of its
// primitives use; the pictures, VRAM and stencil are those of the whole
// program's, and the variants are built once.
TEST_F(GlRenderer, TexturedVariantsDrawWhatTheWholeProgramDraws) {
    struct Picture {
        std::vector<uint16_t> vram;
        std::vector<uint8_t> surface, stencil;
        uint64_t variants = 0;
    };
    auto draw = [&](bool whole) {
        open(4);
        gl_renderer_test_whole_textured_program(whole ? 1 : 0);
        GlWorkCounts before{}, after{};
        gl_renderer_work_counts(&before);
        draw_textured_feature_scene();
        Picture p;
        gl_renderer_sync_cpu();
        p.vram.assign(vram, vram + 1024 * 512);
        p.surface.resize(4096u * 2048u * 4u);
        int w = 0, h = 0;
        EXPECT_EQ(gl_renderer_read_surface(p.surface.data(), p.surface.size(), &w, &h), 1);
        p.stencil.resize(4096u * 1024u);
        EXPECT_EQ(gl_renderer_read_stencil(0, 0, 1024, 256, p.stencil.data()), 1);
        gl_renderer_work_counts(&after);
        p.variants = after.tex_variants - before.tex_variants;
        gl_renderer_test_whole_textured_program(0);
        return p;
    };
    const Picture whole = draw(true), variants = draw(false);
    EXPECT_EQ(whole.variants, 0u);
    EXPECT_GE(variants.variants, 3u) << "nearest, the samplers, dithering and classification apart";
    EXPECT_TRUE(variants.vram == whole.vram) << "VRAM";
    EXPECT_TRUE(variants.stencil == whole.stencil) << "stencil";
    size_t differ = 0;
    for (size_t i = 0; i < whole.surface.size(); ++i) differ += whole.surface[i] != variants.surface[i];
    EXPECT_EQ(differ, 0u) << "surface bytes";
    GlWorkCounts before{}, after{};
    gl_renderer_work_counts(&before);
    start_gl_frame();
    draw_textured_feature_scene();
    gl_renderer_sync_cpu();
    gl_renderer_work_counts(&after);
    EXPECT_EQ(after.tex_variants, before.tex_variants) << "built once";
}

// A frame as a game sends it (the recorded frame of bench_gl_renderer, made
// smaller): one batch of gouraud triangles and one of textured primitives of
// a page and palette, the lines drawn one by one at 1x, one pack and one
// read-back; no texture upload, and nothing built again in the next frame.
TEST_F(GlRenderer, AFrameCostsOneBatchPerKind) {
    open(1);
    load_test_textures();
    std::vector<uint32_t> frame = {0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u, cmd(0x02, 20, 40, 80),
                                   xy(0, 0), xy(320, 240)};
    const uint32_t clut = static_cast<uint32_t>(kClutWord8) << 16, page = static_cast<uint32_t>(kPage8) << 16;
    for (int i = 0; i < 30; ++i) {
        frame.insert(frame.end(), {0x30000000u | rgb(i * 8, 40, 200), xy(i * 10, 10), rgb(200, i * 8, 40),
                                   xy(i * 10 + 8, 12), rgb(40, 200, i * 8), xy(i * 10 + 3, 20)});
    }
    for (int i = 0; i < 100; ++i) {
        const int x = (i * 37) % 300, y = 30 + (i * 53) % 180;
        frame.insert(frame.end(), {0x24808080u, xy(x, y), clut | uvw(i % 4, 0, 0), xy(x + 12, y + 2),
                                   page | uvw(12, 0, 0), xy(x + 3, y + 14), uvw(0, 12, 0)});
    }
    frame.push_back(0xE1000000u | static_cast<uint32_t>(kPage8));
    for (int i = 0; i < 20; ++i) frame.insert(frame.end(), {0x7C808080u, xy(i * 15, 215), clut | uvw(0, 0, 0)});
    for (int i = 0; i < 5; ++i) frame.insert(frame.end(), {0x40FFFFFFu, xy(i * 60, 0), xy(i * 60 + 50, 239)});
    uint16_t word = 0;
    auto run = [&] {
        GlWorkCounts before{}, after{};
        gl_renderer_work_counts(&before);
        send(frame);
        gl_renderer_fbo_peek(0, 0, 1, 1, &word);
        gl_renderer_work_counts(&after);
        after.draws -= before.draws;
        after.uploads -= before.uploads;
        after.readbacks -= before.readbacks;
        after.tex_variants -= before.tex_variants;
        after.clears -= before.clears;
        return after;
    };
    run();
    const GlWorkCounts second = run();
    EXPECT_EQ(second.draws, 1u + 1u + 5u + 1u) << "gouraud, textured, five lines, pack";
    EXPECT_EQ(second.clears, 1u) << "the backdrop fill";
    EXPECT_EQ(second.uploads, 0u);
    EXPECT_EQ(second.readbacks, 1u);
    EXPECT_EQ(second.tex_variants, 0u);
}

}  // namespace

namespace {

TEST(GlRendererRules, SeamExpansion) {
    float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, w[9];
    ASSERT_EQ(gl::seam_expand(x, y, 0.5f, w), 1);
    EXPECT_NEAR(x[0], -0.5f, 1e-5f);
    EXPECT_NEAR(y[0], -0.5f, 1e-5f);
    EXPECT_NEAR(w[0], 1.1f, 1e-5f);
    EXPECT_NEAR(w[1], -0.05f, 1e-5f);
    EXPECT_NEAR(w[2], -0.05f, 1e-5f);
    // The other winding moves the right-angle corner to the same place.
    float rx[3] = {0, 0, 10}, ry[3] = {0, 10, 0}, rw[9];
    ASSERT_EQ(gl::seam_expand(rx, ry, 0.5f, rw), 1);
    EXPECT_NEAR(rx[0], -0.5f, 1e-5f);
    EXPECT_NEAR(ry[0], -0.5f, 1e-5f);
    // Colours follow the corners by extrapolation.
    float colours[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    gl::seam_attr(w, colours, 3, 3, nullptr);
    EXPECT_NEAR(colours[0], 1.1f, 1e-5f);
    EXPECT_NEAR(colours[1], -0.05f, 1e-5f);
    // Left alone: no width, a sliver, two equal corners.
    float a[3] = {0, 10, 0}, b[3] = {0, 0, 10};
    EXPECT_EQ(gl::seam_expand(a, b, 0.0f, w), 0);
    float sx[3] = {0, 10, 20}, sy[3] = {0, 0.000001f, 0};
    EXPECT_EQ(gl::seam_expand(sx, sy, 0.5f, w), 0);
    float dx[3] = {5, 5, 9}, dy[3] = {5, 5, 1};
    EXPECT_EQ(gl::seam_expand(dx, dy, 0.5f, w), 0);
    // Depths go through 1/SZ and stay in 1..65535 while the given ones do.
    const float far_w[9] = {0, 0, 1, 2, -1, 0, 1, 0, 0};
    float sz[3] = {1000, 1000, 1000};
    gl::seam_sz(far_w, sz);
    EXPECT_FLOAT_EQ(sz[0], 1000.0f);
    float near_sz[3] = {10, 60000, 65000};
    const float extrapolate[9] = {0, -1, 2, 0, 0, 1, 1, 0, 0};
    gl::seam_sz(extrapolate, near_sz);
    EXPECT_FLOAT_EQ(near_sz[0], 65535.0f);  // 1 / (2/65000 - 1/60000) is about 70,900
    EXPECT_FLOAT_EQ(near_sz[2], 10.0f);
    const float half[9] = {20, 0, 0, 0, 1, 0, 0, 0, 1};
    float tiny[3] = {10, 100, 100};
    gl::seam_sz(half, tiny);
    EXPECT_FLOAT_EQ(tiny[0], 1.0f);  // 0.5 becomes 1
}

TEST(GlRendererRules, ProjectedTrianglesClipAtTheNearPlane) {
    double out[8][8];
    const double behind[3][8] = {{10, 10, 0.5, 0, 0, 1, 1, 1}, {20, 10, 0.9, 8, 0, 1, 1, 1}, {10, 20, 0.2, 0, 8, 1, 1, 1}};
    EXPECT_EQ(gl::clip_projected(behind, 0, 320, 0, 240, out), 0);
    // One corner behind the near plane: the cut leaves four corners.
    const double crossing[3][8] = {{100, 100, 2, 0, 0, 1, 1, 1}, {200, 100, 2, 8, 0, 1, 1, 1}, {50, 50, 0.5, 0, 8, 1, 1, 1}};
    ASSERT_EQ(gl::clip_projected(crossing, 0, 320, 0, 240, out), 4);
    for (int k = 0; k < 4; ++k) EXPECT_GE(out[k][2], 1.0 - 1e-9) << k;
    // Entirely inside: unchanged.
    const double inside[3][8] = {{20, 20, 1, 0, 0, 1, 1, 1}, {60, 20, 1, 8, 0, 1, 1, 1}, {20, 60, 1, 0, 8, 1, 1, 1}};
    ASSERT_EQ(gl::clip_projected(inside, 0, 320, 0, 240, out), 3);
    EXPECT_EQ(out[1][0], 60.0);
}

// Whether one of the recent acquires of the render thread had this label.
bool renderer_taken_as(const char* label) {
    RtAcquireEvent events[64];
    const int n = rt_acquire_events(events, 64);
    for (int k = 0; k < n; ++k) {
        if (std::string(events[k].label) == label) return true;
    }
    return false;
}

TEST_F(GlRenderer, RenderThreadDrawsWhatTheDirectPathDraws) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    EXPECT_EQ(gl_renderer_render_thread_active(), 1);
    for (const StreamCase& c : stream_cases()) {
        const std::vector<uint16_t> oracle = software_oracle(c);
        start_gl_frame();
        gl_renderer_render_thread_frame_boundary();  // the held renderer goes back to its thread
        load_test_textures();
        send(c.words);
        gl_renderer_render_thread_frame_boundary();
        gl_renderer_sync_cpu();
        expect_matches_oracle(c, oracle);
    }
    EXPECT_TRUE(renderer_taken_as("sync_cpu"));
    gl_renderer_render_thread_stop();
    EXPECT_EQ(gl_renderer_render_thread_active(), 0);
}

// The replacement-movie fragment is read with the render thread's work
// done: it takes the renderer under its own name first.
TEST_F(GlRenderer, MovieReplacementDiagnosticsTakeTheRenderer) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    char fragment[512] = "";
    EXPECT_GT(gl_renderer_fmv_hd_debug_json(fragment, sizeof fragment), 0);
    EXPECT_EQ(std::string(fragment).rfind("\"init\":", 0), 0u) << fragment;
    EXPECT_TRUE(renderer_taken_as("fmv_hd_debug_json"));
    gl_renderer_render_thread_stop();
}

TEST_F(GlRenderer, OversizeUploadIsDrawnAfterTakingTheRendererBack) {
    open(1);
    gl_renderer_set_render_ring_bytes(1u << 20);
    ASSERT_EQ(gl_renderer_render_thread_start(1), 1);
    std::vector<uint16_t> picture(1024 * 512);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint16_t>((i * 2654435761u) >> 17);
    upload(0, 0, 1024, 512, picture);  // 1 MiB: more than half the ring
    RtAcquireEvent events[64];
    const int n = rt_acquire_events(events, 64);
    ASSERT_GE(n, 1);
    EXPECT_STREQ(events[0].label, "oversize_upload");
    std::vector<uint16_t> peek(64);
    ASSERT_EQ(gl_renderer_fbo_peek(500, 300, 64, 1, peek.data()), 1);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(peek[x], picture[300 * 1024 + 500 + x]) << x;
    gl_renderer_render_thread_stop();
    gl_renderer_set_render_ring_bytes(0);
}

TEST_F(GlRenderer, DeferredPeekIsFilledByTheRenderThread) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    send({cmd(0x60, 0, 0, 248), xy(40, 40), xy(8, 2)});
    std::vector<uint16_t> out(8, 0xAAAA);
    const uint64_t before = gl_renderer_fbo_peeks_completed();
    ASSERT_EQ(gl_renderer_fbo_peek_deferred(40, 41, 8, 1, out.data()), 1);
    gl_renderer_render_thread_sync("test");  // drains the ring
    EXPECT_EQ(gl_renderer_fbo_peeks_completed(), before + 1);
    for (uint16_t w : out) EXPECT_EQ(w, 0x7C00);
    gl_renderer_render_thread_stop();
}

// Asked for, the render thread times its frames: each one from its first
// record to the frame boundary, on the CPU and (where the GL has timer
// queries) on the GPU; a frame in which the renderer was taken back is
// dropped, as the context left the thread inside it.
TEST_F(GlRenderer, RenderThreadFramesAreTimedWhenAskedFor) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    GlRenderThreadCosts before{}, c{};
    gl_renderer_render_thread_costs(&before);
    auto frame = [] {
        send({cmd(0x60, 0, 0, 248), xy(40, 40), xy(8, 2)});
        gl_renderer_render_thread_frame_boundary();
    };
    for (int i = 0; i < 4; ++i) frame();
    gl_renderer_render_thread_sync("test");
    gl_renderer_render_thread_frame_boundary();
    gl_renderer_render_thread_costs(&c);
    EXPECT_EQ(c.frames_measured, before.frames_measured) << "not asked for: nothing measured";

    EXPECT_EQ(gl_renderer_render_thread_measure(1), 0);
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        frame();
        gl_renderer_render_thread_costs(&c);
        return c.frames_measured >= before.frames_measured + 3;
    }));
    EXPECT_GE(c.render_ns, c.cpu_ns);
    EXPECT_GE(c.render_ns, c.gpu_ns);
    EXPECT_LE(c.gpu_frames, c.frames_measured);

    // Taken back in the middle of a frame: that frame is dropped.
    send({cmd(0x60, 0, 0, 248), xy(40, 40), xy(8, 2)});
    gl_renderer_render_thread_sync("test");
    gl_renderer_render_thread_frame_boundary();
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        gl_renderer_render_thread_costs(&c);
        return c.frames_dropped > before.frames_dropped;
    }));
    EXPECT_EQ(gl_renderer_render_thread_measure(0), 1);
    gl_renderer_render_thread_stop();
}

// A triangle's depths count only when all three lie in front of the eye:
// with bloom classification on, an opaque triangle with valid depths is 3D
// and marks stencil bit 1 where it lies, one without them is 2D and clears it.
TEST_F(GlRenderer, DepthsNeedAllThreeVerticesInFront) {
    open(1);
    gl_renderer_set_bloom_classification(1);
    const GpuRenderBackend* t = gl_backend_get();
    ASSERT_NE(t, nullptr);
    auto bloom = [](int x, int y) {
        uint8_t b = 0;
        EXPECT_EQ(gl_renderer_read_stencil(x, y, 1, 1, &b), 1);
        return (b >> 1) & 1;
    };
    struct Case {
        float z0, z1, z2;
        int marked;
    } const cases[] = {{100, 200, 300, 1}, {100, 0, 300, 0}, {-1, 200, 300, 0}, {100, 200, 300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.z0) + " " + std::to_string(c.z1) + " " + std::to_string(c.z2));
        send({0xE1000000u | 1u << 5, cmd(0x62, 80, 80, 80), xy(0, 300), xy(64, 64)});  // additive: marks first
        ASSERT_EQ(bloom(20, 310), 1);
        t->set_semi_transparency(0, 0);  // the triangle is opaque
        t->set_precise_triangle(1, 0, 300 << 16, 60 << 16, 300 << 16, 0, 360 << 16);
        t->set_depth_triangle(1, c.z0, c.z1, c.z2);
        t->draw_flat_triangle(0, 300, 60, 300, 0, 360, 0x7FFF);
        EXPECT_EQ(bloom(10, 310), c.marked);
    }
    gl_renderer_set_bloom_classification(0);
}

// With the CPU copy the authority, the raw texture is refreshed from it;
// PSX_GL_PBO_UPLOAD sends those words through a pixel buffer, with the
// same words in the end.
TEST_F(GlRenderer, RawUploadsMayGoThroughAPixelBuffer) {
    for (const char* pbo : {"0", "1"}) {
        SCOPED_TRACE(pbo);
        psx_switch_set(PSX_SW_GL_PBO_UPLOAD, pbo);
        open(1);
        gl_renderer_set_hd_texture_mode(1);
        for (int x = 0; x < 40; ++x) set_px(600 + x, 200 + x % 3, static_cast<uint16_t>(0x1000 + x));
        std::vector<uint16_t> got(40 * 3, 0);
        ASSERT_EQ(gl_renderer_fbo_peek(600, 200, 40, 3, got.data()), 1);
        for (int x = 0; x < 40; ++x) EXPECT_EQ(got[(x % 3) * 40 + x], 0x1000 + x) << x;
        EXPECT_EQ(gl::raw_upload_buffer() != 0, pbo[0] == '1');
        gl_renderer_set_hd_texture_mode(0);
        // The switch is read again by the next context.
        context_.reset();
    }
}

// Precise triangles with depths: the near limit decides which are depth-
// tested; a depth-tested far triangle drawn later stays behind a near one.
TEST_F(GlRenderer, PrecisionDepthHidesFartherTriangles) {
    open(1);
    gl_renderer_set_pgxp_depth(1);
    EXPECT_EQ(gl_renderer_pgxp_render_wanted(), 1);
    auto triangle = [](int x, float sz, uint16_t colour) {
        gr_set_precise_triangle(1, x << 16, 10 << 16, (x + 40) << 16, 10 << 16, x << 16, 50 << 16);
        gr_set_depth_triangle(1, sz, sz, sz);
        gr_draw_flat_triangle(x, 10, x + 40, 10, x, 50, colour);
    };
    // The counters live as long as the program: count from here.
    uint64_t tris0 = 0, clears0 = 0, tris = 0, clears = 0, reasons0[5], reasons[5];
    gl_renderer_pgxp_render_stats(&tris0, &clears0, nullptr);
    gl_renderer_pgxp_depth_clear_reasons(reasons0);
    triangle(0, 1000.0f, 0x1F);  // nearer than 1024: no depth test
    gl_renderer_pgxp_render_stats(&tris, &clears, nullptr);
    EXPECT_EQ(tris - tris0, 0u);
    triangle(100, 2000.0f, 0x1F);  // near, red
    gr_set_draw_offset(0, 0);      // one batch each: a batch draws all colour before its depth
    triangle(110, 3000.0f, 0x7C00);  // farther, blue, drawn later
    gl_renderer_pgxp_render_stats(&tris, &clears, nullptr);
    EXPECT_EQ(tris - tris0, 2u);
    EXPECT_EQ(clears - clears0, 1u);
    gl_renderer_pgxp_depth_clear_reasons(reasons);
    EXPECT_EQ(reasons[0] - reasons0[0], 1u);  // switching depth on asked for it
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(115, 15), 0x1F) << "the farther triangle stays behind";
    EXPECT_EQ(px(140, 15), 0x7C00) << "outside the near one it shows";
    gl_renderer_set_pgxp_depth(0);
}

}  // namespace

namespace {

// What the window shows: the 2x surface's 320 x 240 display area put on the
// window's own framebuffer and read back from there, against the software
// rasteriser's picture of the same frame doubled. TAMARIND_GL_SHOT names a
// PNG file to write the window picture to, for a person to look at.
TEST_F(GlRenderer, WindowShowsTheFrameAtTwiceTheScale) {
    open(2);
    int hr = 0;
    gl_renderer_scale_info(&hr, nullptr, nullptr, nullptr);
    ASSERT_EQ(hr, 2);
    const std::vector<uint32_t> frame = {
        cmd(0x02, 40, 60, 120), xy(0, 0), xy(320, 240),
        cmd(0x38, 30, 90, 30), xy(0, 140), rgb(30, 90, 30), xy(320, 140), rgb(120, 200, 60), xy(0, 240),
        rgb(120, 200, 60), xy(320, 240),
        cmd(0x2C, 128, 128, 128), xy(40, 40), static_cast<uint32_t>(kClutWord8) << 16 | uvw(0, 0, 0), xy(120, 30),
        static_cast<uint32_t>(kPage8) << 16 | uvw(16, 0, 0), xy(50, 120), uvw(0, 16, 0), xy(130, 110),
        uvw(16, 16, 0),
        cmd(0x30, 255, 0, 0), xy(180, 40), rgb(0, 255, 0), xy(290, 70), rgb(0, 0, 255), xy(200, 180),
        0xE1000000u | static_cast<uint32_t>(kPage4) | (1u << 5), cmd(0x66, 128, 128, 128), xy(140, 150),
        static_cast<uint32_t>(kClutWord4) << 16 | uvw(0, 0, 0), xy(48, 48),
        cmd(0x40, 255, 255, 255), xy(10, 230), xy(310, 200)};
    const StreamCase c{"window", frame, 2, 0.02};
    const std::vector<uint16_t> oracle = software_oracle(c);
    start_gl_frame();
    load_test_textures();
    send(frame);

    std::vector<uint8_t> surface(2048u * 1024u * 4u);
    int sw = 0, sh = 0;
    ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &sw, &sh), 1);
    ASSERT_EQ(sw, 2048);
    // Put the display area on the window, top row first, as a presenter does.
    SDL_Window* window = context_->window();
    SDL_ShowWindow(window);
    auto gen_fbo = reinterpret_cast<void (*)(int, unsigned*)>(SDL_GL_GetProcAddress("glGenFramebuffers"));
    auto bind_fbo = reinterpret_cast<void (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto fbo_tex = reinterpret_cast<void (*)(unsigned, unsigned, unsigned, unsigned, int)>(
        SDL_GL_GetProcAddress("glFramebufferTexture2D"));
    auto blit = reinterpret_cast<void (*)(int, int, int, int, int, int, int, int, unsigned, unsigned)>(
        SDL_GL_GetProcAddress("glBlitFramebuffer"));
    auto del_fbo = reinterpret_cast<void (*)(int, const unsigned*)>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
    ASSERT_TRUE(gen_fbo && bind_fbo && fbo_tex && blit && del_fbo);
    unsigned tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 2048);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, surface.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gen_fbo(1, &fbo);
    bind_fbo(GL_READ_FRAMEBUFFER, fbo);
    fbo_tex(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    bind_fbo(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, 640, 480);
    blit(0, 0, 640, 480, 0, 480, 640, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bind_fbo(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> shown(640u * 480u * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    SDL_GL_SwapWindow(window);
    del_fbo(1, &fbo);
    glDeleteTextures(1, &tex);

    int beyond = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Window row 0 is at the bottom: it shows VRAM row 239.
            const uint8_t* p = &shown[((479u - static_cast<unsigned>(y)) * 640u + static_cast<unsigned>(x)) * 4u];
            const uint16_t o = oracle[(y / 2) * 1024 + x / 2];
            const int want[3] = {(o & 31) << 3, ((o >> 5) & 31) << 3, ((o >> 10) & 31) << 3};
            for (int k = 0; k < 3; ++k) {
                if (std::abs(p[k] - want[k]) > 2 * 8 + 7) {
                    ++beyond;
                    break;
                }
            }
        }
    }
    EXPECT_LE(beyond, 640 * 480 / 50) << "pixels of the window far from the software picture";
    if (const char* shot = std::getenv("TAMARIND_GL_SHOT")) {
        std::vector<uint8_t> top_first(shown.size());
        for (int y = 0; y < 480; ++y) {
            std::memcpy(&top_first[static_cast<size_t>(y) * 640 * 4], &shown[static_cast<size_t>(479 - y) * 640 * 4],
                        640 * 4);
        }
        for (size_t i = 3; i < top_first.size(); i += 4) top_first[i] = 255;
        EXPECT_NE(stbi_write_png(shot, 640, 480, 4, top_first.data(), 640 * 4), 0) << shot;
    }
}

}  // namespace

namespace {

// Wide surfaces: primitives are drawn again with the 4:3 frame in the middle,
// so what lies left of the frame shows in the left band; four framebuffers
// get a surface each and a fifth none.
TEST_F(GlRenderer, WideSurfacesTakeWhatLiesBesideTheFrame) {
    open(2);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    int width = 0, offset = 0, has_target = 0, base = -1;
    gl_renderer_wide_state(&width, &offset, &has_target, &base);
    EXPECT_EQ(width, 704);
    EXPECT_EQ(offset, 32);
    ASSERT_EQ(has_target, 1);
    EXPECT_EQ(gl_renderer_projective_supported(), 1);
    gr_draw_flat_rect(-16, 10, 40, 10, 0x1F);  // reaches 16 columns left of the frame
    gl_renderer_flush_cpu_uploads();            // a dump leaves the untextured batch waiting
    std::vector<uint32_t> wide(1000000);
    int w = 0, h = 0;
    const int n = gr_wide_dump_full(wide.data(), 1000000, &w, &h, 0);
    EXPECT_EQ(w, 1408);
    EXPECT_EQ(h, 710);
    EXPECT_EQ(n, 1408 * 710);
    // Words are 0xAARRGGBB; colour 0x1F is red 248.
    auto red_at = [&](int local_x, int y) {
        return (wide[static_cast<size_t>(y * 2) * 1408 + static_cast<size_t>(local_x * 2)] & 0xFFFFFFu) == 0xF80000u;
    };
    EXPECT_TRUE(red_at(32 - 10, 15)) << "left band";
    EXPECT_TRUE(red_at(32 + 10, 15)) << "frame";
    EXPECT_FALSE(red_at(32 - 20, 15)) << "left of the rectangle";
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(0, 15), 0x1F);
    EXPECT_EQ(px(23, 15), 0x1F);
    EXPECT_EQ(px(24, 15), 0);
    // Rows through render_wide_display: rows 500..511 only, alpha forced.
    std::vector<uint32_t> rows(1408 * 80);
    EXPECT_EQ(gr_render_wide_display(rows.data(), 1408 * 4, 0, 500, 40), 1408 * 24);
    EXPECT_EQ(rows[0] >> 24, 0xFFu);
    for (int b : {100, 200, 300}) {
        gr_wide_set_target(b);
        gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
        EXPECT_EQ(has_target, 1) << b;
    }
    gr_wide_set_target(400);
    gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
    EXPECT_EQ(has_target, 0) << "a fifth framebuffer gets no wide surface";
    EXPECT_EQ(gl_renderer_projective_supported(), 0);
    gr_wide_configure(0, 0);
    gl_renderer_wide_state(&width, nullptr, &has_target, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(has_target, 0);
}

// Native widescreen end to end on OpenGL: the widescreen layer sizes the
// wide surface from the aspect (16:9 reveals 53 columns a side), selects the
// display buffer's surface, and a GP0 triangle wholly left of the 4:3 frame
// passes the widened drawing-area test and shows in the left band.
TEST_F(GlRenderer, NativeWideTriangleLeftOfTheFrameShowsInTheLeftBand) {
    Tamarind::test::WideGameplay gameplay;
    open(1);
    display_buffer_320x240();
    ws_mode = 2;
    const WsDrawConfig wide{16, 9, 1, 1, 0, 0, 0};
    gpu_ws_draw_set_config(&wide);
    ws_nw_sync_target();
    int width = 0, offset = 0, has_target = 0;
    gl_renderer_wide_state(&width, &offset, &has_target, nullptr);
    EXPECT_EQ(width, 426);
    EXPECT_EQ(offset, 53);
    ASSERT_EQ(has_target, 1);
    send({0x20000000u | rgb(255, 0, 0), xy(-60, 100), xy(-20, 100), xy(-40, 140)});
    send({0x20000000u | rgb(0, 0, 255), xy(140, 100), xy(180, 100), xy(160, 140)});
    gl_renderer_flush_cpu_uploads();
    std::vector<uint32_t> surf(426 * 512);
    int w = 0, h = 0;
    ASSERT_EQ(gr_wide_dump_full(surf.data(), static_cast<int>(surf.size()), &w, &h, 0), 426 * 512);
    ASSERT_EQ(w, 426);
    auto at = [&](int x, int y) { return surf[static_cast<size_t>(y) * 426 + static_cast<size_t>(x + 53)] & 0xFFFFFFu; };
    EXPECT_EQ(at(-40, 110), 0xF80000u) << "the triangle at x -40 is in the left band";
    EXPECT_EQ(at(160, 110), 0x0000F8u) << "the frame's own triangle";
    EXPECT_EQ(at(-40, 150), 0u);
    ws_mode = 0;
    const WsDrawConfig narrow{4, 3, 1, 1, 0, 0, 0};
    gpu_ws_draw_set_config(&narrow);
    ws_nw_sync_target();
    gr_wide_configure(0, 0);
}

// A semi-transparent draw in a side band writes mask bits without the
// stencil; switching the mask test on rebuilds the band's stencil, so a
// mask-tested draw there keeps those pixels.
TEST_F(GlRenderer, WideBandStencilIsRebuiltForTheMaskTest) {
    open(2);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    int has_target = 0;
    gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
    ASSERT_EQ(has_target, 1);
    // A 15-bit page at (640, 0) of red texels with the mask bit.
    const std::vector<uint16_t> texels(16 * 16, static_cast<uint16_t>(0x8000 | 0x1F));
    upload(640, 0, 16, 16, texels);
    gr_set_color_modulation(128, 128, 128, 1);
    gr_set_semi_transparency(1, 0);
    gr_draw_textured_rect(-16, 10, 16, 10, 0, 0, 0, 0, 10 | 2 << 7);
    gr_set_semi_transparency(0, 0);
    gl_renderer_flush_cpu_uploads();
    int stale[4];
    uint64_t before[3], after[3];
    gl_renderer_wide_stencil_state(0, stale, before);
    EXPECT_EQ(stale[0], 32 - 16 - 2);
    EXPECT_EQ(stale[1], 8);
    EXPECT_EQ(stale[2], 32 + 3);
    EXPECT_EQ(stale[3], 23);
    gr_set_mask_bits(0, 1);
    gl_renderer_wide_stencil_state(0, stale, after);
    EXPECT_EQ(after[0], before[0] + 1) << "the band part alone";
    EXPECT_EQ(after[1], before[1] + static_cast<uint64_t>(32 - 14) * (23 - 8));
    EXPECT_EQ(after[2], before[2] + 1) << "the frame part waits for the frame copy";
    EXPECT_EQ(stale[0], 32);
    EXPECT_EQ(stale[2], 35);
    gr_draw_flat_rect(-16, 10, 16, 10, static_cast<uint16_t>(0x1F << 5));  // green, mask-tested
    gr_set_mask_bits(0, 0);
    gl_renderer_flush_cpu_uploads();
    std::vector<uint32_t> wide(1408 * 1024);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    ASSERT_EQ(w, 1408);
    const uint32_t got = wide[static_cast<size_t>(15 * 2) * 1408 + static_cast<size_t>((32 - 8) * 2)] & 0xFFFFFFu;
    EXPECT_EQ(got & 0x00FF00u, 0u) << std::hex << got << ": the masked pixels were drawn over";
    EXPECT_NE(got & 0xFF0000u, 0u) << std::hex << got;
    gr_wide_configure(0, 0);
}

TEST_F(GlRenderer, RecordedWideTargetsAreMirroredForTheEmulationThread) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gr_wide_configure(704, 32);
    for (int b : {0, 100, 200, 300}) {
        gr_wide_set_target(b);
        EXPECT_EQ(gl_renderer_projective_supported(), 1) << b;
    }
    gr_wide_set_target(400);
    EXPECT_EQ(gl_renderer_projective_supported(), 0);
    gr_wide_set_target(100);  // a known base keeps its surface
    EXPECT_EQ(gl_renderer_projective_supported(), 1);
    int has_target = 0, base = -1;
    gl_renderer_wide_state(nullptr, nullptr, &has_target, &base);  // takes the renderer back
    EXPECT_EQ(has_target, 1);
    EXPECT_EQ(base, 100);
    gr_wide_configure(0, 0);
    gl_renderer_render_thread_stop();
}

}  // namespace

namespace {

using Tamarind::gl::HiwPlan;
using Tamarind::gl::hiw_bytes;
using Tamarind::gl::hiw_fits;
using Tamarind::gl::hiw_plan;

// Where a displayed range goes among the windows, by table.
TEST(GlWindowRules, PlacementAndFit) {
    const int none[1][2] = {{0, 0}};
    HiwPlan p = hiw_plan(none, 0, 100, 420);
    EXPECT_EQ(p.inside, -1);
    EXPECT_EQ(p.a, 64);
    EXPECT_EQ(p.b, 448);
    const int one[1][2] = {{0, 320}};
    p = hiw_plan(one, 1, 320, 640);
    EXPECT_EQ(p.u0, 0);
    EXPECT_EQ(p.u1, 640);
    EXPECT_EQ(p.u_mask, 1u) << "the union replaces the window";
    EXPECT_EQ(p.o_mask, 0u) << "[0, 320) ends where [320, 640) starts";
    EXPECT_EQ(hiw_plan(one, 1, 10, 300).inside, 0);
    EXPECT_EQ(hiw_plan(one, 1, 1000, 1024).b, 1024);
    const int two[2][2] = {{0, 128}, {256, 384}};
    p = hiw_plan(two, 2, 100, 300);
    EXPECT_EQ(p.o0, 0);
    EXPECT_EQ(p.o1, 384);
    EXPECT_EQ(p.o_mask, 3u);

    // 8 bytes a pixel: 64 columns at 2x are 1 MiB.
    EXPECT_EQ(hiw_bytes(0, 64, 2), 1u << 20);
    EXPECT_EQ(hiw_bytes(0, 64, 0), hiw_bytes(0, 64, 1));
    const int four[4][2] = {{0, 64}, {128, 192}, {256, 320}, {384, 448}};
    const uint64_t mib = 1u << 20;
    EXPECT_FALSE(hiw_fits(four, 4, 512, 576, 0, 2, 0, 0)) << "more than three would stay";
    EXPECT_TRUE(hiw_fits(four, 4, 512, 576, 1, 2, 0, 0));
    EXPECT_FALSE(hiw_fits(four, 4, 0, 576, 15, 2, 0, 6 * mib)) << "the union is 9 MiB";
    EXPECT_TRUE(hiw_fits(four, 3, 512, 576, 0, 2, 0, 6 * mib));
    EXPECT_FALSE(hiw_fits(none, 0, 0, 1024, 0, 4, 4095, 0)) << "4096 columns exceed the limit";
    EXPECT_TRUE(hiw_fits(none, 0, 0, 1024, 0, 4, 4096, 0));
    EXPECT_TRUE(hiw_fits(none, 0, 0, 1024, 0, 4, 0, 0));
}

// Window mode at 4x: VRAM stays at 1x (read back as the software picture),
// and the window over the displayed columns holds the same frame at 4x,
// fills, transfers and copies included. TAMARIND_GL_WINDOW_SHOT names a PNG
// file for the window picture.
TEST_F(GlRenderer, WindowModeFrameMatchesTheSoftwarePicture) {
    std::vector<uint8_t> first;
    for (bool thread : {false, true}) {
        psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
        open(4);
        int hr = 0, out = 0, window = 0;
        gl_renderer_scale_info(&hr, &out, nullptr, &window);
        ASSERT_EQ(window, 1);
        ASSERT_EQ(hr, 1);
        ASSERT_EQ(out, 4);
        int w0 = -1, w1 = -1;
        ASSERT_EQ(gl_renderer_hires_window(10, 300, &w0, &w1), 1);
        EXPECT_EQ(w0, 0);
        EXPECT_EQ(w1, 320);
        if (thread) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        std::vector<uint32_t> frame = {
            cmd(0x02, 40, 60, 120), xy(0, 0), xy(320, 240),
            cmd(0x38, 30, 90, 30), xy(0, 140), rgb(30, 90, 30), xy(320, 140), rgb(120, 200, 60), xy(0, 240),
            rgb(120, 200, 60), xy(320, 240),
            cmd(0x2C, 128, 128, 128), xy(40, 40), static_cast<uint32_t>(kClutWord8) << 16 | uvw(0, 0, 0),
            xy(120, 30), static_cast<uint32_t>(kPage8) << 16 | uvw(16, 0, 0), xy(50, 120), uvw(0, 16, 0),
            xy(130, 110), uvw(16, 16, 0),
            cmd(0x30, 255, 0, 0), xy(180, 40), rgb(0, 255, 0), xy(290, 70), rgb(0, 0, 255), xy(200, 180),
            cmd(0x22, 255, 255, 0), xy(150, 150), xy(260, 160), xy(170, 230),
            cmd(0x02, 200, 0, 0), xy(192, 200), xy(64, 24),
            cmd(0x80, 0, 0, 0), xy(40, 40), xy(240, 100), xy(48, 40),
            0xA0000000u, xy(20, 200), xy(8, 4)};
        for (int i = 0; i < 16; ++i) frame.push_back(static_cast<uint32_t>(c15(31, i * 2, 0) | c15(0, 31, i * 2) << 16));
        const StreamCase c{"window mode", frame, 2, 0.02};
        const std::vector<uint16_t> oracle = software_oracle(c);
        start_gl_frame();
        load_test_textures();
        send(frame);

        std::vector<uint8_t> picture(1280u * 2048u * 4u);
        int width = 0, height = 0;
        ASSERT_EQ(gl_renderer_read_hires_window(0, 320, picture.data(), picture.size(), &width, &height), 1);
        ASSERT_EQ(width, 1280);
        ASSERT_EQ(height, 2048);
        int beyond = 0;
        for (int y = 0; y < 240 * 4; ++y) {
            for (int x = 0; x < 320 * 4; ++x) {
                const uint8_t* p = &picture[(static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 4];
                const uint16_t o = oracle[(y / 4) * 1024 + x / 4];
                const int want[3] = {(o & 31) << 3, ((o >> 5) & 31) << 3, ((o >> 10) & 31) << 3};
                for (int k = 0; k < 3; ++k) {
                    if (std::abs(p[k] - want[k]) > 2 * 8 + 7) {
                        ++beyond;
                        break;
                    }
                }
            }
        }
        // Edges at 4x fall inside the 1x picture's pixels: a few per cent.
        EXPECT_LE(beyond, 1280 * 960 * 3 / 100) << "window pixels far from the software picture, thread " << thread;
        if (thread) {
            EXPECT_TRUE(std::equal(picture.begin(), picture.end(), first.begin())) << "render thread on = off";
        } else {
            first = picture;
        }
        // The transfer's first pixel, a 4 x 4 block at its place.
        const uint8_t* t = &picture[(static_cast<size_t>(200 * 4 + 2) * 1280 + 20 * 4 + 3) * 4];
        EXPECT_EQ(t[0], 248);
        EXPECT_EQ(t[1], 0);
        gl_renderer_sync_cpu();
        expect_matches_oracle(c, oracle);
        if (const char* shot = std::getenv(thread ? "TAMARIND_GL_WINDOW_SHOT" : "TAMARIND_GL_WINDOW_SHOT_OFF")) {
            std::vector<uint8_t> top(1280u * 960u * 4u);
            std::memcpy(top.data(), picture.data(), top.size());
            for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
            EXPECT_NE(stbi_write_png(shot, 1280, 960, 4, top.data(), 1280 * 4), 0) << shot;
        }
        gl_renderer_render_thread_stop();
        gl_backend_get()->set_scale(1);
        context_.reset();
        psx_switches_clear();
        reset_gpu();
    }
}

uint64_t queue_stat(int i) {
    uint64_t s[6];
    gl_renderer_hires_queue_stats(s);
    return s[i];
}

// What the queue takes: nothing left of every window without a wide pass;
// 300 batches grow its records from 256 to 512; a flush replays them into
// the window and empties it.
TEST_F(GlRenderer, DeferredQueueTakesWhatTheWindowsShow) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    int w0 = 0, w1 = 0;
    ASSERT_EQ(gl_renderer_hires_window(512, 600, &w0, &w1), 1);
    EXPECT_EQ(w0, 512);
    EXPECT_EQ(w1, 640);
    const uint64_t cmds = queue_stat(0);
    send({0xE3000000u, 0xE4000000u | 255u | (511u << 10)});
    send({cmd(0x20, 0, 255, 0), xy(10, 10), xy(100, 10), xy(10, 100), 0xE5000000u | 1u});
    EXPECT_EQ(queue_stat(0), cmds) << "left of every window";
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
    for (int i = 0; i < 300; ++i) {
        send({cmd(0x20, 0, 255, 0), xy(520, 10), xy(600, 10), xy(520, 100),
              0xE5000000u | static_cast<uint32_t>(i & 1)});
    }
    EXPECT_GE(queue_stat(0), cmds + 300);
    EXPECT_GE(queue_stat(4), 300u);
    EXPECT_EQ(queue_stat(5), 512u);
    const uint64_t flushes = queue_stat(1), draws = queue_stat(3);
    std::vector<uint8_t> picture(256u * 1024u * 4u);
    int width = 0, height = 0;
    ASSERT_EQ(gl_renderer_read_hires_window(512, 600, picture.data(), picture.size(), &width, &height), 1);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(queue_stat(1), flushes + 1);
    EXPECT_GE(queue_stat(3), draws + 300);
    EXPECT_EQ(queue_stat(4), 0u);
    const uint8_t* p = &picture[(static_cast<size_t>(20 * 2) * 256 + (530 - 512) * 2) * 4];
    EXPECT_EQ(p[1], 248) << "the triangle in the window";
    EXPECT_EQ(p[0], 0);
}

// Window placement against a budget: two windows apart when the union does
// not fit, a fill across both clears its part of each, and a fifth range
// beside four is refused with the count 4.
TEST_F(GlRenderer, WindowsMergeOrStandApartByBudget) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    psx_switch_set(PSX_SW_GL_VRAM_BUDGET_MB, "6");
    open(2);
    gl_renderer_set_accurate_blending(0);  // clear colours read back as k/31
    int out = 0, window = 0;
    gl_renderer_scale_info(nullptr, &out, nullptr, &window);
    ASSERT_EQ(window, 1);
    ASSERT_EQ(out, 2);
    int a = 0, b = 0;
    ASSERT_EQ(gl_renderer_hires_window(0, 64, &a, &b), 1);
    ASSERT_EQ(gl_renderer_hires_window(70, 128, &a, &b), 1);
    EXPECT_EQ(a, 0) << "the union [0, 128) fits and replaces [0, 64)";
    EXPECT_EQ(b, 128);
    ASSERT_EQ(gl_renderer_hires_window(512, 576, &a, &b), 1);
    int spans[8] = {};
    ASSERT_EQ(gl_renderer_hires_windows(spans), 2) << "[0, 576) is 9 MiB";
    EXPECT_EQ(spans[2], 512);
    gr_fill_rect(96, 8, 448, 4, 0x7C00);
    std::vector<uint8_t> picture(128u * 2u * 1024u * 4u);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_hires_window(0, 128, picture.data(), picture.size(), &w, &h), 1);
    auto blue_at = [&](int x, int y) { return picture[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4 + 2]; };
    EXPECT_EQ(blue_at(100 * 2, 9 * 2), 255);
    EXPECT_EQ(blue_at(90 * 2, 9 * 2), 0);
    ASSERT_EQ(gl_renderer_read_hires_window(512, 576, picture.data(), picture.size(), &w, &h), 1);
    EXPECT_EQ(blue_at((530 - 512) * 2, 9 * 2), 255);
    EXPECT_EQ(blue_at((550 - 512) * 2, 9 * 2), 0);
    ASSERT_EQ(gl_renderer_hires_window(256, 300, &a, &b), 1);
    ASSERT_EQ(gl_renderer_hires_window(384, 400, &a, &b), 1);
    ASSERT_EQ(gl_renderer_hires_windows(spans), 4);
    StderrCapture log;
    EXPECT_EQ(gl_renderer_hires_window(768, 800, &a, &b), 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("tamarind: GL high-resolution window [768,832) at 2x does not fit beside 4 tiles"),
              std::string::npos)
        << text;
}

// A wide view of 704 with margins of 32 on VRAM x 0, drawn in full (not
// wide-fast); answers whether the target exists.
bool wide_target_at_zero() {
    gl_renderer_set_wide_fast(0);
    return wide_target(704, 32);
}

// Two red triangles in separate batches (a draw-offset change between).
void two_red_batches() {
    send({cmd(0x20, 255, 0, 0), xy(10, 10), xy(100, 10), xy(10, 100), 0xE5000000u | 1u});
    send({cmd(0x20, 255, 0, 0), xy(10, 110), xy(100, 110), xy(10, 200), 0xE5000000u});
}

// Two batches for one wide surface in window mode: queued with their wide
// pass and replayed with one binding of the surface.
TEST_F(GlRenderer, QueuedWidePassesBindTheirSurfaceOnce) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    ASSERT_TRUE(wide_target_at_zero());
    const uint64_t binds = queue_stat(2), cmds = queue_stat(0);
    two_red_batches();
    EXPECT_EQ(queue_stat(0), cmds + 2);
    std::vector<uint32_t> wide(1408u * 1024u);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    EXPECT_EQ(queue_stat(2), binds + 1);
    ASSERT_EQ(w, 1408);
    EXPECT_EQ(wide[static_cast<size_t>(20 * 2) * 1408 + (32 + 20) * 2] & 0xFFFFFFu, 0xF80000u);
    EXPECT_EQ(wide[static_cast<size_t>(120 * 2) * 1408 + (32 + 20) * 2] & 0xFFFFFFu, 0xF80000u);
    gl_renderer_set_wide_fast(1);
}

}  // namespace

namespace {

// A flat rectangle filling the whole view paints its rows across the wide
// surface, side bands included; a narrower one stays where it is drawn.
TEST_F(GlRenderer, BackdropRectanglePaintsTheWholeWideRows) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    gr_draw_flat_rect(0, 10, 640, 10, c15(0, 31, 0));
    gr_draw_flat_rect(0, 40, 600, 10, c15(0, 0, 31));
    gl_renderer_flush_cpu_uploads();  // a dump leaves the untextured batch waiting
    std::vector<uint32_t> wide(1408u * 1024u);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    ASSERT_EQ(w, 1408);
    auto rgb_at = [&](int x, int y) { return wide[static_cast<size_t>(y * 2) * 1408 + x * 2] & 0xFFFFFFu; };
    for (int x : {2, 20, 300, 690, 703}) EXPECT_EQ(rgb_at(x, 15), 0x00F800u) << x;
    EXPECT_EQ(rgb_at(20, 45), 0u) << "a narrower rectangle leaves the band";
    EXPECT_EQ(rgb_at(300, 45), 0x0000F8u);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(5, 15), c15(0, 31, 0)) << "VRAM as ever";
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// Outside window mode the wide passes wait in the wide tail, one binding for
// a run on the same surface; switched off they are drawn at once. A queue
// that cannot grow is drawn before the batch that did not fit, whose wide
// pass then follows at once, in order.
TEST_F(GlRenderer, WideTailOutsideWindowModeKeepsTheOrder) {
    for (const char* queue_switch : {static_cast<const char*>(nullptr), "0"}) {
        const bool queued = queue_switch == nullptr;
        psx_switch_set(PSX_SW_GL_WIDE_QUEUE, queue_switch);
        open(2);
        ASSERT_TRUE(wide_target_at_zero());
        const uint64_t binds = queue_stat(2), cmds = queue_stat(0);
        two_red_batches();
        // Green, then blue over it once the queue can take no more.
        send({cmd(0x20, 0, 255, 0), xy(200, 10), xy(300, 10), xy(200, 100), 0xE5000000u | 1u});
        EXPECT_EQ(queue_stat(4), queued ? 3u : 0u) << "waiting";
        gl_renderer_test_fail_queue_growth(1);
        send({cmd(0x20, 0, 0, 255), xy(200, 10), xy(300, 10), xy(200, 100), 0xE5000000u});
        gl_renderer_flush_cpu_uploads();
        gl_renderer_test_fail_queue_growth(0);
        EXPECT_EQ(queue_stat(4), 0u) << "drawn before the blue triangle";
        EXPECT_EQ(queue_stat(0), cmds + (queued ? 3 : 0));
        EXPECT_EQ(queue_stat(2), binds + (queued ? 1 : 0));
        std::vector<uint32_t> wide(1408u * 1024u);
        int w = 0, h = 0;
        ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
        ASSERT_EQ(w, 1408);
        auto rgb_at = [&](int x, int y) { return wide[static_cast<size_t>(y * 2) * 1408 + (32 + x) * 2] & 0xFFFFFFu; };
        EXPECT_EQ(rgb_at(20, 20), 0xF80000u) << queue_switch;
        EXPECT_EQ(rgb_at(20, 120), 0xF80000u);
        EXPECT_EQ(rgb_at(210, 20), 0x0000F8u) << "blue over green";
        gl_renderer_set_wide_fast(1);
        gr_wide_configure(0, 0);
    }
}

// A dump of a wide surface holds everything drawn so far, the untextured
// batch still open included.
TEST_F(GlRenderer, WideDumpTakesTheOpenUntexturedBatch) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    send({cmd(0x20, 0, 255, 0), xy(200, 10), xy(300, 10), xy(200, 100)});
    std::vector<uint32_t> wide(1408u * 1024u);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    ASSERT_EQ(w, 1408);
    EXPECT_EQ(wide[static_cast<size_t>(20 * 2) * 1408 + (32 + 210) * 2] & 0xFFFFFFu, 0x00F800u);
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// Bloom-source classification: additive and 3D drawing mark stencil bit 1,
// opaque 2D drawing and fills clear it, and the colour passes are untouched.
TEST_F(GlRenderer, BloomSourcesAreMarkedInStencilBitOne) {
    open(1);
    gl_renderer_set_bloom_classification(1);
    ASSERT_EQ(gl_renderer_bloom_classification(), 1);
    EXPECT_EQ(gl_renderer_pgxp_render_wanted(), 1) << "precise vertices tell 3D apart";
    expect_stream_cases_match();
    start_gl_frame();
    std::vector<uint16_t> page(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) page[i] = (i % 16) < 8 ? 0x8000 | c15(31, 0, 0) : c15(0, 31, 0);
    upload(640, 0, 16, 16, page);
    auto bloom = [](int x, int y) {
        uint8_t b = 0;
        EXPECT_EQ(gl_renderer_read_stencil(x, y, 1, 1, &b), 1);
        return (b >> 1) & 1;
    };
    auto semi_rect = [](int mode, int x, int y) {
        send({0xE1000000u | static_cast<uint32_t>(mode) << 5, cmd(0x62, 80, 80, 80), xy(x, y), xy(32, 32)});
    };
    auto sprite = [](int mode, uint32_t op, int x, int y) {
        send({0xE1000100u | 10u | static_cast<uint32_t>(mode) << 5, op << 24, xy(x, y), 0u, xy(16, 16)});
    };
    semi_rect(1, 0, 300);
    EXPECT_EQ(bloom(10, 310), 1) << "additive";
    send({cmd(0x60, 10, 10, 10), xy(0, 300), xy(8, 32)});
    EXPECT_EQ(bloom(4, 310), 0) << "opaque 2D clears";
    EXPECT_EQ(bloom(20, 310), 1);
    semi_rect(0, 100, 300);
    EXPECT_EQ(bloom(110, 310), 0) << "averaging is no bloom source";
    sprite(1, 0x67, 200, 300);
    EXPECT_EQ(bloom(203, 305), 1) << "additive texel with bit 15";
    EXPECT_EQ(bloom(212, 305), 0) << "texel without bit 15 is opaque";
    semi_rect(3, 300, 300);
    sprite(0, 0x67, 300, 300);
    EXPECT_EQ(bloom(303, 305), 1) << "an averaging texel leaves the class under it";
    EXPECT_EQ(bloom(312, 305), 1) << "an opaque texel of a blended batch too";
    send({0xE6000002u});
    sprite(0, 0x65, 310, 300);
    EXPECT_EQ(bloom(315, 305), 0) << "an opaque batch under the mask test clears";
    send({0xE6000000u});
    EXPECT_EQ(bloom(330, 310), 1);
    send({cmd(0x02, 0, 0, 0), xy(320, 304), xy(16, 16)});
    EXPECT_EQ(bloom(330, 310), 0) << "fills clear both stencil bits";
    gl_renderer_set_bloom_classification(0);
    semi_rect(1, 400, 300);
    EXPECT_EQ(bloom(410, 310), 0) << "off";
}

// A feedback rectangle repeats an earlier frame's wide picture in the current
// target, modulated like a sprite, leaving transparent source pixels out;
// from the target itself it copies nothing. Direct and on the render thread.
TEST_F(GlRenderer, WideFeedbackCopiesBetweenSurfaces) {
    open(2);
    gl_renderer_set_accurate_blending(0);  // colours read back as k/31
    for (const bool threaded : {false, true}) {
        if (threaded) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        gr_wide_configure(704, 32);
        gr_wide_set_target(0);
        gr_wide_clear(0, 0, 30, c15(31, 16, 0));
        gr_wide_clear(0, 30, 20, 0);  // transparent
        gr_wide_set_target(320);
        gr_wide_clear(320, 0, 64, c15(0, 0, 31));
        // Wide-local columns 4..24 of the left bands: VRAM x -28 of base 0
        // onto x 292 of base 320; half brightness.
        gr_wide_feedback_rect(0, -28, 10, 292, 10, 20, 30, 64, 64, 64, 0, -1);
        gr_wide_feedback_rect(320, -28, 0, 292, 40, 20, 10, 128, 128, 128, 1, -1);  // its own surface
        std::vector<uint32_t> wide(1408u * 1024u);
        int w = 0, h = 0;
        ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 320), 0);
        ASSERT_EQ(w, 1408);
        auto at = [&](int x, int y) { return wide[static_cast<size_t>(y * 2) * 1408 + static_cast<size_t>(x * 2)]; };
        auto near = [](uint32_t got, uint32_t want) {
            for (int s = 0; s < 24; s += 8) {
                if (std::abs(static_cast<int>((got >> s) & 255) - static_cast<int>((want >> s) & 255)) > 1) return false;
            }
            return true;
        };
        EXPECT_TRUE(near(at(10, 15), 0x804200u)) << std::hex << at(10, 15) << " threaded " << threaded;
        EXPECT_TRUE(near(at(10, 35), 0x0000FFu)) << std::hex << at(10, 35) << " transparent source kept out";
        EXPECT_TRUE(near(at(28, 15), 0x0000FFu)) << std::hex << at(28, 15) << " right of the rectangle";
        EXPECT_TRUE(near(at(10, 45), 0x0000FFu)) << std::hex << at(10, 45) << " nothing from itself";
        gr_wide_configure(0, 0);
        gl_renderer_render_thread_stop();
    }
}

// Texture level of detail and the stable filter: a minified checkerboard on a
// precise (projected) triangle is averaged by either and aliases to its
// extremes with neither.
TEST_F(GlRenderer, TextureLodAveragesMinifiedTexels) {
    struct Option {
        int on, anisotropy, lod, kept;
    };
    for (const Option& o : {Option{1, 40, 1, 16}, Option{0, 0, 0, 1}, Option{1, 4, 1, 4}}) {
        gl_renderer_set_texture_lod(o.on, o.anisotropy);
        EXPECT_EQ(gl_renderer_texture_lod(), o.lod);
        EXPECT_EQ(gl_renderer_anisotropy(), o.kept) << o.anisotropy;
    }
    open(1);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    ASSERT_EQ(gl_renderer_projective_supported(), 1);
    std::vector<uint16_t> page(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) page[i] = ((i % 64 + i / 64) & 1) ? 0x7FFF : c15(1, 1, 1);
    upload(640, 0, 64, 64, page);
    // Nearest, level of detail, and stable filtering without it.
    int mids[3] = {0, 0, 0}, counted[3] = {0, 0, 0};
    for (int lod = 0; lod < 3; ++lod) {
        gl_renderer_set_texture_lod(lod == 1, 4);
        gr_set_texture_filter(lod == 2 ? 2 : 0);
        const int y0 = 300 + 40 * lod;
        // 64 texels over 16 pixels, in both directions.
        const double v[3][8] = {{100, static_cast<double>(y0), 1, 0, 0, 128, 128, 128},
                                {116, static_cast<double>(y0), 1, 64, 0, 128, 128, 128},
                                {100, static_cast<double>(y0 + 16), 1, 0, 64, 128, 128, 128}};
        gl_renderer_draw_projected_triangle(v, 10 | 2 << 7, 0, 0, 1, -1, 1);
        std::vector<uint8_t> surface(1024u * 512u * 4u);
        int w = 0, h = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
        for (int y = y0 + 1; y < y0 + 7; ++y) {
            for (int x = 101; x < 107; ++x) {
                const uint8_t g = surface[(static_cast<size_t>(y) * 1024 + x) * 4 + 1];
                ++counted[lod];
                mids[lod] += g > 60 && g < 200;
            }
        }
    }
    EXPECT_EQ(mids[0], 0) << "nearest keeps black and white";
    EXPECT_EQ(mids[1], counted[1]) << "every pixel averaged";
    EXPECT_EQ(mids[2], counted[2]) << "the stable filter averages its footprint";
    gr_set_texture_filter(0);
    gl_renderer_set_texture_lod(0, 1);
    gr_wide_configure(0, 0);
}

// Edge-directed upscaling at 4x: a sprite's diagonal edge gets blended
// pixels near the texel corners, its flat parts stay exact; nearest keeps
// only the two colours.
TEST_F(GlRenderer, EdgeDirectedFilterSmoothsDiagonals) {
    open(4);
    std::vector<uint16_t> page(16 * 16);
    const uint16_t white = 0x7FFF, dark = c15(1, 1, 1);
    for (int i = 0; i < 16 * 16; ++i) page[i] = (i % 16) > (i / 16) ? white : dark;
    upload(640, 0, 16, 16, page);
    int blended[2] = {0, 0}, flat_wrong[2] = {0, 0};
    for (int mode = 0; mode < 2; ++mode) {
        gr_set_texture_filter(mode == 0 ? 0 : 3);
        const int x0 = 100 + 40 * mode;
        send({0xE1000100u | 10u, 0x65000000u, xy(x0, 100), 0u, xy(16, 16)});
        std::vector<uint8_t> surface(4096u * 2048u * 4u);
        int w = 0, h = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
        ASSERT_EQ(w, 4096);
        for (int y = 4 * 100; y < 4 * 116; ++y) {
            for (int x = 4 * x0; x < 4 * (x0 + 16); ++x) {
                const uint8_t g = surface[(static_cast<size_t>(y) * 4096 + x) * 4 + 1];
                const bool mid = g > 40 && g < 215;
                blended[mode] += mid;
                // Texels two or more away from the diagonal see no edge.
                const int tu = x / 4 - x0, tv = y / 4 - 100;
                if (std::abs(tu - tv) >= 3) flat_wrong[mode] += mid;
            }
        }
    }
    gr_set_texture_filter(0);
    EXPECT_EQ(blended[0], 0) << "nearest";
    EXPECT_GT(blended[1], 0) << "the diagonal is smoothed";
    EXPECT_EQ(flat_wrong[1], 0) << "away from it nothing changes";
}

// The edge-directed filter keeps the nearest texel when a side neighbour has
// the base's colour: words are not compared, so opaque black next to a
// transparent texel (both black) keeps its corner, where a dark grey base
// beside the same neighbours blends toward the grey one below it.
TEST_F(GlRenderer, EdgeDirectedFilterKeepsBasesOfTheNeighboursColour) {
    open(4);
    struct Case {
        uint16_t base;
        bool blends;
    };
    const uint16_t white = 0x7FFF, grey = c15(8, 8, 8);
    for (const Case& c : {Case{0x8000, false}, Case{c15(2, 2, 2), true}}) {
        // Texel (3, 3) is the base; toward its lower left corner the side
        // neighbours are a transparent texel (2, 3) and grey (3, 4).
        std::vector<uint16_t> page(8 * 8, white);
        page[3 * 8 + 3] = c.base;
        page[3 * 8 + 2] = 0;
        page[4 * 8 + 3] = grey;
        upload(640, 0, 8, 8, page);
        gr_set_texture_filter(3);
        send({0xE1000100u | 10u, 0x65000000u, xy(100, 100), 0u, xy(8, 8)});
        gr_set_texture_filter(0);
        std::vector<uint8_t> surface(4096u * 2048u * 4u);
        int w = 0, h = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
        ASSERT_EQ(w, 4096);
        auto green = [&](int x, int y) { return surface[(static_cast<size_t>(y) * 4096 + x) * 4 + 1]; };
        // The lower left pixel of the base's 4 x 4 block, and an inner one
        // (too far from every corner to blend).
        const int bx = 4 * 103, by = 4 * 103;
        const int base_green = (c.base & 31) * 255 / 31;
        EXPECT_NEAR(green(bx + 1, by + 2), base_green, 2) << std::hex << c.base;
        if (c.blends) {
            EXPECT_NEAR(green(bx, by + 3), 8 * 255 / 31, 4) << std::hex << c.base << " blended toward grey";
        } else {
            EXPECT_NEAR(green(bx, by + 3), base_green, 2) << std::hex << c.base << " kept";
        }
    }
}

// Lines in window mode: VRAM at 1x gets them as the console draws lines, the
// window gets them at the output scale.
TEST_F(GlRenderer, WindowModeLinesMatchTheSoftwareLines) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    const std::vector<uint32_t> words = {
        cmd(0x20, 0, 0, 255), xy(150, 150), xy(250, 150), xy(150, 250),  // a triangle between the lines
        cmd(0x40, 255, 255, 255), xy(10, 10), xy(100, 40), cmd(0x40, 255, 0, 0), xy(10, 60), xy(40, 120),
        cmd(0x20, 0, 255, 0), xy(160, 10), xy(260, 10), xy(160, 60),
        cmd(0x50, 255, 0, 0), xy(120, 10), rgb(0, 0, 255), xy(200, 100)};
    const StreamCase c{"window lines", words, 1, 0.02};
    const std::vector<uint16_t> oracle = software_oracle(c);
    start_gl_frame();
    load_test_textures();
    send(words);
    gl_renderer_sync_cpu();
    expect_matches_oracle(c, oracle);
    std::vector<uint8_t> win(640u * 1024u * 4u);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_hires_window(0, 320, win.data(), win.size(), &w, &h), 1);
    ASSERT_EQ(w, 640);
    // Along the white line every window row it crosses holds white pixels.
    int rows = 0;
    for (int y = 2 * 12; y < 2 * 38; ++y) {
        bool white = false;
        for (int x = 0; x < 640 && !white; ++x) {
            const uint8_t* p = &win[(static_cast<size_t>(y) * 640 + x) * 4];
            white = p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
        rows += white;
    }
    EXPECT_EQ(rows, 2 * 26);
}

// A copy into a window takes each source column from the window holding it
// at the output scale, else from the 1x surface; wide copies go in chunks the
// GPU can hold, reading every source column before it is overwritten.
TEST_F(GlRenderer, WindowCopySourcesEachColumnFromWhereItIsHeld) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    psx_switch_set(PSX_SW_GL_VRAM_BUDGET_MB, "10");
    psx_switch_set(PSX_SW_GL_MAX_DIM, "1024");  // chunks of 512 columns at 2x
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    ASSERT_EQ(gl_renderer_hires_window(448, 768, nullptr, nullptr), 1);
    int spans[8] = {};
    ASSERT_EQ(gl_renderer_hires_windows(spans), 2);
    ASSERT_EQ(spans[2], 448);
    struct Picture {
        std::vector<uint8_t> rgba;
        int w = 0;
        const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    };
    auto read = [](int x0, int x1) {
        Picture p;
        p.rgba.resize(static_cast<size_t>(x1 - x0) * 2 * 1024 * 4);
        int h = 0;
        EXPECT_EQ(gl_renderer_read_hires_window(x0, x1, p.rgba.data(), p.rgba.size(), &p.w, &h), 1);
        return p;
    };
    auto same = [](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 3) == 0; };

    // A diagonal edge across the end of window A, copied into window B.
    send({cmd(0x20, 0, 255, 0), xy(280, 0), xy(360, 0), xy(280, 40)});
    send({0x80000000u, xy(296, 0), xy(600, 0), xy(48, 40)});
    const Picture a = read(0, 320), b = read(448, 768);
    int wrong = 0, stepped = 0, blocky = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 48; ++x) {  // window B pixels of destination columns 600..624
            wrong += !same(b.at((600 - 448) * 2 + x, y), a.at(296 * 2 + x, y));
            if (x % 2 == 0 && y % 2 == 0) {
                stepped += !same(b.at((600 - 448) * 2 + x, y), b.at((600 - 448) * 2 + x + 1, y + 1));
            }
        }
        for (int x = 48; x < 96; x += 2) {  // columns 624..648 come from the 1x surface
            const int bx = (600 - 448) * 2 + x, by = y & ~1;
            blocky += !(same(b.at(bx, by), b.at(bx + 1, by)) && same(b.at(bx, by), b.at(bx, by + 1)) &&
                        same(b.at(bx, by), b.at(bx + 1, by + 1)));
        }
    }
    EXPECT_EQ(wrong, 0) << "window A's pixels";
    EXPECT_GT(stepped, 0) << "the edge has steps finer than a VRAM pixel there";
    EXPECT_EQ(blocky, 0) << "whole VRAM pixels from the 1x surface";

    // Stripes copied 64 columns left over both windows: 960 columns in two
    // chunks, the left one first.
    auto stripe = [](int k) { return c15((k * 5) & 31, (k * 11) & 31, (k * 3 + 7) & 31); };
    for (int k = 0; k < 32; ++k) {
        const uint16_t c = stripe(k);
        send({cmd(0x02, (c & 31) << 3, ((c >> 5) & 31) << 3, ((c >> 10) & 31) << 3), xy(32 * k, 100), xy(32, 16)});
    }
    send({0x80000000u, xy(64, 100), xy(0, 100), xy(960, 16)});
    const Picture a2 = read(0, 320), b2 = read(448, 768);
    int off = 0;
    for (int c = 0; c < 768; ++c) {
        if (c >= 320 && c < 448) continue;
        const Picture& p = c < 320 ? a2 : b2;
        const uint8_t* q = p.at((c - (c < 320 ? 0 : 448)) * 2 + 1, 2 * 108 + 1);
        const uint16_t want = stripe((c + 64) / 32);
        off += (q[0] >> 3) != (want & 31) || (q[1] >> 3) != ((want >> 5) & 31) || (q[2] >> 3) != ((want >> 10) & 31);
    }
    EXPECT_EQ(off, 0) << "columns of the windows showing another stripe";
}

// Reads the window holding [0, 320) at 2x; `at` answers the RGB of VRAM
// pixel (x, y)'s first window pixel.
struct WindowPicture {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640u * 1024u * 4u);
    int width = 0;
    bool read() {
        int h = 0;
        return gl_renderer_read_hires_window(0, 320, rgba.data(), rgba.size(), &width, &h) == 1;
    }
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y * 2) * static_cast<size_t>(width) + static_cast<size_t>(x * 2)) * 4];
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
};

// Precision depth in a window: the farther triangle stays behind; a depth
// clear (a new drawing area) reaches the window without drawing colour, so
// the same far triangle then shows over the near one.
TEST_F(GlRenderer, WindowDepthTestAndDepthClear) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    gl_renderer_set_pgxp_depth(1);
    auto triangle = [](int x, float sz, uint16_t colour) {
        gr_set_precise_triangle(1, x << 16, 10 << 16, (x + 40) << 16, 10 << 16, x << 16, 50 << 16);
        gr_set_depth_triangle(1, sz, sz, sz);
        gr_draw_flat_triangle(x, 10, x + 40, 10, x, 50, colour);
    };
    triangle(100, 2000.0f, 0x1F);
    gr_set_draw_offset(0, 0);
    triangle(110, 3000.0f, 0x7C00);
    WindowPicture w;
    ASSERT_TRUE(w.read());
    EXPECT_EQ(w.at(115, 15), 0xF80000u) << "the farther triangle stays behind";
    EXPECT_EQ(w.at(140, 15), 0x0000F8u);
    uint64_t clears0 = 0, clears = 0;
    gl_renderer_pgxp_render_stats(nullptr, &clears0, nullptr);
    gr_set_draw_area(0, 0, 1023, 510);
    triangle(110, 3000.0f, 0x7C00);
    gl_renderer_pgxp_render_stats(nullptr, &clears, nullptr);
    EXPECT_EQ(clears - clears0, 1u);
    ASSERT_TRUE(w.read());
    EXPECT_EQ(w.at(115, 15), 0x0000F8u) << "depth cleared in the window";
    EXPECT_EQ(w.at(105, 15), 0xF80000u) << "the clear draws no colour";
    gl_renderer_set_pgxp_depth(0);
}

// The mask bit in a window: uploaded pixels with bit 15 set keep their
// colour under a mask-tested draw, in the window as in VRAM.
TEST_F(GlRenderer, WindowKeepsMaskedPixelsUnderTheMaskTest) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    upload(200, 20, 4, 4, std::vector<uint16_t>(16, static_cast<uint16_t>(c15(0, 31, 0) | 0x8000)));
    send({0xE6000002u, cmd(0x60, 255, 0, 0), xy(190, 10), xy(40, 30), 0xE6000000u});
    WindowPicture w;
    ASSERT_TRUE(w.read());
    EXPECT_EQ(w.at(202, 22), 0x00F800u) << "kept by its mask bit";
    EXPECT_EQ(w.at(195, 15), 0xF80000u);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(202, 22), c15(0, 31, 0) | 0x8000);
    EXPECT_EQ(px(195, 15), 0x1F);
}

}  // namespace

namespace {

// Window storage the driver refuses: the range presents at 1x, each message
// once a context, and drawing goes on into VRAM alone.
TEST_F(GlRenderer, RefusedWindowPresentsAtOneTimesScale) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    gl_renderer_fail_hires_window_alloc(1);
    StderrCapture log;
    EXPECT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 0);
    const std::string text = log.take();
    gl_renderer_fail_hires_window_alloc(0);
    const std::string failed = "tamarind: GL high-resolution window 640x1024 failed to allocate; that display presents at 1x";
    const std::string refused = "tamarind: GL high-resolution window [0,320) at 2x does not fit beside 0 tiles";
    ASSERT_NE(text.find(failed), std::string::npos) << text;
    EXPECT_EQ(text.find(failed, text.find(failed) + 1), std::string::npos) << "once";
    EXPECT_EQ(text.find(refused), std::string::npos) << "one flag serves both messages\n" << text;
    EXPECT_EQ(gl_renderer_hires_windows(nullptr), 0);
    send({cmd(0x60, 0, 0, 248), xy(40, 40), xy(8, 2)});
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(41, 41), 0x7C00);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Replacement textures.

TEST(GlRendererRules, ReplacementBudgetAndImages) {
    constexpr uint64_t kMiB = 1u << 20;
    EXPECT_EQ(gl::hd_cache_budget(nullptr), 2048 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("10"), 64 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("100000"), 16384 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("99999999999999999999999"), 16384 * kMiB) << "no overflow past the ceiling";
    EXPECT_EQ(gl::hd_cache_budget("512"), 512 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("300MiB"), 300 * kMiB) << "the leading digits";
    EXPECT_EQ(gl::hd_cache_budget("lots"), 64 * kMiB);

    struct Case {
        bool pixels;
        uint32_t width, height, stride, span_u, span_v;
        int max_dim;
        uint64_t budget;
        bool cacheable;
        const char* what;
    };
    const Case cases[] = {
        {true, 64, 32, 256, 16, 16, 4096, 64 * kMiB, true, "a plain image"},
        {true, 64, 32, 260, 16, 16, 4096, 64 * kMiB, false, "padded rows"},
        {true, 64, 32, 128, 16, 16, 4096, 64 * kMiB, false, "rows shorter than the width"},
        {false, 64, 32, 256, 16, 16, 4096, 64 * kMiB, false, "no pixels"},
        {true, 0, 32, 0, 16, 16, 4096, 64 * kMiB, false, "no width"},
        {true, 64, 0, 256, 16, 16, 4096, 64 * kMiB, false, "no height"},
        {true, 64, 32, 256, 0, 16, 4096, 64 * kMiB, false, "no native width"},
        {true, 64, 32, 256, 16, 0, 4096, 64 * kMiB, false, "no native height"},
        {true, 8192, 4, 32768, 16, 16, 4096, 64 * kMiB, false, "wider than the GPU takes"},
        {true, 4, 8192, 16, 16, 16, 4096, 64 * kMiB, false, "taller than the GPU takes"},
        {true, 8192, 4, 32768, 16, 16, 0, 64 * kMiB, true, "no limit known"},
        {true, 4096, 4096, 16384, 256, 256, 16384, 64 * kMiB, true, "exactly the budget"},
        {true, 4096, 4097, 16384, 256, 256, 16384, 64 * kMiB, false, "one row over the budget"},
        // A width whose row size does not fit 32 bits is no match for any stride.
        {true, 0x40000001u, 1, 4, 16, 16, 0, ~0ull, false, "row size past 32 bits"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(gl::hd_image_cacheable(k.pixels, k.width, k.height, k.stride, k.span_u, k.span_v, k.max_dim,
                                         k.budget),
                  k.cacheable)
            << k.what;
    }
}

// Images the tests hand the renderer in place of the session's, chosen by the
// draw's palette word (a 15-bit sprite's palette field is free).
struct TestImage {
    std::vector<uint8_t> pixels;
    GpuHdTextureImage image{};
    bool answer = true;
};
std::map<int, TestImage>& test_images() {
    static std::map<int, TestImage> images;
    return images;
}
std::atomic<int> g_hd_acquired{0}, g_hd_released{0};
// Palette words from this one on get a 1 x 1 image keyed by the word.
constexpr int kTinyImages = 0x4000;
const uint8_t kTinyPixel[4] = {10, 20, 30, 255};

int test_acquire(uint16_t, uint16_t clut_x, uint16_t clut_y, const int*, uint32_t, int, GpuHdTextureImage* out) {
    ++g_hd_acquired;
    const int id = clut_x / 16 | clut_y << 6;
    if (id >= kTinyImages) {
        *out = GpuHdTextureImage{kTinyPixel, 1, 1, 4, static_cast<uint64_t>(id), 0, 0, 0, 1, 1, 4, nullptr};
        return 1;
    }
    auto it = test_images().find(id);
    if (it == test_images().end() || !it->second.answer) return 0;
    *out = it->second.image;
    if (!it->second.pixels.empty()) out->pixels = it->second.pixels.data();
    return 1;
}

void test_release(GpuHdTextureImage* image) {
    ++g_hd_released;
    *image = GpuHdTextureImage{};
}

// An image of w x h pixels covering the page's texels (0, 0)..(span, span).
TestImage& add_image(int id, uint32_t w, uint32_t h, uint32_t span, int kind, uint64_t key,
                     uint32_t rgba = 0xFF0000FFu) {
    TestImage& t = test_images()[id];
    t.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 0; i < t.pixels.size(); i += 4) {
        for (int k = 0; k < 4; ++k) t.pixels[i + k] = static_cast<uint8_t>(rgba >> (8 * k));
    }
    t.image = GpuHdTextureImage{nullptr, w, h, w * 4, key, 1, 0, 0, span, span, kind, nullptr};
    return t;
}

// Native authority with the tests' images, undone at the end of the test.
class HdImages {
public:
    HdImages() {
        test_images().clear();
        g_hd_acquired = g_hd_released = 0;
        gl_renderer_set_hd_image_source(test_acquire, test_release);
        gl_renderer_set_hd_texture_mode(1);
    }
    ~HdImages() {
        gl_renderer_set_hd_texture_mode(0);
        gl_renderer_set_hd_image_source(nullptr, nullptr);
        gl_renderer_clear_hd_texture_cache();
        test_images().clear();
    }
};

// A raw 15-bit sprite from page 10 (VRAM x 640) with palette word `id`.
void hd_sprite(int x, int y, int w, int h, int id) {
    send({0xE1000100u | 10u, 0x65000000u, xy(x, y), static_cast<uint32_t>(id) << 16, xy(w, h)});
}

// A console word of the 1x surface as the pack program makes it. In native
// authority the raw texture follows the software rasteriser, so the
// replacement pictures are read from the surface itself.
uint16_t surface_word(int x, int y) {
    std::vector<uint8_t> surface(1024u * 512u * 4u);
    int w = 0, h = 0;
    EXPECT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
    EXPECT_EQ(w, 1024);
    const uint8_t* p = &surface[(static_cast<size_t>(y) * 1024 + x) * 4];
    return static_cast<uint16_t>((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
}

// A sprite drawn with a replacement image twice the page's resolution shows
// every image pixel, on the direct path and on the render thread; draws
// without a usable image sample VRAM.
TEST_F(GlRenderer, ReplacementImagesAreDrawnInPlaceOfTheTexels) {
    open(2);
    for (const bool threaded : {false, true}) {
        start_gl_frame();
        HdImages hd;
        send({cmd(0x02, 248, 0, 0), xy(640, 0), xy(64, 64)});  // the page: red
        TestImage& fine = add_image(1, 32, 32, 16, 4, 100);
        for (uint32_t j = 0; j < 32; ++j) {
            for (uint32_t i = 0; i < 32; ++i) {
                uint8_t* p = &fine.pixels[(j * 32 + i) * 4];
                p[0] = static_cast<uint8_t>(i * 8);
                p[1] = static_cast<uint8_t>(j * 8);
                p[2] = 200;
            }
        }
        add_image(2, 32, 32, 16, 4, 200).image.stride = 32 * 4 + 4;  // padded rows
        add_image(3, 32, 32, 16, 4, 300).answer = false;
        add_image(4, 32, 32, 16, 4, 400).pixels.clear();  // nothing to upload, not cached
        if (threaded) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
            gl_renderer_render_thread_frame_boundary();
        }
        uint64_t before[8], after[8], textured = 0, flat = 0;
        int fv = 0, tv = 0;
        gl_renderer_batch_counts(before, &textured, &flat, &fv, &tv);
        const int sprites[6][2] = {{100, 1}, {150, 2}, {200, 3}, {250, 4}, {300, 1}, {320, 1}};
        for (const auto& sp : sprites) hd_sprite(sp[0], 100, 16, 16, sp[1]);
        if (threaded) gl_renderer_render_thread_frame_boundary();
        std::vector<uint8_t> surface(2048u * 1024u * 4u);
        int sw = 0, sh = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &sw, &sh), 1);
        gl_renderer_batch_counts(after, &textured, &flat, &fv, &tv);
        auto at = [&](int x, int y) { return &surface[(static_cast<size_t>(y) * 2048 + x) * 4]; };
        int wrong = 0;
        for (int sprite_x : {100, 300, 320}) {
            for (int j = 0; j < 32; ++j) {
                for (int i = 0; i < 32; ++i) {
                    const uint8_t* p = at(sprite_x * 2 + i, 200 + j);
                    const uint8_t* want = &fine.pixels[(j * 32 + i) * 4];
                    wrong += p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "threaded " << threaded;
        for (int sprite_x : {150, 200, 250}) {
            const uint8_t* p = at(sprite_x * 2 + 9, 209);
            EXPECT_GE(p[0], 248) << sprite_x << " samples the page";
            EXPECT_EQ(p[1], 0) << sprite_x;
        }
        uint32_t w = 0, h = 0;
        EXPECT_EQ(gl_renderer_hd_texture_cached(100, 1, &w, &h), 1);
        EXPECT_EQ(w, 32u);
        EXPECT_EQ(gl_renderer_hd_texture_cached(200, 1, nullptr, nullptr), 0) << "padded rows are never cached";
        EXPECT_EQ(gl_renderer_hd_texture_cached(400, 1, nullptr, nullptr), 0);
        int entries = 0;
        gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
        EXPECT_EQ(entries, 1);
        // Image 1, then three sprites without one, then image 1 twice: two
        // changes of replacement texture.
        EXPECT_EQ(after[0] - before[0], 2u);
        gl_renderer_render_thread_stop();
        EXPECT_EQ(g_hd_acquired.load(), 12);
        EXPECT_EQ(g_hd_released.load(), 12) << "every acquire is released";
    }
}

// How each kind of image decides transparency and the mask bit, at 1x, one
// sprite a case over a grey backdrop.
TEST_F(GlRenderer, ReplacementKindsDecideTransparencyAndMask) {
    open(1);
    HdImages hd;
    std::vector<uint16_t> page(16 * 16, static_cast<uint16_t>(0x8000 | c15(0, 0, 31)));
    upload(640, 0, 16, 16, page);
    const uint16_t grey = c15(16, 16, 16), red = c15(31, 0, 0), green = c15(0, 31, 0);
    struct Case {
        int kind;
        uint32_t rgba;  // R in the low byte
        int expect;     // -1: the backdrop stays
        const char* what;
    };
    const Case cases[] = {
        {1, 0xFF0000FFu, 0x8000 | red, "native: the mask bit of the console's texel"},
        {1, 0x000000FFu, -1, "native: alpha 0 is transparent"},
        {2, 0x7F0000FFu, -1, "Duck: alpha below one half is transparent"},
        {2, 0x800000FFu, red, "Duck: no mask bit"},
        {4, 0xFF0000FFu, red, "composed: opaque"},
        {4, 0xC80000FFu, 0x8000 | red, "composed: translucent sets the mask bit"},
        {4, 0x000000FFu, -1, "composed: alpha 0 is transparent"},
        {3, 0xF20000FFu, 0x8000 | red, "semi-transparent entry: 242 sets the mask bit"},
        {3, 0xF30000FFu, red, "semi-transparent entry: 243 does not"},
        {3, 0xFF000000u, -1, "opaque black without the mask bit is transparent"},
        {3, 0x00000000u, -1, "a zero texel is transparent"},
        {3, 0x64000000u, 0x8000, "black with the mask bit is drawn"},
        {5, 0xFF000003u, 0x8000 | green, "index 3 of the draw's palette"},
        {5, 0x7F000003u, -1, "index image: alpha below one half"},
        {5, 0xFF000004u, -1, "index of a zero palette word"},
    };
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; ++i) {
        const int id = (i + 1) | 200 << 6;  // palette at (16 (i + 1), 200)
        add_image(id, 16, 16, 16, cases[i].kind, 1000 + static_cast<uint64_t>(i), cases[i].rgba);
        std::vector<uint16_t> palette(16, 0);
        palette[3] = static_cast<uint16_t>(0x8000 | green);
        upload(16 * (i + 1), 200, 16, 1, palette);
    }
    send({cmd(0x02, 128, 128, 128), xy(0, 100), xy(1008, 20)});
    for (int i = 0; i < n; ++i) hd_sprite(20 * i, 102, 16, 16, (i + 1) | 200 << 6);
    for (int i = 0; i < n; ++i) {
        const int want = cases[i].expect < 0 ? grey : cases[i].expect;
        EXPECT_EQ(surface_word(20 * i + 8, 110), want) << cases[i].what;
    }
}

// The budget: an image over it is never cached and evicts nothing; a new one
// that does not fit beside the cached ones evicts the least recently used,
// and the batch that still samples it is drawn first.
TEST_F(GlRenderer, ReplacementCacheEvictsTheLeastRecentlyUsed) {
    psx_switch_set(PSX_SW_HD_GL_CACHE_MIB, "10");
    open(1);
    HdImages hd;
    // Two of these do not fit in 64 MiB.
    add_image(1, 4096, 2049, 256, 4, 1, 0xFF00FF00u);
    add_image(2, 4096, 2049, 256, 4, 2, 0xFFFF0000u);
    hd_sprite(0, 300, 16, 16, 1);
    uint64_t budget = 0, bytes = 0;
    gl_renderer_hd_cache_state(nullptr, &bytes, &budget);
    EXPECT_EQ(budget, 64u << 20);
    EXPECT_EQ(bytes, 4096u * 2049u * 4u);
    uint64_t before[8], after[8], textured_before = 0, textured_after = 0, flat = 0;
    int fv = 0, tv = 0;
    gl_renderer_batch_counts(before, &textured_before, &flat, &fv, &tv);
    ASSERT_EQ(tv, 6) << "image 1's sprite waits in the batch";
    hd_sprite(100, 300, 16, 16, 2);
    gl_renderer_batch_counts(after, &textured_after, &flat, &fv, &tv);
    EXPECT_EQ(textured_after - textured_before, 1u) << "drawn before its texture went";
    EXPECT_EQ(after[0], before[0]) << "no break: the batch was already empty";
    EXPECT_EQ(gl_renderer_hd_texture_cached(1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_hd_texture_cached(2, 1, nullptr, nullptr), 1);
    EXPECT_EQ(surface_word(8, 308), c15(0, 31, 0)) << "image 1's sprite";
    EXPECT_EQ(surface_word(108, 308), c15(0, 0, 31)) << "image 2's sprite";
    // One row over the budget.
    add_image(3, 4096, 4097, 256, 4, 3);
    send({cmd(0x02, 0, 248, 248), xy(640, 0), xy(64, 64)});
    hd_sprite(200, 300, 16, 16, 3);
    EXPECT_EQ(surface_word(208, 308), c15(0, 31, 31)) << "drawn from the page";
    EXPECT_EQ(gl_renderer_hd_texture_cached(3, 1, nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_hd_texture_cached(2, 1, nullptr, nullptr), 1) << "nothing evicted for it";
    test_images().clear();

    // A full table: the least recently used entry makes room.
    gl_renderer_clear_hd_texture_cache();
    for (int k = 0; k < 4096; ++k) hd_sprite(k & 1023, 400 + (k >> 10), 1, 1, kTinyImages + k);
    int entries = 0;
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    ASSERT_EQ(entries, 4096);
    hd_sprite(0, 410, 1, 1, kTinyImages);  // the first one used again
    hd_sprite(1, 410, 1, 1, kTinyImages + 4096);
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    EXPECT_EQ(entries, 4096);
    EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages, 0, nullptr, nullptr), 1);
    EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages + 1, 0, nullptr, nullptr), 0) << "the least recently used";
    EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages + 4096, 0, nullptr, nullptr), 1);
}

// Two key pairs on one hint slot: the second takes the hint, the first is
// found by the full search and takes it back.
TEST_F(GlRenderer, ReplacementKeysSharingAHintStayFindable) {
    open(1);
    HdImages hd;
    const int slot = gl::hd_cache_hint(kTinyImages, 0);
    int other = kTinyImages + 1;
    while (gl::hd_cache_hint(static_cast<uint64_t>(other), 0) != slot) ++other;
    ASSERT_LT(other, 0x10000) << "a palette word";
    hd_sprite(0, 300, 1, 1, kTinyImages);
    hd_sprite(2, 300, 1, 1, other);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages, 0, nullptr, nullptr), 1);
        EXPECT_EQ(gl_renderer_hd_texture_cached(static_cast<uint64_t>(other), 0, nullptr, nullptr), 1);
    }
    int entries = 0;
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    EXPECT_EQ(entries, 2);
    // Drawing both again finds them: nothing new is made.
    hd_sprite(4, 300, 1, 1, kTinyImages);
    hd_sprite(6, 300, 1, 1, other);
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    EXPECT_EQ(entries, 2);
}

// Native authority asked for during an upload starts when it closes; leaving
// it makes the GL surfaces again from the CPU copy.
TEST_F(GlRenderer, ReplacementModeWaitsForAnOpenUpload) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(1), 1);
    ASSERT_EQ(gr_vram_upload_set_open(1), 1);
    gl_renderer_set_hd_texture_mode(1);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0) << "pending";
    ASSERT_EQ(gr_vram_upload_set_open(0), 1);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 1);
    gl_renderer_render_thread_stop();
    // The software rasteriser's VRAM is the one that counts meanwhile.
    set_px(600, 200, 0x1234);
    EXPECT_NE(surface_word(600, 200), 0x1234);
    gl_renderer_set_hd_texture_mode(0);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0);
    EXPECT_EQ(surface_word(600, 200), 0x1234);
}

}  // namespace

// ---------------------------------------------------------------------------
// Render transactions: the rectangle's backup, the guard of VRAM writes
// outside it, and the restore.

namespace {

// The GPU surface's word at (x, y), as the probe reads it.
uint16_t gpu_px(int x, int y) {
    uint16_t w = 0xDEAD;
    EXPECT_EQ(gl_renderer_fbo_peek(x, y, 1, 1, &w), 1);
    return w;
}

std::string begin_reason() {
    RenderPassBeginDiag d{};
    gl_renderer_pass_begin_diag(&d);
    return d.reason ? d.reason : "";
}

}  // namespace

TEST_F(GlRenderer, RenderPassBeginChecksItsRectangleAndNesting) {
    open(1);
    ASSERT_EQ(gl_renderer_stereo_unavailable(), 0);
    EXPECT_EQ(gl_renderer_stereo_begin(1000, 0, 25, 8, 0), 0);
    EXPECT_EQ(begin_reason(), "rect_range");
    EXPECT_EQ(gl_renderer_pass_active(), 0);
    EXPECT_EQ(gl_renderer_stereo_begin(-1, 0, 8, 8, 0), 0);
    EXPECT_EQ(begin_reason(), "rect_range");
    ASSERT_EQ(gl_renderer_stereo_begin(1000, 0, 24, 8, 0), 1);
    EXPECT_EQ(begin_reason(), "");
    // A second begin leaves the first one running.
    EXPECT_EQ(gl_renderer_stereo_begin(0, 0, 8, 8, 0), 0);
    EXPECT_EQ(begin_reason(), "gl_active");
    EXPECT_EQ(gl_renderer_pass_active(), 1);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
    EXPECT_EQ(gl_renderer_pass_active(), 0);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 0);  // nothing active
    // Local views need the dual raster; plain passes are never offered.
    EXPECT_EQ(gl_renderer_local_view_unavailable(), 2);
    EXPECT_EQ(gl_renderer_local_view_begin(0, 0, 8, 8), 0);
    EXPECT_EQ(begin_reason(), "gl_status");
    EXPECT_EQ(gl_renderer_pass_unavailable(), 1);
    gl_renderer_pass_force_refuse(1);
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 2);
    EXPECT_EQ(gl_renderer_local_pair_unavailable(), 2);
    gl_renderer_pass_force_refuse(0);
    EXPECT_EQ(gl_renderer_local_pair_unavailable(), 0);
}

// Writes outside the rectangle are journaled and rolled back; inside it they
// are undone by the backup. Both VRAM images return to what they held, with
// the render thread on and off, and the verification proves it.
TEST_F(GlRenderer, RenderPassRestoresEveryWriteOfTheTransaction) {
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, "1");
    for (const bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "render thread on" : "render thread off");
        open(2);
        if (thread) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        std::vector<uint16_t> block(16 * 16);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint16_t>(0x1234 + i * 31);
        upload(300, 300, 16, 16, block);
        gr_fill_rect(8, 8, 4, 4, 0x001F);
        gl_renderer_sync_cpu();
        const uint64_t journaled = gl_renderer_pass_journaled();
        const uint32_t leaks = gl_renderer_pass_leaks();
        ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 64, 64, 0), 1);
        gr_fill_rect(0, 0, 32, 32, 0x7C00);                    // inside
        gr_fill_rect(296, 296, 24, 24, 0x03E0);                // outside: journaled
        upload(600, 10, 16, 16, std::vector<uint16_t>(256, 0x7FFF));  // outside: journaled
        send({0x60000000u | rgb(255, 255, 255), xy(40, 40), xy(8, 8)});  // a drawn rectangle, inside
        gr_copy_rect(0, 0, 700, 200, 8, 8);                             // outside: journaled
        EXPECT_EQ(gpu_px(300, 300), 0x03E0);
        EXPECT_EQ(gpu_px(703, 203), 0x7C00);
        EXPECT_EQ(gpu_px(600, 10), 0x7FFF);
        EXPECT_EQ(gpu_px(10, 10), 0x7C00);
        EXPECT_EQ(gl_renderer_pass_journaled(), journaled + 3);
        EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
        EXPECT_EQ(gl_renderer_pass_leaks(), leaks);
        EXPECT_EQ(gl_renderer_pass_verify_vram(), 1u);
        gl_renderer_sync_cpu();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(px(300 + x, 300 + y), block[y * 16 + x]) << x << "," << y;
                ASSERT_EQ(gpu_px(300 + x, 300 + y), block[y * 16 + x]) << x << "," << y;
            }
        }
        for (const auto& [x, y, want] : std::vector<std::tuple<int, int, uint16_t>>{
                 {296, 296, 0}, {600, 10, 0}, {615, 25, 0}, {703, 203, 0}, {10, 10, 0x001F}, {0, 0, 0}, {44, 44, 0}}) {
            EXPECT_EQ(px(x, y), want) << x << "," << y;
            EXPECT_EQ(gpu_px(x, y), want) << x << "," << y;
        }
        gl_renderer_render_thread_stop();
        context_.reset();
    }
}

// A write the guard cannot back up is refused: neither VRAM image changes,
// the refusal is counted and the first eight are logged.
TEST_F(GlRenderer, RenderPassRefusesWhatItCannotJournal) {
    open(1);
    ASSERT_EQ(gl_renderer_stereo_begin(960, 0, 64, 64, 0), 1);
    gl_renderer_test_fail_pass_targets(1);
    const uint32_t leaks = gl_renderer_pass_leaks();
    StderrCapture log;
    for (int i = 0; i < 9; ++i) gr_fill_rect(200 + i * 20, 200, 16, 16, 0x7FFF);
    upload(500, 100, 8, 8, std::vector<uint16_t>(64, 0x4321));
    gr_vram_write(700, 20, 0x1111);
    gr_copy_rect(960, 0, 800, 0, 8, 8);
    // A fill inside the rectangle that wraps past the right edge reaches
    // columns 0..7, outside it: the whole fill is refused.
    gr_fill_rect(1016, 0, 16, 8, 0x7FFF);
    gr_fill_rect(970, 8, 8, 8, 0x7FFF);  // inside: drawn
    const std::string text = log.take();
    gl_renderer_test_fail_pass_targets(0);
    EXPECT_EQ(gl_renderer_pass_leaks(), leaks + 13);
    size_t lines = 0;
    for (size_t at = 0; (at = text.find("tamarind: render pass refused ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, leaks < 8 ? 8 - leaks : 0u);
    // The count is the process's: the first fill is logged while earlier
    // tests have used fewer than eight of the lines.
    if (leaks < 8) {
        EXPECT_NE(text.find("tamarind: render pass refused fill 200,200 16x16 outside 960,0 64x64\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(gpu_px(972, 10), 0x7FFF);
    gl_renderer_sync_cpu();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200, 200}, {380, 215}, {500, 100}, {700, 20},
                                                                {800, 0}, {1016, 0}, {0, 0}, {7, 7}}) {
        EXPECT_EQ(px(x, y), 0) << x << "," << y;
        EXPECT_EQ(gpu_px(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
}

// While a transaction runs, drawing is cut to its rectangle: a drawing area
// beside it gives a zero-sized scissor.
TEST_F(GlRenderer, RenderPassNarrowsTheScissorToItsRectangle) {
    open(2);
    ASSERT_EQ(gl_renderer_stereo_begin(16, 16, 32, 32, 0), 1);
    send({0x60000000u | rgb(255, 255, 255), xy(0, 0), xy(100, 100)});
    EXPECT_EQ(gpu_px(16, 16), 0x7FFF);
    EXPECT_EQ(gpu_px(47, 47), 0x7FFF);
    EXPECT_EQ(gpu_px(15, 20), 0);
    EXPECT_EQ(gpu_px(48, 20), 0);
    EXPECT_EQ(gpu_px(20, 48), 0);
    // A drawing area wholly right of the rectangle.
    send({0xE3000000u | 200u | (0u << 10), 0xE4000000u | 400u | (100u << 10)});
    send({0x60000000u | rgb(0, 0, 255), xy(0, 0), xy(500, 100)});
    EXPECT_EQ(gpu_px(250, 50), 0);
    EXPECT_EQ(gpu_px(30, 30), 0x7FFF);
    // The eye's image is the rectangle at the internal scale.
    ASSERT_EQ(gl_renderer_stereo_end(0, 1), 1);
    int w = 0, h = 0;
    EXPECT_NE(gl_renderer_stereo_eye_texture(0, &w, &h), 0u);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(gl_renderer_stereo_staged(), 1u);
    EXPECT_EQ(gpu_px(30, 30), 0);
}

// A transaction owns only its own rows of a wide surface, the rows its
// restore puts back: batches (queued or drawn at once), backdrop rows and
// wide clears reach no others, so a discarded view leaves the whole surface
// as it found it.
TEST_F(GlRenderer, RenderPassCutsWideDrawingToItsRows) {
    for (const char* queue_switch : {static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(queue_switch ? "drawn at once" : "queued");
        psx_switch_set(PSX_SW_GL_WIDE_QUEUE, queue_switch);
        open(2);
        ASSERT_TRUE(wide_target_at_zero());
        gr_draw_flat_rect(0, 400, 640, 8, c15(31, 31, 0));  // something already there, below the view
        std::vector<uint32_t> before(1408u * 1024u), during(before.size()), after(before.size());
        auto dump = [](std::vector<uint32_t>& out) {
            gl_renderer_flush_cpu_uploads();  // a dump leaves the untextured batch waiting
            int w = 0, h = 0;
            ASSERT_GT(gr_wide_dump_full(out.data(), static_cast<int>(out.size()), &w, &h, 0), 0);
            ASSERT_EQ(w, 1408);
            ASSERT_EQ(h, 1024);
        };
        // Wide-local x (VRAM x + the 32-column margin), VRAM row.
        auto rgb = [](const std::vector<uint32_t>& v, int x, int y) {
            return v[static_cast<size_t>(y * 2) * 1408 + static_cast<size_t>((32 + x) * 2)] & 0xFFFFFFu;
        };
        dump(before);
        ASSERT_EQ(rgb(before, 20, 404), 0xF8F800u);
        ASSERT_EQ(gl_renderer_local_pair_begin(0, 100, 320, 40, 0), 1);
        send({cmd(0x20, 255, 0, 0), xy(-20, 10), xy(300, 10), xy(-20, 300)});  // rows 10..300, into the left band
        gr_draw_flat_rect(0, 60, 640, 60, c15(0, 31, 0));                   // backdrop rows 60..119
        gr_wide_clear(0, 130, 300, c15(0, 0, 31));                           // rows 130..429
        dump(during);
        for (const auto& [x, y, want] : std::vector<std::tuple<int, int, uint32_t>>{
                 {20, 50, 0u}, {-10, 50, 0u}, {20, 70, 0u}, {-25, 90, 0u}, {20, 150, 0u}, {20, 404, 0xF8F800u},
                 {20, 105, 0x00F800u}, {-25, 110, 0x00F800u}, {20, 125, 0xF80000u}, {-10, 125, 0xF80000u}}) {
            EXPECT_EQ(rgb(during, x, y), want) << x << "," << y;
        }
        EXPECT_EQ(rgb(during, 20, 135) & 0xFFFF00u, 0u) << "cleared to blue";
        EXPECT_NE(rgb(during, 20, 135) & 0xFFu, 0u);
        ASSERT_EQ(gl_renderer_stereo_end(0, 0), 1);
        dump(after);
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) changed += (after[i] & 0xFFFFFFu) != (before[i] & 0xFFFFFFu);
        EXPECT_EQ(changed, 0u);
        gl_renderer_set_wide_fast(1);
        gr_wide_configure(0, 0);
        context_.reset();
    }
}

// The second eye of a pair reuses the first eye's backup; an internal-scale
// change in between makes it stale, so it is taken again.
TEST_F(GlRenderer, RenderPassBackupIsReusedUntilTheScaleChanges) {
    open(2);
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 2);
    const uint64_t reused = gl_renderer_pass_backups_reused();
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 32, 32, 1), 1);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 32, 32, 1), 1);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), reused + 1);
    EXPECT_EQ(gl_renderer_stereo_end(1, 0), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(1), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 32, 32, 1), 1);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), reused + 1);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
}

// A whole stereo eye through the transaction on the OpenGL renderer: what it
// drew inside its rectangle is captured, and one write it could not back up
// rolls everything back as a fault.
TEST_F(GlRenderer, RenderTransactionCapturesTheEyeOrRollsBack) {
    open(2);
    render_pass_reset_session();
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 32, 32, 64, 48};
    struct Run {
        bool fail_targets;
    };
    auto draw = [](CPUState*, void* user, uint32_t) -> int {
        gr_fill_rect(40, 40, 16, 16, 0x7C00);
        gl_renderer_test_fail_pass_targets(static_cast<Run*>(user)->fail_targets ? 1 : 0);
        gr_fill_rect(500, 300, 8, 8, 0x03E0);
        gl_renderer_test_fail_pass_targets(0);
        return 1;
    };
    Run clean{false}, failing{true};
    EXPECT_EQ(render_transaction(&cpu, &plan, draw, &clean, RENDER_TX_LEFT_EYE), 1);
    EXPECT_EQ(gl_renderer_stereo_staged(), 1u);
    int w = 0, h = 0;
    EXPECT_NE(gl_renderer_stereo_eye_texture(0, &w, &h), 0u);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);
    const std::string text = output_of(2, [&] {
        EXPECT_EQ(render_transaction(&cpu, &plan, draw, &failing, RENDER_TX_LEFT_EYE), 0);
    });
    EXPECT_NE(text.find("tamarind: render pass rolled back (VRAM write outside the pass rect)"), std::string::npos)
        << text;
    RenderPassStats s{};
    render_pass_get_stats(&s);
    EXPECT_EQ(s.passes, 1u);
    EXPECT_EQ(s.vram_leaks, 1u);
    EXPECT_EQ(gl_renderer_stereo_staged(), 0u);
    gl_renderer_sync_cpu();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{40, 40}, {55, 55}, {500, 300}}) {
        EXPECT_EQ(px(x, y), 0) << x << "," << y;
        EXPECT_EQ(gpu_px(x, y), 0) << x << "," << y;
    }
    render_pass_reset_session();
}

// A traced stereo pair on the OpenGL renderer: each eye's record holds the
// primitives the renderer counted while it drew, and the pair the timing
// the renderer had.
TEST_F(GlRenderer, TracedPairCountsEachEyesPrimitives) {
    open(2);
    render_pass_reset_session();
    trace_pairs(true);
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 0, 0, 64, 48};
    // The left eye draws two triangles, the right eye three.
    auto draw = [](CPUState*, void*, uint32_t eye) -> int {
        for (uint32_t i = 0; i < 2 + eye; ++i) {
            send({cmd(0x20, 255, 0, 0), xy(4, 4 + 8 * static_cast<int>(i)), xy(40, 4), xy(4, 40)});
        }
        return 1;
    };
    ASSERT_EQ(psx_mod_render_stereo(&cpu, &plan, draw, nullptr), 1);
    PsxFrameTraceRecord r[2];
    ASSERT_EQ(psx_frame_trace_read(r, 2), 1u);
    EXPECT_EQ(r[0].prims_l, 2u);
    EXPECT_EQ(r[0].prims_r, 3u);
    EXPECT_EQ(r[0].tex_prims_l + r[0].tex_prims_r, 0u);
    EXPECT_EQ(r[0].vram_leaks, 0u);
    EXPECT_TRUE(r[0].flags & PSX_FT_PUBLISHED);
    trace_pairs(false);
    render_pass_reset_session();
}

namespace {

// Named mod counters as the coprocessor's host hook receives them.
std::map<std::string, int>& counted() {
    static std::map<std::string, int> c;
    return c;
}
void count_into(const char* name, int n) { counted()[name] += n; }

// Guest packets whose vertex words the precision layer has records for.
class GlProjective : public GlRenderer {
protected:
    static constexpr uint32_t kPacket = 0x80001004u;  // first command word
    void SetUp() override {
        GlRenderer::SetUp();
        if (IsSkipped()) return;
        psx_runtime_reset_all();
        counted().clear();
        static const GteHostHooks hooks{count_into, nullptr, nullptr};
        gte_set_host_hooks(&hooks);
    }
    void TearDown() override {
        gte_set_host_hooks(nullptr);
        g_psx_render_pass_active = 0;
        psx_mod_set_native_wide_projection_correction(0);
        gpu_ws_config_reset();
        ws_fb_n = 0;
        pgxp_invalidate_all();
        psx_runtime_reset_all();
        GlRenderer::TearDown();
    }
    static void put(const std::vector<uint32_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) psx_write_word(kPacket + 4 * static_cast<uint32_t>(i), words[i]);
    }
    static void run(size_t n) {
        gpu_set_gp0_source(kPacket);
        for (size_t i = 0; i < n; ++i) gpu_write_gp0(psx_read_word(kPacket + 4 * static_cast<uint32_t>(i)));
    }
    static PGXPValue* slot(int word_index) {
        const uint32_t addr = kPacket + 4 * static_cast<uint32_t>(word_index);
        PGXPValue* s = Tamarind::PGXP::slot_of(addr);
        EXPECT_NE(s, nullptr);
        *s = PGXPValue{};
        s->value = psx_read_word(addr);
        s->generation = Tamarind::PGXP::s_gen;
        return s;
    }
    // The coprocessor's projection of a vertex: screen x, y at depth w.
    static void project(int word_index, float sx, float sy, float w) {
        PGXPValue* s = slot(word_index);
        s->flags = PGXP_VALID_X | PGXP_VALID_Y | PGXP_PROJECTED;
        s->projection[0] = sx * w;
        s->projection[1] = sy * w;
        s->projection[2] = w;
        s->projection[3] = w;
    }
    // Its precise position (16.16) with a depth.
    static void precise(int word_index, int32_t x16, int32_t y16) {
        PGXPValue* s = slot(word_index);
        s->flags = PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z;
        s->x = x16;
        s->y = y16;
        s->z = 100;
    }
};

// In a projective render pass every textured polygon is drawn from the
// projections of its vertices, and counted; one whose vertex has none takes
// the ordinary path and counts the miss.
TEST_F(GlProjective, ARenderPassDrawsTexturedPolygonsFromTheirProjections) {
    open(1);
    gr_wide_configure(426, 53);
    gr_wide_set_target(0);
    ASSERT_EQ(gl_renderer_projective_supported(), 1);
    upload(640, 0, 16, 16, std::vector<uint16_t>(16 * 16, c15(31, 0, 0)));  // red 15-bit page
    // Raw textured triangle at (10,10)-(50,10)-(10,50), page 10 in 15-bit.
    const uint32_t page = (10u | 2u << 7) << 16;
    put({0x25000000u, xy(10, 10), 0x00000000u, xy(50, 10), page | 0x000F, xy(10, 50), 0x00000F00u});
    psx_mod_set_render_projective(1);
    ASSERT_EQ(gpu_render_projective_begin(), 1);
    g_psx_render_pass_active = 1;
    project(1, 200, 100, 2.0f);
    project(3, 260, 100, 2.0f);
    project(5, 200, 160, 2.0f);
    run(7);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(210, 110), c15(31, 0, 0)) << "where the projections put it";
    EXPECT_EQ(px(15, 15), 0) << "not where the packet's vertices are";
    EXPECT_EQ(counted()["vr.projective.packet"], 1);
    EXPECT_EQ(counted()["vr.projective.draw"], 1);
    EXPECT_EQ(texpage_x, 10u) << "the page reaches the drawing state";
    EXPECT_EQ(texpage_colors, 2u);

    slot(3);  // the second vertex loses its projection
    run(7);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(15, 15), c15(31, 0, 0)) << "drawn the ordinary way";
    EXPECT_EQ(counted()["vr.projective.packet"], 2);
    EXPECT_EQ(counted()["vr.projective.miss1"], 1);
    EXPECT_EQ(counted()["vr.projective.draw"], 1);

    // Outside the render pass the projections are not used.
    g_psx_render_pass_active = 0;
    send({0x02000000u, xy(0, 0), xy(320, 240)});
    project(3, 260, 100, 2.0f);
    run(7);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(210, 110), 0);
    EXPECT_EQ(counted()["vr.projective.packet"], 2);
    gpu_render_projective_end();
    gr_wide_configure(0, 0);
}

// Native-wide projection correction on OpenGL: a triangle that looks
// oversized only because the coprocessor saturated a vertex at x -1024 is
// drawn from the precise positions into the left band; without records for
// all its vertices it stays rejected.
TEST_F(GlProjective, AnOversizedTriangleWithASaturatedVertexIsRecovered) {
    Tamarind::test::WideGameplay gameplay;
    open(1);
    display_buffer_320x240();
    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 2), 1);
    ws_nw_sync_target();
    psx_mod_set_native_wide_projection_correction(1);
    put({0x200000FFu, xy(-1024, 100), xy(100, 60), xy(100, 140)});  // span 1124
    auto left_band_red = [] {
        gl_renderer_flush_cpu_uploads();
        std::vector<uint32_t> surf(426 * 512);
        int w = 0, h = 0;
        EXPECT_EQ(gr_wide_dump_full(surf.data(), static_cast<int>(surf.size()), &w, &h, 0), 426 * 512);
        return (surf[100 * 426 + (53 - 40)] & 0xFFFFFFu) == 0xF80000u;
    };
    const uint64_t before = gl_renderer_wide_triangle_recovery_count();
    precise(1, -1500 * 65536, 100 * 65536);
    precise(2, 100 * 65536 + 0x4000, 60 * 65536);
    run(4);
    EXPECT_FALSE(left_band_red()) << "the third vertex has no record";
    EXPECT_EQ(gl_renderer_wide_triangle_recovery_count(), before);

    precise(3, 100 * 65536, 140 * 65536);
    run(4);
    EXPECT_TRUE(left_band_red()) << "drawn from x -1500";
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(50, 100), c15(31, 0, 0)) << "and in the frame";
    EXPECT_EQ(gl_renderer_wide_triangle_recovery_count(), before + 1);
    uint64_t corrected = 0;
    gpu_ws_native_wide_projection_correction(&corrected);
    EXPECT_EQ(corrected, 1u) << "the saturated vertex";

    // A record that puts the saturated vertex inside the limit does not
    // explain the saturation.
    send({0x02000000u, xy(0, 0), xy(320, 240)});
    gr_wide_clear_margins(0, 0, 240, 0, 3);
    precise(1, -1000 * 65536, 100 * 65536);
    run(4);
    EXPECT_FALSE(left_band_red());
    gr_wide_configure(0, 0);
}

}  // namespace

// A stereo pair on the OpenGL renderer: both eyes captured from the same
// state, published, the drawing rolled back.
TEST_F(GlRenderer, StereoPairIsCapturedAndPublished) {
    open(2);
    render_pass_reset_session();
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 0, 0, 64, 48};
    auto draw = [](CPUState*, void*, uint32_t eye) -> int {
        gr_fill_rect(8, 8, 16, 16, eye ? 0x7C00 : 0x001F);
        return 1;
    };
    const uint64_t reused = gl_renderer_pass_backups_reused();
    ASSERT_EQ(psx_mod_render_stereo(&cpu, &plan, draw, nullptr), 1);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), reused + 1);  // the second eye kept the first eye's backup
    GlStereoPublished d{};
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.valid, 1u);
    EXPECT_EQ(d.pair_id, 1u);
    EXPECT_EQ(d.width, 128);
    EXPECT_EQ(d.height, 96);
    RenderStereoStats s{};
    render_stereo_get_stats(&s);
    EXPECT_EQ(s.pairs, 1u);
    EXPECT_EQ(s.checkpoint_reuses, 1u);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(10, 10), 0);
    EXPECT_EQ(gpu_px(10, 10), 0);
    render_pass_reset_session();
}
