// The kernel heaps: initialisation, best-fit allocation, freeing with
// merges, resizing in place or by moving, and the zero-filled array.
#include "bios_machine.h"
#include "generated/fixture_contract.h"

#include <set>
#include <utility>
#include <vector>

namespace Tamarind::test {
namespace {

class KernelHeap : public BiosMachine {
protected:
    static constexpr uint32_t kHeap0 = 0x6544, kHeap1 = 0x6540, kEnd = 0x6538, kRegion = 0x80100000u;

    uint32_t kcall(uint32_t routine, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0) {
        // Every call keeps the calling contract (the allocation's walk of
        // the free list cannot end on random data, only on a real heap).
        const uint32_t s0 = ctx.gpr[PSX_REG_S0];
        FixtureContract contract(ctx, ram, routine ^ a0 ^ a1);
        if (s0 != 0) contract.keep(PSX_REG_S0, s0);  // a value the test chose
        uint32_t v0 = 0;
        if (switching_) {
            const SwitchedCall c = call_switching(routine, a0, a1, a2);
            EXPECT_TRUE(c.returned) << std::hex << routine << " " << c.fatal;
            switched_.insert(c.switches.begin(), c.switches.end());
            v0 = ctx.gpr[PSX_REG_V0];
        } else {
            v0 = call_routine(routine, a0, a1, a2);
        }
        contract.expect_kept();
        return v0;
    }
    // Set: every interrupt check of a call switches the guest away and back
    // through the resume entry of its address (gathered in switched_).
    bool switching_ = false;
    std::set<uint32_t> switched_;
    uint32_t malloc0(uint32_t n) { return kcall(0x2580, n); }
    void free0(uint32_t p) { kcall(0x2588, p); }
    uint32_t realloc0(uint32_t p, uint32_t n) { return kcall(0x2590, p, n); }
    uint32_t realloc1(uint32_t p, uint32_t n) { return kcall(0x25D8, p, n); }

