// Native-wide geometry: reveal, presented width, the renderer's draw target
// and the widened drawing range.
#include <gtest/gtest.h>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/gpu_ws_native_wide.h"
#include "runtime/gpu/sw_renderer.h"
#include "ws_draw_fixture.h"

using namespace Tamarind::gputest;

namespace {

using WsNativeWide = WsDrawTest;

TEST_F(WsNativeWide, RevealAndPresentedWidth) {
    display_320x240();
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_EQ(info.width, 320u);
    EXPECT_EQ(ws_nw_configured_offset(), 0) << "widescreen off";
    EXPECT_EQ(ws_nw_extra(), 0);
    EXPECT_EQ(ws_native_wide_active(), 0);

    struct Case {
        int mode, num, den, reveal, presented;
    };
    const Case cases[] = {{2, 16, 9, 53, 426}, {2, 4, 3, 0, 320}, {1, 16, 9, 0, 320}, {2, 28, 15, 64, 448}};
    for (const Case& c : cases) {
        configure(c.mode, c.num, c.den, 1, 1);
        EXPECT_EQ(ws_nw_configured_offset(), c.reveal) << c.num << ":" << c.den;
        EXPECT_EQ(ws_nw_extra(), 2 * c.reveal);
        EXPECT_EQ(ws_nw_present_width(), c.presented);
    }
}

TEST_F(WsNativeWide, WidenedRangeReachesBothRevealedSides) {
    display_320x240();
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10)});
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    int32_t l = 0, r = 0;
    ws_widened_draw_range(WS_RANGE_LAYOUT, 0, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 319) << "narrow without native wide";

    configure(2, 28, 15, 1, 1);  // reveal 64
    ws_widened_draw_range(WS_RANGE_LAYOUT, 0, &l, &r);
    EXPECT_EQ(l, -64);
    EXPECT_EQ(r, 383);
    ws_widened_draw_range(WS_RANGE_LAYOUT, 10, &l, &r);
    EXPECT_EQ(l, -74) << "a view shift right widens the left side";
    EXPECT_EQ(r, 383);

    send({0xE3000000u | 5u});  // drawing area off the display buffer
    ws_widened_draw_range(WS_RANGE_LAYOUT, 0, &l, &r);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(r, 319);
}

TEST_F(WsNativeWide, SyncTargetSelectsTheDisplayBuffersSurface) {
    display_320x240();
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10)});
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    configure(2, 16, 9, 1, 1);
    ws_nw_sync_target();
    EXPECT_EQ(sw_wide_width(), 426);
    sw_draw_flat_triangle(-40, 10, -20, 10, -30, 30, 0x7C00);
    std::vector<uint32_t> row(426);
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 15, 1), 426);
    EXPECT_EQ(row[53 - 30], 0xFF0000FFu) << "x -30 lands in the left band";

    configure(0, 4, 3, 1, 1);
    ws_nw_sync_target();
    sw_draw_flat_triangle(-40, 40, -20, 40, -30, 60, 0x03E0);
    sw_render_wide_display(row.data(), 426 * 4, 0, 45, 1);
    EXPECT_EQ(row[23], 0xFF000000u) << "no wide target once widescreen is off";
    sw_wide_configure(0, 0);
}

// Through GP0: a triangle wholly left of the display buffer passes the
// widened drawing-area test and lands in the left band; without native wide
// it is dropped.
TEST_F(WsNativeWide, Gp0TriangleLeftOfThePictureReachesTheLeftBand) {
    display_320x240();
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    configure(2, 16, 9, 1, 1);
    ws_nw_sync_target();
    send({0x20000000u | rgb(255, 0, 0), xy(-50, 100), xy(-20, 100), xy(-40, 130)});
    std::vector<uint32_t> row(426);
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 110, 1), 426);
    EXPECT_EQ(row[53 - 40], 0xFFFF0000u);
    EXPECT_EQ(row[53 + 10], 0xFF000000u);

    configure(0, 4, 3, 1, 1);
    ws_nw_sync_target();
    sw_wide_configure(426, 53);
    sw_wide_set_target(0);
    send({0x20000000u | rgb(0, 255, 0), xy(-50, 200), xy(-20, 200), xy(-40, 230)});
    ASSERT_EQ(sw_render_wide_display(row.data(), 426 * 4, 0, 210, 1), 426);
    EXPECT_EQ(row[53 - 40], 0xFF000000u) << "outside the plain drawing area: dropped";
    sw_wide_configure(0, 0);
}

}  // namespace

// Double buffering: when the game moves its drawing area to the other
// display buffer, the renderer draws onto that buffer's wide surface; the
// buffer drawn before keeps its own.
TEST_F(WsNativeWide, TheWideTargetFollowsTheDrawingArea) {
    display_320x240();
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    ws_fb_n = 2;
    ws_fb_base[0] = 0;
    ws_fb_base[1] = 320;
    configure(2, 16, 9, 1, 1);
    ws_nw_sync_target();
    auto wide_row = [](int base, int y) {
        std::vector<uint32_t> row(426);
        EXPECT_EQ(sw_render_wide_display(row.data(), 426 * 4, base, y, 1), 426);
        return row;
    };
    send({0x60000000u | rgb(255, 0, 0), xy(-40, 10), xy(20, 4)});
    EXPECT_EQ(wide_row(0, 11)[53 - 30], 0xFFFF0000u) << "left band of the first buffer";

    // The second buffer, the offset moved with it.
    send({0xE3000000u | 320u, 0xE4000000u | 639u | (239u << 10), 0xE5000000u | 320u});
    send({0x60000000u | rgb(0, 0, 255), xy(-40, 20), xy(20, 4)});
    send({0x60000000u | rgb(0, 255, 0), xy(300, 20), xy(60, 4)});
    const std::vector<uint32_t> second = wide_row(320, 21);
    EXPECT_EQ(second[53 - 30], 0xFF0000FFu) << "left band of the second buffer";
    EXPECT_EQ(second[53 + 330], 0xFF00FF00u) << "right band of the second buffer";
    const std::vector<uint32_t> first = wide_row(0, 21);
    for (int x : {0, 53 - 30, 53 + 285, 53 + 300, 53 + 330, 425})
        EXPECT_EQ(first[x], 0xFF000000u) << "first buffer, x " << x;
    sw_wide_configure(0, 0);
}
