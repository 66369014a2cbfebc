// The OpenGL renderer: its rules by table without GL, and what it draws
// against the software rasteriser on the same GP0 stream at 1x.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer_test_support.h"
#include "runtime/core/mod_arena.h"
#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/gl/gl_renderer_switches.h"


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
        // Forced window mode with no window scale of 2 or more stays out of
        // it: the displayed area would otherwise be rendered at 0x.
        {1, 16384, k2G, 1, 1, 1, 0, 0, ""},
        {8, 256, k2G, 1, 1, 1, 0, 1, "clamped to 1x (texture limit ;"},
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
        const uint64_t hle = gl_batch_policy_hle(c.semi, c.check, c.bank);
        const uint64_t lle = gl_batch_policy_lle(c.semi, c.check, c.bank);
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
    // A PAL interlaced display is 576 lines high, more than VRAM's 512 rows:
    // a frame is measured against those 576 lines.
    const Transfer pal[] = {
        {0, 0, 480, 512, true},   // all of VRAM's rows: half the picture or more
        {0, 0, 300, 440, false},  // under half of 480 x 576
    };
    for (const Transfer& t : pal) {
        EXPECT_EQ(gl::movie_frame_transfer(0, 0, 320, 576, t.x, t.y, t.w, t.h), t.movie)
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
    // A surface wider than 32,768 pixels: every one of its 20 x 8 tiles is
    // visited, once, and together they cover it.
    int visited = 0;
    int64_t area = 0;
    bool in_order = true;
    int last_x = -1, last_y = -1;
    gl::for_each_stencil_tile(0, 0, 20 * 2048, 8 * 2048 - 7, [&](int x, int y, int w, int h) {
        in_order = in_order && (y > last_y || (y == last_y && x > last_x));
        last_x = x;
        last_y = y;
        ++visited;
        area += static_cast<int64_t>(w) * h;
    });
    EXPECT_EQ(visited, 160);
    EXPECT_EQ(area, int64_t{20 * 2048} * (8 * 2048 - 7));
    EXPECT_TRUE(in_order);
    EXPECT_EQ(gl::stencil_tiles(0, 0, 20 * 2048, 8 * 2048, tiles, 16), 160);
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

// A rectangle whose far edge lies past the 32-bit range is out of range too,
// also when a whole-surface read is kept to answer from; so is a corner past
// that range (not its low bits, which would name column 0).
TEST_F(GlRenderer, APeekWhoseEdgePassesTheIntegerRangeIsOutOfRange) {
    open();
    std::vector<uint16_t> whole(1024 * 512);
    ASSERT_EQ(gl_renderer_fbo_peek(0, 0, 1024, 512, whole.data()), 1);
    for (const char* request : {R"({"cmd":"gl_fbo_peek","x":2147483647,"w":8})",
                                R"({"cmd":"gl_fbo_peek","x":99999999999,"w":128})",
                                R"({"cmd":"gl_fbo_peek","x":4294967296,"w":8})",
                                R"({"cmd":"gl_fbo_peek","y":2147483647,"h":2})"}) {
        SCOPED_TRACE(request);
        const nlohmann::json r = Tamarind::test::run_debug_command(request);
        EXPECT_EQ(r["error"], "GL pipeline inactive or rect out of range") << r.dump();
    }
    std::vector<uint16_t> peek(128);
    EXPECT_EQ(gl_renderer_fbo_peek(2147483647 - 3, 0, 8, 1, peek.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek(0, 2147483647, 1, 1, peek.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek(1016, 504, 8, 8, peek.data()), 1) << "the last corner still reads";
    // An empty or negative size is no rectangle either.
    EXPECT_EQ(gl_renderer_fbo_peek(0, 0, 0, 1, peek.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek(0, 0, 1, 0, peek.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek(8, 0, -4, 1, peek.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek(0, 8, 1, -4, peek.data()), 0);
}

// The comparison reads the whole surface back: its coherence record is a
// kind of its own (11) over all of VRAM, beside the ten kinds of drawing,
// uploads and reads; it marks nothing for presentation.
TEST_F(GlRenderer, TheVramComparisonLeavesAWholeVramRecordOfItsOwnKind) {
    open();
    uint64_t dirty_before[32], dirty_after[32];
    int count = -1, box[4];
    uint32_t items[8], values[8];
    gl_renderer_sync_cpu();
    gl_renderer_present_dirty(dirty_before);
    const uint64_t before = gl_renderer_coh_total();
    ASSERT_EQ(gl_renderer_vram_diff(&count, box, items, values), 1);
    const uint64_t total = gl_renderer_coh_total();
    ASSERT_GT(total, before);
    int kind = 0;
    int16_t c[4];
    ASSERT_EQ(gl_renderer_coh_get(total - 1, nullptr, &kind, c), 1);
    EXPECT_EQ(kind, 11);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 1023);
    EXPECT_EQ(c[3], 511);
    gl_renderer_present_dirty(dirty_after);
    EXPECT_EQ(std::memcmp(dirty_before, dirty_after, sizeof dirty_after), 0);
}

// The comparison keeps every 977th differing word (the 1st, the 978th, the
// 1955th, ...), eight at most, in the order VRAM is read row by row.
TEST_F(GlRenderer, TheVramComparisonSamplesEvery977thDifferenceUpToEight) {
    open();
    gl_renderer_sync_cpu();
    const struct {
        int changed, answer, box_x1, box_y1;
    } cases[] = {{1, 2, 0, 0}, {977, 2, 976, 0}, {978, 3, 977, 0}, {2000, 4, 1023, 1}, {12000, 9, 1023, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed);
        for (int i = 0; i < c.changed; ++i) vram[i] ^= 0x7FFFu;  // behind the renderer's back
        int count = -1, box[4] = {};
        uint32_t items[8] = {}, values[8] = {};
        EXPECT_EQ(gl_renderer_vram_diff(&count, box, items, values), c.answer);
        EXPECT_EQ(count, c.changed);
        EXPECT_EQ(box[0], 0);
        EXPECT_EQ(box[1], 0);
        EXPECT_EQ(box[2], c.box_x1);
        EXPECT_EQ(box[3], c.box_y1);
        for (int k = 0; k < c.answer - 1; ++k) {
            const int word = 977 * k;
            EXPECT_EQ(items[k], static_cast<uint32_t>(word % 1024) | static_cast<uint32_t>(word / 1024) << 16) << k;
            EXPECT_EQ(values[k], static_cast<uint32_t>(vram[word]) << 16 | (vram[word] ^ 0x7FFFu)) << k;
        }
        for (int i = 0; i < c.changed; ++i) vram[i] ^= 0x7FFFu;
    }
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
    EXPECT_NE(text.find("tamarind: GL entry point glBlitFramebuffer missing\n"), std::string::npos)
        << "the missing one is named: " << text;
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

// A second set-up while the context lives keeps that context and its
// surfaces: no new context is made and what was drawn stays.
TEST_F(GlRenderer, ASecondSetUpKeepsTheLiveContext) {
    open(1);
    send({0x02000000u | rgb(0, 0, 255), xy(64, 32), xy(16, 4)});
    gl_renderer_sync_cpu();
    StderrCapture log;
    EXPECT_EQ(gl_renderer_init_context(context_->window()), 1);
    const std::string text = log.take();
    EXPECT_EQ(text.find("tamarind: OpenGL context created"), std::string::npos) << text;
    EXPECT_EQ(gl_renderer_ready(), 1);
    const nlohmann::json peek = Tamarind::test::run_debug_command(R"({"cmd":"gl_fbo_peek","x":64,"y":32,"w":1})");
    ASSERT_EQ(peek["ok"], true) << peek.dump();
    EXPECT_EQ(peek["hex"], "7c00");
}

// The frame trace's timer queries are released with the context: the
// renderer loads the query release beside the query calls it lends.
TEST_F(GlRenderer, TheFrameTracesTimerQueriesGoWithTheContext) {
    static int released = 0;
    static PFNGLDELETEQUERIESPROC real = nullptr;
    released = 0;
    psx_switch_set(PSX_SW_FRAME_TRACE, "1");
    GlContext c("x11");
    ASSERT_NE(c.window(), nullptr) << c.error();
    real = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
    ASSERT_NE(real, nullptr);
    gl_renderer_set_proc_loader([](const char* name) -> void* {
        if (std::strcmp(name, "glDeleteQueries") == 0) {
            return reinterpret_cast<void*>(+[](GLsizei n, const GLuint* ids) {
                released += n;
                real(n, ids);
            });
        }
        return SDL_GL_GetProcAddress(name);
    });
    ASSERT_EQ(gl_renderer_init_context(c.window()), 1);
    gl_renderer_shutdown();
    EXPECT_GE(released, 8) << "four scene and four present queries";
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
        gl_renderer_scale_state(&hr, &out, &reason, &window);
        EXPECT_EQ(window, k.window) << k.max_dim;
        EXPECT_EQ(hr, k.hr) << k.max_dim;
        EXPECT_EQ(out, k.out) << k.max_dim;
        EXPECT_NE(text.find(k.words), std::string::npos) << text;
        gl_backend_get()->set_scale(1);
        gl_renderer_shutdown();
    }
}

// A driver that refuses the surface's depth-stencil storage above 2048
// pixels wide: the surface is tried again one scale lower each time, with a
// line per step, until it fits.
TEST_F(GlRenderer, ARefusedSurfaceIsRetriedOneScaleLowerEachTime) {
    static PFNGLRENDERBUFFERSTORAGEPROC real = nullptr;
    GlContext c("x11");
    ASSERT_NE(c.window(), nullptr) << c.error();
    real = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(SDL_GL_GetProcAddress("glRenderbufferStorage"));
    ASSERT_NE(real, nullptr);
    ASSERT_EQ(gl_renderer_init_context(c.window()), 1);
    gl_backend_get()->set_scale(4);
    gl_renderer_shutdown();
    gl_renderer_set_proc_loader([](const char* name) -> void* {
        if (std::strcmp(name, "glRenderbufferStorage") == 0) {
            return reinterpret_cast<void*>(+[](GLenum target, GLenum format, GLsizei w, GLsizei h) {
                // A negative size is the driver's GL_INVALID_VALUE.
                real(target, format, w > 2048 ? -1 : w, h);
            });
        }
        return SDL_GL_GetProcAddress(name);
    });
    GlScaleInfo before{};
    gl_renderer_scale_info(&before);
    StderrCapture log;
    ASSERT_EQ(gl_renderer_init_context(c.window()), 1);
    const std::string text = log.take();
    EXPECT_NE(text.find("tamarind: GL hr surface 4096x2048 (4x) failed to allocate; retrying at 3x\n"
                        "tamarind: GL hr surface 3072x1536 (3x) failed to allocate; retrying at 2x\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("retrying at 1x"), std::string::npos) << text;
    GlScaleInfo info{};
    ASSERT_EQ(gl_renderer_scale_info(&info), 1);
    EXPECT_EQ(info.output, 2);
    EXPECT_EQ(info.surface_w, 2048);
    EXPECT_EQ(info.surface_h, 1024);
    EXPECT_EQ(info.alloc_retries, before.alloc_retries + 2);
    gl_backend_get()->set_scale(1);
    gl_renderer_shutdown();
}

// A fill clears exactly its scaled pixels of the surface, and two fills
// widen one pack-dirty rectangle; with the dual raster the CPU copy is the
// software rasteriser's, so only the pack-dirty rectangle grows.
TEST_F(GlRenderer, FillClearsItsScaledPixelsAndRecordsTheUnion) {
    open(4);
    gl_renderer_set_cpu_auth_dual(1);
    gr_fill_rect(16, 16, 32, 8, 0x001F);
    gr_fill_rect(100, 40, 4, 4, 0x001F);
    VramRect pack{}, cpu{};
    int gpu_dirty = 0;
    gl_renderer_dirty_state(&pack, &cpu, &gpu_dirty);
    EXPECT_TRUE(same(pack, 16, 16, 103, 43)) << pack.x0 << "," << pack.y0 << " " << pack.x1 << "," << pack.y1;
    EXPECT_EQ(cpu.valid, 0) << "the dual raster keeps the CPU copy its own";
    EXPECT_EQ(gpu_dirty, 0);
    gl_renderer_set_cpu_auth_dual(0);

    std::vector<uint8_t> surface(4096u * 2048u * 4u);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
    ASSERT_EQ(w, 4096);
    auto red = [&](int x, int y) { return surface[(static_cast<size_t>(y) * w + x) * 4] > 200; };
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{64, 64}, {191, 64}, {64, 95}, {191, 95}})
        EXPECT_TRUE(red(x, y)) << x << "," << y;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{63, 64}, {192, 64}, {64, 63}, {64, 96}})
        EXPECT_FALSE(red(x, y)) << x << "," << y;
    gl_backend_get()->set_scale(1);
    gl_renderer_shutdown();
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
    // The debug server's window of one lists the newest event.
    const uint64_t total = gl_renderer_coh_total();
    const nlohmann::json one = Tamarind::test::run_debug_command(R"({"cmd":"gl_coh_ring","n":1})");
    EXPECT_EQ(one["total"], total);
    ASSERT_EQ(one["events"].size(), 1u) << one.dump();
    EXPECT_EQ(one["events"][0][0], total - 1);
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

// A single-word write past VRAM's edges lands where the console wraps it and
// queues only that word for the surfaces.
TEST_F(GlRenderer, PokeWrapsAndQueuesOneWord) {
    open(1);
    gl_renderer_flush_cpu_uploads();
    gr_vram_write(1030, 600, 0x4321);
    EXPECT_EQ(px(6, 88), 0x4321);
    VramRect q[16];
    ASSERT_EQ(gl_renderer_upload_queue(q), 1);
    EXPECT_TRUE(same(q[0], 6, 88, 6, 88));
    uint16_t w = 0;
    ASSERT_EQ(gl_renderer_fbo_peek(6, 88, 1, 1, &w), 1);
    EXPECT_EQ(w, 0x4321);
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

// Leaving a 24-bit display always makes the next presents redraw the
// picture: eight forced presents, whether or not a band was cleared; only a
// cleared band counts a present probe mark.
TEST_F(GlRenderer, LeavingA24BitDisplayForcesPresentsAndMarksOnlyAClearedBand) {
    open(1);
    auto drain = [] {
        for (int i = 0; i < 12; ++i) gl_renderer_present_blank();
        int forced = -1;
        gl_renderer_present_probe_take(nullptr, nullptr, nullptr, &forced);
        ASSERT_EQ(forced, 0);
    };
    auto leave = [](uint64_t* marks) {
        gpu_write_gp1(0x08000001u);
        int forced = -1;
        gl_renderer_present_probe_take(nullptr, nullptr, marks, &forced);
        return forced;
    };
    gpu_write_gp1(0x08000011u);  // 320 wide, 24-bit
    ASSERT_EQ(gl::pgpu_core().depth24_skip, 1);
    drain();
    uint64_t marks = 99;
    gl_renderer_present_probe_take(nullptr, nullptr, &marks, nullptr);
    EXPECT_EQ(leave(&marks), 8) << "no upload during it";
    EXPECT_EQ(marks, 0u) << "no band to clear";
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 0);

    gpu_write_gp1(0x08000011u);
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const VramRect band = gl::depth24_band(d.display_x, d.display_y, d.width, d.height);
    ASSERT_TRUE(band.valid);
    const int fw = band.x1 - band.x0 + 1, fh = band.y1 - band.y0 + 1;
    upload(band.x0, band.y0, fw, fh, std::vector<uint16_t>(static_cast<size_t>(fw) * fh, 0x1234));
    drain();
    gl_renderer_present_probe_take(nullptr, nullptr, &marks, nullptr);
    EXPECT_EQ(leave(&marks), 8) << "a movie frame during it";
    EXPECT_EQ(marks, 1u) << "the band it showed is cleared";
}

// A state restored while the display shows 24-bit colour keeps the upload
// skip on and marks the band shown, so the band is cleared when the mode
// ends, as after a movie frame.
TEST_F(GlRenderer, ARestageUnderA24BitDisplayMarksTheBandShown) {
    open(1);
    const uint16_t backdrop = c15(10, 20, 30);
    send({cmd(0x02, 80, 160, 240), xy(0, 0), xy(1008, 511)});
    auto gpu_word = [](int x, int y) {
        uint16_t w = 0xDEAD;
        EXPECT_EQ(gl_renderer_fbo_peek(x, y, 1, 1, &w), 1);
        return w;
    };
    ASSERT_EQ(gpu_word(0, 0), backdrop);
    gpu_write_gp1(0x08000011u);  // 320 wide, 24-bit: no upload yet, no band
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const VramRect band = gl::depth24_band(d.display_x, d.display_y, d.width, d.height);
    ASSERT_TRUE(band.valid);
    ASSERT_LT(band.x1, 1000);
    ASSERT_LT(band.y1, 500);
    gl_renderer_restage_vram_after_savestate();
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 1);
    EXPECT_EQ(gpu_word(band.x0, band.y0), backdrop) << "the restored words reach the surfaces";
    gpu_write_gp1(0x08000001u);
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 0);
    EXPECT_EQ(gpu_word(band.x0, band.y0), 0) << "the band shown is cleared";
    EXPECT_EQ(gpu_word(band.x1, band.y1), 0);
    EXPECT_EQ(gpu_word(band.x1 + 1, band.y0), backdrop);
    EXPECT_EQ(gpu_word(band.x0, band.y1 + 1), backdrop);
}

// CPU writes still waiting for the surfaces when the display turns to
// 24-bit colour reach them: outside the band shown nothing would bring them
// there later, and a texture just uploaded would be sampled stale after the
// movie.
TEST_F(GlRenderer, UploadsWaitingWhenA24BitDisplayStartsReachTheSurfaces) {
    auto gpu_word = [](int x, int y) {
        uint16_t w = 0xDEAD;
        EXPECT_EQ(gl_renderer_fbo_peek(x, y, 1, 1, &w), 1);
        return w;
    };
    for (const bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "render thread on" : "render thread off");
        open(1);
        if (thread) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        gl_renderer_flush_cpu_uploads();
        upload(800, 300, 4, 4, std::vector<uint16_t>(16, 0x0421));
        if (!thread) {
            VramRect q[16];
            ASSERT_EQ(gl_renderer_upload_queue(q), 1) << "waiting for the surfaces";
        }
        gpu_write_gp1(0x08000011u);  // 320 wide, 24-bit
        ASSERT_EQ(gl::pgpu_core().depth24_skip, 1);
        gpu_write_gp1(0x08000001u);
        EXPECT_EQ(gpu_word(801, 301), 0x0421);
        gl_renderer_render_thread_stop();
        context_.reset();
    }
}

}  // namespace

