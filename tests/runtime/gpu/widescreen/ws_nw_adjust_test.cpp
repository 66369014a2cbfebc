// Native-wide drawing-area bounds and primitive adjustments: HUD shifts,
// reveal edges, radial masks, backdrop stretch, full-screen rectangles and
// repeated tiles.
#include <gtest/gtest.h>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

using namespace Tamarind::gputest;

namespace {

class WsNwAdjust : public WsDrawTest {
protected:
    void SetUp() override {
        WsDrawTest::SetUp();
        display_320x240();
        send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
        ws_fb_n = 1;
        ws_fb_base[0] = 0;
        configure(2, 16, 9, 1, 1);  // reveal 53
    }
    // A green 4:3 picture with green revealed sides on the display buffer's
    // wide surface, native wide at 16:9.
    static void green_wide_picture() {
        gpu_ws_configure(16, 9, 0, 0, 2);
        ws_nw_sync_target();
        send({0x0200FF00u, xy(0, 0), xy(320, 240)});
        sw_wide_clear(0, 0, 240, 0x03E0);
    }
    // A one-colour 15-bit tile at page 12 drawn as a repeated rectangle w
    // texels wide at (0, 100), tagged and running, on a 426-wide target with
    // sides of 53.
    static void running_repeated_tile(int w) {
        sw_wide_configure(426, 53);
        sw_wide_set_target(0);
        std::vector<uint16_t> texels(32 * 8, 0x7C1F);
        upload(768, 0, 32, 8, texels);
        const std::vector<uint32_t> tile = {0x65808080u, xy(0, 100), uvw(0, 0, 0), xy(w, 8)};
        put_packet(0x1000, tile);
        gpu_ws_tag_repeat_rect(0x1000, w);
        send({0xE1000000u | static_cast<uint32_t>(kPage15)});
        executing(0x1000);
    }
    // The wide surface's pixel at picture x (negative in the left side); the
    // picture starts on column margin.
    static uint32_t wide_at(int x, int y, int margin = 53) {
        std::vector<uint32_t> row(426);
        EXPECT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, y, 1), 426);
        return row[static_cast<size_t>(margin + x)];
    }
    // The local player's left half of a split screen laid out at 16:9: its
    // 160 columns widened to 426, 133 on each side.
    static constexpr int kSplitMargin = 133;
    static void split_screen_local_left_half() {
        gpu_ws_set_netplay_local_viewport(1, 0);
        split_recent_left_age = split_recent_right_age = 0;
        gpu_write_gp1(0x03000000u);  // display on: a split needs a shown picture
    }
    // Executes the packet at header as the DMA would.
    static void run(uint32_t header) {
        const uint32_t n = psx_read_word(0x80000000u | header) >> 24;
        gpu_set_gp0_source(0x80000000u | (header + 4));
        for (uint32_t i = 0; i < n; ++i) gpu_write_gp0(psx_read_word(0x80000000u | (header + 4 + 4 * i)));
    }
    // A feedback-tagged rectangle over rows 50..59 of the picture, copying
    // the display buffer at 320 (green on its wide surface), redraws both
    // margins of those rows on the surface of the picture at 0, red before.
    static void feedback_from_buffer_320() {
        ws_nw_sync_target();
        sw_wide_set_target(320);
        sw_draw_flat_rect(320 - 53, 0, 426, 240, 0x03E0);  // the other buffer's whole surface
        sw_wide_clear(0, 0, 240, 0x001F);
        ws_nw_sync_target();
        send({0xE1000000u | 5u | (2u << 7)});  // 15-bit page at x 320
        put_packet(0x1000, {0x65808080u, xy(0, 50), uvw(0, 50, 0), xy(320, 10)});
        gpu_ws_tag_feedback_rect(0x1000);
        run(0x1000);
        for (int x : {-53, -1, 320, 372}) EXPECT_EQ(wide_at(x, 55), 0xFF00FF00u) << x;
        EXPECT_EQ(wide_at(-53, 45), 0xFFFF0000u) << "rows outside the rectangle keep their margins";
    }
    // A reveal-clear tagged rectangle width wide over rows 100..109 clears
    // the margins of those rows on the surface of buffer 0, red before.
    static void reveal_clear_rows_100_to_109(int width) {
        put_packet(0x1100, {0x65808080u, xy(0, 100), uvw(0, 0, 0), xy(width, 10)});
        gpu_ws_tag_black_reveal_rect(0x1100);
        run(0x1100);
        EXPECT_EQ(wide_at(-53, 105), 0xFF000000u);
        EXPECT_EQ(wide_at(372, 105), 0xFF000000u);
        EXPECT_EQ(wide_at(-53, 110), 0xFFFF0000u) << "rows outside the rectangle keep their margins";
    }
    void TearDown() override {
        gpu_ws_set_nw_hud_corners(0);
        gpu_ws_set_nw_backdrop(0);
        gpu_ws_set_nw_left_hud_packet_range(0, 0);
        gpu_ws_draw_set_margin(-1);
        sw_wide_configure(0, 0);
        WsDrawTest::TearDown();
    }
};

