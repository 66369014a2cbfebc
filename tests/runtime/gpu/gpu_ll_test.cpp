// Ordering tables into GP0: whole-node submission, and the linked-list
// walker delivering a table from guest RAM word by word with its pacing.
#include <gtest/gtest.h>

#include <vector>

#include "gpu_machine_fixture.h"
#include "gpu_test_support.h"
#include "psx_memory.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/gpu_ll_walker.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/core/trace_context.h"

using namespace Tamarind::gputest;

namespace {

using GpuLinkedList = GpuMachineTest;

// Puts a node into guest RAM: header, then the words.
void put_node(uint32_t address, uint32_t next, const std::vector<uint32_t>& words) {
    psx_write_word(0x80000000u | address, static_cast<uint32_t>(words.size()) << 24 | next);
    for (size_t i = 0; i < words.size(); ++i) {
        psx_write_word(0x80000000u | (address + 4 + 4 * static_cast<uint32_t>(i)), words[i]);
    }
}

// The GPU channel's operations: guest RAM in, GP0 out, every node delivered.
struct Walk {
    int completions = 0;
    int aborted = -1;
};
const DmaGpuLinkedListOps kGpuOps = {
    [](void*, uint32_t a) { return psx_mod_gpu_dma_resolve_address(a); },
    [](void*, uint32_t a) { return psx_read_word(a); },
    [](void*, uint32_t, uint32_t) {},
    [](void*, uint32_t a, uint32_t n) {
        gpu_set_gp0_linked_list_node(a, n);
        return 1;
    },
    [](void*, uint32_t a, uint32_t w) {
        gpu_set_gp0_source(a);
        gpu_write_gp0(w);
    },
    [](void* u, int aborted) {
        static_cast<Walk*>(u)->completions++;
        static_cast<Walk*>(u)->aborted = aborted;
    },
};

std::vector<uint32_t> textured_quad() {
    return {0x3C808080u, xy(10, 10), uvw(0, 0, kClutWord4), 0x808080u, xy(40, 10),
            uvw(15, 0, kPage4), 0x808080u, xy(10, 40), uvw(0, 15, 0), 0x808080u, xy(40, 40),
            uvw(15, 15, 0)};
}

TEST_F(GpuLinkedList, OrderingTableReachesGp0WithOneCyclePerWord) {
    gp0_ot_rank = 0xFFFF;
    put_node(0x1000, 0x1004, {});
    put_node(0x1004, 0x1008, {});
    put_node(0x1008, 0x2000, {});
    put_node(0x2000, 0x3000, {0x60000000u | rgb(255, 0, 0), xy(5, 6), xy(4, 3)});
    put_node(0x3000, GPU_LL_END_MARKER, {0xE1000007u});
    DmaGpuLinkedList walker{};
    Walk walk;
    dma_gpu_ll_start(&walker, 0x1000, 0x40000);
    // Empty nodes cost one cycle each, a node of n words n + 1.
    const uint32_t cost = 3 * 1 + (3 + 1) + (1 + 1);
    uint32_t cycles = 0;
    while (walker.active && cycles < 100) {
        if (cycles < 7) {
            EXPECT_EQ(px(5, 6), 0) << cycles;  // drawn with its last word
        }
        dma_gpu_ll_advance(&walker, 1, &kGpuOps, &walk);
        ++cycles;
        if (cycles == 7) {
            EXPECT_EQ(px(5, 6), c15(31, 0, 0));
            EXPECT_EQ(gp0_cmd_source_addr, 0x2004u);
        }
    }
    EXPECT_EQ(cycles, cost);
    EXPECT_EQ(walk.completions, 1);
    EXPECT_EQ(walk.aborted, 0);
    EXPECT_EQ(gp0_ot_rank, 2);  // three empty entries after 0xFFFF
    EXPECT_EQ(texpage_x, 7u);
    EXPECT_EQ(px(8, 8), c15(31, 0, 0));
    EXPECT_EQ(px(9, 6), 0);
}

TEST_F(GpuLinkedList, SelfPointingListIsStoppedByTheStepBudgetAndTheRunGoesOn) {
    put_node(0x4000, 0x4000, {0xE1000001u});
    DmaGpuLinkedList walker{};
    Walk walk;
    dma_gpu_ll_start(&walker, 0x4000, 0x40000);
    dma_gpu_ll_advance(&walker, walker.budget, &kGpuOps, &walk);
    EXPECT_EQ(walker.active, 1);  // the walker never ends a circular list itself
    EXPECT_GE(walker.words, walker.budget / 2);
    dma_gpu_ll_cancel(&walker);  // its owner stops it at the budget
    EXPECT_EQ(walker.active, 0);
    EXPECT_EQ(walk.completions, 0);
    EXPECT_EQ(gp0_state, 0u);
    send({0x60000000u | rgb(0, 255, 0), xy(1, 1), xy(1, 1)});
    EXPECT_EQ(px(1, 1), c15(0, 31, 0));
}

TEST_F(GpuLinkedList, SubmittedNodesMatchWordByWordDelivery) {
    load_test_textures();
    const std::vector<uint32_t> quad = textured_quad();
    send(std::vector<uint32_t>(quad.begin(), quad.end()));
    std::vector<uint16_t> expected(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) expected[y * 64 + x] = px(x, y);
    }
    reset_gpu();
    load_test_textures();
    // The quad's first five words end one node, the other seven start the next.
    const uint64_t draws = gp0_draw_count;
    const std::vector<uint32_t> first(quad.begin(), quad.begin() + 5);
    const std::vector<uint32_t> second(quad.begin() + 5, quad.end());
    gpu_submit_gp0_node(0x5000, 5, first.data());
    EXPECT_EQ(gp0_draw_count, draws);
    gpu_submit_gp0_node(0x6000, 7, second.data());
    EXPECT_EQ(gp0_draw_count, draws + 1);
    EXPECT_EQ(gp0_cmd_source_addr, 0x5004u);
    int differences = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) differences += px(x, y) != expected[y * 64 + x];
    }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(px(20, 20), expected[20 * 64 + 20]);
    EXPECT_NE(expected[20 * 64 + 20], 0);
}

