// Exact behaviour of the software rasteriser, checked pixel by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "gpu_test_support.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_internal.h"
#include "runtime/gpu/sw_renderer.h"

using namespace Tamarind::gputest;

namespace {

class SwRaster : public ::testing::Test {
protected:
    void SetUp() override { reset_gpu(); }
    // A GPU reset keeps the filter, so a case that turned it on turns it off.
    void TearDown() override { sw_set_texture_filter(0); }
};

TEST_F(SwRaster, TopLeftRuleOnSmallTriangle) {
    sw_draw_flat_triangle(0, 0, 4, 0, 0, 4, 0x7FFF);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = y < 4 && x < 4 - y;
            EXPECT_EQ(px(x, y) != 0, inside) << x << "," << y;
        }
    }
}

// Shared edges: additive blending of colour 1 shows any pixel drawn twice as 2.
TEST_F(SwRaster, SharedEdgesNeitherOverdrawNorGap) {
    struct Quad {
        int x[4], y[4];
    };
    const Quad quads[] = {
        {{10, 60, 20, 70}, {10, 14, 50, 43}},
        {{3, 40, 7, 41}, {100, 101, 140, 139}},
        {{200, 260, 190, 230}, {5, 30, 60, 90}},
    };
    sw_set_semi_transparency(1, 1);
    for (const Quad& q : quads) {
        sw_draw_flat_triangle(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], 1);
        sw_draw_flat_triangle(q.x[2], q.y[2], q.x[1], q.y[1], q.x[3], q.y[3], 1);
    }
    for (int y = 0; y < 160; ++y) {
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < 300; ++x) {
            const uint16_t p = px(x, y);
            ASSERT_LE(p, 1) << "pixel drawn twice at " << x << "," << y;
            if (p == 1 && !inside) ++runs;
            inside = p == 1;
        }
        // Convex quads, separated horizontally: at most one run each.
        EXPECT_LE(runs, 2) << "gap in row " << y;
    }
}

TEST_F(SwRaster, DegenerateAndClippedTriangles) {
    sw_draw_flat_triangle(0, 5, 10, 5, 20, 5, 0x7FFF);
    sw_draw_textured_triangle(0, 0, 0, 0, 5, 5, 5, 5, 10, 10, 10, 10, 0, 0, 2 << 7);
    for (int x = 0; x < 30; ++x) EXPECT_EQ(px(x, 5), 0);
    send({0xE3000000u | 8u | (8u << 10)});
    sw_draw_flat_triangle(-20, 0, 30, 0, -20, 30, 0x1F);
    EXPECT_EQ(px(7, 8), 0);
    EXPECT_EQ(px(8, 7), 0);
    EXPECT_EQ(px(8, 8), 0x1F);
}

TEST_F(SwRaster, GouraudChannelsStayInRange) {
    sw_draw_gouraud_triangle(0, 0, 0, 40, 0, 31, 0, 40, 31);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x + y < 40; ++x) EXPECT_LE(px(x, y) & 31, 31);
    }
    EXPECT_EQ(px(0, 0) & 31, 0);
}

TEST_F(SwRaster, BlendModes) {
    struct Case {
        int mode;
        uint16_t back, front, expected;
    };
    const Case cases[] = {
        {0, c15(10, 20, 30), c15(20, 0, 31), c15(15, 10, 30)},
        {1, c15(20, 20, 1), c15(20, 5, 0), c15(31, 25, 1)},
        {2, c15(20, 3, 31), c15(5, 10, 0), c15(15, 0, 31)},
        {3, c15(0, 30, 2), c15(31, 31, 8), c15(7, 31, 4)},
    };
    for (const Case& c : cases) {
        set_px(0, 0, c.back);
        sw_set_semi_transparency(1, c.mode);
        sw_draw_flat_rect(0, 0, 1, 1, c.front);
        EXPECT_EQ(px(0, 0), c.expected) << "mode " << c.mode;
    }
}

TEST_F(SwRaster, TexelFetchDepthsWindowAndModulation) {
    // 4-bit: u = 5 reads the second nibble of the word at column bx + 1.
    set_px(64, 0, 0x0000);
    set_px(65, 0, 0x00A0);  // nibble 1 = 0xA
    set_px(0xA, 500, c15(3, 4, 5));
    sw_draw_textured_rect(0, 0, 1, 1, 5, 0, 0, 500, 1);
    EXPECT_EQ(px(0, 0), c15(3, 4, 5));
    // 15-bit with modulation 255: channel x 31/16, clamped.
    set_px(128 + 2, 0, c15(10, 20, 1));
    sw_set_color_modulation(255, 128, 8, 0);
    sw_draw_textured_rect(1, 0, 1, 1, 2, 0, 0, 0, 2 | (2 << 7));
    EXPECT_EQ(px(1, 0), c15(19, 20, 0));
    // Window mask x 0x1F, offset 0x03: every u maps to 24..31.
    for (int u = 0; u < 32; ++u) set_px(192 + u, 0, static_cast<uint16_t>(u + 1));
    sw_set_color_modulation(128, 128, 128, 1);
    sw_set_texture_window(0x1F | (0x03 << 10));
    sw_draw_textured_rect(0, 10, 256, 1, 0, 0, 0, 0, 3 | (2 << 7));
    for (int x = 0; x < 256; ++x) EXPECT_EQ(px(x, 10), static_cast<uint16_t>(24 + (x & 7) + 1));
}

