// The adaptive native-wide view over guest RAM: the symmetric reveal, the
// camera-anchored sample near a level's limits, per-layer and per-packet
// views, the stream hooks' widened ranges and the ring refill checked by
// its own validator.
#include <cstdint>

#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/core/machine_fixture.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"
#include "tests/runtime/gpu/gpu_test_support.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCamera = 0x80060000u, kMin = 0x80060002u, kMax = 0x80060004u, kActive = 0x80060006u;

testing::AssertionResult same(const WsView& v, WsView want) {
    if (v.left == want.left && v.right == want.right && v.shift == want.shift && v.pad_left == want.pad_left &&
        v.pad_right == want.pad_right)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "{" << v.left << ", " << v.right << ", " << v.shift << ", " << v.pad_left
                                       << ", " << v.pad_right << "}";
}

class WsAdaptive : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        ws_reset_all();
        gpu_ws_adaptive_reset();
        s_frame_count = 100;
        gpu_ws_configure(16, 9, 0, 0, 2);  // reveal 53 a side on the 320-wide display
    }
    void TearDown() override {
        gpu_ws_adaptive_reset();
        ws_reset_all(false);
        gp0_cmd_source_addr = 0xFFFFFFFFu;
        s_frame_count = 0;
        MachineCoreTest::TearDown();
    }
    static WsView current() {
        WsView v;
        return *ws_view_current(&v);
    }
    static void anchor(int16_t camera, int16_t min, int16_t max, uint8_t active = 1) {
        psx_write_half(kCamera, static_cast<uint16_t>(camera));
        psx_write_half(kMin, static_cast<uint16_t>(min));
        psx_write_half(kMax, static_cast<uint16_t>(max));
        psx_write_byte(kActive, active);
        gpu_ws_set_view_anchor(kCamera, kMin, kMax, kActive);
    }
};

TEST_F(WsAdaptive, WithoutAnAnchorTheViewIsTheSymmetricReveal) {
    EXPECT_TRUE(same(current(), {53, 53, 0, 0, 0}));
    ws_present_43(true);
    EXPECT_TRUE(same(current(), {0, 0, 0, 0, 0})) << "a frame shown at 4:3";
    ws_present_43(false);
    ws_xscale(16, 9);
    EXPECT_TRUE(same(current(), {0, 0, 0, 0, 0})) << "x-scale mode";
}

TEST_F(WsAdaptive, TheSampleShiftsTheRevealAwayFromTheLevelsEdges) {
    struct Case {
        int16_t camera, min, max;
        uint8_t active;
        WsView want;
    } const cases[] = {
        {20, 0, 1000, 1, {20, 86, -33, 0, 0}},   // near the left limit
        {60, 0, 60, 1, {60, 0, 30, 23, 23}},     // at the right limit of a short level
        {500, 0, 1000, 1, {53, 53, 0, 0, 0}},    // room on both sides
        {20, 0, 1000, 0, {53, 53, 0, 0, 0}},     // the view is not active
        {1200, 0, 1000, 1, {53, 53, 0, 0, 0}},   // camera past the limit
        {20, 100, 50, 1, {53, 53, 0, 0, 0}},     // bounds the wrong way round
    };
    for (const Case& c : cases) {
        anchor(c.camera, c.min, c.max, c.active);
        EXPECT_TRUE(same(current(), {53, 53, 0, 0, 0})) << "nothing sampled yet";
        ws_view_sample();
        EXPECT_TRUE(same(current(), c.want)) << c.camera << " in " << c.min << ".." << c.max;
    }
    anchor(20, 0, 1000);
    gpu_ws_set_view_bounds_override(1, -100, 1000);
    ws_view_sample();
    EXPECT_TRUE(same(current(), {53, 53, 0, 0, 0})) << "the override's bounds leave room";
    s_frame_count = 101;
    EXPECT_TRUE(same(current(), {53, 53, 0, 0, 0}));
    gpu_ws_set_view_bounds_override(0, 0, 0);
    ws_view_sample();
    s_frame_count = 102;
    EXPECT_TRUE(same(current(), {20, 86, -33, 0, 0})) << "still fresh the frame after";
    s_frame_count = 103;
    EXPECT_TRUE(same(current(), {53, 53, 0, 0, 0})) << "two frames old";
}