namespace glrender {
void depth24_upload_policy();
}

namespace {

// The flush counts of every site that has flushed, by site.
std::map<int, uint64_t> flush_site_counts() {
    int s[128];
    uint64_t c[128];
    const int n = gl_renderer_batch_sites(1, s, c, 128);
    std::map<int, uint64_t> m;
    for (int i = 0; i < n; ++i) m[s[i]] = c[i];
    return m;
}

// The sites that flushed since the counts given, each expected to have
// flushed once.
std::vector<int> sites_flushed_once_since(const std::map<int, uint64_t>& before) {
    std::vector<int> grown;
    for (const auto& [site, count] : flush_site_counts()) {
        const auto was = before.find(site);
        const uint64_t old = was == before.end() ? 0 : was->second;
        if (count != old) {
            EXPECT_EQ(count, old + 1) << site;
            grown.push_back(site);
        }
    }
    return grown;
}

// The display-mode slot is the 24-bit upload policy itself, and the policy
// leaves everything as it stands while no pipeline is ready.
TEST_F(GlRenderer, DisplayModeSlotIsTheUploadPolicyWhichWaitsForThePipeline) {
    open(1);
    gpu_write_gp1(0x08000011u);  // 24-bit: the upload skip starts
    ASSERT_EQ(gl::pgpu_core().depth24_skip, 1);
    EXPECT_EQ(gl_backend_get()->display_mode_changed, &glrender::depth24_upload_policy);
    gl_renderer_shutdown();
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 0) << "the skip ends with the surfaces";
    gpu_write_gp1(0x08000001u);
    gpu_write_gp1(0x08000011u);  // 24-bit again, with no pipeline
    glrender::depth24_upload_policy();
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 0) << "no pipeline: the skip is not entered";
    EXPECT_EQ(gl_backend_get()->display_mode_changed, &glrender::depth24_upload_policy);
    // A new context starts without the skip: its whole-VRAM upload reaches
    // the surfaces and the render thread may run.
    ASSERT_EQ(gl_renderer_init_context(context_->window()), 1);
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 0);
    gpu_write_gp1(0x08000001u);
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 0);
    gpu_write_gp1(0x08000011u);
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 1) << "a ready pipeline enters it";
    gpu_write_gp1(0x08000001u);
    EXPECT_EQ(gl::pgpu_core().depth24_skip, 0) << "and leaves it on the next change";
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

