#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/gpu/gpu_ll_walker.h"

namespace {

// A small guest memory and a log of every operation the walker calls.
struct FakeBus {
    std::map<uint32_t, uint32_t> mem;
    std::vector<std::string> log;
    int completions = 0;
    int reads = 0;
    int last_aborted = -1;
    bool deliver = true;

    void node(uint32_t addr, uint32_t next, std::vector<uint32_t> words) {
        mem[addr] = (static_cast<uint32_t>(words.size()) << 24) | next;
        for (size_t i = 0; i < words.size(); ++i) mem[addr + 4 + 4 * static_cast<uint32_t>(i)] = words[i];
    }
};

FakeBus& bus(void* user) { return *static_cast<FakeBus*>(user); }

const DmaGpuLinkedListOps kOps = {
    [](void*, uint32_t a) { return a & 0x1FFFFCu; },
    [](void* u, uint32_t a) {
        ++bus(u).reads;
        return bus(u).mem[a];
    },
    [](void* u, uint32_t a, uint32_t h) {
        bus(u).log.push_back("hdr " + std::to_string(a) + " " + std::to_string(h >> 24));
    },
    [](void* u, uint32_t a, uint32_t n) {
        bus(u).log.push_back("begin " + std::to_string(a) + " " + std::to_string(n));
        return bus(u).deliver ? 1 : 0;
    },
    [](void* u, uint32_t a, uint32_t w) {
        bus(u).log.push_back("emit " + std::to_string(a) + " " + std::to_string(w));
    },
    [](void* u, int aborted) {
        bus(u).completions++;
        bus(u).last_aborted = aborted;
    },
};

// Three empty ordering-table entries and then a node of two packet words.
FakeBus small_table() {
    FakeBus b;
    b.node(0x100, 0x104, {});
    b.node(0x104, 0x108, {});
    b.node(0x108, 0x200, {});
    b.node(0x200, GPU_LL_END_MARKER, {0xAA, 0xBB});
    return b;
}

TEST(GpuLinkedListWalker, StartSetsPhaseOneWithOneCycleWait) {
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    EXPECT_EQ(w.active, 1);
    EXPECT_EQ(w.phase, GPU_LL_PHASE_HEADER);
    EXPECT_EQ(w.start, 0x100u);
    EXPECT_EQ(w.current, 0x100u);
    EXPECT_EQ(w.budget, 0x40000u);
    EXPECT_EQ(w.ot_rank, -1);
    EXPECT_EQ(w.nodes, 0u);
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&w), 1u);
}

TEST(GpuLinkedListWalker, OneStepPerCycleHeaderWithBeginThenOneWordEach) {
    FakeBus b = small_table();
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    // Each empty node takes one cycle, the packet node one for its header
    // and begin and one per word: 3 + 1 + 2 = 6 cycles.
    for (int i = 0; i < 4; ++i) dma_gpu_ll_advance(&w, 1, &kOps, &b);
    EXPECT_EQ(w.active, 1);
    EXPECT_EQ(w.phase, GPU_LL_PHASE_WORDS);
    EXPECT_EQ(w.ot_rank, 2);
    EXPECT_EQ(w.nodes, 4u);
    EXPECT_EQ(w.node_words, 2u);
    dma_gpu_ll_advance(&w, 1, &kOps, &b);
    EXPECT_EQ(w.node_done, 1u);
    EXPECT_EQ(b.completions, 0);
    dma_gpu_ll_advance(&w, 1, &kOps, &b);
    EXPECT_EQ(w.active, 0);
    EXPECT_EQ(b.completions, 1);
    EXPECT_EQ(b.last_aborted, 0);
    EXPECT_EQ(w.words, 6u);  // four headers and two packet words
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&w), 0xFFFFFFFFu);
    const std::vector<std::string> expected = {
        "hdr 256 0", "begin 256 0", "hdr 260 0", "begin 260 0", "hdr 264 0", "begin 264 0",
        "hdr 512 2", "begin 512 2", "emit 516 170", "emit 520 187"};
    EXPECT_EQ(b.log, expected);
}

TEST(GpuLinkedListWalker, ExtraCyclesAfterTheEndAreUnused) {
    FakeBus b = small_table();
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    dma_gpu_ll_advance(&w, 1000, &kOps, &b);
    EXPECT_EQ(w.active, 0);
    EXPECT_EQ(b.completions, 1);
    dma_gpu_ll_advance(&w, 1000, &kOps, &b);
    EXPECT_EQ(b.completions, 1);
}

TEST(GpuLinkedListWalker, UndeliveredNodeIsReadButNotEmitted) {
    FakeBus b = small_table();
    b.deliver = false;
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x200, 0x40000);
    dma_gpu_ll_advance(&w, 10, &kOps, &b);
    EXPECT_EQ(w.words, 3u);
    for (const auto& line : b.log) EXPECT_EQ(line.rfind("emit", 0), std::string::npos) << line;
}

