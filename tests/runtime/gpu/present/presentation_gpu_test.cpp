// The presentation GPU: snapshots, the re-renderer, the provider's frame and
// the display tick.
#include <gtest/gtest.h>

#include "runtime/gpu/present/gl_present_test_support.h"
#include "runtime/gpu/present/presentation_draw.h"

TEST(PresentationGpuRules, ExtraSlotsFitBetweenTwoFrames) {
    PsxPresentationSlot out{};
    ASSERT_EQ(psx_presentation_extra_slot(0, 16683350, 4166666, 1, &out), 1);
    EXPECT_EQ(out.time, 4166666u);
    EXPECT_EQ(out.deadline, 5208332u);
    EXPECT_NEAR(out.phase, 0.6249, 1e-4);
    EXPECT_EQ(psx_presentation_extra_slot(0, 16683350, 4166666, 3, &out), 1);
    struct Refused {
        uint64_t start, end, period;
        uint32_t slot;
    };
    const Refused refused[] = {
        {0, 16683350, 4166666, 4},  // 2,083,333 >= 16,683,350 - 16,666,664
        {0, 16683350, 4166666, 0}, {5, 5, 1, 1}, {6, 5, 1, 1}, {0, 100, 0, 1}, {0, 100, 200, 1},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(psx_presentation_extra_slot(r.start, r.end, r.period, r.slot, &out), 0) << r.slot << " " << r.period;
    }
    EXPECT_EQ(psx_presentation_extra_slot(0, 16683350, 4166666, 1, nullptr), 0);
}

TEST(PresentationGpuRules, NothingWithoutAContext) {
    EXPECT_EQ(psx_presentation_gpu_snapshot(), 0u);
    EXPECT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(psx_presentation_gpu_output_version(), 0u);
    EXPECT_EQ(presentation_display_tick(nullptr, 1000), 0u);
    EXPECT_EQ(psx_presentation_gpu_snapshot_async(nullptr, nullptr), 0);
    EXPECT_EQ(psx_presentation_gpu_test_versions(), 0);
}

class PresentationGpu : public GlPresent {
protected:
    void TearDown() override {
        psx_presentation_gpu_set_provider(nullptr, nullptr);
        psx_presentation_gpu_set_display_rate(nullptr);
        GlPresent::TearDown();
    }
    // One 15-bit word changed at (1000, 500): a new native VRAM image.
    void touch(uint16_t value) { upload(1000, 500, 2, 1, {value, value}); }
    static PsxPresentationDrawState flat_state() {
        PsxPresentationDrawState s{};
        s.semi = -1;
        s.clip_x1 = 1023;
        s.clip_y1 = 511;
        return s;
    }
    // Two triangles covering (x, y, w, h) of the output.
    static void quad(std::vector<PsxPresentationDraw>* out, uint32_t state, double x, double y, double w, double h,
                     float r, float g, float b, float u0 = 0, float v0 = 0) {
        const double X[4] = {x, x + w, x, x + w}, Y[4] = {y, y, y + h, y + h};
        const float U[4] = {u0, u0 + static_cast<float>(w), u0, u0 + static_cast<float>(w)};
        const float V[4] = {v0, v0, v0 + static_cast<float>(h), v0 + static_cast<float>(h)};
        static const int kTriangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
        for (const int* t : kTriangles) {
            PsxPresentationDraw d{};
            d.resource = state;
            d.flags = 4;
            for (int k = 0; k < 3; ++k) d.vertices[k] = {X[t[k]], Y[t[k]], 1.0, U[t[k]], V[t[k]], r, g, b, 1.0f};
            out->push_back(d);
        }
    }
    std::vector<uint8_t> read(int x, int y, int w, int h) {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size(), x, y, w, h), 1);
        return px;
    }
};

