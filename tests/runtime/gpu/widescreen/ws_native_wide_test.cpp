// Native-wide geometry: reveal, presented width, the renderer's draw target
// and the widened drawing range.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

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

namespace {

// The widths under the netplay local viewport of a split screen. While its
// layout is laid out the picture is the local player's half of the display,
// presented at the layout's widened width; chosen but not laid out, or not
// chosen, it is the whole display.
class WsNativeWideSplit : public WsDrawTest {
protected:
    void TearDown() override {
        gpu_ws_set_netplay_local_viewport(0, 0);
        gpu_ws_set_local_viewport_state_gate(0, nullptr, 0);
        gpu_ws_set_native_scene_predicate(nullptr);
        split_recent_left_age = split_recent_right_age = 255;
        sw_wide_configure(0, 0);
        gpu_ws_config_reset();
        WsDrawTest::TearDown();
    }
};

int frame_at_43() { return 1; }

constexpr uint32_t kGateAddr = 0x80010000u;

TEST_F(WsNativeWideSplit, WidthsFollowTheLocalLayout) {
    struct Case {
        const char* name;
        uint32_t hres;  // GP1 0x08 horizontal resolution bits
        int num, den;
        bool chosen, seen, gate_refuses, at_43;
        int port;
        int shown, reveal, extra, presented;
        int surface;  // width the renderer's wide surfaces get; 0 when none is configured
    };
    const Case cases[] = {
        {"no split", 1, 16, 9, false, true, false, false, 0, 320, 53, 106, 426, 426},
        {"split laid out", 1, 16, 9, true, true, false, false, 0, 160, 133, 266, 426, 426},
        {"split laid out, right half", 1, 16, 9, true, true, false, false, 1, 160, 133, 266, 426, 426},
        {"split chosen, not seen lately", 1, 16, 9, true, false, false, false, 0, 320, 53, 106, 426, 426},
        {"split chosen, gate refuses", 1, 16, 9, true, true, true, false, 0, 320, 53, 106, 426, 426},
        {"split laid out, frame at 4:3", 1, 16, 9, true, true, false, true, 0, 160, 133, 0, 426, 0},
        {"no split, frame at 4:3", 1, 16, 9, false, true, false, true, 0, 320, 53, 0, 320, 0},
        {"no split at 28:15", 1, 28, 15, false, true, false, false, 0, 320, 64, 128, 448, 448},
        {"split laid out at 28:15", 1, 28, 15, true, true, false, false, 0, 160, 144, 288, 448, 448},
        // A 256-wide display: the half's own layout is 340 wide, the whole
        // display widened 342.
        {"no split, 256 wide", 0, 16, 9, false, true, false, false, 0, 256, 43, 86, 342, 342},
        {"split laid out, 256 wide", 0, 16, 9, true, true, false, false, 0, 128, 106, 212, 340, 340},
    };
    gpu_write_gp1(0x03000000u);  // display on
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    const uint32_t accepted = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_write_gp1(0x08000000u | c.hres);
        psx_write_word(kGateAddr, c.gate_refuses ? 8u : accepted);
        gpu_ws_set_local_viewport_state_gate(kGateAddr, &accepted, 1);
        gpu_ws_set_native_scene_predicate(c.at_43 ? frame_at_43 : nullptr);
        gpu_ws_configure(c.num, c.den, 0, 0, 2);
        gpu_ws_set_netplay_local_viewport(c.chosen ? 1 : 0, c.port);
        split_recent_left_age = split_recent_right_age = c.seen ? 0 : 255;

        EXPECT_EQ(ws_disp_w(), c.shown);
        EXPECT_EQ(gpu_ws_display_width(), c.shown);
        EXPECT_EQ(ws_nw_configured_offset(), c.reveal);
        EXPECT_EQ(ws_nw_extra(), c.extra);
        EXPECT_EQ(ws_nw_present_width(), c.presented);
        const bool laid_out = c.chosen && c.seen && !c.gate_refuses;
        EXPECT_EQ(ws_nw_present_base(), laid_out ? c.shown * c.port : 0) << "the surface presented";

        sw_wide_configure(0, 0);
        ws_nw_sync_target();
        ASSERT_EQ(sw_wide_width(), c.surface);
        if (c.surface == 0) continue;
        // The 4:3 picture (or the half) starts on the surface's column reveal.
        const int base = c.chosen && c.seen && !c.gate_refuses ? 160 * c.port : 0;
        sw_wide_set_target(base);
        sw_draw_flat_rect(base, 5, 1, 1, 0x7C00);
        std::vector<uint32_t> row(static_cast<size_t>(c.surface));
        ASSERT_EQ(sw_render_wide_display(row.data(), c.surface * 4, base, 5, 1), c.surface);
        const auto lit = std::find_if(row.begin(), row.end(), [](uint32_t p) { return p != 0xFF000000u; });
        EXPECT_EQ(lit - row.begin(), c.reveal) << "the picture's first column on the surface";
    }
}

}  // namespace
