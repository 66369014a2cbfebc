// Drawing a batch a second time into the wide surface, seen in what the wide
// surface (or the surface left bound) holds after the renderer's own draw
// path: the backdrop stretch, the rows of the drawing area, the frame copy
// of wide-fast mode and the ablation that leaves the bound surface alone.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer_test_support.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

#include <vector>

namespace {

constexpr int kWide = 704, kMargin = 32;

// The wide surface of VRAM x `base` at 1x, a pixel per word.
std::vector<uint32_t> wide_picture(int base = 0) {
    std::vector<uint32_t> wide(static_cast<size_t>(kWide) * 512);
    int w = 0, h = 0;
    EXPECT_EQ(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, base), kWide * 512);
    EXPECT_EQ(w, kWide);
    return wide;
}

bool lit(const std::vector<uint32_t>& wide, int x, int y) {
    return (wide[static_cast<size_t>(y) * kWide + static_cast<size_t>(x)] & 0xF0F0F0u) != 0;
}

// The widescreen settings the cases change, put back however a case ends.
struct BackdropSettings {
    BackdropSettings() = default;
    ~BackdropSettings() {
        g_ws_bd_stretch_on = on_;
        g_ws_bd_stretch_pct = pct_;
        g_ws_bd_phase_mode = phase_;
        gpu_ws_set_nw_flat_backdrop(0);
        gpu_ws_set_nw_textured_edges(0, edge_);
        gl_renderer_set_ws_ablate(0);
        gl_renderer_set_wide_fast(1);
        gr_wide_set_view(0, 0, 0, 0);
        gr_wide_configure(0, 0);
    }
    BackdropSettings(const BackdropSettings&) = delete;
    BackdropSettings& operator=(const BackdropSettings&) = delete;

private:
    const int on_ = g_ws_bd_stretch_on, pct_ = g_ws_bd_stretch_pct, phase_ = g_ws_bd_phase_mode,
              edge_ = g_ws_tex_edge_pct;
};