TEST_F(WsNwAdjust, HostBoundsAndOutsideTests) {
    int32_t l = 0, r = 0;
    EXPECT_EQ(draw_area_host_x_bounds(&l, &r), 372);
    EXPECT_EQ(l, -53);
    ws_widened_draw_range(WS_RANGE_LAYOUT, 20, &l, &r);
    EXPECT_EQ(l, -73);
    EXPECT_EQ(r, 372);
    ws_widened_draw_range(WS_RANGE_LAYOUT, -20, &l, &r);
    EXPECT_EQ(l, -53);
    EXPECT_EQ(r, 392);
    EXPECT_EQ(draw_area_out_rect(-40, 10, 30, 10), 0);
    EXPECT_EQ(draw_area_out_rect(-40, 10, 0, 10), 1);
    EXPECT_EQ(draw_area_out_bbox(-70, -60, -65, 0, 10, 5), 1);
    EXPECT_EQ(draw_area_out_bbox(-60, -50, -55, 0, 10, 5), 0);

    // The view of the packet moves the range into the side it moved to.
    gpu_ws_set_manual_view_anchor(1, 20);
    EXPECT_EQ(draw_area_host_x_bounds(&l, &r), 372);
    EXPECT_EQ(l, -73);
    EXPECT_EQ(draw_area_out_bbox(-70, -60, -65, 0, 10, 5), 0);
    gpu_ws_set_manual_view_anchor(1, -20);
    EXPECT_EQ(draw_area_host_x_bounds(&l, &r), 392);
    EXPECT_EQ(l, -53);
    gpu_ws_set_manual_view_anchor(0, 0);
    EXPECT_EQ(draw_area_host_x_bounds(&l, &r), 372);

    configure(2, 4, 3, 1, 1);
    EXPECT_EQ(draw_area_out_rect(-40, 10, 30, 10), 1) << "at 4:3 the plain area decides";
}

TEST_F(WsNwAdjust, HudCornersMoveToTheNewEdges) {
    put_packet(0x1000, {0x60202020u, xy(10, 10), xy(20, 10)});
    executing(0x1000);
    EXPECT_EQ(ws_nw_hud_shift(10, 20), 0) << "without the corner rule nothing moves";
    gpu_ws_set_nw_hud_corners(1);
    EXPECT_EQ(10 + ws_nw_hud_shift(10, 20), -43);
    EXPECT_EQ(290 + ws_nw_hud_shift(290, 20), 343);
    EXPECT_EQ(ws_nw_hud_shift(150, 20), 0);
    gpu_ws_set_nw_hud_corners(0);
    gpu_ws_set_nw_left_hud_packet_range(0x1000, 0x1010);
    EXPECT_EQ(ws_nw_hud_shift(10, 20), -53) << "the left-HUD packet range";

    // An explicit anchor with side 0 leaves the primitive where it is; side -1
    // moves every vertex by the reveal.
    put_packet(0x1100, {0x28202020u, xy(10, 10), xy(30, 10), xy(10, 20), xy(30, 20)});
    gpu_ws_tag_hud_prim(0x1100, 0);
    executing(0x1100);
    int32_t xs[4] = {10, 30, 10, 30};
    ws_nw_hud_shift_vertices(xs, 4);
    EXPECT_EQ(xs[0], 10);
    gpu_ws_tag_hud_prim(0x1100, -1);
    ws_nw_hud_shift_vertices(xs, 4);
    EXPECT_EQ(xs[0], -43);
    EXPECT_EQ(xs[1], -23);
}

