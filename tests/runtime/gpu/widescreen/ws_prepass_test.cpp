// The UI pre-pass over test-built GP0 lists: layers, groups and anchors,
// the stale checks, and the HUD transforms of x-scale widescreen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

using namespace Tamarind::gputest;

namespace {

class WsPrepass : public WsDrawTest {
protected:
    void SetUp() override {
        WsDrawTest::SetUp();
        display_320x240();
        configure(1, 16, 9, 3, 4);
        gpu_ws_set_auto_ui_squash(1);
    }
    void TearDown() override {
        gpu_ws_set_auto_ui_squash(0);
        gpu_ws_set_auto_ui_in_place(0);
        gpu_ws_set_auto_ui_proportional(0);
        WsDrawTest::TearDown();
    }

    // An ordering table: node i at base + 0x40 i, each holding one command
    // (or none: an ordering-table entry), linked in order.
    static uint32_t build_list(const std::vector<std::vector<uint32_t>>& nodes, uint32_t base = 0x4000) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const uint32_t at = base + 0x40u * static_cast<uint32_t>(i);
            const uint32_t next = i + 1 < nodes.size() ? at + 0x40u : 0xFFFFFFu;
            put_packet(at, nodes[i], next);
        }
        return base;
    }
    static uint32_t node_at(int i, uint32_t base = 0x4000) { return base + 0x40u * static_cast<uint32_t>(i); }
    // Sends the packet whose header word is at this RAM address, with its
    // source address known, as the list walker would.
    static void run_packet(uint32_t header) {
        const uint32_t n = psx_read_word(0x80000000u | header) >> 24;
        gpu_set_gp0_source(0x80000000u | (header + 4));
        for (uint32_t i = 0; i < n; ++i) gpu_write_gp0(psx_read_word(0x80000000u | (header + 4 + 4 * i)));
    }
};

// An untextured variable-size rectangle.
std::vector<uint32_t> box(int x, int y, int w, int h, uint32_t colour = 0x606060) {
    return {0x60000000u | colour, xy(x, y), xy(w, h)};
}
const std::vector<uint32_t> kEntry = {};

TEST_F(WsPrepass, ScaledValuesRoundHalvesAwayFromZero) {
    EXPECT_EQ(ws_scale_x(-2), -2);
    EXPECT_EQ(ws_scale_x(2), 2);
    EXPECT_EQ(ws_scale_x(-20), -15);
    EXPECT_EQ(ws_scale_x(0), 0);
}

TEST_F(WsPrepass, GroupsAnchorAtTheThirdOfTheScreenTheyLieIn) {
    // Centres 100, 110 and 220 on three separate rows.
    build_list({kEntry, box(92, 20, 16, 10), box(102, 100, 16, 10), box(212, 180, 16, 10)});
    gpu_ws_prepass_linked_list(node_at(0));
    ASSERT_EQ(ws_ui_prepass_count, 3u);
    const int32_t expected[] = {0, 160, 320};
    for (int i = 0; i < 3; ++i) {
        executing(node_at(i + 1));
        const WsUiItem* it = ws_auto_ui_item();
        ASSERT_NE(it, nullptr) << i;
        EXPECT_EQ(it->anchor, expected[i]) << i;
    }
    EXPECT_EQ(ws_auto_ui_candidate_count, 3u);

    // In place, a group is anchored at its own centre.
    gpu_ws_set_auto_ui_in_place(1);
    gpu_ws_prepass_linked_list(node_at(0));
    executing(node_at(2));
    ASSERT_NE(ws_auto_ui_item(), nullptr);
    EXPECT_EQ(ws_auto_ui_item()->anchor, 110);
}

TEST_F(WsPrepass, ChangedPacketWordEmptiesThePrepass) {
    build_list({kEntry, box(10, 10, 16, 8), box(280, 10, 16, 8)});
    gpu_ws_prepass_linked_list(node_at(0));
    ASSERT_EQ(ws_ui_prepass_count, 2u);
    const uint32_t stale_before = ws_ui_stale_why[1];  // counted for the whole process
    psx_write_word(0x80000000u | (node_at(1) + 4), 0x60000000u | 0x10);  // colour changed
    executing(node_at(1));
    EXPECT_EQ(ws_auto_ui_item(), nullptr);
    EXPECT_EQ(ws_ui_stale_why[1], stale_before + 1);
    EXPECT_EQ(ws_ui_prepass_count, 0u);
    executing(node_at(2));
    EXPECT_EQ(ws_auto_ui_item(), nullptr) << "the rest of the list goes untransformed";
}

TEST_F(WsPrepass, ExecutionChecksOfThePacedPath) {
    build_list({kEntry, box(10, 10, 16, 8), box(280, 10, 16, 8)});
    const uint32_t before[6] = {ws_ui_stale_why[0], ws_ui_stale_why[1], ws_ui_stale_why[2],
                                ws_ui_stale_why[3], ws_ui_stale_why[4], ws_ui_stale_why[5]};
    struct Case {
        const char* what;
        int reason;
    };
    const Case cases[] = {{"missing node", 2}, {"header changed", 3}, {"count changed", 4}, {"words changed", 5}};
    for (const Case& c : cases) {
        gpu_ws_prepass_linked_list(node_at(0));
        ASSERT_GT(ws_ui_prepass_node_count, 0u);
        const uint32_t header = psx_read_word(0x80000000u | node_at(1));
        gpu_ws_validate_linked_list_header(node_at(1), header);
        gpu_ws_validate_linked_list_node(node_at(1), 3);
        ASSERT_EQ(ws_ui_prepass_node_count, 3u) << "an unchanged node passes";
        switch (c.reason) {
            case 2: gpu_ws_validate_linked_list_node(0x7000, 3); break;
            case 3: gpu_ws_validate_linked_list_header(node_at(1), header ^ 4u); break;
            case 4: gpu_ws_validate_linked_list_node(node_at(1), 2); break;
            default:
                psx_write_word(0x80000000u | (node_at(1) + 8), xy(11, 10));
                gpu_ws_validate_linked_list_node(node_at(1), 3);
                psx_write_word(0x80000000u | (node_at(1) + 8), xy(10, 10));
                break;
        }
        EXPECT_EQ(ws_ui_stale_why[c.reason], before[c.reason] + 1) << c.what;
        EXPECT_EQ(ws_ui_prepass_node_count, 0u) << c.what;
        EXPECT_EQ(ws_ui_stale_addr, psx_gpu_packet_key(c.reason == 2 ? 0x7000 : node_at(1))) << c.what;
    }
    // Nothing is checked while the pre-pass is empty.
    gpu_ws_validate_linked_list_node(0x7000, 3);
    EXPECT_EQ(ws_ui_stale_why[2], before[2] + 1);
}