    // The free list of a heap as (block address, size) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> free_list(uint32_t head_word) const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t b = word(head_word); b != kEnd && out.size() < 64; b = word(b)) out.emplace_back(b, word(b + 4));
        return out;
    }
    using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;
};

TEST_F(KernelHeap, InitialiseKeepsTheRoundedSize) {
    EXPECT_EQ(kcall(0x2598, kRegion + 3, 0x1001), kEnd);
    EXPECT_EQ(free_list(kHeap0), (Blocks{{kRegion + 8, 0x1000}}));
    EXPECT_EQ(kcall(0x25E0, kRegion + 0x2000, 0x100), kEnd);
    EXPECT_EQ(free_list(kHeap1), (Blocks{{kRegion + 0x2000, 0xF8}}));
}

TEST_F(KernelHeap, AllocationRoundsAndSplits) {
    kcall(0x2598, kRegion, 0x1001);
    struct Case {
        uint32_t request, block;
    } cases[] = {{0, 8}, {1, 16}, {8, 16}, {9, 24}, {16, 24}, {100, 112}};
    uint32_t at = kRegion;
    for (const Case& c : cases) {
        const uint32_t p = malloc0(c.request);
        EXPECT_EQ(p, at + 8) << c.request;
        EXPECT_EQ(word(at + 4), c.block) << c.request;
        at += c.block;
    }
    EXPECT_EQ(free_list(kHeap0), (Blocks{{at, 0x1000 - (at - kRegion)}}));
    // Heap 1 is separate and empty: no block.
    set_word(kHeap1, kEnd);
    EXPECT_EQ(kcall(0x25C8, 4), 0u);
}

TEST_F(KernelHeap, BestFitStopsAtTheFirstExactBlock) {
    // Free blocks of 32, 24 and 24 bytes in address order; 16 bytes need 24.
    const uint32_t a = kRegion, b = kRegion + 0x100, c = kRegion + 0x200;
    set_word(kHeap0, a);
    set_word(a, b), set_word(a + 4, 32);
    set_word(b, c), set_word(b + 4, 24);
    set_word(c, kEnd), set_word(c + 4, 24);
    EXPECT_EQ(malloc0(16), b + 8);
    EXPECT_EQ(free_list(kHeap0), (Blocks{{a, 32}, {c, 24}}));
    // The smallest fitting block wins over an earlier larger one.
    EXPECT_EQ(malloc0(10), c + 8);
    EXPECT_EQ(malloc0(100), 0u);
}

TEST_F(KernelHeap, FreeMergesWithBothNeighbours) {
    kcall(0x2598, kRegion, 0x301);
    const uint32_t p1 = malloc0(0x38), p2 = malloc0(0x38), p3 = malloc0(0x38), p4 = malloc0(0x38);
    ASSERT_EQ(p2, p1 + 0x40);
    free0(p1);
    free0(p3);
    EXPECT_EQ(free_list(kHeap0), (Blocks{{p1 - 8, 0x40}, {p3 - 8, 0x40}, {p4 + 0x38, 0x200}}));
    free0(p2);  // touches both free neighbours
    EXPECT_EQ(free_list(kHeap0), (Blocks{{p1 - 8, 0xC0}, {p4 + 0x38, 0x200}}));
    free0(p4);
    EXPECT_EQ(free_list(kHeap0), (Blocks{{kRegion, 0x300}}));
    free0(0);  // nothing
    EXPECT_EQ(free_list(kHeap0), (Blocks{{kRegion, 0x300}}));
}

TEST_F(KernelHeap, ResizeInPlaceOrByMoving) {
    kcall(0x2598, kRegion, 0x301);
    const uint32_t p = malloc0(0x18), q = malloc0(0x18);
    for (uint32_t i = 0; i < 0x18; i += 4) set_word(p + i, 0xA0000000u + i);
    // Same rounded need: same pointer, nothing changes.
    const Blocks before = free_list(kHeap0);
    EXPECT_EQ(realloc0(p, 0x11), p);
    EXPECT_EQ(free_list(kHeap0), before);
    // Growing q into the free block after it keeps the pointer.
    EXPECT_EQ(realloc0(q, 0x58), q);
    EXPECT_EQ(word(q - 4), 0x60u);
    EXPECT_EQ(free_list(kHeap0), (Blocks{{q + 0x58, 0x300 - 0x20 - 0x60}}));
    // p has no free neighbour: it moves, its data with it, and is freed.
    const uint32_t moved = realloc0(p, 0x30);
    EXPECT_EQ(moved, q + 0x58 + 8);
    for (uint32_t i = 0; i < 0x18; i += 4) EXPECT_EQ(word(moved + i), 0xA0000000u + i);
    EXPECT_EQ(free_list(kHeap0).front(), (std::pair<uint32_t, uint32_t>{p - 8, 0x20}));
    // Shrinking splits off the tail into the list; size 0 frees.
    EXPECT_EQ(realloc0(moved, 8), moved);
    EXPECT_EQ(word(moved - 4), 0x10u);
    EXPECT_EQ(realloc0(moved, 0), 0u);
    EXPECT_EQ(realloc0(0, 8), p);  // a null pointer allocates
}

// The block grows into the free block after it when a free block lies
// below it too (the in-place growth of its own routine); when that block is
// too small the growth goes back to the resize's move, which allocates,
// copies and frees.
TEST_F(KernelHeap, GrowingPastAFreeBlockBelowGrowsInPlaceOrMoves) {
    const uint32_t r = kRegion;
    struct Case {
        uint32_t size;
        uint32_t result;
        Blocks after;
    } cases[] = {
        {0x38, r + 0x28, Blocks{{r, 0x20}, {r + 0x80, 0x280}}},   // takes the free block whole
        {0x50, r + 0x88, Blocks{{r, 0x60}, {r + 0xD8, 0x228}}},   // too small: moved
    };
    for (const Case& c : cases) {
        kcall(0x2598, r, 0x301);
        uint32_t p[4];
        for (uint32_t& q : p) q = malloc0(0x18);
        for (uint32_t i = 0; i < 0x18; i += 4) set_word(p[1] + i, 0xB0000000u + i);
        free0(p[0]);
        free0(p[2]);
        ASSERT_EQ(free_list(kHeap0), (Blocks{{r, 0x20}, {r + 0x40, 0x20}, {r + 0x80, 0x280}}));
        const uint32_t got = realloc0(p[1], c.size);
        EXPECT_EQ(got, c.result) << std::hex << c.size;
        EXPECT_EQ(word(got - 4), (c.size + 15u) & ~7u);
        for (uint32_t i = 0; i < 0x18; i += 4) EXPECT_EQ(word(got + i), 0xB0000000u + i);
        EXPECT_EQ(free_list(kHeap0), c.after) << std::hex << c.size;
    }
}

// An interrupt taken where the allocation's entry block ends is left and
// resumed there (resume word 0xBFC20064), and the allocation goes on as if
// nothing had happened.
TEST_F(KernelHeap, AnInterruptAfterTheAllocationsEntryBlockResumesIt) {
    kcall(0x2598, kRegion, 0x301);
    static uint32_t s_epc;
    s_epc = 0;
    stub(0x27ACu, [](CPUState& c) {
        s_epc = c.cop0[PSX_COP0_EPC];
        c.cop0[PSX_COP0_CAUSE] &= ~0x300u;  // one interrupt only
        stop_run();
    });
    const int32_t defer = g_psx_cyc_bb_defer;
    ctx.cop0[PSX_COP0_SR] |= 0x101u;
    ctx.cop0[PSX_COP0_CAUSE] |= 0x100u;
    ctx.gpr[PSX_REG_A0] = 0x10;
    ctx.gpr[PSX_REG_A1] = 0;
    ASSERT_TRUE(call(0x2088).stopped);
    unstub(0x27ACu);
    EXPECT_EQ(s_epc, 0x2090u);
    // Out of the exception as its return leaves it; the native frames are gone.
    const uint32_t sr = ctx.cop0[PSX_COP0_SR];
    ctx.cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_irq_delivery_reset();
    g_psx_cyc_bb_defer = defer;
    g_psx_dispatch_depth = 0;
    ASSERT_TRUE(resume(s_epc).returned);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], kRegion + 8);
    EXPECT_EQ(free_list(kHeap0), (Blocks{{kRegion + 0x18, 0x300 - 0x18}}));
}