TEST_F(WsAdaptive, ManualAnchorAndBoundsOverride) {
    EXPECT_EQ(gpu_ws_set_manual_view_anchor(0, 0), 0) << "already off";
    gpu_ws_set_manual_view_anchor(1, 500);
    EXPECT_TRUE(same(current(), {106, 0, 53, 0, 0})) << "clamped to the reveal";
    gpu_ws_set_manual_view_anchor(1, -10);
    EXPECT_TRUE(same(current(), {43, 63, -10, 0, 0}));
    gpu_ws_set_manual_view_anchor(0, 0);
    EXPECT_TRUE(same(current(), {53, 53, 0, 0, 0}));
    EXPECT_EQ(gpu_ws_set_view_bounds_override(1, 10, 5), 0);
    EXPECT_EQ(gpu_ws_set_view_bounds_override(1, 5, 10), 1);
}

TEST_F(WsAdaptive, StreamHooksWidenTheGuestsColumnRange) {
    EXPECT_EQ(psx_ws_brin_bg_stream_right(100), 164);
    EXPECT_EQ(psx_ws_bg2d_startx(100), 36);
    EXPECT_EQ(psx_ws_brin_bg_stream_left(100), 36);
    EXPECT_EQ(psx_ws_brin_bg_cols(21), 29) << "4 columns each side";
    EXPECT_EQ(g_bg2d_native_cols, 21);
    EXPECT_EQ(psx_ws_brin_bg_startcol(2), 62) << "moved left and wrapped in the 64-column ring";
    EXPECT_EQ(psx_ws_bg2d_startcol(10, 15), 6);
    EXPECT_EQ(psx_ws_brin_bg_undercap(1100), 0);
    g_bg2d_packet_cap = 1500;
    EXPECT_EQ(psx_ws_brin_bg_undercap(1100), 1) << "the widened cap";
    EXPECT_EQ(psx_ws_brin_bg_bufbase(0x80123456u), 0x80123456u);

    gpu_ws_configure(4, 3, 0, 0, 2);
    EXPECT_EQ(psx_ws_brin_bg_undercap(1100), 0) << "at 4:3 the guest's cap";
    EXPECT_EQ(psx_ws_bg2d_undercap(10, 11), 1);
    EXPECT_EQ(psx_ws_brin_bg_stream_right(100), 100);
    EXPECT_EQ(psx_ws_brin_bg_cols(21), 21);

    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_bg2d_set_host_arena(0x80070000u, 4096);
    EXPECT_EQ(psx_ws_brin_bg_startx(100), 100) << "a host arena streams by itself";
    EXPECT_EQ(psx_ws_brin_bg_startcol(2), 2);
}

// The configuration takes a packet cap up to 4,294,967,295: a cap past the
// signed range admits every count instead of none.
TEST_F(WsAdaptive, APacketCapPastTheSignedRangeAdmitsEveryCount) {
    for (const uint32_t cap : {0x80000000u, 0xFFFFFFFFu}) {
        gpu_ws_bg2d_configure(g_bg2d_layer_base, g_bg2d_ring_base, g_bg2d_map_size_addr, g_bg2d_layer_stride_addr, 64,
                              3, 84, cap);
        EXPECT_EQ(g_bg2d_packet_cap, cap);
        EXPECT_EQ(psx_ws_brin_bg_undercap(1100), 1) << cap;
        EXPECT_EQ(psx_ws_bg2d_undercap(0x7FFFFFFF, 10), 1) << cap;
        EXPECT_EQ(psx_ws_bg2d_undercap(-5, 10), 1) << cap;
    }
    gpu_ws_bg2d_configure(g_bg2d_layer_base, g_bg2d_ring_base, g_bg2d_map_size_addr, g_bg2d_layer_stride_addr, 64, 3,
                          84, 7);
    EXPECT_EQ(psx_ws_brin_bg_undercap(7), 0) << "a small cap still holds";
    EXPECT_EQ(psx_ws_brin_bg_undercap(6), 1);
}