TEST_F(PresentationGpu, SnapshotsAreSharedUntilVramChangesAndReviveAfterRelease) {
    touch(0x1234);
    const uint64_t a = psx_presentation_gpu_snapshot();
    ASSERT_NE(a, 0u);
    EXPECT_EQ(psx_presentation_gpu_snapshot(), a);  // two references now
    std::vector<uint16_t> words(1024 * 512);
    ASSERT_EQ(psx_presentation_gpu_snapshot_read_vram(a, words.data()), 1);
    EXPECT_EQ(words[500 * 1024 + 1000], 0x1234);
    psx_presentation_gpu_release(a);
    EXPECT_EQ(psx_presentation_gpu_retain(a), 1);  // still live: one reference was left
    psx_presentation_gpu_release(a);
    psx_presentation_gpu_release(a);
    EXPECT_EQ(psx_presentation_gpu_retain(a), 0);  // free now
    EXPECT_EQ(psx_presentation_gpu_snapshot_read_vram(a, words.data()), 0);
    EXPECT_EQ(psx_presentation_gpu_snapshot(), a);  // no change since: the same record comes back
    touch(0x4321);
    const uint64_t b = psx_presentation_gpu_snapshot();
    EXPECT_GT(b, a);
    ASSERT_EQ(psx_presentation_gpu_snapshot_read_vram(b, words.data()), 1);
    EXPECT_EQ(words[500 * 1024 + 1000], 0x4321);
    // Id 0 and ids that match nothing live change nothing.
    EXPECT_EQ(psx_presentation_gpu_retain(0), 0);
    EXPECT_EQ(psx_presentation_gpu_retain(b + 100), 0);
    psx_presentation_gpu_release(0);
    psx_presentation_gpu_release(b + 100);
    EXPECT_EQ(psx_presentation_gpu_retain(b), 1);
    EXPECT_EQ(psx_presentation_gpu_snapshot_read_vram(b, nullptr), 0);
}

TEST_F(PresentationGpu, FullTablesRefuseAFurtherImage) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 16; ++i) {
        touch(static_cast<uint16_t>(i + 1));
        ids.push_back(psx_presentation_gpu_snapshot());
        ASSERT_NE(ids.back(), 0u) << i;
    }
    touch(0x7777);
    EXPECT_EQ(psx_presentation_gpu_snapshot(), 0u);
    std::vector<uint64_t> pool;
    for (int i = 0; i < 64; ++i) {
        touch(static_cast<uint16_t>(0x100 + i));
        pool.push_back(pgpu_snapshot_pool());
        ASSERT_NE(pool.back(), 0u) << i;
    }
    touch(0x7778);
    EXPECT_EQ(pgpu_snapshot_pool(), 0u);
    // One freed version record takes the next image; history ids are found too.
    psx_presentation_gpu_release(ids[3]);
    EXPECT_NE(psx_presentation_gpu_snapshot(), 0u);
    EXPECT_EQ(psx_presentation_gpu_retain(pool[63]), 1);
}

TEST_F(PresentationGpu, AsyncCapturesRunOnTheRenderThreadAndAFifthPendingIsRefused) {
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();
    struct Seen {
        std::atomic<int> calls{0}, on_render{0};
        std::atomic<bool> hold{true}, started{false};
        std::vector<uint64_t> ids;
    } seen;
    const auto done = [](void* user, uint64_t id) {
        Seen* s = static_cast<Seen*>(user);
        s->started = true;
        while (s->hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (rt_on_render_thread()) ++s->on_render;
        s->ids.push_back(id);
        ++s->calls;
    };
    ASSERT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 1);
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return seen.started.load(); }));
    // The first is still running: three more fill the queue, a fifth is refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 1) << i;
    EXPECT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 0);
    // The history queue counts on its own.
    EXPECT_EQ(psx_presentation_gpu_history_replace_async(0, done, &seen), 1);
    seen.hold = false;
    gl_renderer_render_thread_sync("test_drain");
    EXPECT_EQ(seen.calls.load(), 5);
    EXPECT_EQ(seen.on_render.load(), 5);
    ASSERT_EQ(seen.ids.size(), 5u);
    EXPECT_NE(seen.ids[0], 0u);
    EXPECT_EQ(seen.ids[1], seen.ids[0]);  // no VRAM change between them
    EXPECT_NE(seen.ids[4], 0u);
    gl_renderer_render_thread_frame_boundary();
    // Emptied again: a request is taken.
    EXPECT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 1);
    gl_renderer_render_thread_sync("test_drain");
    EXPECT_EQ(seen.calls.load(), 6);
    gl_renderer_render_thread_stop();
}