TEST_F(WsNwAdjust, RevealEdgesRadialMasksAndBackdrops) {
    const std::vector<uint32_t> band = {0x28000000u, xy(0, 0), xy(320, 0), xy(0, 20), xy(320, 20)};
    put_packet(0x1000, band);
    gpu_ws_tag_reveal_edge_quad(0x1000, 3);
    executing(0x1000);
    EXPECT_EQ(ws_nw_reveal_edges(5), 3);
    EXPECT_EQ(ws_nw_reveal_edges(9), 0) << "a different word count";

    const std::vector<uint32_t> vignette = {0x28000000u, xy(0, 0), xy(320, 0), xy(0, 240), xy(320, 240)};
    put_packet(0x1100, vignette);
    gpu_ws_tag_radial_screen_mask_quad(0x1100, 1.5f);
    executing(0x1100);
    int32_t x[4] = {0, 320, 0, 320}, y[4] = {0, 0, 240, 240};
    EXPECT_EQ(ws_nw_radial_mask_transform(x, y), 0) << "no widening margin";
    gpu_ws_draw_set_margin(53);
    EXPECT_EQ(ws_nw_radial_mask_transform(x, y), 1);
    EXPECT_EQ(x[0], -80);
    EXPECT_EQ(y[0], -60);
    EXPECT_EQ(x[3], 400);
    EXPECT_EQ(y[3], 300);

    put_packet(0x1200, vignette);
    executing(0x1200);
    int32_t bx[4] = {0, 320, 0, 320}, by[4] = {0, 0, 240, 240};
    ws_nw_backdrop_stretch_quad(bx, by);
    EXPECT_EQ(bx[0], 0) << "backdrop stretch is off";
    gpu_ws_set_nw_backdrop(1);
    ws_nw_backdrop_stretch_quad(bx, by);
    EXPECT_EQ(bx[0], -53);
    EXPECT_EQ(bx[1], 373);
    int32_t sx[4] = {0, 320, 0, 320}, sy[4] = {0, 0, 60, 60};
    ws_nw_backdrop_stretch_quad(sx, sy);
    EXPECT_EQ(sx[0], 0) << "60 rows are too few for a backdrop";

    int32_t fx = 0, fw = 320;
    ws_expand_fullscreen_rect(&fx, 0, &fw, 240);
    EXPECT_EQ(fx, -53);
    EXPECT_EQ(fw, 426);
}

TEST_F(WsNwAdjust, RepeatedTileFillsBothRevealedSides) {
    running_repeated_tile(32);
    EXPECT_EQ(ws_repeat_textured_rect_reveal(0, 100, 32, 8, 0, 0, 0, kPage15), 4);
    std::vector<uint32_t> row(426);
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 104, 1), 426);
    for (int x : {-53, -33, -1, 320, 351, 352, 372}) EXPECT_NE(row[x + 53] & 0xFFFFFFu, 0u) << x;
    EXPECT_EQ(row[10 + 53] & 0xFFFFFFu, 0u) << "the tile itself is the caller's draw";

    // Drawn onto the shown picture, with no display buffer known there.
    ws_fb_n = 0;
    gpu_write_gp1(0x03000000u);
    EXPECT_EQ(ws_repeat_textured_rect_reveal(0, 100, 32, 8, 0, 0, 0, kPage15), 4)
        << "the displayed area is a wide target too";
}

// Only the copies that reach a revealed side count against the limit of 128:
// a one-texel period gives 53 on each side, however many would lie over
// the displayed area between them.
TEST_F(WsNwAdjust, RepeatedTileLimitCountsOnlyTheCopiesInTheRevealedSides) {
    running_repeated_tile(1);
    EXPECT_EQ(ws_repeat_textured_rect_reveal(0, 100, 1, 8, 0, 0, 0, kPage15), 106);
    std::vector<uint32_t> row(426);
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 104, 1), 426);
    for (int x : {-53, -1, 320, 372}) EXPECT_NE(row[x + 53] & 0xFFFFFFu, 0u) << x;
}