TEST_F(WsAdaptive, HostArenaNeedsAlignmentAndSize) {
    gpu_ws_bg2d_set_host_arena(0x80070010u, 4096);
    EXPECT_EQ(g_bg2d_host_size, 0u);
    gpu_ws_bg2d_set_host_arena(0x80070000u, 31);
    EXPECT_EQ(g_bg2d_host_size, 0u);
    gpu_ws_bg2d_set_host_arena(0x80070000u, 32);
    EXPECT_EQ(g_bg2d_host_base, 0x00070000u);
    EXPECT_EQ(g_bg2d_host_size, 32u);
}

// The host-area packet test is the view's own one for every reader: an area
// at RAM address 0 has its first packet at address 4 like any other.
TEST_F(WsAdaptive, AnAreaAtAddressZeroHasItsFirstPacketAtFour) {
    gpu_ws_bg2d_set_host_arena(0x80000000u, 4096);
    ASSERT_EQ(g_bg2d_host_size, 4096u);
    psx_write_word(0x80000004u + 24, 0x51324247u);
    gp0_cmd_source_addr = 0x80000004u;
    EXPECT_EQ(ws_bg2d_host_packet(), 1);
    EXPECT_EQ(ws_bg2d_host_packet_marker(), 0x51324247u);
    gp0_cmd_source_addr = 0x80000008u;
    EXPECT_EQ(ws_bg2d_host_packet(), 0) << "not on a packet boundary";
    gpu_ws_bg2d_set_host_arena(0, 0);
}

TEST_F(WsAdaptive, PacketsCarryTheirOwnOrTheirLayersView) {
    gpu_ws_bg2d_set_host_arena(0x80070000u, 4096);
    const uint32_t packet = 0x80070000u + 4 + 32 * 3;
    psx_write_word(packet + 12, 0x0000FFF0u);  // x -16 as a halfword
    psx_write_word(packet + 16, 4);
    psx_write_word(packet + 20, 6);
    psx_write_word(packet + 24, 0x80000000u | 0x51324248u);
    gp0_cmd_source_addr = packet;
    WsView v;
    EXPECT_TRUE(same(*ws_view_packet(&v), {33, 63, -16, 4, 6}));
    gp0_cmd_source_addr = packet + 4;
    EXPECT_TRUE(same(*ws_view_packet(&v), {53, 53, 0, 0, 0})) << "not on a packet boundary";

    // A background layer wider than the view, scrolled near its left edge,
    // gets a view of its own.
    gpu_ws_bg2d_set_host_arena(0, 0);
    const uint32_t rec = g_bg2d_layer_base;
    psx_write_half(rec + 10, 300);
    psx_write_byte(rec + 77, 1);
    psx_write_byte(rec + 78, 3);
    psx_write_byte(rec + 82, 0x80);
    gpu_ws_set_manual_view_anchor(1, 0);
    gpu_ws_bg2d_begin_view_layer(0, 0x80050000u, 1);
    EXPECT_EQ(ws_view_layer, 0);
    gpu_ws_bg2d_end_view_layer(0, 0x80050100u);
    EXPECT_EQ(ws_view_layer, -1);
    gp0_cmd_source_addr = 0x80050010u;
    EXPECT_TRUE(same(*ws_view_packet(&v), {44, 62, -9, 0, 0}));
    gp0_cmd_source_addr = 0x80050100u;
    EXPECT_TRUE(same(*ws_view_packet(&v), {53, 53, 0, 0, 0})) << "past the layer's packets";
    EXPECT_EQ(gpu_ws_bg2d_get_view(0, &v), 320);
    EXPECT_EQ(v.left, 44);
}