// A render-pass checkpoint brings back an earlier generation; the node
// index sorted since then must not be taken for the nodes of a list walked
// after the restore.
TEST_F(WsPrepass, ANodeIndexSortedBeforeACheckpointRestoreIsNotReused) {
    std::vector<uint8_t> saved(ws_frame_state_bytes());
    ws_frame_state_save(saved.data());
    // A list at rising addresses, its index sorted by an execution check.
    build_list({kEntry, box(10, 10, 16, 8), box(280, 10, 16, 8)});
    gpu_ws_prepass_linked_list(node_at(0));
    gpu_ws_validate_linked_list_header(node_at(0), psx_read_word(0x80000000u | node_at(0)));
    ASSERT_EQ(ws_ui_prepass_node_count, 3u);
    ws_frame_state_restore(saved.data());
    // The same number of nodes at falling addresses: the same generation
    // and count as the index was sorted for, in the other order.
    put_packet(0x6080, {}, 0x6040);
    put_packet(0x6040, box(10, 10, 16, 8), 0x6000);
    put_packet(0x6000, box(280, 10, 16, 8));
    gpu_ws_prepass_linked_list(0x6080);
    ASSERT_EQ(ws_ui_prepass_node_count, 3u);
    const uint32_t missing_before = ws_ui_stale_why[2];
    for (uint32_t node : {0x6080u, 0x6040u, 0x6000u}) {
        gpu_ws_validate_linked_list_header(node, psx_read_word(0x80000000u | node));
        EXPECT_EQ(ws_ui_stale_why[2], missing_before) << std::hex << node;
    }
    EXPECT_EQ(ws_ui_prepass_node_count, 3u) << "an unchanged list stays";
}

TEST_F(WsPrepass, LayersPanelsAndSizes) {
    // No ordering-table entry: every command has rank -1.
    build_list({box(10, 10, 16, 8)});
    gpu_ws_prepass_linked_list(node_at(0));
    EXPECT_EQ(ws_ui_prepass_count, 0u);

    // A dark panel on the layer below encloses two of five HUD boxes.
    build_list({kEntry, box(20, 200, 100, 30, 0x101010), kEntry, box(30, 205, 16, 8), box(60, 205, 16, 8),
                box(150, 20, 16, 8), box(200, 20, 16, 8), box(250, 20, 16, 8)});
    gpu_ws_prepass_linked_list(node_at(0));
    EXPECT_EQ(ws_ui_prepass_count, 6u);
    EXPECT_EQ(ws_ui_reject[WS_UI_BACKING_PANELS], 1u);
    EXPECT_EQ(ws_ui_prepass_rank, 1u);

    // Too big: reaching both edges, or wide and tall.
    build_list({kEntry, box(2, 10, 316, 8), box(10, 40, 308, 8), box(0, 100, 170, 70)});
    gpu_ws_prepass_linked_list(node_at(0));
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_TOO_BIG], 2u);
    ASSERT_EQ(ws_ui_prepass_count, 1u);
    EXPECT_EQ(ws_ui_prepass[0].x, 10);
}

// On the top layer a triangle is kept when the kept boxes it overlaps
// enclose it; a triangle or a skewed quad alone is dropped (and listed), a
// rectangle without width and a command that draws nothing are counted
// apart. A group's edge row is its top in the upper half, else its bottom.
TEST_F(WsPrepass, TheTopLayerKeepsEnclosedTrianglesAndCountsWhatItDrops) {
    const std::vector<uint32_t> tri_in = {0x20606060u, xy(30, 25), xy(90, 25), xy(30, 35)};
    const std::vector<uint32_t> tri_out = {0x20606060u, xy(150, 100), xy(170, 100), xy(150, 120)};
    const std::vector<uint32_t> skewed = {0x28606060u, xy(200, 50), xy(220, 52), xy(200, 70), xy(222, 72)};
    build_list({kEntry, box(20, 20, 40, 20), box(60, 20, 40, 20), tri_in, tri_out, skewed, box(10, 150, 0, 8),
                {0xE1000000u}, box(150, 200, 16, 16)});
    gpu_ws_prepass_linked_list(node_at(0));
    ASSERT_EQ(ws_ui_prepass_count, 4u);
    EXPECT_EQ(ws_ui_reject[WS_UI_ENCLOSED_PARTS], 1u);
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_NOT_AXIS], 1u) << "the skewed quad; triangles are not counted";
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_DEGENERATE], 1u);
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_OPCODE], 1u);
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_RANK], 2u);
    const uint32_t kept_keys[] = {node_at(1) + 4, node_at(2) + 4, node_at(3) + 4, node_at(8) + 4};
    const int32_t edge_rows[] = {20, 20, 20, 216};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ws_ui_prepass[i].key, kept_keys[i]) << i;
        EXPECT_EQ(ws_ui_prepass[i].edge_y, edge_rows[i]) << i;
    }
    EXPECT_EQ(ws_ui_prepass[2].root, ws_ui_prepass[0].root) << "the triangle joins the boxes' group";
    EXPECT_EQ(ws_ui_prepass[2].not_axis, 1);
    std::vector<char> buf(4096);
    psx_ws_ui_groups_json(buf.data(), static_cast<int>(buf.size()));
    const std::string text(buf.data());
    EXPECT_NE(text.find("\"rank_dropped\":[{\"op\":\"20\",\"rank\":0,\"x\":150,\"w\":20,\"y\":100,\"h\":20},"
                        "{\"op\":\"28\",\"rank\":0,\"x\":200,\"w\":22,\"y\":50,\"h\":22}]"),
              std::string::npos)
        << text;
}

// An untextured sprite of fixed size has no word after its position: its
// group key is its row band alone, whatever words follow it in the node.
TEST_F(WsPrepass, AFixedSizeFlatSpriteIsKeyedByItsRowBandAlone) {
    build_list({kEntry, {0x70102030u, xy(10, 20), 0x70405060u, xy(40, 20)}, {0x78FFFFFFu, xy(100, 20)}});
    gpu_ws_prepass_linked_list(node_at(0));
    ASSERT_EQ(ws_ui_prepass_count, 3u);
    // Row centres 24 and 28: band (1 << 3) = 8, rectangle family 2.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ws_ui_prepass[i].group_key, 8u ^ 2u) << i;
}