TEST_F(GpuLinkedList, NodeCommandsRunDirectlyWithTheirOwnSourceAddresses) {
    const uint32_t e1s[] = {0xE1000003u, 0xE1000005u};
    const uint64_t env = gp0_env_count, words = gp0_write_count;
    gpu_submit_gp0_node(0x7000, 2, e1s);
    EXPECT_EQ(gp0_env_count, env + 2);
    EXPECT_EQ(gp0_write_count, words + 2);
    EXPECT_EQ(texpage_x, 5u);
    EXPECT_EQ(gp0_cmd_source_addr, 0x7008u);
    EXPECT_EQ(gp0_next_source_addr, 0x7008u);
    // An upload inside a node: the command runs directly, its data through
    // the intake; then an empty node advances the ordering-table rank.
    const uint32_t upload[] = {0xA0000000u, xy(100, 100), xy(2, 1), 0x22221111u};
    gpu_submit_gp0_node(0x7100, 4, upload);
    EXPECT_EQ(px(100, 100), 0x1111);
    EXPECT_EQ(px(101, 100), 0x2222);
    EXPECT_EQ(gp0_state, 0u);
    const uint16_t rank = gp0_ot_rank;
    gpu_submit_gp0_node(0x7200, 0, nullptr);
    EXPECT_EQ(gp0_ot_rank, static_cast<uint16_t>(rank + 1));
}

// A node's words run in the GPU's engine phase, whether a command runs
// straight from the node or its words go through the intake, and the caller's
// phase comes back afterwards.
TEST_F(GpuLinkedList, NodeWordsRunInTheGpuPhase) {
    static uint32_t seen;
    const GpuModHooks hooks = {nullptr, [](int, int, int, int) { seen = g_exec_phase; }};
    gpu_set_mod_hooks(&hooks);
    const uint32_t direct[] = {0xA0000000u, xy(100, 100), xy(2, 1), 0x22221111u};
    const uint32_t setup[] = {0xA0000000u, xy(100, 100), xy(2, 1)};
    const uint32_t data[] = {0x44443333u};
    struct Case {
        const uint32_t* words;
        uint32_t count;
        uint32_t seen;
    };
    const Case cases[] = {{direct, 4, 4}, {setup, 3, 0xFFu}, {data, 1, 4}};
    for (const Case& c : cases) {
        seen = 0xFFu;
        g_exec_phase = 7;
        gpu_submit_gp0_node(0x7100, c.count, c.words);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(g_exec_phase, 7u);
    }
    EXPECT_EQ(px(101, 100), 0x4444);
    g_exec_phase = 0;
    gpu_set_mod_hooks(nullptr);
}

}  // namespace

namespace {

// A walk starts the ordering-table rank at 0xFFFF, so during the walk it holds
// the number of empty nodes passed minus one; a snapshot can put it back.
TEST(GpuOrderingTableRank, WalkStartsBeforeTheFirstEmptyNode) {
    gp0_ot_rank = 123;
    gpu_ws_begin_linked_list();
    EXPECT_EQ(gp0_ot_rank, 0xFFFF);
    gpu_set_gp0_linked_list_node(0x100, 0);
    gpu_set_gp0_linked_list_node(0x104, 0);
    gpu_set_gp0_linked_list_node(0x108, 3);  // a packet node leaves it alone
    EXPECT_EQ(gp0_ot_rank, 1);
    gpu_ws_end_linked_list();
    EXPECT_EQ(gp0_ot_rank, 0xFFFF);
    gpu_ws_restore_linked_list_rank(7);
    EXPECT_EQ(gp0_ot_rank, 7);
}

}  // namespace
