// The netplay local viewport: the split screen's recency and gate, the
// widened layout of one half, and the width sites of the projection
// renderer.
#include "psx_memory.h"
#include "runtime/core/bus_hooks.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"

namespace Tamarind::test {
namespace {

class WsLocalView : public WsTest {
protected:
    static void split_seen(uint8_t left, uint8_t right) {
        split_recent_left_age = left;
        split_recent_right_age = right;
    }
};

TEST_F(WsLocalView, OneHalfIsShownWidened) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_set_netplay_local_viewport(1, 1);
    split_seen(3, 9);
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 0) << "the right half is 9 frames old";
    EXPECT_EQ(gpu_ws_netplay_local_viewport_width(), 0);
    EXPECT_EQ(ws_cull_half_width(), 160);
    split_seen(3, 8);
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 1);
    int32_t x = -1, half = 0, width = 0, extra = 0;
    ASSERT_EQ(ws_local_viewport_layout(&x, &half, &width, &extra), 1);
    EXPECT_EQ(x, 160) << "port 1 is the right half";
    EXPECT_EQ(half, 160);
    EXPECT_EQ(width, 426);
    EXPECT_EQ(extra, 133);
    EXPECT_EQ(gpu_ws_netplay_local_viewport_base_x(), 160);
    EXPECT_EQ(ws_cull_half_width(), 80) << "each player's half is the screen";
    display_depth = 1;
    EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 0) << "a movie has no split";
    display_depth = 0;
    gpu_ws_set_netplay_local_viewport(1, 0);
    EXPECT_EQ(gpu_ws_netplay_local_viewport_base_x(), 0);
    gpu_ws_configure(4, 3, 0, 0, 2);
    EXPECT_EQ(gpu_ws_netplay_local_viewport_width(), 0) << "nothing to widen at 4:3";
}

TEST_F(WsLocalView, TheStateGateDecidesWhenTheSplitCounts) {
    split_seen(0, 0);
    const uint32_t values[] = {7};
    gpu_ws_set_local_viewport_state_gate(0, values, 1);
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 1) << "address 0 is no gate";
    gpu_ws_set_local_viewport_state_gate(0x80010000u, nullptr, 0);
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 1) << "no values is no gate";
}

TEST_F(WsLocalView, WidthSitesWidenTheHalfWidthInXScaleMode) {
    ws_xscale(16, 9);
    gpu_ws_set_netplay_local_viewport(1, 0);
    split_seen(1, 1);
    const uint32_t sites[] = {0x80012000u};
    gpu_ws_set_local_viewport_width_sites(sites, 1);
    EXPECT_EQ(psx_ws_is_local_viewport_width_site(0xA0012000u), 1);
    EXPECT_EQ(psx_ws_is_local_viewport_width_site(0x80012004u), 0);
    EXPECT_EQ(psx_ws_local_viewport_width(160), 214u) << "ceil(640 / 3)";
    EXPECT_EQ(psx_ws_local_viewport_width(150), 150u);
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(psx_ws_local_viewport_width(160), 160u);
}

// Only the opaque black line at the display's centre, spanning its height
// with the drawing offset added, is the divider between the halves.
TEST_F(WsLocalView, OnlyAnOpaqueBlackLineAtTheCentreIsTheDivider) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    ws_split_screen(0);
    struct Case {
        int x0, y0, x1, y1;
        uint16_t colour;
        int semi, offset, want;
    } cases[] = {
        {159, 0, 161, 240, 0, 0, 0, 1},      {160, 0, 161, 240, 0, 0, 0, 1},  {158, 0, 161, 240, 0, 0, 0, 0},
        {159, 0, 162, 240, 0, 0, 0, 0},      {160, 0, 160, 240, 0, 0, 0, 0},  {159, 1, 161, 240, 0, 0, 0, 0},
        {159, 0, 161, 239, 0, 0, 0, 0},      {159, 0, 161, 240, 0x4210, 0, 0, 0}, {159, 0, 161, 240, 0, 1, 0, 0},
        {149, 0, 151, 240, 0, 0, 10, 1},
    };
    for (const Case& c : cases) {
        draw_offset_x = c.offset;
        EXPECT_EQ(ws_local_viewport_divider(c.x0, c.y0, c.x1, c.y1, c.colour, c.semi), c.want)
            << c.x0 << ".." << c.x1 << " y " << c.y0 << ".." << c.y1 << " colour " << c.colour << " semi " << c.semi;
    }
    draw_offset_x = 0;
    split_seen(0, 9);
    EXPECT_EQ(ws_local_viewport_divider(159, 0, 161, 240, 0, 0), 0) << "no split";
}