// A list that never ends, or one longer than the node table, leaves no
// pre-pass and counts the cap; the list still executes as the guest built it.
TEST_F(WsPrepass, AnEndlessOrOverlongListLeavesNoPrepass) {
    // An entry linked to itself.
    put_packet(0x4000, {}, 0x4000);
    gpu_ws_prepass_linked_list(0x4000);
    EXPECT_EQ(ws_ui_prepass_count, 0u);
    EXPECT_EQ(ws_ui_prepass_node_count, 0u);
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_CAP], 1u);

    // Two HUD boxes, then a loop back to the first node.
    put_packet(0x4000, {}, 0x4040);
    put_packet(0x4040, box(10, 10, 16, 8), 0x4080);
    put_packet(0x4080, box(280, 10, 16, 8), 0x4000);
    gpu_ws_prepass_linked_list(0x4000);
    EXPECT_EQ(ws_ui_prepass_count, 0u);
    // 8192 nodes walked hold 5461 boxes: past the 2048 items each further
    // box counts the cap, and the node table's end counts it once more.
    constexpr uint32_t kCaps = 5461 - WS_UI_MAX_ITEMS + 1;
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_CAP], kCaps);
    // Nothing is left for the execution checks to compare against.
    gpu_ws_validate_linked_list_node(0x4040, 3);
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_STALE], 0u);

    // The direct path counts the nodes it is shown and gives up past the table.
    gpu_ws_native_list_begin();
    for (uint32_t i = 0; i < WS_UI_MAX_NODES + 1; ++i) {
        const uint32_t node = i % 3 ? 0x4040u : 0x4000u;
        const uint32_t header = psx_read_word(0x80000000u | node);
        gpu_ws_native_list_node(node, header, header >> 24);
    }
    gpu_ws_native_list_end();
    EXPECT_EQ(ws_ui_prepass_count, 0u);
    EXPECT_EQ(ws_ui_reject[WS_UI_REJECT_CAP], kCaps);
}

TEST_F(WsPrepass, GroupingJoinsNearItemsOfOneKey) {
    struct Case {
        const char* what;
        WsUiBox a, b;
        bool joined;
    };
    const Case cases[] = {
        {"glyphs 20 apart, same key", {7, 100, 8, 50, 8, 0, 0}, {7, 128, 8, 50, 8, 0, 1}, true},
        {"glyphs 30 apart, same key", {7, 100, 8, 50, 8, 0, 0}, {7, 138, 8, 50, 8, 0, 1}, false},
        {"boxes 20 apart, other keys, rows apart", {7, 100, 8, 50, 8, 0, 0}, {9, 128, 8, 70, 8, 0, 1}, false},
        {"boxes 20 apart, other keys, gap 4", {7, 100, 8, 50, 8, 0, 0}, {9, 128, 8, 62, 8, 0, 1}, true},
        {"stacked, overlapping, gap 4", {7, 100, 8, 50, 8, 0, 0}, {9, 102, 8, 62, 8, 0, 1}, true},
    };
    for (const Case& c : cases) {
        WsUiBox items[2] = {c.a, c.b};
        ws_ui_group_assign(items, 2, 320, 0, 0);
        EXPECT_EQ(items[0].root == items[1].root, c.joined) << c.what;
    }
    // Dense lists put every item at the centre.
    WsUiBox many[40];
    for (int i = 0; i < 40; ++i) many[i] = WsUiBox{static_cast<uint32_t>(i), 8 * i, 4, 0, 4, 0, i};
    ws_ui_group_assign(many, 40, 320, 1, 0);
    for (const WsUiBox& b : many) EXPECT_EQ(b.anchor, 160);
    EXPECT_EQ(ws_ui_anchor_for_bounds(90, 20, 320), 0);
    EXPECT_EQ(ws_ui_anchor_for_bounds(100, 20, 320), 160);
    EXPECT_EQ(ws_ui_anchor_for_bounds(210, 20, 320), 320);
}

// Of the triangle commands only the shaded textured one takes the HUD
// transform: a flat or Gouraud triangle with an explicit HUD anchor keeps
// its place.
TEST_F(WsPrepass, OfTheTrianglesOnlyShadedTexturedOnesTakeTheHudTransform) {
    const auto run = run_packet;
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10)});
    put_packet(0x1000, {0x200000F8u, xy(300, 20), xy(316, 20), xy(300, 36)});
    put_packet(0x1100, {0x300000F8u, xy(300, 60), 0xF8u, xy(316, 60), 0xF8u, xy(300, 76)});
    // Raw, from a 15-bit page at VRAM (0, 0) whose texel (0, 0) is blue.
    set_px(0, 0, 0x7C00);
    put_packet(0x1200, {0x35808080u, xy(300, 100), 0u, 0x808080u, xy(316, 100), 0x01000000u, 0x808080u,
                        xy(300, 116), 0u});
    for (uint32_t at : {0x1000u, 0x1100u, 0x1200u}) gpu_ws_tag_hud_prim(at, 1);
    const uint64_t before = ws_auto_ui_transform_count;
    run(0x1000);
    run(0x1100);
    EXPECT_EQ(ws_auto_ui_transform_count, before) << "flat and Gouraud triangles keep their place";
    EXPECT_EQ(px(301, 21), 0x001F) << "drawn where the packet puts it";
    EXPECT_EQ(px(301, 61), 0x001F);
    run(0x1200);
    EXPECT_EQ(px(302, 101), 0) << "the shaded textured triangle is moved right";
    EXPECT_EQ(px(308, 101), 0x7C00);
}