// Through GP0: a feedback-tagged rectangle copying the other display buffer
// redraws both margins from that buffer's wide surface; a reveal-clear
// tagged one clears the margins of its rows.
TEST_F(WsNwAdjust, Gp0TexturedRectFeedbackAndMarginClear) {
    ws_fb_n = 2;
    ws_fb_base[1] = 320;
    feedback_from_buffer_320();

    reveal_clear_rows_100_to_109(320);
}

// The feedback copy onto the shown picture whose position is not among the
// known display buffers (the list holds only the buffer copied from).
TEST_F(WsNwAdjust, Gp0TexturedRectFeedbackOntoTheShownPicture) {
    gpu_write_gp1(0x03000000u);  // display on
    ws_fb_n = 1;
    ws_fb_base[0] = 320;
    feedback_from_buffer_320();
}

// A reveal-clear tagged rectangle drawn into a viewport inside the shown
// picture (not a display buffer's origin) clears the margins of the
// picture's surface.
TEST_F(WsNwAdjust, Gp0MarginClearOnTheShownPicture) {
    gpu_write_gp1(0x03000000u);  // display on
    send({0xE3000000u | 16u, 0xE4000000u | 303u | (239u << 10)});
    sw_wide_clear(0, 0, 240, 0x001F);
    reveal_clear_rows_100_to_109(288);
}

// The black line between the halves of a split screen is drawn into VRAM
// but not onto the wide surface; the same quad without a split is drawn onto
// both.
TEST_F(WsNwAdjust, Gp0SplitDividerStaysOffTheWideSurface) {
    auto divider = [](int y0, int y1) { send({0x28000000u, xy(159, y0), xy(161, y0), xy(159, y1), xy(161, y1)}); };
    split_screen_local_left_half();
    green_wide_picture();
    ASSERT_EQ(ws_nw_configured_offset(), kSplitMargin);
    divider(0, 240);
    EXPECT_EQ(px(160, 100), 0x0000) << "drawn";
    EXPECT_EQ(wide_at(160, 100, kSplitMargin), 0xFF00FF00u) << "not on the wide surface";
    auto wide_at_centre = [](int y) { return wide_at(160, y); };

    gpu_ws_set_netplay_local_viewport(0, 0);
    divider(0, 240);
    EXPECT_EQ(wide_at_centre(100), 0xFF000000u) << "without a split it is an ordinary quad";
    split_recent_left_age = split_recent_right_age = 255;
    gpu_ws_config_reset();
}

// The divider drawn as a vertical flat line: kept off the wide surface on a
// split screen, an ordinary line without one; a shaded line is never it.
TEST_F(WsNwAdjust, Gp0SplitDividerLineStaysOffTheWideSurface) {
    constexpr uint32_t kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;
    split_screen_local_left_half();
    green_wide_picture();
    ASSERT_EQ(ws_nw_configured_offset(), kSplitMargin);
    auto split_at = [](int x) { return wide_at(x, 100, kSplitMargin); };
    send({0x40000000u, xy(160, 239), xy(160, 0)});
    EXPECT_EQ(px(160, 100), 0x0000) << "drawn";
    EXPECT_EQ(split_at(160), kGreen) << "not on the wide surface";
    send({0x50000000u, xy(161, 0), 0x00000000u, xy(161, 239)});
    EXPECT_EQ(split_at(161), kBlack) << "a shaded line is drawn wide";
    send({0x40000000u, xy(162, 0), xy(162, 239)});
    EXPECT_EQ(split_at(162), kBlack) << "off the centre it is an ordinary line";
    send({0x40000000u, xy(159, 10), xy(159, 239)});
    EXPECT_EQ(split_at(159), kBlack) << "short of the top it is an ordinary line";

    gpu_ws_set_netplay_local_viewport(0, 0);
    send({0x40000000u, xy(160, 0), xy(160, 239)});
    EXPECT_EQ(wide_at(160, 100), kBlack) << "without a split it is an ordinary line";
    split_recent_left_age = split_recent_right_age = 255;
    gpu_ws_config_reset();
}