TEST_F(PresentationGpu, RenderDrawsFlatAndTexturedTrianglesFromASnapshot) {
    // A 16 x 16 texture of 15-bit words at (640, 0): red left half, blue right.
    std::vector<uint16_t> tex(16 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) tex[y * 16 + x] = x < 8 ? c15(31, 0, 0) : c15(0, 0, 31);
    }
    upload(640, 0, 16, 16, tex);
    const uint64_t version = psx_presentation_gpu_snapshot();
    ASSERT_NE(version, 0u);
    // An empty list gives a valid, cleared output.
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    const uint64_t v0 = psx_presentation_gpu_output_version();
    EXPECT_NE(v0, 0u);
    EXPECT_EQ(read(0, 0, 1, 1), (std::vector<uint8_t>{0, 0, 0, 0}));

    PsxPresentationDrawState states[2] = {flat_state(), flat_state()};
    states[1].flags = 1 | 2;  // textured, raw
    states[1].texture_version = version;
    states[1].texture_page = static_cast<uint16_t>(10 | (2 << 7));  // x 640, 15-bit
    states[1].u_max = states[1].v_max = 255;
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 10, 10, 20, 20, 0.0f, 1.0f, 0.0f);
    quad(&draws, 1, 100, 50, 16, 16, 1, 1, 1);
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    EXPECT_GT(psx_presentation_gpu_output_version(), v0);
    const std::vector<uint8_t> green = read(15, 15, 1, 1);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(read(9, 9, 1, 1)[1], 0);  // outside the quad: cleared
    const std::vector<uint8_t> left = read(102, 55, 1, 1), right = read(112, 55, 1, 1);
    EXPECT_NEAR(left[0], 255, 8);
    EXPECT_NEAR(left[2], 0, 8);
    EXPECT_NEAR(right[0], 0, 8);
    EXPECT_NEAR(right[2], 255, 8);

    // A draw whose clip is empty is skipped, not refused.
    states[0].clip_x1 = 5;
    states[0].clip_x0 = 6;
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    EXPECT_EQ(read(15, 15, 1, 1)[1], 0);
    EXPECT_NEAR(read(102, 55, 1, 1)[0], 255, 8);

    // The read-back's bounds: a rectangle reaching column 1024 is fine, a
    // buffer too small is not.
    std::vector<uint8_t> px(16 * 4);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size(), 1008, 0, 16, 1), 1);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size() - 1, 1008, 0, 16, 1), 0);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size(), 1009, 0, 16, 1), 0);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(nullptr, px.size(), 0, 0, 16, 1), 0);
    // A width that would wrap x + w past the limit is refused, not read.
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), SIZE_MAX, 10, 0, INT_MAX, 1), 0);

    // Written as a bare name into the diagnostics folder; a folder part is refused.
    psx_switch_set(PSX_SW_DEBUG_DIR, dir_.path().c_str());
    debug_switches_reload_for_test();
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 0, 0, 128, 80), 1);
    EXPECT_EQ(psx_presentation_gpu_write_png("sub/pgpu.png", 0, 0, 128, 80), 0);
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 1000, 0, 25, 80), 0);
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 10, 0, INT_MAX, 80), 0);
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 0, 10, 16, INT_MAX - 5), 0);
    psx_switch_set(PSX_SW_DEBUG_DIR, nullptr);
    debug_switches_reload_for_test();
    int w = 0, h = 0;
    const std::vector<uint8_t> png = checked_png((dir_ / "pgpu.png").string(), &w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 80);
    ASSERT_EQ(png.size(), 128u * 80 * 3);
    EXPECT_NEAR(png[(55 * 128 + 102) * 3], 255, 8);  // row 55 of VRAM is row 55 of the file
    EXPECT_NEAR(png[(55 * 128 + 112) * 3 + 2], 255, 8);
}

TEST_F(PresentationGpu, SemiTransparentTexelsBlendAndOthersCover) {
    // Blue texels at (640, 0): the left half has the semi-transparency bit.
    std::vector<uint16_t> tex(16 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) tex[y * 16 + x] = static_cast<uint16_t>(c15(0, 0, 31) | (x < 8 ? 0x8000 : 0));
    }
    upload(640, 0, 16, 16, tex);
    PsxPresentationDrawState states[2] = {flat_state(), flat_state()};
    states[1].flags = 1 | 2;
    states[1].texture_version = psx_presentation_gpu_snapshot();
    ASSERT_NE(states[1].texture_version, 0u);
    states[1].texture_page = static_cast<uint16_t>(10 | (2 << 7));
    states[1].u_max = states[1].v_max = 255;
    states[1].semi = 1;  // additive
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 0, 0, 32, 32, 0.5f, 0.0f, 0.0f);
    quad(&draws, 1, 0, 0, 16, 16, 1, 1, 1);
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    const std::vector<uint8_t> blended = read(3, 3, 1, 1), covered = read(12, 3, 1, 1), under = read(20, 20, 1, 1);
    EXPECT_NEAR(blended[0], 128, 8);  // the red below shows through the added blue
    EXPECT_NEAR(blended[2], 255, 8);
    EXPECT_NEAR(covered[0], 0, 8);    // opaque texels replace it
    EXPECT_NEAR(covered[2], 255, 8);
    EXPECT_NEAR(under[0], 128, 8);
    EXPECT_EQ(under[2], 0);
}

