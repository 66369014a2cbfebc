// The software backend's wide surfaces: their lifetime, the wide pass of the
// drawing slots, clears, the feedback copy and the two outputs.
#include <gtest/gtest.h>

#include <vector>

#include "gpu_test_support.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/sw_renderer.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"
#include "support/temp_dir.h"

using namespace Tamarind::gputest;

namespace {

constexpr int kRows = 512;

class SwWide : public ::testing::Test {
protected:
    void SetUp() override { reset_gpu(); }
    void TearDown() override { sw_wide_configure(0, 0); }

    // The whole surface of base, empty when there is none.
    static std::vector<uint32_t> dump(int base, int* width = nullptr) {
        int w = 0, h = 0;
        std::vector<uint32_t> out(static_cast<size_t>(sw_wide_width()) * kRows * 16);
        const int n = sw_wide_dump_full(out.data(), static_cast<int>(out.size()), &w, &h, base);
        out.resize(static_cast<size_t>(n));
        if (width) *width = w;
        return out;
    }
};

uint32_t argb(uint16_t c) {
    const uint32_t r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

TEST_F(SwWide, WidthChangeDropsSurfacesMarginChangeKeepsThem) {
    sw_wide_configure(428, 54);
    sw_wide_set_target(0);
    sw_draw_flat_rect(10, 10, 4, 4, 0x001F);
    ASSERT_EQ(dump(0).size(), 428u * kRows);
    EXPECT_EQ(dump(0)[10 * 428 + 64], argb(0x001F));

    sw_wide_configure(428, 60);
    const std::vector<uint32_t> kept = dump(0);
    ASSERT_EQ(kept.size(), 428u * kRows);
    EXPECT_EQ(kept[10 * 428 + 64], argb(0x001F)) << "a margin change keeps what was drawn";

    sw_wide_configure(432, 56);
    EXPECT_TRUE(dump(0).empty()) << "a width change releases every surface";
    sw_wide_set_target(0);
    ASSERT_EQ(dump(0).size(), 432u * kRows);
    EXPECT_EQ(dump(0)[10 * 432 + 66], argb(0)) << "a new surface starts empty";

    sw_wide_configure(0, 0);
    sw_wide_set_target(0);
    EXPECT_EQ(sw_wide_dump_full(nullptr, 0, nullptr, nullptr, 0), 0);
}

TEST_F(SwWide, FourSurfacesAtMostAndTheFifthBaseDrawsNothing) {
    sw_wide_configure(428, 54);
    const int bases[] = {0, 320, 640, 704, 768};
    for (int base : bases) {
        sw_wide_set_target(base);
        sw_draw_flat_rect(base + 1, 0, 2, 2, 0x7C00);
    }
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint32_t> surf = dump(bases[i]);
        ASSERT_EQ(surf.size(), 428u * kRows) << bases[i];
        EXPECT_EQ(surf[55], argb(0x7C00)) << bases[i];
    }
    EXPECT_TRUE(dump(768).empty());
    // The native picture is still drawn for the fifth.
    EXPECT_EQ(px(769, 0), 0x7C00);
}

TEST_F(SwWide, OneColourRectangleOverThePictureFillsTheMargins) {
    sw_wide_configure(428, 54);
    sw_wide_set_target(320);
    sw_draw_flat_rect(320, 0, 320, 240, 0x03E0);  // the whole 4:3 picture
    sw_draw_flat_rect(330, 240, 300, 4, 0x001F);  // narrower: lands beside its own columns
    const std::vector<uint32_t> surf = dump(320);
    ASSERT_EQ(surf.size(), 428u * kRows);
    for (int y : {0, 120, 239}) {
        for (int x : {0, 53, 54, 200, 373, 374, 427}) EXPECT_EQ(surf[y * 428 + x], argb(0x03E0)) << x << "," << y;
    }
    EXPECT_EQ(surf[240 * 428 + 63], argb(0));
    EXPECT_EQ(surf[240 * 428 + 64], argb(0x001F));
    EXPECT_EQ(surf[240 * 428 + 363], argb(0x001F));
    EXPECT_EQ(surf[240 * 428 + 364], argb(0));
    EXPECT_EQ(surf[244 * 428 + 64], argb(0));
}

TEST_F(SwWide, ClearsAndMarginClears) {
    sw_wide_configure(428, 54);
    sw_wide_clear(0, 4, 2, 0x1111);
    sw_wide_clear_margins(0, 10, 3, 0x2222, 1);
    sw_wide_clear_margins(0, 20, 1, 0x3333, 2);
    const std::vector<uint32_t> surf = dump(0);
    ASSERT_EQ(surf.size(), 428u * kRows);
    EXPECT_EQ(surf[3 * 428 + 200], argb(0));
    EXPECT_EQ(surf[4 * 428 + 0], argb(0x1111));
    EXPECT_EQ(surf[5 * 428 + 427], argb(0x1111));
    EXPECT_EQ(surf[6 * 428 + 200], argb(0));
    EXPECT_EQ(surf[10 * 428 + 53], argb(0x2222));
    EXPECT_EQ(surf[12 * 428 + 54], argb(0));
    EXPECT_EQ(surf[12 * 428 + 427], argb(0));
    EXPECT_EQ(surf[20 * 428 + 373], argb(0));
    EXPECT_EQ(surf[20 * 428 + 374], argb(0x3333));

    // No margin, or margins that would meet: nothing changes.
    for (const int margin : {0, 214, 300}) {
        sw_wide_configure(428, margin);
        sw_wide_clear_margins(0, 30, 1, 0x4444, 3);
        const std::vector<uint32_t> after = dump(0);
        for (int x = 0; x < 428; ++x) ASSERT_EQ(after[30 * 428 + x], argb(0)) << margin << " " << x;
    }
}

TEST_F(SwWide, FeedbackCopySkipsTransparentTexelsAndSetsBit15) {
    sw_wide_configure(428, 54);
    sw_wide_set_target(0);
    sw_draw_flat_rect(-54, 0, 428, 4, 0x0155);  // covers source rows 0..3 fully
    sw_draw_flat_rect(-50, 1, 1, 1, 0x0000);    // one transparent texel (surface column 4)
    sw_wide_set_target(320);
    sw_draw_flat_rect(264, 0, 428, 4, 0x0C63);  // destination background
    sw_wide_feedback_rect(0, -54, 0, 266, 0, 10, 3, 128, 128, 128, 1, -1);
    const std::vector<uint32_t> dst = dump(320);
    ASSERT_EQ(dst.size(), 428u * kRows);
    // Destination surface column = x + 54 - 320: x 266 is column 0.
    EXPECT_EQ(dst[0 * 428 + 0], argb(0x0155 | 0x8000));
    EXPECT_EQ(dst[1 * 428 + 4], argb(0x0C63)) << "a 0x0000 texel is not copied";
    EXPECT_EQ(dst[1 * 428 + 5], argb(0x0155 | 0x8000));
    EXPECT_EQ(dst[2 * 428 + 9], argb(0x0155 | 0x8000));
    EXPECT_EQ(dst[2 * 428 + 10], argb(0x0C63));
    EXPECT_EQ(dst[3 * 428 + 0], argb(0x0C63));

    // A copy into its own surface or without a source does nothing.
    sw_wide_feedback_rect(320, 264, 0, 300, 0, 4, 1, 128, 128, 128, 1, -1);
    sw_wide_feedback_rect(999, 0, 0, 300, 0, 4, 1, 128, 128, 128, 1, -1);
    EXPECT_EQ(dump(320), dst);
}

TEST_F(SwWide, OutputsClampRowsAndRefuseShortBuffers) {
    sw_wide_configure(428, 54);
    sw_wide_set_target(0);
    sw_draw_flat_rect(-54, 0, 428, 1, 0x7FFF);
    std::vector<uint32_t> out(428 * 4, 0);
    EXPECT_EQ(sw_render_wide_display(out.data(), 428 * 4, 0, -2, 4), 428 * 4);
    EXPECT_EQ(out[0], argb(0x7FFF));
    EXPECT_EQ(out[428 + 427], argb(0x7FFF));
    EXPECT_EQ(out[2 * 428], argb(0x7FFF));
    EXPECT_EQ(out[3 * 428], argb(0));
    EXPECT_EQ(sw_render_wide_display(out.data(), 428 * 4, 640, 0, 1), 0) << "no surface is created";

    // A caller expecting a narrower picture gets rows cut to its pitch, read
    // at the surface's own pitch, and never a write past its buffer.
    sw_draw_flat_rect(-54, 1, 1, 1, 0x001F);  // row 1, surface column 0
    std::vector<uint32_t> narrow(426 * 4 + 8, 0xDEADBEEFu);
    EXPECT_EQ(sw_render_wide_display(narrow.data(), 426 * 4, 0, 0, 4), 426 * 4);
    EXPECT_EQ(narrow[425], argb(0x7FFF));
    EXPECT_EQ(narrow[426], argb(0x001F)) << "row 1 starts at the caller's pitch";
    EXPECT_EQ(narrow[427], argb(0));
    for (size_t i = 426 * 4; i < narrow.size(); ++i) EXPECT_EQ(narrow[i], 0xDEADBEEFu) << i;
    EXPECT_EQ(sw_render_wide_display(narrow.data(), 3, 0, 0, 1), 0);

    std::vector<uint32_t> full(428 * kRows - 1);
    int w = -1, h = -1;
    EXPECT_EQ(sw_wide_dump_full(full.data(), static_cast<int>(full.size()), &w, &h, 0), 0);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

TEST_F(SwWide, ViewShiftAndPaddings) {
    sw_wide_configure(428, 54);
    EXPECT_EQ(sw_wide_set_view(1, 10, 20, 30), 0);
    sw_wide_set_target(0);
    sw_draw_flat_rect(-54, 0, 428, 1, 0x001F);
    sw_draw_line(0, 2, 0, 2, 0x03E0);
    const std::vector<uint32_t> surf = dump(0);
    EXPECT_EQ(surf[19], argb(0));
    EXPECT_EQ(surf[20], argb(0x001F));
    EXPECT_EQ(surf[397], argb(0x001F));
    EXPECT_EQ(surf[398], argb(0));
    EXPECT_EQ(surf[2 * 428 + 64], argb(0x03E0)) << "lines move with the view shift";
}

// A tile goes into the current wide surface past the view's cleared edges,
// but not past the 240 picture rows below its top row, and leaves its
// modulation and semi-transparency set.
TEST_F(SwWide, ATileReachesTheWholeWidthAnd240RowsFromItsTop) {
    constexpr int kPage = 0x100 | 5;  // 15-bit texels at VRAM x 320
    for (int v = 0; v < 16; ++v) {
        for (int u = 0; u < 16; ++u) sw_vram_write(320 + u, v, u == 15 ? 0x0000 : 0x001F);
    }
    sw_wide_configure(428, 54);
    EXPECT_EQ(sw_wide_set_view(1, 0, 20, 30), 0);
    sw_wide_emit_tile(-60, 95, 0, 0, 0, 0, kPage, 0x808080, 0, 0, 100);
    EXPECT_TRUE(dump(0).empty()) << "no target: nothing is drawn and no surface made";

    sw_wide_set_target(0);
    sw_wide_emit_tile(-60, 95, 0, 0, 0, 0, kPage, 0x808080, 0, 0, 100);  // surface columns -6 .. 9
    sw_wide_emit_tile(300, 335, 0, 0, 0, 0, kPage, 0x404040, 0, 0, 100);  // columns 354 .. 369
    const std::vector<uint32_t> surf = dump(0);
    ASSERT_EQ(surf.size(), 428u * kRows);
    EXPECT_EQ(surf[99 * 428 + 0], argb(0)) << "above the top row";
    EXPECT_EQ(surf[100 * 428 + 0], argb(0x001F)) << "inside the left edge the view keeps clear";
    EXPECT_EQ(surf[110 * 428 + 8], argb(0x001F));
    EXPECT_EQ(surf[110 * 428 + 9], argb(0)) << "the transparent texel column";
    EXPECT_EQ(surf[111 * 428 + 0], argb(0)) << "below the tile";
    EXPECT_EQ(surf[339 * 428 + 354], argb(0x000F)) << "half the modulation, the last picture row";
    EXPECT_EQ(surf[340 * 428 + 354], argb(0)) << "240 rows below the top row";

    // Semi-transparency from the page's mode, on texels with bit 15.
    sw_vram_write(320, 0, 0x8010);
    sw_draw_flat_rect(0, 300, 16, 1, 0x0001);
    sw_wide_emit_tile(0, 300, 0, 0, 0, 0, kPage | (1 << 5), 0x808080, 1, 0, 100);
    EXPECT_EQ(dump(0)[300 * 428 + 54], argb(0x8011)) << "added to what was there";
    EXPECT_EQ(dump(0)[300 * 428 + 55], argb(0x001F)) << "a texel without bit 15 is opaque";
    // What the tile set stays for the next primitive: mode 1 adds.
    sw_draw_flat_rect(20, 302, 1, 1, 0x0001);
    sw_draw_flat_rect(20, 302, 1, 1, 0x0001);
    EXPECT_EQ(dump(0)[302 * 428 + 74], argb(0x0002));
}

// A frame of the wide pass at scale 2: a triangle reaching 40 pixels left
// of the display buffer, a line into the right band, a textured-looking
// gradient and a full-width bar.
TEST_F(SwWide, WidePassGolden) {
    sw_renderer_set_scale(2);
    sw_wide_configure(428, 54);
    sw_wide_set_target(0);
    sw_draw_flat_rect(0, 200, 320, 40, 0x2108);
    sw_draw_flat_triangle(-40, 20, 60, 60, -30, 120, 0x7C1F);
    sw_draw_gouraud_triangle(150, 20, 0x001F, 250, 40, 0x03E0, 180, 150, 0x7C00);
    sw_draw_line(260, 100, 360, 180, 0x7FFF);
    std::vector<uint32_t> frame(856 * 480);
    ASSERT_EQ(sw_render_wide_display(frame.data(), 856 * 4, 0, 0, 240), 856 * 480);
    EXPECT_EQ(frame[(2 * 60) * 856 + 2 * (-35 + 54)], argb(0x7C1F)) << "the triangle shows in the left band";
    Tamarind::test::TempDir dir;
    expect_frame_png("wide_pass", 856, 480, frame, dir / "wide.png");
    sw_renderer_set_scale(1);
}

// A fill of a display buffer while the picture is presented wide clears the
// buffer's wide surface over the same rows; a fill elsewhere, or a frame
// shown at 4:3, leaves it.
TEST_F(SwWide, AFillOfADisplayBufferClearsItsWideSurface) {
    struct Restore {
        ~Restore() { Tamarind::test::ws_reset_all(false); }
    } restore;
    Tamarind::test::ws_reset_all();
    gpu_ws_configure(16, 9, 0, 0, 2);
    sw_wide_configure(428, 54);
    gpu_write_gp1(0x05000000u);  // the display buffer at x 0
    send({0x02000000u | rgb(255, 0, 0), 0x00040000u, 0x00020010u});
    std::vector<uint32_t> surf = dump(0);
    ASSERT_EQ(surf.size(), 428u * kRows);
    EXPECT_EQ(surf[4 * 428 + 0], argb(0x001F));
    EXPECT_EQ(surf[5 * 428 + 427], argb(0x001F));
    EXPECT_EQ(surf[6 * 428 + 0], argb(0));
    send({0x02000000u | rgb(0, 255, 0), 0x00080200u, 0x00020010u});  // x 512: no buffer
    surf = dump(0);
    EXPECT_EQ(surf[8 * 428 + 0], argb(0));
    Tamarind::test::ws_present_43(true);
    send({0x02000000u | rgb(0, 0, 255), 0x000A0000u, 0x00020010u});
    surf = dump(0);
    EXPECT_EQ(surf[10 * 428 + 0], argb(0)) << "a frame shown at 4:3";
}

// In native-wide mode with the clear-on-reveal switch, turning the display off
// clears both margins of every shown buffer's wide surface, and only then.
TEST_F(SwWide, TurningTheDisplayOffClearsTheMarginsOfTheShownBuffers) {
    struct Restore {
        ~Restore() {
            gpu_ws_set_clear_reveal(0);
            ws_fb_n = 0;
            Tamarind::test::ws_reset_all(false);
        }
    } restore;
    Tamarind::test::ws_reset_all();
    gpu_ws_configure(16, 9, 0, 0, 2);
    sw_wide_configure(428, 54);
    ws_fb_n = 0;
    gpu_write_gp1(0x05000000u);
    gpu_write_gp1(0x05000140u);
    const auto paint = [] {
        for (const int base : {0, 320, 640}) sw_wide_clear(base, 0, kRows, 0x1111);
    };
    struct Case {
        int reveal;
        uint32_t first, second;  // display enable words
        bool cleared;
    };
    const Case cases[] = {
        {1, 0x03000000u, 0x03000001u, true},   // on, then off
        {0, 0x03000000u, 0x03000001u, false},  // switch not set
        {1, 0x03000001u, 0x03000001u, false},  // already off
        {1, 0x03000001u, 0x03000000u, false},  // turned on
    };
    for (const Case& c : cases) {
        gpu_ws_set_clear_reveal(c.reveal);
        gpu_write_gp1(c.first);
        paint();
        gpu_write_gp1(c.second);
        EXPECT_EQ(display_disabled, c.second & 1u);
        for (const int base : {0, 320}) {
            const std::vector<uint32_t> surf = dump(base);
            ASSERT_EQ(surf.size(), 428u * kRows);
            const uint32_t margin = c.cleared ? argb(0) : argb(0x1111);
            for (const int row : {0, 255, kRows - 1}) {
                EXPECT_EQ(surf[row * 428 + 0], margin) << base << " " << row << " " << c.reveal;
                EXPECT_EQ(surf[row * 428 + 53], margin) << base << " " << row;
                EXPECT_EQ(surf[row * 428 + 374], margin) << base << " " << row;
                EXPECT_EQ(surf[row * 428 + 427], margin) << base << " " << row;
                EXPECT_EQ(surf[row * 428 + 200], argb(0x1111)) << base << " " << row;
            }
        }
        // A buffer never shown keeps its surface.
        const std::vector<uint32_t> other = dump(640);
        ASSERT_EQ(other.size(), 428u * kRows);
        EXPECT_EQ(other[100 * 428 + 0], argb(0x1111));
    }
}

}  // namespace

// Outside native-wide widescreen the drawing-area commands leave the wide
// target to whoever set it: a 4:3 frame makes no wide-surface calls.
TEST_F(SwWide, DrawingAreaCommandsOfA43FrameLeaveTheWideTargetAlone) {
    sw_wide_configure(428, 54);
    sw_wide_set_target(320);
    send({0xE3000000u | 320u, 0xE4000000u | 639u | (239u << 10)});
    sw_draw_flat_rect(320, 0, 320, 240, 0x03E0);
    const std::vector<uint32_t> surf = dump(320);
    ASSERT_EQ(surf.size(), 428u * kRows);
    EXPECT_EQ(surf[0], argb(0x03E0));
    EXPECT_EQ(surf[120 * 428 + 427], argb(0x03E0));
}