// An error left by earlier GL work is not the bank texture's: the bank is
// made and selected.
TEST_F(GlRenderer, AnEarlierGlErrorDoesNotRefuseATextureBank) {
    open(1);
    mod_texture_banks_clear();
    const std::vector<uint16_t> texels(16 * 16, c15(0, 31, 0) | 0x8000);
    ASSERT_EQ(psx_mod_define_texture_bank(9, 16, 16, texels.data()), 1);
    glEnable(GL_NONE);  // leaves GL_INVALID_ENUM pending
    EXPECT_EQ(gl_renderer_select_texture_bank(9), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(gl_renderer_select_texture_bank(0), 1);
    mod_texture_banks_clear();
}

// A mod's shaded textured triangle from a texture bank: precise geometry
// stored behind the packet in packet memory places it (drawing offset
// added); without it the packet's own vertices do.
TEST_F(GlRenderer, BankTrianglesTakeThePreciseGeometryBehindTheirPacket) {
    open(1);
    mod_texture_banks_clear();
    psx_mod_memory_reset_session();
    const uint16_t bank_word = c15(0, 31, 0) | 0x8000;
    const std::vector<uint16_t> texels(16 * 16, bank_word);
    ASSERT_EQ(psx_mod_define_texture_bank(0x0107, 16, 16, texels.data()), 1);
    const uint32_t at = psx_mod_alloc_texture_packet_memory(80, 4);
    ASSERT_NE(at, 0u);
    // A raw, opaque 15-bit triangle carrying bank 0x0107 in its colour words'
    // top bytes, executed as if read from packet memory.
    auto draw_from_packet_memory = [&] {
        gp0_next_source_addr = at;
        send({0x35000000u, xy(0, 0), 0u, 0x07u << 24, xy(16, 0), 0x0100u << 16 | 15u, 0x01u << 24, xy(0, 16),
              15u << 8});
        gp0_next_source_addr = 0xFFFFFFFFu;
    };
    auto peek = [](int x, int y) {
        uint16_t w = 0;
        EXPECT_EQ(gl_renderer_fbo_peek(x, y, 1, 1, &w), 1);
        return w;
    };
    draw_from_packet_memory();
    EXPECT_EQ(peek(3, 3), bank_word);
    EXPECT_EQ(peek(203, 103), 0);

    // The mark and nine floats: three weights, then three positions, to
    // which the drawing offset (100, 50) is added.
    send({0xE5000000u | 100u | (50u << 11)});
    const float geometry[9] = {1.0f, 1.0f, 1.0f, 100.0f, 50.0f, 132.0f, 50.0f, 100.0f, 82.0f};
    uint8_t bytes[40];
    const uint32_t mark = 0x48545031u;
    std::memcpy(bytes, &mark, 4);
    std::memcpy(bytes + 4, geometry, sizeof geometry);
    ASSERT_EQ(psx_mod_write_gpu_draw_memory(at + 36, bytes, sizeof bytes), 1);
    draw_from_packet_memory();
    EXPECT_EQ(peek(205, 105), bank_word) << "at the precise positions plus the drawing offset";
    EXPECT_EQ(peek(103, 53), 0) << "not at the packet's own vertices plus the offset";
    mod_texture_banks_clear();
    psx_mod_memory_reset_session();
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

// The upload counters' switch is read by each context on its first upload:
// a context made later counts, or not, as the switch says then.
TEST_F(GlRenderer, UploadCountersFollowTheirSwitchInEachContext) {
    const std::vector<uint16_t> block(8 * 4, 0x7FFF);
    for (const char* on : {"1", "0", "1"}) {
        SCOPED_TRACE(on);
        psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, on);
        open(1);
        uint64_t before[6], after[6];
        gl_renderer_runtime_diag(before);
        upload(100, 50, 8, 4, block);
        gl_renderer_flush_cpu_uploads();
        gl_renderer_runtime_diag(after);
        EXPECT_EQ(after[0] - before[0], on[0] == '1' ? 1u : 0u);
        EXPECT_EQ(after[2] - before[2], on[0] == '1' ? 32u : 0u);
        context_.reset();
    }
}

// The wide queue's switch is read by each context: a context made later
// queues its wide passes, or draws them at once, as the switch says then.
TEST_F(GlRenderer, WideQueueSwitchIsReadByEachContext) {
    for (const char* sw : {"0", static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(sw ? sw : "unset");
        psx_switch_set(PSX_SW_GL_WIDE_QUEUE, sw);
        open(2);
        ASSERT_TRUE(wide_target_at_zero());
        uint64_t before[6], after[6];
        gl_renderer_hires_queue_stats(before);
        gr_draw_flat_triangle(10, 10, 100, 10, 10, 100, 0x001F);
        gl_renderer_flush_cpu_uploads();
        gl_renderer_hires_queue_stats(after);
        EXPECT_EQ(after[0] > before[0], sw == nullptr) << "commands queued";
        context_.reset();
    }
    // The next test's contexts queue, draw wide-fast and start without a wide view, as by default.
    psx_switch_set(PSX_SW_GL_WIDE_QUEUE, nullptr);
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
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

// The option routines draw what waits under the old value first, each at a
// flush site of its own.
TEST_F(GlRenderer, OptionsFlushAtTheirOwnSites) {
    open(1);
    const std::vector<std::pair<const char*, std::function<void()>>> options = {
        {"accurate blending", [] { gl_renderer_set_accurate_blending(0); }},
        {"level of detail", [] { gl_renderer_set_texture_lod(1, 4); }},
        {"dithering", [] { gl_renderer_set_dithering(2); }},
        {"bank range", [] { gl_renderer_forget_texture_bank_range(1, 1); }},
        {"replacement cache", [] { gl_renderer_clear_hd_texture_cache(); }},
        {"native authority", [] { gl_renderer_set_hd_texture_mode(1); }},
        {"bloom classification", [] { gl_renderer_set_bloom_classification(1); }},
    };
    const std::map<int, uint64_t> before = flush_site_counts();
    int y = 10;
    for (const auto& [what, set] : options) {
        send({cmd(0x20, 0, 248, 0), xy(10, y), xy(40, y), xy(10, y + 20)});
        set();
        y += 24;
    }
    const std::vector<int> grown = sites_flushed_once_since(before);
    EXPECT_EQ(grown.size(), options.size()) << "one flush each, each at its own site";
    gl_renderer_set_hd_texture_mode(0);
    gl_renderer_set_bloom_classification(0);
    gl_renderer_set_dithering(1);
    gl_renderer_set_texture_lod(0, 1);
    gl_renderer_set_accurate_blending(1);
}

// A dithering mode equal to the one in force, as given or once a mode
// outside 1 and 2 has become off, changes nothing and draws nothing of what
// waits in the batches.
TEST_F(GlRenderer, TheDitheringModeInForceAgainDrawsNothing) {
    open(1);
    gl_renderer_set_dithering(2);
    const struct {
        int before, asked;
    } cases[] = {{2, 2}, {0, 0}, {0, 3}, {0, -7}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        gl_renderer_set_dithering(c.before);
        send({cmd(0x20, 0, 248, 0), xy(10, 10), xy(40, 10), xy(10, 30)});
        const std::map<int, uint64_t> before = flush_site_counts();
        gl_renderer_set_dithering(c.asked);
        EXPECT_EQ(gl_renderer_dithering(), c.before);
        EXPECT_TRUE(sites_flushed_once_since(before).empty()) << "nothing drawn by the same mode";
    }
    gl_renderer_set_dithering(1);
}

// Leaving native texture authority rebuilds the GL surfaces from the CPU
// copy, which was the authority until then.
TEST_F(GlRenderer, LeavingNativeAuthorityRebuildsTheSurfacesFromTheCpuCopy) {
    open(1);
    gl_renderer_set_hd_texture_mode(1);
    ASSERT_EQ(gl_renderer_hd_texture_mode(), 1);
    for (int x = 0; x < 8; ++x) set_px(200 + x, 100, 0x001F);  // red, in the CPU copy only
    std::vector<uint8_t> surface(1024u * 512u * 4u);
    int w = 0, h = 0;
    auto red = [&](int x, int y) { return surface[(static_cast<size_t>(y) * w + x) * 4] > 200; };
    gl_renderer_set_hd_texture_mode(0);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0);
    ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
    ASSERT_EQ(w, 1024);
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(red(200 + x, 100)) << x;
    EXPECT_FALSE(red(199, 100));
    EXPECT_FALSE(red(208, 100));
}

// Whether textured triangles of different texture windows may share a batch
// decides only where later batches break: the open batch is left to grow,
// under either value, and still draws.
TEST_F(GlRenderer, TextureWindowBatchingLeavesTheOpenBatchOpen) {
    open(1);
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on);
        send({cmd(0x20, 0, 248, 0), xy(10, 10), xy(40, 10), xy(10, 30)});
        const std::map<int, uint64_t> before = flush_site_counts();
        EXPECT_EQ(gl_renderer_set_texture_window_batching(on), on);
        EXPECT_EQ(gl_renderer_get_texture_window_batching(), on);
        EXPECT_TRUE(sites_flushed_once_since(before).empty()) << "nothing drawn by the switch";
    }
    gl_renderer_set_texture_window_batching(0);
}