// While the host arena is in use, its own packets and packets tagged as
// world primitives keep a 16-bit vertex x: the x field 0x0864 is 2148 there
// (a triangle spanning past 1024 columns, dropped) and 100 elsewhere.
TEST_F(WsAdaptive, HostAreaPacketsAndWorldPrimitivesKeepA16BitVertexX) {
    using namespace Tamarind::gputest;
    reset_gpu();
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_bg2d_set_host_arena(0x80070000u, 4096);
    const uint32_t host = 0x80070000u + 4 + 32 * 2, plain = 0x80074000u;
    psx_write_word(host + 24, 0x51324247u);
    const auto draw = [](uint32_t source) {
        set_px(102, 7, 0);
        gpu_set_gp0_source(source);
        send({0x20000000u | rgb(255, 0, 0), 0x00050864u, xy(110, 5), xy(100, 15)});
        return px(102, 7) != 0;
    };
    EXPECT_FALSE(draw(host)) << "a host packet's x is 16 bits";
    EXPECT_TRUE(draw(plain)) << "an untagged packet's x is 11 bits";
    gpu_ws_tag_world_primitive(plain - 4, 1);
    EXPECT_FALSE(draw(plain)) << "a world primitive of a wide frame";
    ws_present_43(true);
    EXPECT_TRUE(draw(plain)) << "a frame shown at 4:3 is not wide";
    ws_present_43(false);
    gpu_ws_bg2d_set_host_arena(0, 0);
    EXPECT_TRUE(draw(host)) << "without the host area every x is 11 bits";
    EXPECT_TRUE(draw(plain));
}

// A 16 x 16 sprite of the host arena is drawn from its own packet: mirrored
// when its marker's top bit is set, and dropped when it names a texture bank
// that the software renderer cannot select.
TEST_F(WsAdaptive, HostAreaSpritesMirrorAndNeedTheirTextureBank) {
    using namespace Tamarind::gputest;
    reset_gpu();
    load_test_textures();
    send({0xE1000000u | kPage15});
    gpu_ws_bg2d_set_host_arena(0x80070000u, 4096);
    const uint32_t mirrored = 0x80070000u + 4 + 32 * 1, banked = 0x80070000u + 4 + 32 * 2;
    psx_write_word(mirrored + 24, 0x80000000u | 0x51324247u);
    psx_write_word(banked + 24, 0x51324248u);
    const auto sprite = [](uint32_t source, int x, int y) {
        gpu_set_gp0_source(source);
        send({0x7D000000u, xy(x, y), uvw(0, 0, 0)});
    };
    sprite(mirrored, 100, 100);
    int differing = 0;
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) differing += px(100 + u, 100 + v) != px(768 + 15 - u, v);
    EXPECT_EQ(differing, 0) << "texel u+15-i at column i";
    const auto drawn = [](int x, int y) {
        int n = 0;
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u) n += px(x + u, y + v) != 0;
        return n;
    };
    psx_write_word(banked + 12, 5u << 16);
    sprite(banked, 200, 100);
    EXPECT_EQ(drawn(200, 100), 0) << "bank 5 needs the OpenGL renderer";
    psx_write_word(banked + 12, 0);
    sprite(banked, 200, 100);
    EXPECT_GT(drawn(200, 100), 0) << "no bank: the sprite as it stands";
}

// A packet with an explicit HUD anchor keeps its 4:3 place (no view shift),
// unless the host arena's frame tags it as a world primitive: that one keeps
// the view's shift.
TEST_F(WsAdaptive, WorldPrimitivesOfTheHostAreaKeepTheViewDespiteAHudAnchor) {
    using namespace Tamarind::gputest;
    reset_gpu();
    gpu_ws_configure(16, 9, 0, 0, 2);
    sw_wide_configure(426, 53);
    const uint32_t header = 0x80074000u, source = header + 4;
    const uint32_t words[3] = {0x60000000u | rgb(255, 0, 0), xy(10, 10), xy(4, 4)};
    for (uint32_t i = 0; i < 3; ++i) psx_write_word(source + 4 * i, words[i]);
    // The column a line at x 0 lands on in the wide surface after the packet
    // chose the view.
    const auto line_column = [&] {
        gpu_set_gp0_source(source);
        send({words[0], words[1], words[2]});
        sw_wide_set_target(0);
        sw_draw_line(0, 2, 0, 2, 0x03E0);
        std::vector<uint32_t> out(426u * 512u);
        int w = 0, h = 0;
        if (sw_wide_dump_full(out.data(), static_cast<int>(out.size()), &w, &h, 0) <= 0) return -1;
        for (int x = 0; x < w; ++x) {
            if (out[2u * static_cast<uint32_t>(w) + static_cast<uint32_t>(x)] != 0xFF000000u) return x;
        }
        return -1;
    };
    ASSERT_EQ(gpu_ws_set_manual_view_anchor(1, 10), 0);
    gpu_ws_tag_hud_prim(header, -1);
    const int hud = line_column();
    ASSERT_GE(hud, 0);
    sw_wide_configure(0, 0);
    sw_wide_configure(426, 53);
    gpu_ws_bg2d_set_host_arena(0x80070000u, 4096);
    gpu_ws_tag_hud_prim(header, -1);
    gpu_ws_tag_world_primitive(header, 1);
    const int world = line_column();
    EXPECT_EQ(world - hud, 10) << "the world primitive keeps the view's shift of 10";
    gpu_ws_set_manual_view_anchor(0, 0);
    sw_wide_configure(0, 0);
}