// A backdrop batch (a flat primitive while flat backdrops are on, or a
// textured polygon while textured edges are on) is stretched over the wide
// surface: about the middle of the 4:3 frame by the wide width over the
// frame's when no percentage is set, and for a textured edge by minus the
// percentage, which keeps the middle and pushes what lies outside it out.
// Each case: the columns of one row of the wide surface that must be lit
// and those that must not.
TEST_F(GlRenderer, BackdropBatchesAreStretchedOverTheWideSurface) {
    struct Case {
        const char* what;
        bool textured;
        int pct;
        int x0, x1;  // VRAM columns of the batch, rows 100..120
        std::vector<int> drawn, empty;
    };
    const Case cases[] = {
        // 704 / 640 = 1.1 about VRAM x 320: columns 300..340 reach 298..342,
        // wide 330..374 (unstretched 332..372).
        {"backdrop, automatic stretch", false, 0, 300, 340, {330, 331, 372, 373}, {328, 329, 374, 375}},
        // -1.25: the middle is 352 / 1.25 = 281.6 either side of 320, so
        // 620..640 reach 624.6..649.6, wide 656.6..681.6 (unstretched 652..672).
        {"textured edge at 125 %", true, 125, 620, 640, {658, 660, 678, 680}, {653, 655, 683, 685}},
        // The same edge inside the middle stays where it is.
        {"textured edge inside the middle", true, 125, 300, 340, {332, 335, 368, 371}, {330, 331, 372, 373}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(1);
        {
            const BackdropSettings restore;
            ASSERT_TRUE(wide_target_at_zero());
            g_ws_bd_stretch_on = 1;
            g_ws_bd_stretch_pct = c.pct;
            if (c.textured) {
                g_ws_bd_phase_mode = 1;
                gpu_ws_set_nw_textured_edges(1, 0);
                upload(640, 256, 64, 64, std::vector<uint16_t>(64 * 64, 0x7FFF));
                const int page = 10 | 1 << 4 | 2 << 7;  // x 640, y 256, 15-bit texels
                send({cmd(0x2C, 128, 128, 128), xy(c.x0, 100), uvw(0, 0, 0), xy(c.x1, 100), uvw(20, 0, page),
                      xy(c.x0, 120), uvw(0, 20, 0), xy(c.x1, 120), uvw(20, 20, 0)});
            } else {
                gpu_ws_set_nw_flat_backdrop(1);
                gr_draw_flat_triangle(c.x0, 100, c.x1, 100, c.x0, 120, 0x7FFF);
                gr_draw_flat_triangle(c.x1, 100, c.x1, 120, c.x0, 120, 0x7FFF);
            }
            const std::vector<uint32_t> wide = wide_picture();
            for (int x : c.drawn) EXPECT_TRUE(lit(wide, x, 110)) << "column " << x;
            for (int x : c.empty) EXPECT_FALSE(lit(wide, x, 110)) << "column " << x;
        }
        context_.reset();
    }
}

// The wide pass is cut to the rows of the drawing area inside the surface:
// an area reaching above row 0 keeps its rows from 0, one reaching below
// the last row keeps its rows to 511.
TEST_F(GlRenderer, TheWidePassKeepsToTheDrawingAreasRowsInsideTheSurface) {
    struct Case {
        const char* what;
        int area_y1, area_y2, rect_y0, rect_y1;
        std::vector<int> drawn, empty;
    };
    const Case cases[] = {
        {"area from row -4 to row 10", -4, 10, 0, 20, {0, 5, 10}, {11, 12, 14}},
        {"area from row 500 to row 520", 500, 520, 490, 512, {500, 505, 511}, {490, 498, 499}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(1);
        {
            const BackdropSettings restore;
            g_ws_bd_stretch_on = 0;
            ASSERT_TRUE(wide_target_at_zero());
            gr_set_draw_area(0, c.area_y1, 1023, c.area_y2);
            gr_draw_flat_triangle(100, c.rect_y0, 140, c.rect_y0, 100, c.rect_y1, 0x7FFF);
            gr_draw_flat_triangle(140, c.rect_y0, 140, c.rect_y1, 100, c.rect_y1, 0x7FFF);
            const std::vector<uint32_t> wide = wide_picture();
            for (int y : c.drawn) EXPECT_TRUE(lit(wide, kMargin + 105, y)) << "row " << y;
            for (int y : c.empty) EXPECT_FALSE(lit(wide, kMargin + 105, y)) << "row " << y;
        }
        context_.reset();
    }
}

// In wide-fast mode the 4:3 frame of the wide surface is copied from VRAM
// when the surface is read, unless a wide view is set: then nothing is
// copied and the frame holds only what was drawn into the surface.
TEST_F(GlRenderer, WithAWideViewTheFrameIsNotCopiedFromVram) {
    for (const bool view : {false, true}) {
        SCOPED_TRACE(view ? "wide view set" : "no wide view");
        open(1);
        {
            const BackdropSettings restore;
            gl_renderer_set_wide_fast(1);
            ASSERT_TRUE(wide_target(kWide, kMargin, 0));
            gr_wide_clear(0, 0, 512, 0);
            if (view) gr_wide_set_view(1, 0, 0, 0);
            upload(100, 100, 20, 20, std::vector<uint16_t>(20 * 20, c15(31, 0, 0)));
            const std::vector<uint32_t> wide = wide_picture();
            EXPECT_EQ(lit(wide, kMargin + 110, 110), !view);
        }
        context_.reset();
    }
}

// Ablation level 3 draws the wide pass with the wide placement but leaves
// the bound surface (the VRAM surface) bound: the wide surface gets nothing
// of a batch in its side band, which it gets without ablation.
TEST_F(GlRenderer, AtAblationThreeTheWidePassLeavesTheWideSurfaceUnbound) {
    struct Case {
        int level;
        bool in_wide;
    };
    const Case cases[] = {{0, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        open(1);
        {
            const BackdropSettings restore;
            g_ws_bd_stretch_on = 0;
            gl_renderer_set_wide_fast(0);
            ASSERT_TRUE(wide_target(kWide, kMargin, 100));
            send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
            gr_wide_clear(100, 0, 512, 0);
            gl_renderer_set_ws_ablate(c.level);
            // VRAM x 70..90 lies left of the frame at 100: wide x 2..22.
            send({cmd(0x20, 0, 255, 0), xy(70, 10), xy(90, 10), xy(70, 40)});
            const std::vector<uint32_t> wide = wide_picture(100);
            EXPECT_EQ(lit(wide, 8, 15), c.in_wide);
        }
        context_.reset();
    }
}

}  // namespace