// Every interrupt check inside the heap routines is a resume point: with
// each check switching the guest away and back through its resume entry,
// allocations, frees and resizes of every kind leave the heaps as plain
// calls do.
TEST_F(KernelHeap, EveryCheckResumesThroughItsEntry) {
    constexpr uint32_t kRegion1 = kRegion + 0x1000;
    auto operations = [&] {
        std::vector<uint32_t> out;
        for (uint32_t at = kRegion; at < kRegion1 + 0x100; at += 4) set_word(at, 0);
        out.push_back(kcall(0x2598, kRegion, 0x301));
        uint32_t p[6];
        for (uint32_t& q : p) out.push_back(q = malloc0(0x18));
        for (uint32_t i = 0; i < 0x18; i += 4) set_word(p[3] + i, 0xC0000000u + i);
        free0(p[0]);
        free0(p[2]);
        free0(p[4]);
        free0(p[1]);                           // touches both free neighbours
        out.push_back(realloc0(p[3], 0x11));   // the same need
        out.push_back(realloc0(p[3], 0x20));   // grows into the free block after it
        out.push_back(realloc0(p[3], 0x8));    // shrinks, the tail merged into the list
        out.push_back(malloc0(0x10));          // best fit over the walk
        out.push_back(realloc0(p[3], 0x100));  // moves
        out.push_back(realloc0(p[5], 0));      // frees
        out.push_back(realloc0(0, 0x10));      // allocates
        out.push_back(malloc0(0x1000));        // nothing fits
        // Heap 1: growth into the list's head, then the list emptied.
        out.push_back(kcall(0x25E0, kRegion1, 0x101));
        const uint32_t a = kcall(0x25C8, 0x18);
        out.push_back(realloc1(a, 0x30));
        const uint32_t b = kcall(0x25C8, 0xC0);  // takes the rest: an empty list
        out.push_back(b);
        out.push_back(realloc1(b, 0xD0));  // cannot grow
        out.push_back(realloc1(b, 0x10));  // shrinks into the empty list
        kcall(0x25D0, b);
        kcall(0x25D0, a);
        const uint32_t whole = kcall(0x25C8, 0xF8);
        out.push_back(whole);
        kcall(0x25D0, whole);  // into an empty list
        for (uint32_t at = kRegion; at < kRegion1 + 0x100; at += 4) out.push_back(word(at));
        out.push_back(word(kHeap0));
        out.push_back(word(kHeap1));
        return out;
    };
    const std::vector<uint32_t> plain = operations();
    switching_ = true;
    const std::vector<uint32_t> switched = operations();
    switching_ = false;
    EXPECT_EQ(switched, plain);
    for (uint32_t pc : {0x2090u, 0x20A8u, 0x20B0u, 0x20E0u, 0x20F0u, 0x2108u, 0x2118u, 0x2140u, 0x2190u, 0x21E0u,
                        0x2200u, 0x2240u, 0x2258u, 0x2280u, 0x2300u, 0x2320u, 0x2340u, 0x2368u, 0x23A0u, 0x24B0u,
                        0x24D8u})
        EXPECT_TRUE(switched_.count(pc)) << "no switch at 0x" << std::hex << pc;
}

TEST_F(KernelHeap, ZeroFilledArrayCallsA0Function2B) {
    kcall(0x2598, kRegion, 0x301);
    uint32_t a0 = 0, a1 = 1, a2 = 0;
    set_word(0x200 + 4 * 0x2B, 0x80079000u);
    stub(0x80079000u, [&](CPUState& c) {
        a0 = c.gpr[PSX_REG_A0];
        a1 = c.gpr[PSX_REG_A1];
        a2 = c.gpr[PSX_REG_A2];
    });
    ctx.gpr[PSX_REG_S0] = 0x5050u;
    kcall(0x275C, 6, 10);
    EXPECT_EQ(a0, kRegion + 8);
    EXPECT_EQ(a1, 0u);
    EXPECT_EQ(a2, 60u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x5050u);
}

}  // namespace
}  // namespace Tamarind::test