// The local half is a drawing target when the drawing area reaches into its
// columns; the whole picture is one when the area overlaps the display.
TEST_F(WsLocalView, TheDrawTargetsFollowTheDrawingArea) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    ws_split_screen(1);
    struct Case {
        uint32_t left, top, right, bottom;
        int local, display;
    } cases[] = {
        {160, 0, 319, 239, 1, 1}, {0, 0, 159, 239, 0, 1}, {0, 0, 160, 239, 1, 1},
        {319, 0, 400, 239, 1, 1}, {320, 0, 400, 239, 0, 0}, {160, 10, 319, 9, 0, 1},
        {160, 240, 319, 300, 1, 0},
    };
    for (const Case& c : cases) {
        draw_area_left = c.left;
        draw_area_top = c.top;
        draw_area_right = c.right;
        draw_area_bottom = c.bottom;
        int32_t x = -1;
        EXPECT_EQ(ws_local_viewport_draw_target(&x), c.local) << c.left << ".." << c.right << " y " << c.top << ".." << c.bottom;
        if (c.local) EXPECT_EQ(x, 160) << "port 1 draws into the right half";
        x = -1;
        EXPECT_EQ(ws_display_viewport_draw_target(&x), c.display) << c.left << ".." << c.right << " y " << c.top << ".." << c.bottom;
        if (c.display) EXPECT_EQ(x, 0);
    }
    draw_area_left = draw_area_top = draw_area_right = draw_area_bottom = 0;
}

// A list that is not there stores no site, whatever count comes with it,
// and forgets the sites stored before.
TEST_F(WsLocalView, AMissingWidthSiteListStoresNoSite) {
    const uint32_t sites[] = {0x80012000u};
    gpu_ws_set_local_viewport_width_sites(sites, 1);
    ASSERT_EQ(gpu_ws_local_viewport_width_site_count(), 1);
    gpu_ws_set_local_viewport_width_sites(nullptr, 3);
    EXPECT_EQ(gpu_ws_local_viewport_width_site_count(), 0);
    EXPECT_EQ(psx_ws_is_local_viewport_width_site(0x80012000u), 0);
    EXPECT_EQ(psx_ws_is_local_viewport_width_site(0), 0);
}

// 1 : 2^30 reduces to 4 * 2^30 : 3, whose numerator does not fit 32 bits:
// the width is left as the guest loaded it rather than divided by it.
TEST_F(WsLocalView, AnXScaleWhoseNumeratorDoesNotFitLeavesTheWidthAsLoaded) {
    ws_xscale(1, 1 << 30);
    gpu_ws_set_netplay_local_viewport(1, 0);
    split_seen(1, 1);
    EXPECT_EQ(psx_ws_local_viewport_width(160), 160u);
    EXPECT_EQ(psx_ws_local_viewport_width(150), 150u);
}

// The state gates' guest words are host reads: a replaying load/store
// shadow neither answers them nor loses an entry of the guest's log to them.
class WsGateWord : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        ws_reset_all();
    }
    void TearDown() override {
        g_ls_mode = 0;
        psx_bus_set_recorders(nullptr);
        psx_watch_refresh_for_test();
        ws_reset_all(false);
        MachineCoreTest::TearDown();
    }
};

TEST_F(WsGateWord, TheStateGatesReadTheirWordWithoutAGuestLoad) {
    static int replayed;
    replayed = 0;
    const PsxBusRecorders recorders = {[](uint32_t, int, uint32_t) {
                                           ++replayed;
                                           return 0x5A5Au;
                                       },
                                       nullptr, nullptr, nullptr, nullptr};
    psx_write_word(0x80060000u, 7);
    const uint32_t values[] = {7};
    gpu_ws_set_local_viewport_state_gate(0x80060000u, values, 1);
    gpu_ws_set_gameplay_state_gate(0x80060000u, values, 1);
    split_recent_left_age = split_recent_right_age = 0;
    psx_bus_set_recorders(&recorders);
    g_ls_mode = 2;
    psx_watch_refresh_for_test();
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 1) << "the word in RAM, 7, is accepted";
    EXPECT_EQ(ws_game_mode(), 1);
    EXPECT_EQ(replayed, 0);
}

}  // namespace
}  // namespace Tamarind::test