TEST_F(WsPrepass, ThirtyTwoItemsMakeTheListDense) {
    std::vector<std::vector<uint32_t>> nodes = {kEntry};
    for (int i = 0; i < 32; ++i) nodes.push_back(box(8 * (i % 16) + 4, 20 + 40 * (i / 16), 4, 4));
    build_list(nodes);
    gpu_ws_prepass_linked_list(node_at(0));
    ASSERT_EQ(ws_ui_prepass_count, 32u);
    EXPECT_EQ(ws_auto_ui_dense, 1);
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(ws_ui_prepass[i].anchor, 160);

    // A netplay split screen presented native-wide, both halves drawn
    // lately: dense only while the state gate rejects the split view.
    gpu_ws_set_netplay_local_viewport(1, 0);
    gpu_ws_set_local_viewport_native_wide(1);
    split_recent_left_age = split_recent_right_age = 2;
    const uint32_t split_view = 7;
    psx_write_word(0x80006000u, 7);
    gpu_ws_set_local_viewport_state_gate(0x80006000u, &split_view, 1);
    gpu_ws_prepass_linked_list(node_at(0));
    EXPECT_EQ(ws_auto_ui_dense, 0) << "the split view is in use";
    psx_write_word(0x80006000u, 3);
    gpu_ws_prepass_linked_list(node_at(0));
    EXPECT_EQ(ws_auto_ui_dense, 1) << "the gate says the split is not in use";
    gpu_ws_set_local_viewport_state_gate(0, nullptr, 0);
    gpu_ws_prepass_linked_list(node_at(0));
    EXPECT_EQ(ws_auto_ui_dense, 0) << "no gate: the split counts as in use";
    split_recent_left_age = 9;
    gpu_ws_prepass_linked_list(node_at(0));
    EXPECT_EQ(ws_auto_ui_dense, 1) << "one half not drawn for 9 frames: no split";
    split_recent_left_age = split_recent_right_age = 255;
    gpu_ws_set_local_viewport_native_wide(0);
    gpu_ws_set_netplay_local_viewport(0, 0);
}

TEST_F(WsPrepass, DirectPathFindsTheSameItems) {
    build_list({kEntry, box(92, 20, 16, 10), box(212, 180, 16, 10)});
    gpu_ws_native_list_begin();
    for (int i = 0; i < 3; ++i) {
        const uint32_t header = psx_read_word(0x80000000u | node_at(i));
        gpu_ws_native_list_node(node_at(i), header, header >> 24);
    }
    gpu_ws_native_list_end();
    ASSERT_EQ(ws_ui_prepass_count, 2u);
    EXPECT_EQ(ws_ui_prepass[0].anchor, 0);
    EXPECT_EQ(ws_ui_prepass[1].anchor, 320);
    EXPECT_EQ(ws_ui_prepass_node_count, 0u) << "the direct path records no nodes";
}

TEST_F(WsPrepass, HudTransforms) {
    // An explicit right-edge anchor: x 300, width 16 becomes 305, 12.
    put_packet(0x1000, box(300, 20, 16, 16));
    gpu_ws_tag_hud_prim(0x1000, 1);
    executing(0x1000);
    int32_t x = 300, y = 20, w = 16, h = 16;
    EXPECT_EQ(ws_auto_ui_transform_rect(&x, &y, &w, &h), 1);
    EXPECT_EQ(x, 305);
    EXPECT_EQ(w, 12);

    // A full-screen rectangle and a big panel are never moved automatically.
    build_list({kEntry, box(0, 0, 320, 240), box(50, 50, 200, 100), box(20, 20, 16, 16)});
    gpu_ws_prepass_linked_list(node_at(0));
    for (int i : {1, 2}) {
        executing(node_at(i));
        int32_t bx = i == 1 ? 0 : 50, by = i == 1 ? 0 : 50, bw = i == 1 ? 320 : 200, bh = i == 1 ? 240 : 100;
        EXPECT_EQ(ws_auto_ui_transform_rect(&bx, &by, &bw, &bh), 0) << i;
    }
    executing(node_at(3));
    int32_t sx = 20, sw = 16;
    int32_t sy = 20, sh = 16;
    EXPECT_EQ(ws_auto_ui_transform_rect(&sx, &sy, &sw, &sh), 1);
    EXPECT_EQ(sx, 15);
    EXPECT_EQ(sw, 12);

    // A sprite nobody claims keeps its place (result 0) without the sprite rule.
    put_packet(0x1100, {0x74808080u, xy(200, 40), uvw(0, 0, 0)});
    executing(0x1100);
    int32_t fx = 200, fy = 40, fh = 8;
    EXPECT_EQ(ws_sprt_fixed_transform(&fx, &fy, 8, &fh), 0);
    EXPECT_EQ(fx, 200);
    configure(1, 16, 9, 3, 4, 1);
    EXPECT_EQ(ws_sprt_fixed_transform(&fx, &fy, 8, &fh), 6);
    EXPECT_EQ(fx, 160 + ws_scale_x(200 - 160)) << "a sprite in the middle third is anchored at the centre";
}

// The sprite rule in a split screen laid out for the local player: thirds
// of that player's half (the displayed width, 160 of 320), measured from its
// left edge; the widened view (426) is the presentation's, not the guest's.
TEST_F(WsPrepass, SplitScreenSpritesAnchorInTheLocalViewport) {
    gpu_ws_configure(16, 9, 0, 1, 2);
    configure(2, 16, 9, 3, 4, 1);  // the x-scale set directly beside the split layout
    gpu_write_gp1(0x03000000u);    // display on
    split_recent_left_age = split_recent_right_age = 0;
    put_packet(0x1100, {0x74808080u, xy(100, 40), uvw(0, 0, 0)});
    executing(0x1100);
    struct Case {
        int port, x, anchor;
    } cases[] = {
        {0, 10, 0},     // left edge 0, width 160: left third
        {0, 70, 80},    // centre third
        {0, 150, 160},  // right third
        {1, 180, 160},  // left edge 160: left third
        {1, 230, 240},  // centre third
        {1, 300, 320},  // right third
    };
    for (const Case& c : cases) {
        gpu_ws_set_netplay_local_viewport(1, c.port);
        int32_t x0 = 0, w0 = 0;
        ASSERT_EQ(ws_local_viewport_layout(&x0, nullptr, &w0, nullptr), 1);
        ASSERT_EQ(w0, 426);
        ASSERT_EQ(ws_disp_w(), 160);
        int32_t fx = c.x, fy = 40, fh = 8;
        EXPECT_EQ(ws_sprt_fixed_transform(&fx, &fy, 8, &fh), 6) << c.x;
        EXPECT_EQ(fx, c.anchor + ws_scale_x(c.x - c.anchor)) << "port " << c.port << " x " << c.x;
    }
    split_recent_left_age = split_recent_right_age = 255;
    gpu_ws_set_netplay_local_viewport(0, 0);
    gpu_ws_configure(4, 3, 0, 0, 0);
}