// One layer of two pages streamed into a 64-column ring from a page map.
class WsRefill : public WsAdaptive {
protected:
    static constexpr uint32_t kLayer = 0x80010000u, kRing = 0x80020000u, kMapSize = 0x80030000u,
                              kLayerStride = 0x80030004u, kMap = 0x80031000u, kTiles = 0x80040000u;
    void SetUp() override {
        WsAdaptive::SetUp();
        gpu_ws_bg2d_configure(kLayer, kRing, kMapSize, kLayerStride, 64, 1, 84, 1000);
        psx_write_byte(kMapSize, 2);
        psx_write_half(kLayerStride, 0);
        psx_write_word(0x1F800004u, kMap);
        psx_write_word(0x1F800008u, kTiles);
        for (uint32_t rp = 0; rp < 2; rp++)
            for (uint32_t cp = 0; cp < 2; cp++) psx_write_byte(kMap + rp * 2 + cp, 1 + rp * 2 + cp);
        for (uint32_t n = 1; n <= 4; n++)
            for (uint32_t r = 0; r < 16; r++)
                for (uint32_t c = 0; c < 16; c++) psx_write_half(kTiles + n * 512 + r * 32 + c * 2, tile(n, r, c));
        for (uint32_t i = 0; i < 64 * 32; i++) psx_write_half(kRing + i * 2, 0xEEEE);
        psx_write_byte(kLayer + 77, 0);
        psx_write_byte(kLayer + 78, 1);
        psx_write_byte(kLayer + 82, 0x80);
    }
    static uint16_t tile(uint32_t block, uint32_t row, uint32_t col) {
        return static_cast<uint16_t>(block << 12 | (row & 15) << 4 | (col & 15));
    }
    static uint16_t ring(uint32_t row, uint32_t col) {
        return static_cast<uint16_t>(psx_read_half_raw(kRing + (row & 31) * 128 + (col & 63) * 2));
    }
};

TEST_F(WsRefill, EveryRevealedColumnIsWrittenAndValidates) {
    psx_write_half(kLayer + 10, 160);  // scroll column 10: columns 6..34 are needed
    psx_write_half(kLayer + 14, 0);
    EXPECT_EQ(psx_ws_brin_bg_cols(21), 29) << "the first call of the frame refills";
    EXPECT_EQ(gpu_ws_brin_refill_cols(), 29);
    EXPECT_EQ(ring(3, 6), tile(1, 3, 6));
    EXPECT_EQ(ring(16, 20), tile(4, 0, 20)) << "second row of pages, second page";
    EXPECT_EQ(ring(2, 33), tile(1, 2, 33)) << "past the last page: back to the first";
    EXPECT_EQ(ring(17, 6), 0xEEEE) << "17 rows from the top";
    EXPECT_EQ(ring(0, 5), 0xEEEE) << "left of the needed columns";
    int bad = -1;
    EXPECT_EQ(gpu_ws_brin_validate(&bad), 29 * 17);
    EXPECT_EQ(bad, 0);
    psx_write_half(kRing + 3 * 128 + 7 * 2, 0x1234);
    EXPECT_EQ(gpu_ws_brin_validate(&bad), 29 * 17);
    EXPECT_EQ(bad, 1);
    psx_ws_brin_bg_cols(21);
    EXPECT_EQ(ring(3, 7), 0x1234) << "once per frame";
    s_frame_count++;
    psx_ws_brin_bg_startcol(0);
    EXPECT_EQ(ring(3, 7), tile(1, 3, 7));
}