TEST_F(SwRaster, TextureBlackWithMaskBitIsDrawnAndBlends) {
    set_px(256, 0, 0x8000);
    set_px(0, 5, c15(8, 8, 8));
    sw_set_color_modulation(128, 128, 128, 0);
    sw_draw_textured_rect(0, 4, 1, 2, 0, 0, 0, 0, 4 | (2 << 7));
    EXPECT_EQ(px(0, 4), 0x8000);
    sw_set_semi_transparency(1, 0);
    sw_draw_textured_rect(0, 5, 1, 1, 0, 0, 0, 0, 4 | (2 << 7));
    EXPECT_EQ(px(0, 5), 0x8000 | c15(4, 4, 4));
}

TEST_F(SwRaster, BilinearCentreAndTransparentNeighbours) {
    sw_set_texture_filter(1);
    EXPECT_EQ(sw_texture_filter(), 1);
    set_px(128 + 3, 0, c15(20, 10, 5));
    set_px(128 + 4, 0, 0);
    Tamarind::sw::g_uv_lim[0] = 0;
    Tamarind::sw::g_uv_lim[1] = 0;
    Tamarind::sw::g_uv_lim[2] = 255;
    Tamarind::sw::g_uv_lim[3] = 255;
    // Exact centre: only that texel; a transparent neighbour never darkens.
    EXPECT_EQ(Tamarind::sw::texel_fetch_bilinear(3.5f, 0.5f, 2 | (2 << 7), 0, 0), c15(20, 10, 5));
    EXPECT_EQ(Tamarind::sw::texel_fetch_bilinear(3.9f, 0.5f, 2 | (2 << 7), 0, 0), c15(20, 10, 5));
    EXPECT_EQ(Tamarind::sw::texel_fetch_bilinear(4.5f, 0.5f, 2 | (2 << 7), 0, 0), 0);
}

TEST_F(SwRaster, FaithfulAuthorityDisablesFilterAndAnnouncements) {
    sw_set_faithful_authority(1);
    EXPECT_EQ(sw_set_texture_filter(1), 0);
    EXPECT_EQ(sw_texture_filter(), 0);
    sw_set_precise_triangle(1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Tamarind::sw::g_precise_valid, 0);
    EXPECT_EQ(sw_set_faithful_authority(0), 1);
    EXPECT_EQ(sw_texture_filter(), 1);
}

TEST_F(SwRaster, ScaleClampsAndAllocates) {
    sw_renderer_set_scale(0);
    EXPECT_EQ(sw_renderer_scale(), 1);
    EXPECT_EQ(Tamarind::sw::g_hr, nullptr);
    sw_renderer_set_scale(-3);
    EXPECT_EQ(sw_renderer_scale(), 1);
    sw_renderer_set_scale(9);
    EXPECT_EQ(sw_renderer_scale(), 4);
    EXPECT_EQ(Tamarind::sw::g_hr_w, 4096);
    EXPECT_EQ(Tamarind::sw::g_hr_h, 2048);
    sw_renderer_set_scale(1);
}

TEST_F(SwRaster, HighResolutionPassUsesRoundedSubPixelVertices) {
    sw_renderer_set_scale(2);
    // 1.5 px -> 3; 1.25 px -> 2.5 -> 3 (away from zero).
    sw_set_precise_triangle(1, 0x00018000, 0, 0x00014000, 0x00100000, 0x00100000, 0);
    sw_draw_flat_triangle(2, 0, 2, 16, 16, 0, 0x1F);
    Tamarind::sw::hr_settle_all();  // the surface is read here behind the renderer's back
    EXPECT_EQ(Tamarind::sw::g_hr[0 * Tamarind::sw::g_hr_w + 2], 0);
    EXPECT_EQ(Tamarind::sw::g_hr[0 * Tamarind::sw::g_hr_w + 3], 0x1F);
    EXPECT_EQ(Tamarind::sw::g_precise_valid, 0);  // applies to one triangle only
    // Clamped: absurd precise positions cannot run away.
    sw_set_precise_triangle(1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, INT32_MAX);
    EXPECT_EQ(Tamarind::sw::g_precise_x16[0], -(4096 << 16));
    EXPECT_EQ(Tamarind::sw::g_precise_y16[1], 4096 << 16);
    EXPECT_EQ(Tamarind::sw::g_precise_x16[2], 0);
    sw_draw_flat_triangle(0, 0, 1, 1, 0, 1, 0x3E0);
    sw_renderer_set_scale(1);
}