// A variable-size textured rectangle takes the same sprite rule in a split
// screen: thirds of the local player's half, not of its widened view. At x
// 70, 16 wide, it lies in the half's centre third and is narrowed about x 80
// (the widened view's thirds would anchor it at the half's left edge).
TEST_F(WsPrepass, SplitScreenTexturedRectanglesTakeTheSpriteRuleOfTheHalf) {
    gpu_ws_configure(16, 9, 0, 1, 2);
    configure(2, 16, 9, 3, 4, 1);
    gpu_write_gp1(0x03000000u);  // display on
    split_recent_left_age = split_recent_right_age = 0;
    gpu_ws_set_netplay_local_viewport(1, 0);
    ASSERT_EQ(ws_disp_w(), 160);
    upload(512, 0, 16, 8, std::vector<uint16_t>(16 * 8, 0x7FFF));
    send({0xE1000000u | (2u << 7) | 8u});  // 15-bit texels from x 512
    put_packet(0x1000, {0x65808080u, xy(70, 40), uvw(0, 0, 0), xy(16, 8)});
    run_packet(0x1000);
    int first = -1, last = -1;
    for (int x = 0; x < 400; ++x) {
        if (px(x, 44) != 0x7FFF) continue;
        if (first < 0) first = x;
        last = x;
    }
    EXPECT_EQ(first, 80 + ws_scale_x(70 - 80));
    EXPECT_EQ(last - first + 1, 12);
    split_recent_left_age = split_recent_right_age = 255;
    gpu_ws_set_netplay_local_viewport(0, 0);
    gpu_ws_configure(4, 3, 0, 0, 0);
}

// In a split screen laid out for the local player the HUD is measured in that
// player's half: an explicit anchor from its left edge, the projected shift
// about its centre, shared copies within its width.
TEST_F(WsPrepass, SplitScreenAnchorsCentreAndSharedCopiesUseTheLocalHalf) {
    gpu_ws_configure(16, 9, 0, 1, 2);
    configure(2, 16, 9, 3, 4, 1);
    gpu_write_gp1(0x03000000u);  // display on
    split_recent_left_age = split_recent_right_age = 0;
    put_packet(0x1000, box(300, 20, 16, 16));
    struct Case {
        int port;
        int32_t left;  // of the local half
    };
    for (const Case& c : {Case{0, 0}, Case{1, 160}}) {
        SCOPED_TRACE(c.port);
        gpu_ws_set_netplay_local_viewport(1, c.port);
        ASSERT_EQ(ws_disp_w(), 160);
        for (const int side : {-1, 0, 1}) {
            gpu_ws_tag_hud_prim(0x1000, side);
            executing(0x1000);
            int32_t anchor = -1;
            ASSERT_EQ(ws_projection_hud_anchor_ex(&anchor, nullptr), 1);
            EXPECT_EQ(anchor, c.left + (side < 0 ? 0 : side == 0 ? 80 : 160)) << side;
        }
        EXPECT_EQ(ws_projected_hud_shift(c.left + 80), 0) << "the half's centre does not move";
        EXPECT_NE(ws_projected_hud_shift(c.left), 0);
        ws_shared_ui_copy = 0;
        EXPECT_EQ(ws_shared_ui_delta(), -40);
        ws_shared_ui_copy = 1;
        EXPECT_EQ(ws_shared_ui_delta(), 40);
        ws_shared_ui_copy = -1;
    }
    // Without the split: the whole display.
    gpu_ws_set_netplay_local_viewport(0, 0);
    EXPECT_EQ(ws_projected_hud_shift(160), 0);
    ws_shared_ui_copy = 1;
    EXPECT_EQ(ws_shared_ui_delta(), 80);
    ws_shared_ui_copy = -1;
    split_recent_left_age = split_recent_right_age = 255;
    gpu_ws_configure(4, 3, 0, 0, 0);
}

TEST_F(WsPrepass, AnExplicitPacketTakesItsItemsTransform) {
    build_list({kEntry, box(0, 0, 320, 240), box(20, 20, 16, 16)});
    gpu_ws_prepass_linked_list(node_at(0));
    const uint32_t at = 0x80000000u | (node_at(2) + 4);
    std::vector<uint32_t> words = box(20, 20, 16, 16);
    const uint64_t counted = ws_auto_ui_transform_count;
    // The item is anchored at the left edge: x scales by 3/4 about 0.
    int32_t qx[4] = {22, 39, 22, 39}, qy[4] = {20, 20, 36, 36};
    ASSERT_EQ(gpu_ws_copy_presented_ui(at, words.data(), 3, qx, qy, 4, 0), 1);
    EXPECT_EQ((std::vector<int32_t>{qx, qx + 4}), (std::vector<int32_t>{17, 29, 17, 29}));
    EXPECT_EQ((std::vector<int32_t>{qy, qy + 4}), (std::vector<int32_t>{20, 20, 36, 36}));
    int32_t kx[4] = {22, 39, 22, 39}, ky[4] = {20, 20, 36, 36};
    ASSERT_EQ(gpu_ws_copy_presented_ui(at, words.data(), 3, kx, ky, 4, 1), 1);
    EXPECT_EQ((std::vector<int32_t>{kx, kx + 4}), (std::vector<int32_t>{17, 30, 17, 30})) << "width 17 scales to 13";
    int32_t tx[3] = {22, 39, 30}, ty[3] = {20, 20, 36};
    ASSERT_EQ(gpu_ws_copy_presented_ui(at, words.data(), 3, tx, ty, 3, 1), 1);
    EXPECT_EQ((std::vector<int32_t>{tx, tx + 3}), (std::vector<int32_t>{17, 30, 17})) << "off the right edge: the left";
    EXPECT_EQ(ws_auto_ui_transform_count, counted) << "only the executed transforms count";
    // The item taken is the one whose key, count and digest all match, not
    // merely the first of that key.
    uint32_t mine = ws_ui_prepass_count;
    for (uint32_t i = 0; i < ws_ui_prepass_count; ++i) {
        if (ws_ui_prepass[i].key == psx_gpu_packet_key(at)) mine = i;
    }
    ASSERT_LT(mine, ws_ui_prepass_count);
    ASSERT_LT(ws_ui_prepass_count, static_cast<uint32_t>(WS_UI_MAX_ITEMS));
    ws_ui_prepass[ws_ui_prepass_count] = ws_ui_prepass[mine];
    ws_ui_prepass[mine].digest ^= 1;
    ++ws_ui_prepass_count;
    int32_t dx[4] = {22, 39, 22, 39}, dy[4] = {20, 20, 36, 36};
    ASSERT_EQ(gpu_ws_copy_presented_ui(at, words.data(), 3, dx, dy, 4, 0), 1);
    EXPECT_EQ((std::vector<int32_t>{dx, dx + 4}), (std::vector<int32_t>{17, 29, 17, 29}));
    --ws_ui_prepass_count;
    ws_ui_prepass[mine].digest ^= 1;

    struct Refused {
        const char* why;
        uint32_t address;
        int changed_word, n;
        int32_t x0, x1, y0, y1;
    } cases[] = {
        {"a changed packet word", at, 1, 4, 22, 39, 20, 36},
        {"another packet", 0x80000000u | (node_at(1) + 4), 0, 4, 22, 39, 20, 36},
        {"five vertices", at, 0, 5, 22, 39, 20, 36},
        {"a box over the whole display", at, 0, 4, 0, 320, 0, 240},
    };
    for (const Refused& c : cases) {
        std::vector<uint32_t> given = words;
        if (c.changed_word) given[1] ^= 1;
        int32_t x[5] = {c.x0, c.x1, c.x0, c.x1, c.x0}, y[5] = {c.y0, c.y0, c.y1, c.y1, c.y0};
        EXPECT_EQ(gpu_ws_copy_presented_ui(c.address, given.data(), 3, x, y, c.n, 0), 0) << c.why;
        EXPECT_EQ(x[0], c.x0) << c.why;
    }
    gpu_ws_set_auto_ui_squash(0);
    EXPECT_EQ(gpu_ws_copy_presented_ui(at, words.data(), 3, qx, qy, 4, 0), 0) << "squashing off";
}