TEST_F(WsRefill, ColumnsLeftOfTheMapAreZeroAndTheSwitchStopsIt) {
    psx_write_half(kLayer + 10, 32);  // scroll column 2: columns -2..26
    psx_ws_brin_bg_refill_all();
    EXPECT_EQ(gpu_ws_brin_refill_cols(), 27) << "only the columns at x >= 0 count";
    EXPECT_EQ(ring(0, 63), 0u) << "column -1";
    EXPECT_EQ(ring(16, 62), 0u) << "column -2";
    EXPECT_EQ(ring(5, 0), tile(1, 5, 0));
    int bad = -1;
    EXPECT_EQ(gpu_ws_brin_validate(&bad), 29 * 17);
    EXPECT_EQ(bad, 0);

    gpu_ws_brin_set_freshfix(0);
    psx_write_half(kRing + 5 * 128, 0x1111);
    psx_ws_brin_bg_refill_all();
    EXPECT_EQ(ring(5, 0), 0x1111);
    gpu_ws_brin_set_freshfix(1);
    psx_write_word(0x1F800004u, 0);
    psx_ws_brin_bg_refill_all();
    EXPECT_EQ(ring(5, 0), 0x1111) << "no page map yet";
    EXPECT_EQ(gpu_ws_brin_validate(&bad), 0);
}

// The guest's own column count is kept while the frame is shown at 4:3, so
// the first widened frame refills all of it.
TEST_F(WsRefill, TheColumnCountGivenAt43IsRefilledOnceWidened) {
    psx_write_half(kLayer + 10, 160);  // scroll column 10
    ws_present_43(true);
    EXPECT_EQ(psx_ws_brin_bg_cols(25), 25) << "unchanged at 4:3";
    EXPECT_EQ(g_bg2d_native_cols, 25);
    ws_present_43(false);
    s_frame_count++;
    psx_ws_brin_bg_startcol(0);
    EXPECT_EQ(gpu_ws_brin_refill_cols(), 4 + 25 + 4) << "columns 6..38";
    EXPECT_EQ(ring(3, 38), tile(1, 3, 38));
    int bad = -1;
    EXPECT_EQ(gpu_ws_brin_validate(&bad), 33 * 17);
    EXPECT_EQ(bad, 0);
}

TEST_F(WsRefill, TheRingWidthStaysAPowerOfTwoAndTheLayersAtMostEight) {
    gpu_ws_bg2d_configure(kLayer, kRing, kMapSize, kLayerStride, 48, 100, 96, 900);
    EXPECT_EQ(g_bg2d_ring_cols, 64u) << "48 cannot mask a column: the width before stays";
    EXPECT_EQ(g_bg2d_layer_count, 8u) << "as many layers as there are view records";
    EXPECT_EQ(g_bg2d_layer_struct_stride, 96u);
    EXPECT_EQ(g_bg2d_packet_cap, 900u);
    gpu_ws_bg2d_configure(kLayer, kRing, kMapSize, kLayerStride, 0, 2, 84, 1000);
    EXPECT_EQ(g_bg2d_ring_cols, 64u);
    gpu_ws_bg2d_configure(kLayer, kRing, kMapSize, kLayerStride, 32, 8, 84, 1000);
    EXPECT_EQ(g_bg2d_ring_cols, 32u);
    EXPECT_EQ(g_bg2d_layer_count, 8u);
    gpu_ws_bg2d_configure(kLayer, kRing, kMapSize, kLayerStride, 64, 1, 84, 1000);
}

}  // namespace
}  // namespace Tamarind::test