// HUD lines move out to the new screen edges like the other HUD items.
TEST_F(WsNwAdjust, Gp0LinesTakeTheHudShift) {
    ws_nw_sync_target();
    sw_wide_clear(0, 0, 240, 0x03E0);
    gpu_ws_set_nw_hud_corners(1);
    send({0x400000FFu, xy(10, 50), xy(30, 50)});  // centre in the left third
    std::vector<uint32_t> row(426);
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 50, 1), 426);
    EXPECT_EQ(row[53 - 43], 0xFFFF0000u) << "moved left by the reveal";
    EXPECT_EQ(row[53 - 23], 0xFFFF0000u);
    EXPECT_EQ(row[53 + 10], 0xFF00FF00u) << "not where the guest put it";
    send({0x400000FFu, xy(150, 60), xy(170, 60)});  // centre third: stays
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 60, 1), 426);
    EXPECT_EQ(row[53 + 160], 0xFFFF0000u);
}

// Triangles, Gouraud quads and textured quads take the native-wide steps of
// their kind: the HUD shift, the backdrop stretch and radial masks, and the
// reveal-edge fills with the quad's first texel.
TEST_F(WsNwAdjust, Gp0TrianglesAndOtherQuadsTakeTheNativeWideSteps) {
    ws_nw_sync_target();
    sw_wide_clear(0, 0, 240, 0x03E0);  // green margins
    constexpr uint32_t G = 0xFF00FF00u, R = 0xFFFF0000u;
    std::vector<uint32_t> row(426);
    auto at = [&](int x, int y) {
        EXPECT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, y, 1), 426);
        return row[static_cast<size_t>(53 + x)];
    };

    gpu_ws_set_nw_hud_corners(1);
    send({0x200000FFu, xy(10, 40), xy(30, 40), xy(10, 48)});  // centre in the left third
    EXPECT_EQ(at(-42, 41), R) << "a HUD triangle moves left by the reveal";
    EXPECT_NE(at(11, 41), R);
    gpu_ws_set_nw_hud_corners(0);

    // A full-screen Gouraud quad is a backdrop: stretched over the widened width.
    const std::vector<uint32_t> backdrop = {0x380000FFu, xy(0, 0), 0xFFu, xy(320, 0), 0xFFu, xy(0, 240), 0xFFu,
                                            xy(320, 240)};
    send(backdrop);
    EXPECT_EQ(at(-50, 120), G) << "backdrop stretch is off";
    gpu_ws_set_nw_backdrop(1);
    send(backdrop);
    EXPECT_EQ(at(-50, 120), R);
    EXPECT_EQ(at(370, 120), R);
    gpu_ws_set_nw_backdrop(0);

    // A radial mask drawn as a Gouraud quad is scaled about the centre.
    sw_wide_clear(0, 0, 240, 0x03E0);
    put_packet(0x1000, {0x380000FFu, xy(40, 100), 0xFFu, xy(280, 100), 0xFFu, xy(40, 140), 0xFFu, xy(280, 140)});
    gpu_ws_tag_radial_screen_mask_quad(0x1000, 2.0f);
    gpu_ws_draw_set_margin(53);
    run(0x1000);
    EXPECT_EQ(at(-50, 120), R) << "40..280 scaled by 2 about 160 reaches -80..400";

    // A textured band tagged for reveal edges fills both sides in its rows.
    sw_wide_clear(0, 0, 240, 0x03E0);
    upload(768, 0, 4, 4, std::vector<uint16_t>(16, 0x001F));  // red texels on page 12
    const uint32_t page = static_cast<uint32_t>(kPage15) << 16;
    put_packet(0x1100, {0x2D808080u, xy(0, 100), uvw(0, 0, 0), xy(320, 100), page | 0x0000u, xy(0, 110), 0u,
                        xy(320, 110), 0u});
    gpu_ws_tag_reveal_edge_quad(0x1100, 3);
    run(0x1100);
    EXPECT_EQ(at(-50, 105), R);
    EXPECT_EQ(at(370, 105), R);
    EXPECT_EQ(at(-50, 112), G) << "only its own rows";
}