// A draw that sets the mask bit protects its pixels from a later draw that
// checks it; where nothing set the bit the later draw covers.
TEST_F(PresentationGpu, CheckedDrawsLeaveMaskedPixelsAlone) {
    PsxPresentationDrawState states[2] = {flat_state(), flat_state()};
    states[0].flags = 4;  // set mask
    states[1].flags = 8;  // check mask
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 0, 0, 16, 16, 1, 0, 0);
    quad(&draws, 1, 8, 0, 16, 16, 0, 1, 0);
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    const std::vector<uint8_t> first = read(4, 4, 1, 1), both = read(12, 4, 1, 1), second = read(20, 4, 1, 1);
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(both[0], 255) << "the masked pixel kept the first draw";
    EXPECT_EQ(both[1], 0);
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(second[1], 255);
}

// Texels that carry the mask bit set it in the output even when the draw's own
// set-mask bit is clear: a later draw that checks the bit leaves them alone.
TEST_F(PresentationGpu, TexelsWithTheMaskBitProtectThemselvesFromCheckedDraws) {
    std::vector<uint16_t> tex(16 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) tex[y * 16 + x] = static_cast<uint16_t>(c15(31, 0, 0) | (x < 8 ? 0x8000 : 0));
    }
    upload(640, 0, 16, 16, tex);
    PsxPresentationDrawState states[2] = {flat_state(), flat_state()};
    states[0].flags = 1 | 2 | 8;  // textured, raw, check mask; no set mask
    states[0].texture_version = psx_presentation_gpu_snapshot();
    ASSERT_NE(states[0].texture_version, 0u);
    states[0].texture_page = static_cast<uint16_t>(10 | (2 << 7));
    states[0].u_max = states[0].v_max = 255;
    states[1].flags = 8;  // flat, check mask
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 0, 0, 16, 16, 1, 1, 1);
    quad(&draws, 1, 0, 0, 16, 16, 0, 1, 0);
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    const std::vector<uint8_t> marked = read(3, 3, 1, 1), plain = read(12, 3, 1, 1);
    EXPECT_NEAR(marked[0], 255, 8) << "a texel with the mask bit kept its pixel";
    EXPECT_EQ(marked[1], 0);
    EXPECT_EQ(plain[0], 0) << "a texel without it was drawn over";
    EXPECT_EQ(plain[1], 255);
}

// Opaque textured triangles are drawn once; semi-transparent ones, and every
// textured one in a list where any draw checks the mask bit, twice (texels
// without the semi-transparency bit, then those with it).
TEST_F(PresentationGpu, TexturedTrianglesTakeTwoPassesWhenSemiTransparentOrAnyDrawChecksTheMask) {
    const auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(SDL_GL_GetProcAddress("glGenQueries"));
    const auto begin = reinterpret_cast<void (*)(GLenum, GLuint)>(SDL_GL_GetProcAddress("glBeginQuery"));
    const auto end = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glEndQuery"));
    const auto result = reinterpret_cast<void (*)(GLuint, GLenum, GLuint*)>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
    const auto drop = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(SDL_GL_GetProcAddress("glDeleteQueries"));
    ASSERT_TRUE(gen && begin && end && result && drop);
    touch(1);
    PsxPresentationDrawState textured = flat_state();
    textured.flags = 1;
    textured.texture_version = psx_presentation_gpu_snapshot();
    ASSERT_NE(textured.texture_version, 0u);
    textured.texture_page = 2 << 7;
    textured.u_max = textured.v_max = 255;
    struct Case {
        const char* what;
        int16_t semi;
        uint32_t other_flags;  // the flat draw after the textured quad
        GLuint triangles;
    } cases[] = {
        {"opaque", -1, 0, 2 + 1},
        {"opaque, a flat draw checks the mask", -1, 8, 2 * 2 + 1},
        {"semi-transparent", 0, 0, 2 * 2 + 1},
    };
    for (const Case& c : cases) {
        PsxPresentationDrawState states[2] = {textured, flat_state()};
        states[0].semi = c.semi;
        states[1].flags = c.other_flags;
        std::vector<PsxPresentationDraw> draws;
        quad(&draws, 0, 0, 0, 16, 16, 1, 1, 1);
        draws.push_back(draws[0]);
        draws.back().resource = 1;
        GLuint query = 0;
        gen(1, &query);
        begin(0x8C87 /* GL_PRIMITIVES_GENERATED */, query);
        const int rendered = psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2);
        end(0x8C87);
        GLuint triangles = 0;
        result(query, 0x8866 /* GL_QUERY_RESULT */, &triangles);
        drop(1, &query);
        ASSERT_EQ(rendered, 1) << c.what;
        EXPECT_EQ(triangles, c.triangles) << c.what;
    }
}