TEST_F(SwRaster, LinesBothEndsAndShadedSteps) {
    sw_draw_line(3, 0, 0, 0, 0x7FFF);
    for (int x = 0; x <= 3; ++x) EXPECT_EQ(px(x, 0), 0x7FFF);
    EXPECT_EQ(px(4, 0), 0);
    sw_draw_shaded_line(0, 2, 0, 31, 2, 31);
    for (int x = 0; x <= 31; ++x) EXPECT_EQ(px(x, 2), x);
}

TEST_F(SwRaster, FillWrapsAndIgnoresDrawState) {
    sw_set_mask_bits(1, 1);
    sw_set_semi_transparency(1, 1);
    set_px(1021, 3, 0x8000);
    sw_fill_rect(1020, 3, 8, 1, 0x1234);
    for (int x : {1020, 1021, 1023, 0, 3}) EXPECT_EQ(px(x, 3), 0x1234) << x;
    EXPECT_EQ(px(4, 3), 0);
}

TEST_F(SwRaster, CopyReadsRowsAfterEarlierWrites) {
    set_px(0, 0, 7);
    sw_copy_rect(0, 0, 0, 1, 1, 3);
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(px(0, y), 7);
    // Mask check on a copy onto itself leaves masked pixels alone.
    set_px(5, 5, 0x8001);
    set_px(6, 5, 0x0002);
    sw_set_mask_bits(1, 1);
    sw_copy_rect(5, 5, 6, 5, 2, 1);
    EXPECT_EQ(px(6, 5), 0x8001);
    EXPECT_EQ(px(7, 5), 0x8002);
}

// The surface keeps to the native mask: a masked destination keeps its whole
// block, the others take the source's block with the set bit forced.
TEST_F(SwRaster, CopyWithTheMaskCheckKeepsMaskedBlocksInTheSurface) {
    sw_renderer_set_scale(2);
    sw_vram_write(5, 5, 0x0001);
    sw_vram_write(6, 5, 0x0002);
    sw_vram_write(7, 5, 0x8003);
    sw_set_mask_bits(1, 1);
    sw_copy_rect(5, 5, 6, 5, 2, 1);
    sw_set_mask_bits(0, 0);
    EXPECT_EQ(px(6, 5), 0x8001);
    EXPECT_EQ(px(7, 5), 0x8003);
    using Tamarind::sw::g_hr;
    using Tamarind::sw::g_hr_w;
    Tamarind::sw::hr_settle_all();
    for (int by = 10; by < 12; ++by) {
        for (int bx = 0; bx < 2; ++bx) {
            EXPECT_EQ(g_hr[by * g_hr_w + 12 + bx], 0x8001) << "block of (6, 5)";
            EXPECT_EQ(g_hr[by * g_hr_w + 14 + bx], 0x8003) << "masked block of (7, 5)";
        }
    }
    sw_renderer_set_scale(1);
}

TEST_F(SwRaster, ReadWrapsAndDisplayConverts) {
    set_px(5, 7, 0x7FFF);
    set_px(6, 7, 0x001F);
    EXPECT_EQ(sw_vram_read(1024 + 5, 512 + 7), 0x7FFF);
    uint32_t out[2] = {};
    EXPECT_EQ(sw_render_display(out, 8, 5, 7, 2, 1), 2);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0xFFFF0000u);
    uint32_t hi[2] = {};
    EXPECT_EQ(sw_render_display_hires(hi, 8, 5, 7, 2, 1), 2);
    EXPECT_EQ(hi[0], out[0]);
    // The same read for a window's texture: bytes R, G, B, A.
    uint32_t rgba[2] = {};
    EXPECT_EQ(sw_render_display_hires_rgba(rgba, 8, 5, 7, 2, 1), 2);
    EXPECT_EQ(rgba[0], 0xFFFFFFFFu);
    EXPECT_EQ(rgba[1], 0xFF0000FFu);
}

TEST_F(SwRaster, MirroredStretchedRectangle) {
    for (int u = 0; u < 16; ++u) set_px(128 + u, 0, static_cast<uint16_t>(u + 1));
    sw_set_color_modulation(128, 128, 128, 1);
    sw_draw_textured_rect_scaled(0, 20, 16, 1, 15, 0, -1, 1, 0, 0, 2 | (2 << 7));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(px(x, 20), static_cast<uint16_t>(16 - x));
}