// Flat quads through GP0 onto the display buffer's wide surface: a reveal
// edge and a screen mask continue into the revealed sides in their own rows,
// a whole-display quad covers the widened width, an untagged band does not.
TEST_F(WsNwAdjust, Gp0FlatQuadsReachTheRevealedSides) {
    ws_nw_sync_target();
    sw_wide_clear(0, 0, 240, 0x03E0);  // green margins
    auto quad = [](int x0, int y0, int x1, int y1) {
        return std::vector<uint32_t>{0x280000FFu, xy(x0, y0), xy(x1, y0), xy(x0, y1), xy(x1, y1)};
    };
    std::vector<uint32_t> row(426);
    auto row_at = [&](int y) {
        EXPECT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, y, 1), 426);
        return std::vector<uint32_t>{row[0], row[52], row[213], row[373], row[425]};
    };
    constexpr uint32_t G = 0xFF00FF00u, R = 0xFFFF0000u;

    put_packet(0x1000, quad(0, 100, 320, 120));
    run(0x1000);
    EXPECT_EQ(row_at(110), (std::vector<uint32_t>{G, G, R, G, G})) << "an untagged band stays in the picture";
    gpu_ws_tag_reveal_edge_quad(0x1000, 3);
    run(0x1000);
    EXPECT_EQ(row_at(110), (std::vector<uint32_t>{R, R, R, R, R}));
    EXPECT_EQ(row_at(125), (std::vector<uint32_t>{G, G, G, G, G}));

    put_packet(0x1100, quad(0, 0, 320, 20));
    gpu_ws_tag_screen_mask_quad(0x1100);
    run(0x1100);
    EXPECT_EQ(row_at(10), (std::vector<uint32_t>{R, R, R, R, R})) << "a bar from the top";
    EXPECT_EQ(row_at(30)[0], G);

    sw_wide_clear(0, 0, 240, 0x03E0);
    put_packet(0x1200, quad(0, 0, 320, 240));
    run(0x1200);
    EXPECT_EQ(row_at(200), (std::vector<uint32_t>{R, R, R, R, R})) << "a whole-display quad is widened";
}

}  // namespace

// A HUD-tagged item lands on the edge of the widened screen the view shows:
// the view's shift is taken off its move; with a 2D background arena the
// world items stay with the scenery.
TEST_F(WsNwAdjust, HudRoleTakesTheViewShiftAndWorldItemsStay) {
    put_packet(0x1000, {0x60202020u, xy(10, 10), xy(20, 10)});
    gpu_ws_tag_hud_primitive(0x1000, -1);
    gpu_ws_tag_world_primitive(0x1000, 1);
    executing(0x1000);
    EXPECT_EQ(ws_nw_hud_shift(10, 20), -53);
    gpu_ws_set_manual_view_anchor(1, 20);  // left reveal 73, right 33
    EXPECT_EQ(ws_nw_hud_shift(10, 20), -73);
    gpu_ws_tag_hud_primitive(0x1000, 1);
    EXPECT_EQ(ws_nw_hud_shift(290, 20), 33);
    gpu_ws_bg2d_set_host_arena(0x100000, 4096);
    EXPECT_EQ(ws_nw_hud_shift(290, 20), 0) << "a world item of a 2D background";
    gpu_ws_bg2d_set_host_arena(0, 0);

    // Through the rectangle executor.
    ws_nw_sync_target();
    sw_wide_clear(0, 0, 240, 0x03E0);
    put_packet(0x1100, {0x600000FFu, xy(10, 50), xy(20, 4)});
    gpu_ws_tag_hud_primitive(0x1100, -1);
    run(0x1100);
    std::vector<uint32_t> row(426);
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 51, 1), 426);
    gpu_ws_set_manual_view_anchor(0, 0);
    // The view puts the guest's x 0 on column 73; the item keeps the window
    // columns it has without a view shift.
    EXPECT_EQ(row[10], 0xFFFF0000u) << "moved by the left reveal of the view";
    EXPECT_EQ(row[29], 0xFFFF0000u);
    EXPECT_NE(row[30], 0xFFFF0000u);
}