TEST_F(PresentationGpu, RenderRefusesBadRecordsWhole) {
    touch(1);
    const uint64_t version = psx_presentation_gpu_snapshot();
    ASSERT_NE(version, 0u);
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    const uint64_t before = psx_presentation_gpu_output_version();
    PsxPresentationDrawState textured = flat_state();
    textured.flags = 1;
    textured.texture_version = version;
    textured.texture_page = 2 << 7;
    struct Case {
        const char* what;
        std::function<void(PsxPresentationDrawState*, PsxPresentationDraw*)> change;
        bool ok;
    };
    const Case cases[] = {
        {"valid", [](auto*, auto*) {}, true},
        {"depth bits 3", [](auto* s, auto*) { s->texture_page = 3 << 7; }, false},
        {"clip x1 1024", [](auto* s, auto*) { s->clip_x1 = 1024; }, false},
        {"clip y1 512", [](auto* s, auto*) { s->clip_y1 = 512; }, false},
        {"u max 256", [](auto* s, auto*) { s->u_max = 256; }, false},
        {"filter 4", [](auto* s, auto*) { s->filter = 4; }, false},
        {"semi -2", [](auto* s, auto*) { s->semi = -2; }, false},
        {"semi 3", [](auto* s, auto*) { s->semi = 3; }, true},
        {"flags 32", [](auto* s, auto*) { s->flags = 32; }, false},
        {"palette x 1024", [](auto* s, auto*) { s->palette_x = 1024; }, false},
        {"window bits", [](auto* s, auto*) { s->texture_window = 0x100000; }, false},
        {"x 10,000,000", [](auto*, auto* d) { d->vertices[0].x = 1e7; }, true},
        {"x 10,000,001", [](auto*, auto* d) { d->vertices[0].x = 10000001; }, false},
        {"y nan", [](auto*, auto* d) { d->vertices[1].y = std::nan(""); }, false},
        {"inverse w -0", [](auto*, auto* d) { d->vertices[0].inverse_w = -0.0; }, true},
        {"inverse w -0.000001", [](auto*, auto* d) { d->vertices[0].inverse_w = -0.000001; }, false},
        {"u infinite", [](auto*, auto* d) { d->vertices[2].u = INFINITY; }, false},
        {"state index", [](auto*, auto* d) { d->resource = 1; }, false},
    };
    for (const Case& c : cases) {
        PsxPresentationDrawState s = textured;
        std::vector<PsxPresentationDraw> draws;
        quad(&draws, 0, 0, 0, 8, 8, 1, 1, 1);
        c.change(&s, &draws[0]);
        EXPECT_EQ(psx_presentation_gpu_render(draws.data(), 2, &s, 1), c.ok ? 1 : 0) << c.what;
    }
    const uint64_t after_cases = psx_presentation_gpu_output_version();
    EXPECT_GT(after_cases, before);
    // A released texture version fails the whole call; so do oversized lists.
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 0, 0, 8, 8, 1, 1, 1);
    psx_presentation_gpu_release(version);
    EXPECT_EQ(psx_presentation_gpu_render(draws.data(), 2, &textured, 1), 0);
    PsxPresentationDrawState flat = flat_state();
    std::vector<PsxPresentationDraw> many(262145, draws[0]);
    EXPECT_EQ(psx_presentation_gpu_render(many.data(), 262145, &flat, 1), 0);
    EXPECT_EQ(psx_presentation_gpu_render(many.data(), 262144, &flat, 1), 1);
    std::vector<PsxPresentationDrawState> states(65537, flat);
    EXPECT_EQ(psx_presentation_gpu_render(nullptr, 0, states.data(), 65537), 0);
    EXPECT_EQ(psx_presentation_gpu_render(draws.data(), 2, nullptr, 1), 0);
}

TEST_F(PresentationGpu, ScaleChangeReallocatesTheOutput) {
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    const uint64_t v1 = psx_presentation_gpu_output_version();
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(psx_presentation_gpu_output_version(), v1 + 1);  // completion only
    gl_backend_get()->set_scale(2);
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    gr_set_backend(1);
    ASSERT_EQ(gl::present_core().out_scale, 2);
    EXPECT_EQ(psx_presentation_gpu_output_version(), 0u);  // the teardown left no output
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 4, 4, 8, 8, 1, 0, 0);
    const PsxPresentationDrawState state = flat_state();
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), 2, &state, 1), 1);
    const uint64_t v2 = psx_presentation_gpu_output_version();
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), 2, &state, 1), 1);
    EXPECT_EQ(psx_presentation_gpu_output_version(), v2 + 1);
    // Read back in VRAM pixels from the 2x output.
    const std::vector<uint8_t> px = read(3, 4, 2, 1);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[4], 255);
    // A scale changed live: the next render allocates a new output (one
    // version) and completes it (another).
    ASSERT_EQ(gl_renderer_set_internal_scale_live(3), 3);
    ASSERT_EQ(gl::present_core().out_scale, 3);
    const uint64_t v3 = psx_presentation_gpu_output_version();
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), 2, &state, 1), 1);
    EXPECT_EQ(psx_presentation_gpu_output_version(), v3 + 2);
    EXPECT_EQ(read(3, 4, 2, 1), px);
}