// Through GP0: a right-anchored HUD rectangle is drawn narrowed against the
// right edge, and the pre-pass anchors an untagged one at the left edge.
TEST_F(WsPrepass, Gp0RectanglesAreDrawnWhereTheTransformsPutThem) {
    const auto run = run_packet;
    auto row_span = [](int y, uint16_t colour) {
        int first = -1, last = -1;
        for (int x = 0; x < 400; ++x) {
            if (px(x, y) != colour) continue;
            if (first < 0) first = x;
            last = x;
        }
        return std::pair<int, int>(first, last);
    };
    put_packet(0x1000, box(300, 20, 16, 16, 0x0000F8));
    gpu_ws_tag_hud_prim(0x1000, 1);
    run(0x1000);
    EXPECT_EQ(row_span(28, 0x001F), std::make_pair(305, 316));

    build_list({kEntry, box(20, 60, 16, 16, 0x00F800)});
    gpu_ws_prepass_linked_list(node_at(0));
    run(node_at(1));
    EXPECT_EQ(row_span(68, 0x03E0), std::make_pair(15, 26));

    // A flat quad anchored at the right edge, and one screen-tagged about
    // the centre.
    put_packet(0x1200, {0x28F8F8F8u, xy(300, 140), xy(316, 140), xy(300, 156), xy(316, 156)});
    gpu_ws_tag_hud_prim(0x1200, 1);
    run(0x1200);
    EXPECT_EQ(row_span(148, 0x7FFF), std::make_pair(305, 316));
    put_packet(0x1300, {0x28F800F8u, xy(0, 180), xy(320, 180), xy(0, 190), xy(320, 190)});
    gpu_ws_tag_screen_prim(0x1300, 160);
    run(0x1300);
    EXPECT_EQ(row_span(185, 0x7C1F), std::make_pair(40, 279));
    // A Gouraud quad takes the HUD transform too.
    put_packet(0x1400, {0x38F8F8F8u, xy(300, 200), 0xF8F8F8u, xy(316, 200), 0xF8F8F8u, xy(300, 216), 0xF8F8F8u,
                        xy(316, 216)});
    gpu_ws_tag_hud_prim(0x1400, 1);
    run(0x1400);
    EXPECT_EQ(row_span(208, 0x7FFF), std::make_pair(305, 316));

    configure(0, 4, 3, 1, 1);
    put_packet(0x1100, box(300, 100, 16, 16, 0xF80000));
    run(0x1100);
    EXPECT_EQ(row_span(108, 0x7C00), std::make_pair(300, 315)) << "without widescreen nothing moves";
}

// Through GP0, the sizes the transforms give: the HUD sprite rule anchors
// sprites but not a variable flat rectangle, an empty rectangle stays empty
// under a screen tag, and a proportional squash moves and shortens a
// sprite as it does the rest of its item.
TEST_F(WsPrepass, Gp0RectanglesTakeTheSizeTheirTransformGives) {
    const auto run = run_packet;
    auto span = [](bool row, int at, uint16_t colour) {
        int first = -1, last = -1;
        for (int i = 0; i < 400; ++i) {
            if ((row ? px(i, at) : px(at, i)) != colour) continue;
            if (first < 0) first = i;
            last = i;
        }
        return std::pair<int, int>(first, last);
    };
    configure(1, 16, 9, 3, 4, 1);  // x-scale with the HUD sprite rule
    put_packet(0x1000, box(200, 100, 16, 16, 0x0000F8));
    run(0x1000);
    EXPECT_EQ(span(true, 108, 0x001F), std::make_pair(200, 215)) << "a flat rectangle keeps its place";
    put_packet(0x1040, {0x7800F800u, xy(200, 140)});
    run(0x1040);
    EXPECT_EQ(span(true, 148, 0x03E0), std::make_pair(190, 201)) << "a sprite in the middle third is anchored";

    put_packet(0x1080, box(100, 170, 0, 8, 0xF80000));
    gpu_ws_tag_screen_prim(0x1080, 160);
    run(0x1080);
    EXPECT_EQ(span(true, 174, 0x7C00), std::make_pair(-1, -1)) << "a rectangle without width draws nothing";

    configure(1, 16, 9, 1, 2);
    gpu_ws_set_auto_ui_proportional(1);
    build_list({kEntry, {0x78F8F8F8u, xy(20, 60)}});
    gpu_ws_prepass_linked_list(node_at(0));
    executing(node_at(1));
    int32_t ex = 20, ey = 60, ew = 16, eh = 16;
    ASSERT_EQ(ws_auto_ui_transform_rect(&ex, &ey, &ew, &eh), 1);
    ASSERT_NE(eh, 16) << "the squash shortens the item";
    run(node_at(1));
    EXPECT_EQ(span(false, ex, 0x7FFF), std::make_pair(static_cast<int>(ey), static_cast<int>(ey + eh - 1)));
    EXPECT_EQ(span(true, ey, 0x7FFF), std::make_pair(static_cast<int>(ex), static_cast<int>(ex + ew - 1)));
}