TEST(GpuLinkedListWalker, EndlessListKeepsWalking) {
    FakeBus b;
    b.node(0x300, 0x300, {});
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x300, 4);
    dma_gpu_ll_advance(&w, 100000, &kOps, &b);
    EXPECT_EQ(w.active, 1);
    EXPECT_EQ(w.nodes, 100000u);
    EXPECT_EQ(w.ot_rank, 99999);
    EXPECT_EQ(b.completions, 0);
}

TEST(GpuLinkedListWalker, NextAddressIsResolvedBeforeUse) {
    FakeBus b;
    b.node(0x10, 0x80FFF0, {});  // resolves to 0xFFF0 through the fake's mask
    b.node(0xFFF0, GPU_LL_END_MARKER, {7});
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x10, 0x40000);
    dma_gpu_ll_advance(&w, 1, &kOps, &b);
    EXPECT_EQ(w.current, 0xFFF0u);
    dma_gpu_ll_advance(&w, 2, &kOps, &b);
    EXPECT_EQ(b.log.back(), "emit 65524 7");
}

TEST(GpuLinkedListWalker, CancelZeroesTheRecord) {
    FakeBus b = small_table();
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    dma_gpu_ll_advance(&w, 2, &kOps, &b);
    dma_gpu_ll_cancel(&w);
    const DmaGpuLinkedList zero{};
    EXPECT_EQ(std::memcmp(&w, &zero, sizeof w), 0);
    EXPECT_EQ(b.completions, 0);
}

}  // namespace

namespace {

// Only the word reader is required: with every other operation absent the walk
// still reads every word at the usual pace and ends quietly.
TEST(GpuLinkedListWalker, OnlyTheReaderIsRequired) {
    FakeBus b = small_table();
    DmaGpuLinkedListOps ops{};
    ops.read_word = [](void* u, uint32_t a) { return bus(u).mem[a]; };
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    dma_gpu_ll_advance(&w, 1000, &ops, &b);
    EXPECT_EQ(w.active, 0);
    EXPECT_EQ(w.nodes, 4u);
    EXPECT_EQ(w.words, 6u);

    // Without a reader (or without a table) nothing moves.
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    ops.read_word = nullptr;
    dma_gpu_ll_advance(&w, 1000, &ops, &b);
    dma_gpu_ll_advance(&w, 1000, nullptr, &b);
    EXPECT_EQ(w.active, 1);
    EXPECT_EQ(w.nodes, 0u);
}

// A record whose phase is damaged (a bad snapshot) ends the walk as failed.
TEST(GpuLinkedListWalker, UnknownPhaseEndsTheWalkAsFailed) {
    FakeBus b = small_table();
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    w.phase = 9;
    dma_gpu_ll_advance(&w, 5, &kOps, &b);
    EXPECT_EQ(w.active, 0);
    EXPECT_EQ(b.completions, 1);
    EXPECT_EQ(b.last_aborted, 1);
    EXPECT_TRUE(b.log.empty());
}

// A node whose owner declines delivery is paced word by word but its words
// are never read: only the headers are.
TEST(GpuLinkedListWalker, ADeclinedNodeIsSteppedOverUnread) {
    FakeBus b = small_table();
    b.deliver = false;
    DmaGpuLinkedList w;
    dma_gpu_ll_start(&w, 0x100, 0x40000);
    dma_gpu_ll_advance(&w, 0xFFFFFFFFu, &kOps, &b);
    EXPECT_EQ(b.completions, 1);
    EXPECT_EQ(b.reads, 4) << "four headers, no packet words";
    EXPECT_EQ(w.words, 6u) << "the two words still count as steps";
}

}  // namespace

// The cycles owed before the next step are paid before it is taken: a record
// left waiting three cycles steps on the third, then one step per cycle.
TEST(GpuLinkedListWalker, OwedCyclesArePaidBeforeTheNextStep) {
    struct Case {
        uint32_t wait, cycles, headers, wait_after;
    };
    const Case cases[] = {
        {3, 2, 0, 1},  // still owed one
        {3, 3, 1, 1},  // the first header on the third cycle
        {3, 4, 2, 1},  // and the next one a cycle later
        {0, 1, 2, 1},  // nothing owed: a step now and one on the cycle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait * 100 + c.cycles);
        FakeBus b = small_table();
        DmaGpuLinkedList w;
        dma_gpu_ll_start(&w, 0x100, 0x40000);
        w.wait_cycles = c.wait;
        dma_gpu_ll_advance(&w, c.cycles, &kOps, &b);
        EXPECT_EQ(w.nodes, c.headers);
        EXPECT_EQ(w.wait_cycles, c.wait_after);
        EXPECT_EQ(dma_gpu_ll_cycles_to_event(&w), c.wait_after);
    }
}