// A draw list's records are the re-renderer's draws: a provider hands them
// over as they come out of the list.
TEST_F(PresentationGpu, ADrawListsTrianglesAreDrawnAsTheyCome) {
    PsxPresentationDrawList* list = psx_presentation_draw_create(3, 4);
    ASSERT_NE(list, nullptr);
    PsxPresentationCamera cam{};
    cam.fx = cam.fy = 1.0;
    cam.near_z = 0.5;
    // One green triangle at depth 1: (10, 10), (60, 10), (10, 60) on screen.
    const double corners[3][2] = {{10, 10}, {60, 10}, {10, 60}};
    PsxPresentationSample samples[3] = {};
    for (int k = 0; k < 3; ++k) {
        samples[k].key = 5;
        samples[k].position[0] = corners[k][0];
        samples[k].position[1] = corners[k][1];
        samples[k].position[2] = 1.0;
        samples[k].colour = 0xFF00FF00u;
    }
    const PsxPresentationRect screen = {0, 0, 1024, 512};
    ASSERT_EQ(psx_presentation_draw_samples(list, samples, 3, &cam, &screen), 1);
    uint32_t n = 0;
    const PsxPresentationDraw* draws = psx_presentation_draw_triangles(list, &n);
    ASSERT_EQ(n, 1u);
    const PsxPresentationDrawState state = flat_state();
    ASSERT_EQ(psx_presentation_gpu_render(draws, n, &state, 1), 1);
    const std::vector<uint8_t> inside = read(20, 20, 1, 1), outside = read(50, 50, 1, 1);  // past the long edge
    EXPECT_EQ(inside[0], 0);
    EXPECT_EQ(inside[1], 255);
    EXPECT_EQ(inside[2], 0);
    EXPECT_EQ(outside[1], 0);
    psx_presentation_draw_destroy(list);
}

// An empty frame in the output: its version, 0 when it was not rendered.
uint64_t render_empty_frame() {
    PsxPresentationDrawState s{};
    s.semi = -1;
    s.clip_x1 = 1023;
    s.clip_y1 = 511;
    return psx_presentation_gpu_render(nullptr, 0, &s, 1) ? psx_presentation_gpu_output_version() : 0;
}

// A provider that draws a green picture at (512, 256) of the output.
struct ProviderLog {
    int calls = 0, same = -1;
    bool move = true;
};
int green_provider(void* user, int, int, int w, int h, int same, GpuDisplayInfo* info) {
    ProviderLog* log = static_cast<ProviderLog*>(user);
    ++log->calls;
    log->same = same;
    PsxPresentationDrawState s{};
    s.semi = -1;
    s.clip_x1 = 1023;
    s.clip_y1 = 511;
    PsxPresentationDraw d[2]{};
    const double X[4] = {512, 512.0 + w, 512, 512.0 + w}, Y[4] = {256, 256, 256.0 + h, 256.0 + h};
    const int tri[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) d[t].vertices[k] = {X[tri[t][k]], Y[tri[t][k]], 1, 0, 0, 0, 1, 0, 1};
    }
    if (!psx_presentation_gpu_render(d, 2, &s, 1)) return 0;
    if (log->move) {
        info->display_x = 512;
        info->display_y = 256;
    }
    return 1;
}

TEST_F(PresentationGpu, ProviderFrameIsShownAsKindSixAndNeverSkipped) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    for (int i = 0; i < 8; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // use up the forced presents
    ProviderLog log;
    psx_presentation_gpu_set_provider(green_provider, &log);
    gl_renderer_present_probe_reset();
    const uint64_t first = gl_renderer_pres_total();
    for (int i = 0; i < 3; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    EXPECT_EQ(log.calls, 3);
    EXPECT_EQ(log.same, 1);
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    EXPECT_TRUE(is(159, 360, 0, 0, 0));
    EXPECT_TRUE(is(160, 360, 0, 255, 0));
    uint8_t raw[36];
    ASSERT_EQ(gl_renderer_pres_get(first + 2, raw), 1);
    EXPECT_EQ(raw[8], 6);
    // An answer outside VRAM is ignored: the display area shows.
    log.move = false;
    psx_presentation_gpu_set_provider(green_provider, &log);
    gl_renderer_present_vram(700, 300, 320, 240, 0, 0);  // rectangle ends past row 512: refused
    EXPECT_EQ(log.calls, 4);
    ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, raw), 1);
    EXPECT_EQ(raw[8], 0);
    // Without a provider the ordinary picture comes back, and is shown
    // (the last kind was 6, so the frame is not skipped).
    psx_presentation_gpu_set_provider(nullptr, nullptr);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);
    EXPECT_TRUE(is(640, 360, 255, 0, 0));
}