// Which copy of VRAM is the authority is decided as each primitive is
// added; the dual-raster switch draws nothing of what waits in the batches.
TEST_F(GlRenderer, DualRasterSwitchLeavesTheOpenBatchOpen) {
    open(1);
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on);
        send({cmd(0x20, 0, 248, 0), xy(10, 10), xy(40, 10), xy(10, 30)});
        const std::map<int, uint64_t> before = flush_site_counts();
        EXPECT_EQ(gl_renderer_set_cpu_auth_dual(on), on);
        EXPECT_TRUE(sites_flushed_once_since(before).empty()) << "nothing drawn by the switch";
    }
    gl_renderer_set_cpu_auth_dual(0);
}

// Each operation that draws the batches first counts under a flush site of
// its own: choosing the wide target and dropping it are told apart.
TEST_F(GlRenderer, WideOperationsFlushAtTheirOwnSites) {
    open(1);
    gr_wide_configure(704, 32);
    const std::map<int, uint64_t> before = flush_site_counts();
    send({cmd(0x20, 0, 248, 0), xy(10, 10), xy(40, 10), xy(10, 40)});
    gr_wide_set_target(0);
    send({cmd(0x20, 0, 248, 0), xy(10, 50), xy(40, 50), xy(10, 80)});
    gr_wide_disable_target();
    const std::vector<int> grown = sites_flushed_once_since(before);
    EXPECT_EQ(grown.size(), 2u) << "one flush each, at two sites";
    gr_wide_configure(0, 0);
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

// The dual-raster switch answers the flag it set; turning it on forgets
// what the GL surfaces held that the CPU copy lacked (they are never read
// back in that mode), turning it off keeps the marks of later drawing.
// The filter mode picks the shader's sampler: a value outside 0..3 (a
// negative one from the environment included) is nearest sampling.
TEST_F(GlRenderer, TextureFilterOutsideItsModesIsNearest) {
    open(1);
    const struct {
        int asked, kept;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}, {-100, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(gr_set_texture_filter(c.asked), c.kept) << c.asked;
        EXPECT_EQ(gr_texture_filter(), c.kept) << c.asked;
    }
    gr_set_texture_filter(0);
}

TEST_F(GlRenderer, DualRasterSwitchAnswersItsFlag) {
    open(1);
    const struct {
        int on, flag;
    } cases[] = {{1, 1}, {0, 0}, {7, 1}, {-3, 1}, {0, 0}};
    for (const auto& c : cases) {
        send({cmd(0x02, 0, 0, 248), xy(320, 320), xy(16, 4)});  // a fill marks both copies dirty
        VramRect cpu{};
        int gpu_dirty = 0;
        gl_renderer_dirty_state(nullptr, &cpu, &gpu_dirty);
        if (!gl_renderer_cpu_auth_dual()) {
            EXPECT_EQ(cpu.valid, 1) << c.on;
            EXPECT_EQ(gpu_dirty, 1) << c.on;
        }
        EXPECT_EQ(gl_renderer_set_cpu_auth_dual(c.on), c.flag) << c.on;
        EXPECT_EQ(gl_renderer_cpu_auth_dual(), c.flag) << c.on;
        gl_renderer_dirty_state(nullptr, &cpu, &gpu_dirty);
        if (c.flag) {
            EXPECT_EQ(cpu.valid, 0) << c.on;
            EXPECT_EQ(gpu_dirty, 0) << c.on;
        }
    }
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

// Who draws a primitive follows the authority modes: OpenGL alone leaves the
// CPU copy to the next read-back; in dual raster and under native texture
// authority the software rasteriser draws it into the CPU copy as well,
// textured or not.
TEST_F(GlRenderer, TheCpuCopyGetsADrawOnlyWhenItIsTheAuthority) {
    open(1);
    upload(640, 0, 16, 16, std::vector<uint16_t>(16 * 16, c15(31, 0, 0)));  // red page at x 640
    gl_renderer_flush_cpu_uploads();
    const struct {
        const char* name;
        void (*on)(int);
        int cpu_draws;
    } modes[] = {
        {"OpenGL alone", [](int) {}, 0},
        {"dual raster", [](int on) { gl_renderer_set_cpu_auth_dual(on); }, 1},
        {"native texture authority", [](int on) { gl_renderer_set_hd_texture_mode(on); }, 1},
    };
    int x = 100;
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        m.on(1);
        send({0xE1000000u | 10u | (2u << 7), 0x65000000u, xy(x, 100), 0u, xy(8, 8)});  // raw 15-bit sprite
        send({cmd(0x60, 0, 248, 0), xy(x, 120), xy(8, 8)});                            // green rectangle
        EXPECT_EQ(vram[103 * 1024 + x + 3], m.cpu_draws ? c15(31, 0, 0) : 0) << "textured";
        EXPECT_EQ(vram[123 * 1024 + x + 3], m.cpu_draws ? c15(0, 31, 0) : 0) << "untextured";
        uint16_t gpu[2] = {0, 0};
        ASSERT_EQ(gl_renderer_fbo_peek(x + 3, 103, 1, 1, &gpu[0]), 1);
        ASSERT_EQ(gl_renderer_fbo_peek(x + 3, 123, 1, 1, &gpu[1]), 1);
        EXPECT_EQ(gpu[0], c15(31, 0, 0)) << "OpenGL draws the sprite";
        EXPECT_EQ(gpu[1], c15(0, 31, 0)) << "OpenGL draws the rectangle";
        m.on(0);
        x += 40;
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

// A deferred peek leaves the renderer with its thread: a rectangle out of
// range is refused and a good one recorded, neither taking the renderer
// back.
TEST_F(GlRenderer, ADeferredPeekRecordsWithoutTakingTheRendererBack) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    send({cmd(0x60, 0, 0, 248), xy(40, 40), xy(8, 2)});
    ASSERT_EQ(rt_held(), 0);
    std::vector<uint16_t> out(8, 0xAAAA);
    EXPECT_EQ(gl_renderer_fbo_peek_deferred(1000, 0, 30, 1, out.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek_deferred(40, 41, -8, 1, out.data()), 0);
    EXPECT_EQ(rt_held(), 0) << "refused without the renderer";
    ASSERT_EQ(gl_renderer_fbo_peek_deferred(40, 41, 8, 1, out.data()), 1);
    EXPECT_EQ(rt_held(), 0) << "recorded for the render thread";
    gl_renderer_render_thread_sync("test");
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

// A stencil read-back outside the surface is refused, also when its far edge
// passes the integer range (it must not wrap to a place inside).
TEST_F(GlRenderer, AStencilReadOutsideTheSurfaceIsRefused) {
    open(1);
    struct Case {
        int x, y, w, h, result;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 1},
        {1016, 504, 8, 8, 1},
        {1020, 0, 8, 1, 0},
        {0, 510, 1, 4, 0},
        {2147483647 - 3, 0, 8, 1, 0},
        {0, 2147483647, 1, 1, 0},
        {0, 0, 0, 1, 0},  // an empty or negative size reads nothing
        {0, 0, 1, 0, 0},
        {8, 0, -4, 1, 0},
        {0, 8, 1, -4, 0},
    };
    for (const Case& c : cases) {
        uint8_t b[64] = {};
        EXPECT_EQ(gl_renderer_read_stencil(c.x, c.y, c.w, c.h, b), c.result)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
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

// A jump in mean depth of the threshold or more clears the depth buffer at
// once, counted as a threshold clear; a fall in depth never does.
TEST_F(GlRenderer, ADepthJumpClearsUnderItsOwnReason) {
    open(1);
    gl_renderer_set_pgxp_depth(1);
    gl_renderer_set_pgxp_depth_threshold(4096.0f);
    auto triangle = [](float sz) {
        gr_set_precise_triangle(1, 100 << 16, 10 << 16, 140 << 16, 10 << 16, 100 << 16, 50 << 16);
        gr_set_depth_triangle(1, sz, sz, sz);
        gr_draw_flat_triangle(100, 10, 140, 10, 100, 50, 0x1F);
    };
    uint64_t clears0 = 0, clears = 0, reasons0[5], reasons[5];
    triangle(4000.0f);  // takes the clear switching depth on asked for
    gl_renderer_pgxp_render_stats(nullptr, &clears0, nullptr);
    gl_renderer_pgxp_depth_clear_reasons(reasons0);
    triangle(9000.0f);  // 5000 deeper
    gl_renderer_pgxp_render_stats(nullptr, &clears, nullptr);
    gl_renderer_pgxp_depth_clear_reasons(reasons);
    EXPECT_EQ(clears - clears0, 1u);
    EXPECT_EQ(reasons[3] - reasons0[3], 1u) << "threshold";
    triangle(1000.0f + 1024.0f);  // far nearer: no clear
    uint64_t after = 0;
    gl_renderer_pgxp_render_stats(nullptr, &after, nullptr);
    EXPECT_EQ(after, clears);
    gl_renderer_set_pgxp_depth(0);
}

// With perspective-correct colour on, a vertex whose screen Z is half a unit
// or less counts as having no depth for its perspective weight too (weight
// 1): a weight of its Z over 1024 left the whole triangle undrawn.
TEST_F(GlRenderer, PerspectiveColourWithAVertexAtTheEyeIsStillDrawn) {
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "textured" : "gouraud");
        open(1);
        load_test_textures();
        gl_renderer_set_pgxp_color_perspective(1);
        gr_set_precise_triangle(1, 100 << 16, 100 << 16, 160 << 16, 100 << 16, 100 << 16, 160 << 16);
        gr_set_depth_triangle(1, 0.25f, 1000.0f, 1000.0f);
        if (textured) {
            gr_draw_shaded_textured_triangle(100, 100, 0, 0, 0x0000F8u, 160, 100, 15, 0, 0x00F800u, 100, 160, 0, 15,
                                             0xF80000u, 0, 0, kPage15, 0);
        } else {
            gr_draw_gouraud_triangle(100, 100, 0x001F, 160, 100, 0x03E0, 100, 160, 0x7C00);
        }
        gl_renderer_sync_cpu();
        int drawn = 0;
        for (int y = 100; y < 160; ++y)
            for (int x = 100; x < 160; ++x) drawn += px(x, y) != 0;
        gl_renderer_set_pgxp_color_perspective(0);
        EXPECT_GT(drawn, 1000);
    }
}

// A depth clear reaches the wide surface as well as VRAM: a farther triangle
// drawn across the left band after the clear is not hidden there by the
// depth a nearer one left before it.
TEST_F(GlRenderer, DepthClearsReachTheWideSurface) {
    open(1);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    gl_renderer_set_pgxp_depth(1);
    auto triangle = [](float sz, uint16_t colour) {
        gr_set_precise_triangle(1, -20 * 65536, 10 * 65536, 20 * 65536, 10 * 65536, -20 * 65536, 50 * 65536);
        gr_set_depth_triangle(1, sz, sz, sz);
        gr_draw_flat_triangle(-20, 10, 20, 10, -20, 50, colour);
    };
    triangle(2000.0f, 0x1F);      // near, red
    gl_renderer_set_pgxp_depth(1);  // asks for a clear, as the next frame would
    triangle(3000.0f, 0x7C00);    // farther, blue
    gl_renderer_flush_cpu_uploads();
    std::vector<uint32_t> wide(704 * 512);
    int w = 0, h = 0;
    ASSERT_EQ(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 704 * 512);
    ASSERT_EQ(w, 704);
    auto at = [&](int x, int y) {
        return wide[static_cast<size_t>(y) * 704 + static_cast<size_t>(x + 32)] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(-10, 15), 0x0000F8u) << "left band";
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(2, 15), 0x7C00) << "VRAM";
    gl_renderer_set_pgxp_depth(0);
    gr_wide_configure(0, 0);
}

// A surface made once depth testing has begun gets no depth clear before its
// first depth-tested triangle, so it must start at the far depth for that
// triangle to show: the wide surface of a new framebuffer, and the VRAM
// surface of a new context.
TEST_F(GlRenderer, SurfacesMadeAfterDepthTestingBeganStartFar) {
    open(1);
    gl_renderer_set_pgxp_depth(1);
    auto triangle = [](int x, uint16_t colour) {
        gr_set_precise_triangle(1, x * 65536, 10 * 65536, (x + 40) * 65536, 10 * 65536, x * 65536, 50 * 65536);
        gr_set_depth_triangle(1, 3000.0f, 3000.0f, 3000.0f);
        gr_draw_flat_triangle(x, 10, x + 40, 10, x, 50, colour);
    };
    triangle(100, 0x1F);  // takes the clear asked when depth testing began
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    triangle(-20, 0x7C00);
    gl_renderer_flush_cpu_uploads();
    std::vector<uint32_t> wide(704 * 512);
    int w = 0, h = 0;
    ASSERT_EQ(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 704 * 512);
    EXPECT_EQ(wide[15u * 704u + 22u] & 0xFFFFFFu, 0x0000F8u) << "the new wide surface's left band";
    gr_wide_configure(0, 0);
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(context_->window()), 1);
    triangle(200, 0x03E0);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(210, 15), 0x03E0) << "the new context's VRAM surface";
    gl_renderer_set_pgxp_depth(0);
}

}  // namespace