// A textured quad that is both screen-tagged and a HUD item is scaled about
// its screen tag's anchor first and then takes its item's transform, the
// Gouraud textured quad too.
TEST_F(WsPrepass, TexturedQuadsTakeTheScreenTagBeforeTheirItem) {
    load_test_textures();
    auto tex = [](int u, int v, int high) { return uvw(u, v, high); };
    // The columns the quad's rows cover (its texture has transparent texels).
    auto lit = [] {
        int first = -1, last = -1;
        for (int y = 20; y < 36; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (px(x, y) == 0) continue;
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
        }
        return std::pair<int, int>(first, last);
    };
    const struct {
        const char* kind;
        std::vector<uint32_t> words;
        int vertex_words[4];
    } quads[] = {
        {"textured",
         {0x2C808080u, xy(20, 20), tex(0, 0, kClutWord4), xy(36, 20), tex(15, 0, kPage15), xy(20, 36), tex(0, 15, 0),
          xy(36, 36), tex(15, 15, 0)},
         {1, 3, 5, 7}},
        {"Gouraud textured",
         {0x3C808080u, xy(20, 20), tex(0, 0, kClutWord4), 0x808080u, xy(36, 20), tex(15, 0, kPage15), 0x808080u,
          xy(20, 36), tex(0, 15, 0), 0x808080u, xy(36, 36), tex(15, 15, 0)},
         {1, 4, 7, 10}},
    };
    for (const auto& q : quads) {
        SCOPED_TRACE(q.kind);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 400; ++x) set_px(x, y, 0);
        build_list({kEntry, q.words});
        gpu_ws_prepass_linked_list(node_at(0));
        gpu_ws_tag_screen_prim(node_at(1), 160);
        executing(node_at(1));
        int32_t xs[4], ys[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] = static_cast<int16_t>(q.words[static_cast<size_t>(q.vertex_words[k])] << 5) >> 5;
            ys[k] = static_cast<int32_t>(q.words[static_cast<size_t>(q.vertex_words[k])] >> 16);
        }
        ws_screen_transform_quad(xs);
        ASSERT_EQ(ws_auto_ui_transform_quad(xs, ys), 1) << "the quad is a HUD item";
        const uint32_t at = node_at(1);
        const uint32_t n = psx_read_word(0x80000000u | at) >> 24;
        gpu_set_gp0_source(0x80000000u | (at + 4));
        for (uint32_t i = 0; i < n; ++i) gpu_write_gp0(psx_read_word(0x80000000u | (at + 4 + 4 * i)));
        const int left = std::min({xs[0], xs[1], xs[2], xs[3]}), right = std::max({xs[0], xs[1], xs[2], xs[3]});
        EXPECT_EQ(lit(), std::make_pair(left, right - 1));
    }
}

// A strip tagged with a repeat period covers the whole presented screen
// with narrowed copies; a plain screen tag only narrows the one rectangle.
TEST_F(WsPrepass, ATiledStripRepeatsAcrossTheScreen) {
    const auto run = run_packet;
    auto red_in_row = [](int y) {
        int n = 0, first = -1, last = -1;
        for (int x = 0; x < 320; ++x) {
            if (px(x, y) != 0x001F) continue;
            ++n;
            if (first < 0) first = x;
            last = x;
        }
        return std::vector<int>{n, first, last};
    };
    send({0x020000FFu, xy(640, 0), xy(64, 64)});  // a red texture page
    send({0xE1000000u | 10u | (2u << 7)});        // 15-bit texels at x 640
    const std::vector<uint32_t> strip = {0x65808080u, xy(0, 200), uvw(0, 0, 0), xy(32, 8)};
    put_packet(0x1000, strip);
    gpu_ws_tag_screen_prim(0x1000, 160);
    run(0x1000);
    EXPECT_EQ(red_in_row(204), (std::vector<int>{24, 40, 63})) << "narrowed about the centre";

    put_packet(0x1100, {0x65808080u, xy(0, 220), uvw(0, 0, 0), xy(32, 8)});
    gpu_ws_tag_tiled_strip(0x1100, 160, 32, 32);
    run(0x1100);
    EXPECT_EQ(red_in_row(224), (std::vector<int>{320, 0, 319})) << "copies every 24 pixels over the whole width";

    put_packet(0x1200, {0x65808080u, xy(0, 180), uvw(0, 0, 0), xy(32, 8)});
    gpu_ws_tag_tiled_strip(0x1200, 160, 1, 1);
    run(0x1200);
    EXPECT_EQ(red_in_row(184), (std::vector<int>{24, 40, 63})) << "over 128 copies: the one rectangle, narrowed";
}

TEST_F(WsPrepass, ScreenTagSpanKeepsBothEnds) {
    const std::vector<uint32_t> bar = {0x28000000u, xy(0, 0), xy(320, 0), xy(0, 8), xy(320, 8)};
    put_packet(0x1000, bar);
    gpu_ws_tag_stretched_prim(0x1000, 0, 320, 0, 320);
    executing(0x1000);
    int32_t xs[4] = {0, 320, 0, 320};
    ws_screen_transform_quad(xs);
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(xs[1], 320);
    put_packet(0x1100, bar);
    gpu_ws_tag_screen_prim(0x1100, 160);
    executing(0x1100);
    int32_t ys[4] = {0, 320, 0, 320};
    ws_screen_transform_quad(ys);
    EXPECT_EQ(ys[0], 40);
    EXPECT_EQ(ys[1], 280);
}

TEST_F(WsPrepass, AxisAlignedQuads) {
    const int32_t rx[4] = {0, 10, 0, 10}, ry[4] = {0, 0, 5, 5};
    const int32_t sx[4] = {0, 10, 1, 10}, flat[4] = {0, 0, 0, 0}, twice[4] = {0, 10, 10, 10};
    EXPECT_EQ(ws_axis_aligned_quad(rx, ry), 1);
    EXPECT_EQ(ws_axis_aligned_quad(sx, ry), 0);
    EXPECT_EQ(ws_axis_aligned_quad(rx, flat), 0);
    EXPECT_EQ(ws_axis_aligned_quad(twice, ry), 0);
}