TEST_F(PresentationGpu, NativeSurfaceKeepsUnchangedFramesFromBeingSkipped) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    for (int i = 0; i < 9; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_probe_reset();
    gl_renderer_native_surface_set(1, 2.0, 1.5, 100.0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    gl_renderer_native_surface_set(0, 0, 0, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);
}

TEST_F(PresentationGpu, SwapsOnTheRenderThreadAreTimed) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    const uint64_t t0 = gl_renderer_render_thread_swap_ns();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(gl_renderer_render_thread_swap_ns(), t0);  // this thread's swaps are not counted
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();
    for (int i = 0; i < 3; ++i) {
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        gl_renderer_render_thread_sync("test_frame");
        gl_renderer_render_thread_frame_boundary();
    }
    gl_renderer_render_thread_sync("test_frame");
    EXPECT_GT(gl_renderer_render_thread_swap_ns(), t0);
    gl_renderer_render_thread_stop();
}

class PresentationTick : public GlPresentThread {
protected:
    void SetUp() override {
        GlPresentThread::SetUp();
        if (!window_) return;
        ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        gl_renderer_render_thread_frame_boundary();
        gl_renderer_render_thread_sync("test_tick");  // this thread owns the context: the tick is driven by hand
        ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    }
    static uint64_t prepare(void*, double phase, uint64_t, uint64_t) {
        s_phase = phase;
        ++s_prepares;
        return render_empty_frame();
    }
    // Arms a frame starting now and lasting 2 s at a 500 ms display period:
    // slots wide enough for a software GL on a loaded machine.
    bool arm(int W, int H) {
        const uint64_t now = rt_now_ns();
        const uint64_t timing[4] = {now, now + 2000000000, 500000000, gl::present_display_rate_epoch()};
        return gl::pgpu_arm_display(timing, 0, 0, 320, 240, 0, 0, W, H);
    }
    // The clock the tick and the arming read while it lives: it stands at
    // s_fake, which the test moves.
    struct TestClock {
        TestClock() {
            s_fake = 1000000000000u;
            rt_set_clock_for_test([] { return s_fake.load(); });
        }
        ~TestClock() { rt_set_clock_for_test(nullptr); }
        TestClock(const TestClock&) = delete;
        TestClock& operator=(const TestClock&) = delete;
    };
    // Ticks at the test clock's time until the extra frame past `before` is
    // submitted. Waiting on the output's fence or on room in the present
    // thread asks again in 0.25 ms: that wait is real, the test's clock
    // stands still.
    static uint64_t tick_until_submitted(uint64_t next, uint64_t before) {
        for (int i = 0; i < 20000 && next != 0 && psx_presentation_display_rate_submitted() == before; ++i) {
            next = presentation_display_tick(nullptr, s_fake.load());
            if (next == s_fake.load() + 250000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return next;
    }
    static inline std::atomic<uint64_t> s_fake{0};
    static inline double s_phase = 0;
    static inline int s_prepares = 0;
};

// The tick runs on the test's clock, so a slow machine cannot miss a slot.
TEST_F(PresentationTick, PreparesShowsAndSwapsTheExtraFrame) {
    TestClock clock;
    std::atomic<uint64_t>& fake = s_fake;
    psx_presentation_gpu_set_display_rate(prepare);
    EXPECT_EQ(presentation_display_tick(nullptr, fake.load()), 0u);  // nothing armed
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(window_, &W, &H);
    const uint64_t before = psx_presentation_display_rate_submitted();
    s_prepares = 0;
    ASSERT_TRUE(arm(W, H));
    // The first slot lies a period after the frame's start: prepared at once,
    // for a quarter of the way through the frame.
    uint64_t next = presentation_display_tick(nullptr, fake.load());
    ASSERT_EQ(s_prepares, 1);
    EXPECT_DOUBLE_EQ(s_phase, 0.625);
    ASSERT_EQ(next, fake.load() + 500000000u);
    fake = next;  // the slot's time
    next = tick_until_submitted(next, before);
    ASSERT_EQ(psx_presentation_display_rate_submitted(), before + 1);
    // Granted the next slot: asked to prepare at once, for a later phase.
    EXPECT_NE(next, 0u);
    EXPECT_EQ(presentation_display_tick(nullptr, fake.load()), fake.load() + 500000000u);
    EXPECT_EQ(s_prepares, 2);
    EXPECT_DOUBLE_EQ(s_phase, 0.75);
    char json[512];
    gl_renderer_present_thread_json(json, sizeof json);
    EXPECT_NE(std::string(json).find("\"display_rate_submitted\":"), std::string::npos);
}

// The output is re-made at the new scale when the scale changed after the
// frame was armed: the extra frame, prepared at the scale now in force, is
// still shown. The tick runs on the test's clock, so a slow machine cannot
// miss the slot.
TEST_F(PresentationTick, AFramePreparedAfterAScaleChangeIsStillShown) {
    TestClock clock;
    std::atomic<uint64_t>& fake = s_fake;
    psx_presentation_gpu_set_display_rate(prepare);
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(window_, &W, &H);
    ASSERT_EQ(gl::present_core().out_scale, 1);
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);  // the provider's frame at 1x
    const uint64_t before = psx_presentation_display_rate_submitted();
    ASSERT_TRUE(arm(W, H));
    ASSERT_EQ(gl_renderer_set_internal_scale_live(2), 2);
    ASSERT_EQ(gl::present_core().out_scale, 2);
    s_prepares = 0;
    uint64_t next = presentation_display_tick(nullptr, fake.load());  // prepares at 2x
    ASSERT_EQ(s_prepares, 1);
    ASSERT_GT(next, fake.load());
    fake = next;  // the slot's time
    next = tick_until_submitted(next, before);
    EXPECT_EQ(psx_presentation_display_rate_submitted(), before + 1);
}

TEST_F(PresentationTick, AResizeSinceArmingDropsTheSchedule) {
    psx_presentation_gpu_set_display_rate(prepare);
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(window_, &W, &H);
    ASSERT_TRUE(arm(W + 10, H));
    uint64_t next = presentation_display_tick(nullptr, rt_now_ns());
    ASSERT_NE(next, 0u);
    while (rt_now_ns() < next) std::this_thread::yield();
    EXPECT_EQ(presentation_display_tick(nullptr, rt_now_ns()), 0u);
    EXPECT_EQ(presentation_display_tick(nullptr, rt_now_ns()), 0u);  // dropped for good
    // Setting the callback again drops an armed schedule too.
    ASSERT_TRUE(arm(W, H));
    psx_presentation_gpu_set_display_rate(prepare);
    EXPECT_EQ(presentation_display_tick(nullptr, rt_now_ns()), 0u);
}

// End to end on the render thread: a provider frame arms the display rate,
// and the render thread's idle tick prepares and swaps the extra frames.
TEST_F(GlPresentThread, ProviderFramesArmExtraFramesThatTheIdleTickSwaps) {
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();
    static std::atomic<int> prepares{0};
    prepares = 0;
    ProviderLog log;
    psx_presentation_gpu_set_provider(green_provider, &log);
    psx_presentation_gpu_set_display_rate([](void*, double, uint64_t, uint64_t) -> uint64_t {
        ++prepares;
        return render_empty_frame();
    });
    gl_renderer_render_thread_frame_boundary();  // the setters held the render thread: the presents are recorded
    const uint64_t before = psx_presentation_display_rate_submitted();
    const int provider_draws = log_.overlay_draws;
    // Wide slots (400 ms, each with a 100 ms window) so that a software GL
    // under the sanitizers on a loaded machine meets one; a few frames in
    // case it still misses.
    for (int i = 0; i < 5 && psx_presentation_display_rate_submitted() == before; ++i) {
        const uint64_t now = rt_now_ns();
        gl_renderer_set_display_rate_timing(now, now + 1600000000, 400000000);
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        gl_renderer_render_thread_frame_boundary();
        Tamarind::test::wait_until([&] { return psx_presentation_display_rate_submitted() > before; }, 1.8);
    }
    EXPECT_GT(psx_presentation_display_rate_submitted(), before);
    EXPECT_GE(prepares.load(), 1);
    EXPECT_GE(log.calls, 1);
    // Every frame here is drawn on the render thread: the HUD is painted,
    // the menu provider (the emulation thread's) is not.
    EXPECT_EQ(log_.overlay_draws, provider_draws);
    char json[512];
    gl_renderer_present_thread_json(json, sizeof json);
    EXPECT_EQ(std::string(json).find("\"display_rate_armed\":0,"), std::string::npos) << json;
    gl_renderer_render_thread_sync("test_end");
    psx_presentation_gpu_set_display_rate(nullptr);
    psx_presentation_gpu_set_provider(nullptr, nullptr);
}