TEST_F(SwRaster, TransfersWrapAndWholeVram) {
    std::vector<uint16_t> in(8 * 2);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i + 1);
    sw_vram_transfer_in(1020, 511, 8, 2, in.data());
    EXPECT_EQ(px(1020, 511), 1);
    EXPECT_EQ(px(3, 511), 8);
    EXPECT_EQ(px(0, 0), 13);
    std::vector<uint16_t> out(16);
    sw_vram_transfer_out(1020, 511, 8, 2, out.data());
    EXPECT_EQ(out, in);
    std::vector<uint16_t> whole(1024 * 512, 0x4321);
    sw_vram_transfer_in(0, 0, 1024, 512, whole.data());
    EXPECT_EQ(px(1023, 511), 0x4321);
}

}  // namespace

// A debug client may read a pixel before the GPU has handed the renderer its
// VRAM: the read answers 0 instead of reading through no buffer.
TEST_F(SwRaster, APixelReadBeforeTheRendererHasVramAnswersZero) {
    sw_vram_write(5, 7, 0x1234);
    ASSERT_EQ(sw_vram_read(1024 + 5, 512 + 7), 0x1234);
    sw_renderer_rebind_vram(nullptr);
    EXPECT_EQ(sw_vram_read(5, 7), 0);
    sw_renderer_rebind_vram(gpu_get_vram());
    EXPECT_EQ(sw_vram_read(5, 7), 0x1234);
}

// The guest resets the GPU at every boot (GP1 0x00): the player's texture
// filter stays in force, as it does on the OpenGL backend.
TEST_F(SwRaster, AGpuResetKeepsTheTextureFilter) {
    ASSERT_EQ(gr_set_texture_filter(1), 1);
    gpu_write_gp1(0x00000000u);
    EXPECT_EQ(gr_texture_filter(), 1);
    EXPECT_EQ(sw_texture_filter(), 1);
    sw_set_faithful_authority(1);
    gpu_reset_state(0);
    EXPECT_EQ(sw_texture_filter(), 0) << "faithful authority still rules";
    sw_set_faithful_authority(0);
    EXPECT_EQ(sw_texture_filter(), 1);
    sw_set_texture_filter(0);
}

// Announced weights make the native pass fetch texels along the perspective
// mapping; the announcement covers one triangle, and the next one is affine.
TEST_F(SwRaster, PerspectiveWeightsApplyToOneTriangle) {
    for (int v = 0; v < 64; ++v) {
        for (int u = 0; u < 64; ++u) set_px(128 + u, v, static_cast<uint16_t>(1 + u + (v << 6)));
    }
    sw_set_color_modulation(128, 128, 128, 1);
    const auto draw = [] {
        sw_draw_textured_triangle(0, 200, 0, 0, 32, 200, 32, 0, 0, 232, 0, 32, 0, 0, 2 | (2 << 7));
        std::vector<uint16_t> out;
        for (int y = 200; y < 232; ++y) {
            for (int x = 0; x < 32; ++x) out.push_back(px(x, y));
        }
        return out;
    };
    const std::vector<uint16_t> affine = draw();
    EXPECT_EQ(px(16, 200), 1 + 16);  // u = x on the top row
    sw_set_perspective_triangle(1, 1.0f, 4.0f, 1.0f);
    ASSERT_EQ(Tamarind::sw::g_perspective_valid, 1);
    const std::vector<uint16_t> perspective = draw();
    EXPECT_EQ(Tamarind::sw::g_perspective_valid, 0);
    // Half way along the top edge the heavier far vertex pulls u to 32 * 4/5.
    EXPECT_EQ(px(16, 200), 1 + 25);
    EXPECT_NE(perspective, affine);
    EXPECT_EQ(draw(), affine);
}

// With the filter on, a textured triangle bounds the filter's reads to the
// texel box its native vertices sample; one with no area leaves them alone.
TEST_F(SwRaster, AFilteredTriangleSetsTheTexelLimits) {
    sw_set_texture_filter(1);
    int* lim = Tamarind::sw::g_uv_lim;
    lim[0] = lim[1] = 0;
    lim[2] = lim[3] = 255;
    const int xs[3] = {0, 40, 0}, ys[3] = {0, 0, 40}, us[3] = {10, 30, 10}, vs[3] = {20, 20, 40};
    int want[4];
    gr_triangle_texel_box(xs, ys, us, vs, 0, want);
    ASSERT_NE(want[0], 0);
    sw_draw_textured_triangle(0, 0, 10, 20, 40, 0, 30, 20, 0, 40, 10, 40, 0, 0, 2 | (2 << 7));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lim[i], want[i]) << i;
    sw_draw_textured_triangle(0, 0, 0, 0, 5, 5, 99, 99, 10, 10, 1, 1, 0, 0, 2 | (2 << 7));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lim[i], want[i]) << i;
}