// The split-screen state word is asked again when a shared HUD packet runs:
// once it says the split view is gone, the packet is drawn once, in the
// middle, whatever the pre-pass found.
TEST_F(WsPrepass, ASharedHudPacketIsDrawnOnceWhenTheStateWordLeavesTheSplit) {
    const auto run = run_packet;
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10)});
    gpu_ws_set_netplay_local_viewport(1, 0);
    split_recent_left_age = split_recent_right_age = 0;
    const uint32_t split_view = 7;
    psx_write_word(0x80006000u, split_view);
    gpu_ws_set_local_viewport_state_gate(0x80006000u, &split_view, 1);
    build_list({kEntry, box(150, 20, 20, 10, 0x0000F8)});
    gpu_ws_prepass_linked_list(node_at(0));
    executing(node_at(1));
    ASSERT_NE(ws_auto_ui_item(), nullptr);
    ASSERT_EQ(ws_auto_ui_item()->shared, 1);
    psx_write_word(0x80006000u, 3);  // the game leaves its split view
    run(node_at(1));
    EXPECT_EQ(ws_shared_ui_copy, -1);
    EXPECT_EQ(px(160, 25), 0x001F) << "one copy, in the middle";
    EXPECT_NE(px(80, 25), 0x001F);
    EXPECT_NE(px(240, 25), 0x001F);
    gpu_ws_set_local_viewport_state_gate(0, nullptr, 0);
    gpu_ws_set_netplay_local_viewport(0, 0);
    split_recent_left_age = split_recent_right_age = 255;
}

TEST_F(WsPrepass, ASplitScreensMiddleGroupIsDrawnInEachHalf) {
    const auto run = run_packet;
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10)});  // a full-width drawing area
    gpu_ws_set_netplay_local_viewport(1, 0);
    split_recent_left_age = split_recent_right_age = 0;
    build_list({kEntry, box(150, 20, 20, 10, 0x0000F8), box(10, 60, 20, 10)});
    gpu_ws_prepass_linked_list(node_at(0));
    ASSERT_EQ(ws_ui_prepass_count, 2u);
    executing(node_at(1));
    ASSERT_NE(ws_auto_ui_item(), nullptr);
    EXPECT_EQ(ws_auto_ui_item()->shared, 1);
    EXPECT_EQ(ws_auto_ui_item()->anchor, 160);
    executing(node_at(2));
    EXPECT_EQ(ws_auto_ui_item()->shared, 0) << "not across the middle";

    run(node_at(1));
    EXPECT_EQ(ws_shared_ui_copy, -1);
    // Squashed to 15 about the centre, then a quarter of the width left and
    // right of it.
    EXPECT_EQ(px(80, 25), 0x001F) << "the left player's copy";
    EXPECT_EQ(px(240, 25), 0x001F) << "the right player's copy";
    EXPECT_NE(px(160, 25), 0x001F) << "not in the middle";

    split_recent_left_age = 9;
    gpu_ws_prepass_linked_list(node_at(0));
    executing(node_at(1));
    EXPECT_EQ(ws_auto_ui_item()->shared, 0) << "no split screen any more";
    gpu_ws_set_netplay_local_viewport(0, 0);
    split_recent_left_age = split_recent_right_age = 255;
}

TEST_F(WsPrepass, TheGroupsListingShowsItemsAndStopsShortOfTheEnd) {
    build_list({kEntry, box(92, 20, 16, 10), box(212, 180, 16, 10)});
    gpu_ws_prepass_linked_list(node_at(0));
    std::vector<char> buf(4096);
    const int len = psx_ws_ui_groups_json(buf.data(), static_cast<int>(buf.size()));
    const std::string text(buf.data());
    EXPECT_EQ(len, static_cast<int>(text.size()));
    EXPECT_EQ(text.rfind("\"active\":1,\"squash\":1,\"dense\":0,", 0), 0u) << text;
    EXPECT_NE(text.find("\"disp_x\":0,\"disp_w\":320,\"join_gap\":24,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"n\":2,\"rank_dropped\":[],\"items\":[{\"i\":0,\"op\":\"60\","), std::string::npos) << text;
    // Centre row 185 lies in band 7; the anchor is the right third.
    EXPECT_NE(text.find("\"y\":180,\"h\":10,\"band\":7,\"family\":2,\"anchor\":320,"), std::string::npos) << text;
    EXPECT_EQ(text.back(), ']');

    std::vector<char> small(300);
    psx_ws_ui_groups_json(small.data(), static_cast<int>(small.size()));
    const std::string cut(small.data());
    EXPECT_NE(cut.find("\"items\":[]"), std::string::npos) << "no room for an item: " << cut;
}

// A rank-drop record is added while at least 120 bytes remain, an item while
// at least 220 remain: with exactly that much left after the first one the
// second follows, with a byte less it does not, and both lists still close.
TEST_F(WsPrepass, TheGroupsListingsStopAtTheirOwnMargins) {
    // Two boxes on the lower layer fall to the rank filter; two stay on top.
    build_list({kEntry, box(10, 10, 16, 8), box(40, 10, 16, 8), kEntry, box(150, 100, 16, 8), box(200, 100, 16, 8)});
    gpu_ws_prepass_linked_list(node_at(0));
    ASSERT_EQ(ws_ui_prepass_count, 2u);
    std::vector<char> big(8192);
    psx_ws_ui_groups_json(big.data(), static_cast<int>(big.size()));
    const std::string all(big.data());
    const size_t drops = all.find("\"rank_dropped\":[{");
    ASSERT_NE(drops, std::string::npos) << all;
    const size_t after_drop = all.find('}', drops) + 1, items = all.find("\"items\":[{");
    ASSERT_NE(items, std::string::npos) << all;
    const size_t after_item = all.find('}', items) + 1;
    const auto count = [](const std::string& text, const char* what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    struct Case {
        size_t prefix, room;
        const char* what;
        size_t listed;
    } cases[] = {{after_drop, 120, "{\"op\":", 2}, {after_drop, 119, "{\"op\":", 1},
                 {after_item, 220, "{\"i\":", 2},  {after_item, 219, "{\"i\":", 1}};
    for (const Case& c : cases) {
        std::vector<char> buf(c.prefix + c.room, 'X');
        const int len = psx_ws_ui_groups_json(buf.data(), static_cast<int>(buf.size()));
        const std::string text(buf.data());
        EXPECT_EQ(static_cast<size_t>(len), text.size()) << c.what << c.room;
        EXPECT_EQ(count(text, c.what), c.listed) << c.what << c.room << " " << text;
        EXPECT_EQ(text.back(), ']') << c.what << c.room;
    }
}

}  // namespace
