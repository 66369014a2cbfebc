#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dma_test_support.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"

namespace {

using Tamarind::test::DmaTest;
using Tamarind::test::FakeNode;

constexpr uint32_t kDicr = 0x1F8010F4;
constexpr uint32_t kBusy = 1u << 24;
constexpr uint32_t kListToGpu = kBusy | 1u | (2u << 9);

class LinkedList : public DmaTest {
protected:
    // Three empty ordering-table entries, then a node of four packet words.
    void small_table() {
        node(0x1000, 0x1004, {});
        node(0x1004, 0x1008, {});
        node(0x1008, 0x2000, {});
        node(0x2000, 0xFFFFFF, {0xE1000001, 0xE2000002, 0xE3000003, 0xE4000004});
    }
    static void kick(uint32_t address) { start(2, address, 0, kListToGpu); }
    // A host-draw range over the GPU-DMA arena holding a flat triangle (4 words)
    // and a texture-page setting, linked to a RAM node at 0x1000 that ends the
    // list.
    void host_draw_list() {
        mod_gpu_dma_memory_used = 0x100;
        ASSERT_EQ(psx_mod_set_host_gpu_draw_range(0, 0x80800000, 0x100), 1);
        auto arena_put = [](uint32_t off, uint32_t w) {
            for (int b = 0; b < 4; ++b) mod_gpu_dma_memory[off + b] = uint8_t(w >> (8 * b));
        };
        arena_put(0x00, (5u << 24) | 0x001000);
        arena_put(0x04, 0x20FFFFFF);
        arena_put(0x08, 0);
        arena_put(0x0C, 0x00100010);
        arena_put(0x10, 0x00200020);
        arena_put(0x14, 0xE1000000);
        node(0x1000, 0xFFFFFF, {0xE2000000});
    }
};

TEST_F(LinkedList, NativeSubmissionFeedsEveryNodeAndChargesOneCyclePerWord) {
    small_table();
    dma_write(kDicr, 0x00840000);
    const uint64_t before = psx_cycle_count;
    kick(0x80001000);
    const std::vector<FakeNode> expected = {
        {0x1000, {}}, {0x1004, {}}, {0x1008, {}}, {0x2000, {0xE1000001, 0xE2000002, 0xE3000003, 0xE4000004}}};
    EXPECT_EQ(dev.nodes, expected);
    EXPECT_EQ(psx_cycle_count - before, 3u * 1u + 5u);
    EXPECT_EQ(madr(2), 0x00FFFFFFu);
    EXPECT_EQ(chcr(2) & kBusy, 0u);
    EXPECT_EQ(dma_read(kDicr) & 0x04000000u, 0x04000000u);
    EXPECT_EQ(i_stat & 8u, 8u);
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
    DmaGpuOtStats stats;
    dma_debug_get_gpu_ot_stats(&stats);
    EXPECT_EQ(stats.nodes_last, 4u);
    EXPECT_EQ(stats.words_last, 8u);
    uint8_t block[DMA_SNAPSHOT_BYTES];
    dma_snapshot_write(block);
    EXPECT_EQ(int32_t(block[186] | block[187] << 8 | block[188] << 16 | uint32_t(block[189]) << 24), 2);  // ot_rank
}

// Under x-scale widescreen with HUD squashing, both ways of starting a list
// look it over first: the HUD box on the list's top layer is an item before
// any word executes, and on the paced path a word changed before its node
// runs drops what was found.
TEST_F(LinkedList, EveryStartLooksTheListOverForItsHud) {
    Tamarind::test::ws_reset_all();
    Tamarind::test::ws_xscale(16, 9);
    gpu_ws_set_auto_ui_squash(1);
    const std::vector<uint32_t> hud_box = {0x60606060u, (20u << 16) | 10u, (8u << 16) | 16u};
    node(0x1000, 0x2000, {});
    node(0x2000, 0xFFFFFF, hud_box);
    kick(0x80001000);
    const uint32_t direct_items = ws_ui_prepass_count, direct_nodes = ws_ui_prepass_node_count;

    psx_in_device_service = 1;
    kick(0x80001000);
    psx_in_device_service = 0;
    const uint32_t paced_items = ws_ui_prepass_count, paced_nodes = ws_ui_prepass_node_count;
    const uint32_t stale_before = ws_ui_stale_why[5];
    put(0x2004, 0x60000010u);  // the box's colour, changed before its node runs
    for (int i = 0; i < 8 && dma_gpu_linked_list_active(); ++i) dma_advance(1);
    const uint32_t stale_after = ws_ui_stale_why[5], items_after = ws_ui_prepass_count;
    gpu_ws_set_auto_ui_squash(0);
    Tamarind::test::ws_reset_all(false);

    EXPECT_EQ(direct_items, 1u);
    EXPECT_EQ(direct_nodes, 0u) << "the direct path records no nodes";
    EXPECT_EQ(paced_items, 1u);
    EXPECT_EQ(paced_nodes, 2u);
    EXPECT_EQ(stale_after, stale_before + 1) << "the node's words changed";
    EXPECT_EQ(items_after, 0u);
}

TEST_F(LinkedList, CircularListStopsAtTheNodeLimitAndTheRunGoesOn) {
    node(0x3000, 0x3000, {});
    kick(0x80003000);
    EXPECT_EQ(dev.nodes.size(), 0x40000u);
    EXPECT_EQ(madr(2), 0x3000u);
    EXPECT_EQ(chcr(2) & kBusy, 0u);
    uint8_t block[DMA_SNAPSHOT_BYTES];
    dma_snapshot_write(block);
    EXPECT_EQ(block[149], 1);  // aborted
}

// The fuzzer's reproducer: an endless list of 255-word nodes made native
// submission gather 0x40000 nodes into a 256 MiB buffer. It now stops as for
// an endless list once 4 Mi words are gathered, at the node it did not read.
TEST_F(LinkedList, EndlessListOfLargeNodesStopsAtTheWordLimit) {
    put(0x1000, (255u << 24) | 0x1000);
    kick(0x80001000);
    EXPECT_EQ(dev.nodes.size(), 0x400000u / 255u);
    EXPECT_EQ(madr(2), 0x1000u);
    EXPECT_EQ(chcr(2) & kBusy, 0u);
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
}

TEST_F(LinkedList, NativeSubmissionNeverReadsPastGuestRam) {
    // 2 MiB of guest RAM: a node at its last word has its packet word and
    // its successor folded back to the start, never read beyond.
    put(0x1FFFFC, (1u << 24) | 0x200010);
    put(0x200000, 0xDEADBEEF);  // host bytes past guest RAM
    put(0x000000, 0xE1000055);
    put(0x000010, 0x00FFFFFF);
    kick(0x801FFFFC);
    ASSERT_EQ(dev.nodes.size(), 2u);
    EXPECT_EQ(dev.nodes[0].words, std::vector<uint32_t>{0xE1000055});
    EXPECT_EQ(dev.nodes[1].address, 0x10u);
    // The GPU-DMA arena window with nothing allocated folds into RAM too.
    dev.nodes.clear();
    kick(0x80800010);
    ASSERT_EQ(dev.nodes.size(), 1u);
    EXPECT_EQ(dev.nodes[0].address, 0x10u);
}

TEST_F(LinkedList, StartDuringDeviceServiceIsPacedOneStepPerCycle) {
    small_table();
    psx_in_device_service = 1;
    kick(0x80001000);
    psx_in_device_service = 0;
    EXPECT_EQ(dma_gpu_linked_list_active(), 1);
    EXPECT_TRUE(dev.nodes.empty());
    EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
    for (int i = 0; i < 4; ++i) dma_advance(1);  // three empty nodes, then the fourth header
    EXPECT_EQ(dev.walked_nodes.size(), 4u);
    EXPECT_TRUE(dev.gp0.empty());
    dma_advance(1);
    EXPECT_EQ(dev.gp0, std::vector<uint32_t>{0xE1000001});
    EXPECT_EQ(dev.gp0_sources.back(), 0x2004u);
    dma_advance(3);
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
    EXPECT_EQ(madr(2), 0x00FFFFFFu);
    EXPECT_EQ(chcr(2) & kBusy, 0u);
}

TEST_F(LinkedList, CancelDuringAPacedWalkZeroesTheWalker) {
    small_table();
    dma_write(kDicr, 0x00840000);
    psx_in_device_service = 1;
    kick(0x80001000);
    psx_in_device_service = 0;
    dma_advance(2);
    dma_write(0x1F8010A8, 1u | (2u << 9));
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
    EXPECT_EQ(madr(2), 0x80001000u);
    EXPECT_EQ(dma_read(kDicr), 0x00840000u);
    uint8_t block[DMA_SNAPSHOT_BYTES];
    dma_snapshot_write(block);
    for (int i = 146; i < 190; ++i) EXPECT_EQ(block[i], 0) << i;
    DmaGpuOtStats stats;
    dma_debug_get_gpu_ot_stats(&stats);
    EXPECT_GE(stats.cancels, 1u);
}

TEST_F(LinkedList, SecondStartDuringAPacedWalkHoldsUntilItEnds) {
    small_table();
    psx_in_device_service = 1;
    kick(0x80001000);
    psx_in_device_service = 0;
    const uint64_t before = psx_cycle_count;
    dma_write(0x1F8010A8, kListToGpu);
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
    EXPECT_EQ(dev.gp0.size(), 4u);
    EXPECT_EQ(psx_cycle_count - before, 8u);  // the walk's 8 steps
    DmaGpuHoldStats hold;
    dma_debug_get_gpu_hold(&hold, nullptr);
    EXPECT_GE(hold.count, 1u);
}

TEST_F(LinkedList, HoldOnAnEndlessPacedWalkGivesUpAndTheRunGoesOn) {
    node(0x3000, 0x3000, {});
    psx_in_device_service = 1;
    kick(0x80003000);
    psx_in_device_service = 0;
    dma_write(0x1F8010A8, kListToGpu);
    EXPECT_EQ(dma_gpu_linked_list_active(), 1);  // still walking, but the CPU runs again
    uint8_t block[DMA_SNAPSHOT_BYTES];
    dma_snapshot_write(block);
    uint32_t nodes = block[174] | block[175] << 8 | block[176] << 16 | uint32_t(block[177]) << 24;
    EXPECT_EQ(nodes, 0x80000u);
}

// The fuzzer's reproducer: the same hold on an endless list of 255-word
// nodes walked over 130 million words before the node limit applied. It
// gives up once 4 Mi words have gone by.
TEST_F(LinkedList, HoldOnAnEndlessListOfLargeNodesGivesUpAtTheWordLimit) {
    put(0x1000, (255u << 24) | 0x1000);
    psx_in_device_service = 1;
    kick(0x80001000);
    psx_in_device_service = 0;
    dma_write(0x1F8010A8, kListToGpu);
    EXPECT_EQ(dma_gpu_linked_list_active(), 1);
    // 4 Mi words walked, headers included: 16,384 nodes of 255 packet words.
    EXPECT_EQ(dev.gp0.size(), 16384u * 255u);
}

TEST_F(LinkedList, RenderPassSeesTheWholeListAtOnce) {
    small_table();
    PsxCycleFreezeRecord r;
    ASSERT_EQ(psx_cycle_freeze_begin(&r, 0, nullptr), 1);
    kick(0x80001000);
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
    EXPECT_EQ(dev.gp0.size(), 4u);
    psx_cycle_freeze_end(&r);
}

TEST_F(LinkedList, HostDrawRangeSlotsAreChecked) {
    EXPECT_EQ(psx_mod_set_host_gpu_draw_range(2, 0x80800000, 16), 0);
    EXPECT_EQ(psx_mod_set_host_gpu_draw_range(0, 0, 0), 1);
    EXPECT_EQ(psx_mod_set_host_gpu_draw_range(0, 0xC0000000, 0), 0);
    EXPECT_EQ(psx_mod_set_host_gpu_draw_range(0, 0x80800000, 16), 0);  // nothing allocated
    mod_gpu_dma_memory_used = 0x100;
    EXPECT_EQ(psx_mod_set_host_gpu_draw_range(0, 0x80800002, 16), 0);  // misaligned
    EXPECT_EQ(psx_mod_set_host_gpu_draw_range(0, 0x80800000, 16), 1);
    EXPECT_EQ(psx_mod_set_host_gpu_draw_range(0, 0x800000F0, 0x20), 0);  // not in the arena
    psx_mod_set_host_gpu_draw_range(0, 0, 0);
}

TEST_F(LinkedList, HostDrawNodesCostNoGuestTime) {
    host_draw_list();
    if (HasFatalFailure()) return;
    const uint64_t before = psx_cycle_count;
    start(2, 0x80800000, 0, kListToGpu);
    EXPECT_EQ(psx_cycle_count - before, 2u);  // only the RAM node's header and word
    ASSERT_EQ(dev.nodes.size(), 2u);
    EXPECT_EQ(dev.nodes[0].words.size(), 5u);
    uint64_t nodes = 0, words = 0;
    dma_debug_host_draw(&nodes, &words);
    EXPECT_EQ(nodes, 1u);
    EXPECT_EQ(words, 6u);
    psx_mod_set_host_gpu_draw_range(0, 0, 0);
}

// A start during a paced walk holds the CPU; the host-filled node the walk
// is at goes by at once and only the RAM node costs guest time.
TEST_F(LinkedList, HoldFeedsHostDrawNodesWithoutGuestTime) {
    host_draw_list();
    if (HasFatalFailure()) return;
    psx_in_device_service = 1;
    start(2, 0x80800000, 0, kListToGpu);
    psx_in_device_service = 0;
    ASSERT_EQ(dma_gpu_linked_list_active(), 1);
    const uint64_t before = psx_cycle_count;
    dma_write(0x1F8010A8, kListToGpu);
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
    EXPECT_EQ(dev.gp0.size(), 6u);
    EXPECT_EQ(psx_cycle_count - before, 2u);  // the RAM node's header and word
    uint64_t nodes = 0, words = 0;
    dma_debug_host_draw(&nodes, &words);
    EXPECT_EQ(nodes, 1u);
    EXPECT_EQ(words, 6u);
    psx_mod_set_host_gpu_draw_range(0, 0, 0);
}

}  // namespace