// On the right half of a split screen the corner rule, the backdrop stretch
// and the full-screen rectangle measure from that half's left edge.
TEST_F(WsNwAdjust, SplitRightHalfRulesMeasureFromItsLeftEdge) {
    gpu_ws_set_netplay_local_viewport(1, 1);
    split_recent_left_age = split_recent_right_age = 0;
    gpu_write_gp1(0x03000000u);
    gpu_ws_configure(16, 9, 0, 0, 2);
    ASSERT_EQ(gpu_ws_netplay_local_viewport_base_x(), 160);
    ASSERT_EQ(ws_disp_w(), 160);
    const int32_t R = ws_nw_configured_offset();
    ASSERT_EQ(R, kSplitMargin);

    put_packet(0x1000, {0x60202020u, xy(170, 10), xy(20, 10)});
    executing(0x1000);
    gpu_ws_set_nw_hud_corners(1);
    const struct {
        int32_t x, shift;
    } corners[] = {{170, -R}, {230, 0}, {290, R}};
    for (const auto& c : corners) EXPECT_EQ(ws_nw_hud_shift(c.x, 20), c.shift) << c.x;
    gpu_ws_set_nw_hud_corners(0);

    gpu_ws_set_nw_backdrop(1);
    int32_t bx[4] = {160, 320, 160, 320}, by[4] = {0, 0, 240, 240};
    ws_nw_backdrop_stretch_quad(bx, by);
    EXPECT_EQ(bx[0], 160 - R);
    EXPECT_EQ(bx[1], 320 + R);

    int32_t fx = 160, fw = 160;
    ws_expand_fullscreen_rect(&fx, 0, &fw, 240);
    EXPECT_EQ(fx, 160 - R);
    EXPECT_EQ(fw, 160 + 2 * R);

    gpu_ws_set_netplay_local_viewport(0, 0);
    split_recent_left_age = split_recent_right_age = 255;
    gpu_ws_config_reset();
}

// A flat quad counts as full screen only from the display's left edge to
// the shown width, so over the left half of a split screen it is widened
// over that half's revealed sides and over the right half alone it keeps its
// own columns; a flat rectangle over either whole half is widened, the right
// half's measured from its own left edge.
TEST_F(WsNwAdjust, Gp0SplitHalfWholeQuadAndRectangle) {
    const struct {
        int side, x0;
        bool quad_widened;
    } halves[] = {{0, 0, true}, {1, 160, false}};
    for (const auto& half : halves) {
        gpu_ws_set_netplay_local_viewport(1, half.side);
        split_recent_left_age = split_recent_right_age = 0;
        gpu_write_gp1(0x03000000u);
        gpu_ws_configure(16, 9, 0, 0, 2);
        ws_nw_sync_target();
        ASSERT_EQ(gpu_ws_netplay_local_viewport_base_x(), half.x0);
        ASSERT_EQ(ws_nw_configured_offset(), kSplitMargin);
        auto row_at = [&](int y) {
            std::vector<uint32_t> row(426);
            EXPECT_EQ(sw_render_wide_display(row.data(), 426 * 4, half.x0, y, 1), 426);
            return row;
        };
        sw_wide_clear(half.x0, 0, 240, 0x03E0);
        send({0x280000FFu, xy(half.x0, 0), xy(half.x0 + 160, 0), xy(half.x0, 240), xy(half.x0 + 160, 240)});
        std::vector<uint32_t> row = row_at(100);
        for (int column : {kSplitMargin, 213, kSplitMargin + 159})
            EXPECT_EQ(row[static_cast<size_t>(column)], 0xFFFF0000u) << "half " << half.side << " column " << column;
        for (int column : {0, kSplitMargin - 1, kSplitMargin + 160, 425})
            EXPECT_EQ(row[static_cast<size_t>(column)] == 0xFFFF0000u, half.quad_widened)
                << "quad, half " << half.side << " column " << column;

        sw_wide_clear(half.x0, 0, 240, 0x03E0);
        send({0x600000FFu, xy(half.x0, 0), xy(160, 240)});
        row = row_at(100);
        for (int column : {0, kSplitMargin - 1, 213, kSplitMargin + 160, 425})
            EXPECT_EQ(row[static_cast<size_t>(column)], 0xFFFF0000u) << "rectangle, half " << half.side << " column " << column;
        gpu_ws_set_netplay_local_viewport(0, 0);
        split_recent_left_age = split_recent_right_age = 255;
        gpu_ws_config_reset();
    }
}
