// Hit recovery, the carried character's handler, the grab test, the grab
// and lift handlers and the nearest-character searches, on synthetic
// records with the callees outside logged.
#include <gtest/gtest.h>
#include "psx_cycles.h"
#include "runtime/core/switches.h"
#include "runtime/interp/precise.h"

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kRecover = 0x8002C714u, kCarriedChar = 0x8002C9C4u, kGrabTest = 0x8002BD94u;
constexpr uint32_t kGrab = 0x80029F88u, kLift = 0x8002A2C8u, kAttach = 0x800380B0u;
constexpr uint32_t kNearestInCone = 0x8002C018u, kNearest = 0x8002C174u, kBlock = 0x80170000u;

class ChrRecovery : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        set_half(kInputGate, 1);
        set_byte(kCharCount, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            node[i] = give_parts(rec(i), 1);
            set_word(rec(i) + 0x50, kBlock);
            set_half(side(i) + 0x04, 100);
            set_byte(node[i] + 0x30, 0x10);
        }
        set_word(kBlock, 0x00000101u);
        set_halves(kBlock + 8 + 12, {0x10, 0x20, 0x06});  // box entry 2
        for (uint32_t m = 0; m < 0x40; ++m) set_word(kMotions + 4 * m, 0x80190000u + 0x100u * m);
        model(kAttach, {});
    }
    uint32_t motion_number(uint32_t r) const { return (word(word(r + 0x54) + 0x38) - 0x80190000u) / 0x100u; }
    uint32_t node[4] = {};
};

TEST_F(ChrRecovery, SlideOnTheGroundByTheHitsFrameBounds) {
    const uint32_t r = rec(1), n = node[1];
    set_half(n + 0x52, 0x0109);
    struct Case {
        int16_t frame;
        bool slides, clears;
    } cases[] = {{0, false, false}, {1, true, false}, {8, true, false}, {9, false, true}, {12, false, true}};
    for (const Case& k : cases) {
        set_half(n + 0x44, 0);
        set_half(n + 0x3C, static_cast<uint16_t>(k.frame));
        set_half(n + 0x0E, 0x0103);
        set_word(n + 0x24, 0x00300000u);
        set_word(n + 0x28, 0x5);
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        call_keeping(kRecover, r, n, 0, 0);
        EXPECT_EQ(word(n + 0x24), k.slides ? 0x00200000u : 0x00300000u) << k.frame;
        // The slide's third is the multiply by the reciprocal of 3.
        const uint64_t third = uint64_t{0x00600000u} * 0x55555556u;
        EXPECT_EQ(ctx.lo, k.slides ? static_cast<uint32_t>(third) : 0xDEADBEEFu) << k.frame;
        EXPECT_EQ(ctx.hi, k.slides ? static_cast<uint32_t>(third >> 32) : 0xDEADBEEFu) << k.frame;
        EXPECT_EQ(word(n + 0x28), k.slides ? 0x1C0000u : 0x5u) << k.frame;
        EXPECT_EQ(half(n + 0x0E), k.clears ? 0x0001u : 0x0103u) << k.frame;
    }
    // In the air: moved, held at frame 9 from frame 10 on.
    set_word(n + 0x1C, 0xFF000000u);
    set_half(n + 0x3C, 10);
    set_half(n + 0x52, 0x000A);
    calls.clear();
    call_routine(kRecover, r, n, 0, 0);
    EXPECT_EQ(half(n + 0x3C), 9u);
    EXPECT_EQ(half(n + 0x0E), 0x0001u);
    // The motion's end: the next motion and phase 1.
    set_byte(r + 0x61, 0x1F);
    set_half(n + 0x4A, 0x2000);
    call_routine(kRecover, r, n, 0, 0);
    EXPECT_EQ(half(n + 0x44), 1u);
    EXPECT_EQ(motion_number(r), 0x20u);
}

TEST_F(ChrRecovery, LyingCountsDownThenGetsUp) {
    const uint32_t r = rec(2), n = node[2];
    set_half(n + 0x44, 1);
    set_half(n + 0x50, 8);
    set_byte(r + 0x61, 0x20);
    int updates = 0;
    while (half(n + 0x44) == 1 && updates < 20) {
        call_routine(kRecover, r, n, 0, 0);
        ++updates;
    }
    EXPECT_EQ(updates, 9);
    EXPECT_EQ(half(r + 0x68), 0x0Cu);
    EXPECT_EQ(half(r + 0x6A), 0x12u);
    EXPECT_EQ(motion_number(r), 0x21u);
    // Getting up at the motion's end: flags, timer, state 0.
    set_half(n + 0x0E, 0x0702);
    call_routine(kRecover, r, n, 0, 0);
    EXPECT_EQ(half(r + 0x6A), 0u);
    set_half(n + 0x4A, 0x2000);
    set_half(n + 0x42, 6);
    set_word(r + 0x7C, 5);
    call_routine(kRecover, r, n, 0, 0);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(half(n + 0x44), 0u);
    EXPECT_EQ(half(n + 0x0E), 0x0400u);
    EXPECT_EQ(byte(side(2) + 0x14), 15u);
    EXPECT_EQ(word(r + 0x7C), 0u);
    // With 0x2000 set no timer and no 0x0400.
    set_half(n + 0x44, 2);
    set_half(n + 0x0E, 0x2102);
    set_byte(side(2) + 0x14, 3);
    call_routine(kRecover, r, n, 0, 0);
    EXPECT_EQ(half(n + 0x0E), 0x2000u);
    EXPECT_EQ(byte(side(2) + 0x14), 3u);
}

TEST_F(ChrRecovery, KnockedOutItStaysLyingAndPressesFillTheMeter) {
    const uint32_t r = rec(2), n = node[2];
    set_half(side(2) + 0x04, 0);
    set_half(side(2) + 0x0C, 1000);
    set_half(n + 0x44, 1);
    set_half(n + 0x50, 0);
    for (int k = 0; k < 4; ++k) call_routine(kRecover, r, n, 0, k % 2 ? 0x100 : 0x1);
    EXPECT_EQ(half(n + 0x44), 1u);
    EXPECT_EQ(half(side(2) + 0x0E), 300u);
    // A phase out of range does nothing after the scale step.
    set_half(n + 0x44, 0xFFFF);
    set_byte(n + 0x30, 0x12);
    calls.clear();
    call_routine(kRecover, r, n, 0, 0);
    EXPECT_EQ(byte(n + 0x30), 0x11u);
    EXPECT_EQ(half(n + 0x44), 0xFFFFu);
}

TEST_F(ChrRecovery, ACarriedCharacterFacesAwayOrIsPutDown) {
    const uint32_t r = rec(1), n = node[1];
    set_byte(n + 0x31, 50);
    set_word(rec(3) + 0x78, r);
    set_word(rec(3) + 0x18, 100);
    set_word(r + 0x18, 0);
    set_word(rec(3) + 0x20, 0);
    set_word(r + 0x20, 0);
    set_half(r + 0x66, 9);
    call_keeping(kCarriedChar, r, n);
    EXPECT_EQ(word(r + 0x1C), static_cast<uint32_t>(-120));
    EXPECT_EQ(motion_number(r), 0x28u);
    EXPECT_EQ(half(n + 0x50), 150u);
    EXPECT_EQ(half(n + 0x0E), 2u);
    EXPECT_EQ(half(r + 0x66), 0u);
    EXPECT_EQ(half(r + 0x5A), 0x400u) << "the heading from the holder toward it";
    // Held by nobody: put down; knocked out, a hit with no attacker.
    set_word(rec(3) + 0x78, 0);
    set_half(n + 0x42, 9);
    call_routine(kCarriedChar, r, n);
    EXPECT_EQ(word(r + 0x1C), 0u);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(half(n + 0x0E), 0u);
    set_half(side(1) + 0x04, 0);
    call_routine(kCarriedChar, r, n);
    EXPECT_EQ(half(n + 0x42), 6u);
    EXPECT_EQ(motion_number(r), 0x1Fu);
}

TEST_F(ChrRecovery, TheGrabTestWeighsStrengthAndPressesAgainstWeight) {
    const uint32_t a = rec(0), n = node[0], o = rec(11), on = give_parts(o, 1);
    set_half(side(0) + 0x0A, 300);
    set_half(kObjectSides + 44, 500);
    struct Case {
        int16_t presses;
        uint16_t object_state, flags;
        uint32_t other;
        uint32_t result;
    } cases[] = {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 1}, {3, 1, 0, 0, 0}, {0, 0, 0x2000, 0, 1}, {0, 5, 0, 1, 1}};
    for (const Case& k : cases) {
        set_half(n + 0x50, static_cast<uint16_t>(k.presses));
        set_half(on + 0x42, k.object_state);
        set_half(n + 0x0E, k.flags);
        set_half(n + 0x42, 1);
        calls.clear();
        EXPECT_EQ(call_keeping(kGrabTest, a, k.other ? rec(2) : o), k.result) << k.presses;
        EXPECT_EQ(half(n + 0x42), k.result ? 2u : 1u);
        EXPECT_EQ(count(kAudio), static_cast<int>(k.result));
    }
}

TEST_F(ChrRecovery, TheGrabRunsItsPhasesAndDropsABrokenLink) {
    const uint32_t a = rec(0), n = node[0], o = rec(12), on = give_parts(o, 1);
    set_word(a + 0x78, o);
    set_half(kMasks, 0x0010);
    set_half(kObjectSides + 48, 0xFFFF);
    // Phase 0 holds motion 0x23 until its end; the test then fails: phase 1.
    call_keeping(kGrab, a, n, 0x10, 0);
    EXPECT_EQ(motion_number(a), 0x23u);
    EXPECT_EQ(half(n + 0x4A), 0x0100u);
    set_half(n + 0x4A, 0x2100);
    call_routine(kGrab, a, n, 0x10, 0);
    EXPECT_EQ(half(n + 0x44), 1u);
    EXPECT_EQ(motion_number(a), 0x24u);
    // Press counting off: holding on with the gate at 1 repeats 0x24 (+5).
    set_half(n + 0x4A, 0x2100);
    set_half(n + 0x50, 0);
    call_routine(kGrab, a, n, 0x10, 0);
    EXPECT_EQ(half(n + 0x44), 1u);
    EXPECT_EQ(half(n + 0x50), 5u);
    EXPECT_EQ(word(n + 0x38), word(kMotions + 4 * 0x24));
    // Another button ends the grab: phase 2 with motion 0x25, tested at once.
    set_half(n + 0x4A, 0x2100);
    call_routine(kGrab, a, n, 0, 0x01);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(word(a + 0x78), 0u);
    EXPECT_EQ(motion_number(a), 0x1Bu);
    // The object leaving state 0 ends the link.
    set_word(a + 0x78, o);
    set_half(n + 0x42, 1);
    set_half(n + 0x44, 0);
    set_half(n + 0x4A, 0);
    set_half(on + 0x42, 2);
    call_routine(kGrab, a, n, 0x10, 0);
    EXPECT_EQ(word(a + 0x78), 0u);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(half(n + 0x4A), 0u);
}

TEST_F(ChrRecovery, PressCountingAddsTwoPerPressAndMarksTheRelease) {
    const uint32_t a = rec(1), n = node[1], c = rec(2);
    set_word(a + 0x78, c);
    set_half(node[2] + 0x42, 8);
    set_half(kMasks + 2, 0x0010);
    set_byte(0x800DCCFBu, 0x02);
    set_half(n + 0x44, 1);
    call_routine(kGrab, a, n, 0x10, 0x10);
    EXPECT_EQ(half(n + 0x50), 2u);
    EXPECT_EQ(half(n + 0x52), 1u);
    EXPECT_EQ(half(n + 0x4A), 0x0300u);
    // At the hold motion's end with presses counted: 0x24 restarted.
    set_half(n + 0x4A, 0x2000);
    set_half(n + 0x42, 1);
    // A character grabbed always passes the test: state 2.
    call_routine(kGrab, a, n, 0x10, 0);
    EXPECT_EQ(half(n + 0x42), 2u);
}

TEST_F(ChrRecovery, TheLiftAttachesAtFrameOneAndEndsInStateThree) {
    const uint32_t a = rec(0), n = node[0], o = rec(13), on = give_parts(o, 1);
    set_word(a + 0x78, o);
    set_half(n + 0x42, 0x20);
    set_half(n + 0x3C, 1);
    set_half(n + 0x4A, 0x0100);
    call_keeping(kLift, a, n, 0, 0);
    ASSERT_EQ(count(kAttach), 1);
    EXPECT_EQ(of(kAttach)[0].a0, o);
    EXPECT_EQ(of(kAttach)[0].a1, a);
    EXPECT_EQ(half(n + 0x4A), 0x0200u);
    set_half(n + 0x3C, 2);
    set_half(n + 0x4A, 0x2000);
    call_routine(kLift, a, n, 0x10, 0);
    EXPECT_EQ(count(kAttach), 1);
    EXPECT_EQ(half(n + 0x42), 3u);
    // Linked with a third record, or an object in state 2: dropped.
    for (int k = 0; k < 2; ++k) {
        set_word(a + 0x78, o);
        set_half(n + 0x42, 0x20);
        set_word(o + 0x78, k == 0 ? rec(3) : 0);
        set_half(on + 0x42, k == 0 ? 0 : 2);
        call_routine(kLift, a, n, 0, 0);
        EXPECT_EQ(word(a + 0x78), 0u);
        EXPECT_EQ(half(n + 0x42), 0u);
    }
}

TEST_F(ChrRecovery, NearestSearchesPickTheClosestEligible) {
    const uint32_t me = rec(0);
    const int32_t xs[4] = {0, 300, -200, 100}, zs[4] = {0, 0, 0, 0x4000};
    for (uint32_t i = 0; i < 4; ++i) {
        set_word(rec(i) + 0x18, static_cast<uint32_t>(xs[i]));
        set_word(rec(i) + 0x20, static_cast<uint32_t>(zs[i]));
    }
    EXPECT_EQ(call_keeping(kNearest, me), 2u);
    EXPECT_EQ(count(kAtan2), 0);
    // The cone around 0x400 (toward -x): only character 2 at -x... its
    // heading from me is 0x400.
    EXPECT_EQ(call_keeping(kNearestInCone, me, 0x400), 2u);
    EXPECT_EQ(call_routine(kNearestInCone, me, 0xC00), 1u);
    EXPECT_EQ(call_routine(kNearestInCone, me, 0x000), 0u) << "nothing in the cone: its own index";
    // Knocked out, attached or too far: skipped; ties to the lower index.
    set_half(side(2) + 0x04, 0);
    EXPECT_EQ(call_routine(kNearest, me), 1u);
    set_word(rec(1) + 0x48, 1);
    EXPECT_EQ(call_routine(kNearest, me), 0u);
    set_word(rec(1) + 0x48, 0);
    set_half(side(2) + 0x04, 1);
    set_word(rec(2) + 0x18, 300);
    EXPECT_EQ(call_routine(kNearest, me), 1u);
    set_byte(kCharCount, 0);
    EXPECT_EQ(call_routine(kNearest, rec(9)), 9u);
    // The cone's edges: exactly 0x200 either side is in.
    set_byte(kCharCount, 4);
    set_half(side(1) + 0x04, 0);
    set_half(side(2) + 0x04, 0);
    set_word(rec(3) + 0x18, 0);
    set_word(rec(3) + 0x20, 0x100);
    EXPECT_EQ(call_routine(kNearestInCone, me, 0x800 - 0x200), 3u);
    EXPECT_EQ(call_routine(kNearestInCone, me, 0x800 + 0x200), 3u);
    EXPECT_EQ(call_routine(kNearestInCone, me, 0x800 + 0x201), 0u);
}

// A block at a synthetic resume address (here the cone search's loop head
// and its call return) never asks for a precise slice: the interpreter
// cannot start at an address the guest code does not hold. The margin makes
// any block of the loop head's cost reach the next event, while the entry
// block's does not.
TEST_F(ChrRecovery, SyntheticBlocksNeverAskForAPreciseSlice) {
    const uint32_t me = rec(0);
    const int32_t xs[4] = {0, 300, -200, 100};
    for (uint32_t i = 0; i < 4; ++i) set_word(rec(i) + 0x18, static_cast<uint32_t>(xs[i]));
    const uint32_t c = cycles_to_next_event();
    ASSERT_GT(c, 100u);
    const std::string margin = std::to_string(c - 30);  // entry (20 cycles): c - 10; loop head (46): c + 16
    psx_switch_set(PSX_SW_PRECISE_SLICE, "1");
    psx_switch_set(PSX_SW_PRECISE_MARGIN, margin.c_str());
    psx_precise_slice_init_from_env();
    ASSERT_EQ(psx_slice_block_impl(&ctx, kNearestInCone, 16u + 2u * 2u, 0), 0) << "the entry block runs natively";
    const uint64_t fired = g_slice_fired;
    EXPECT_EQ(call_routine(kNearestInCone, me, 0x400), 2u);
    EXPECT_GT(count(kAtan2), 0) << "the loop head was reached";
    EXPECT_EQ(g_slice_fired, fired);
    psx_switch_set(PSX_SW_PRECISE_SLICE, nullptr);
    psx_switch_set(PSX_SW_PRECISE_MARGIN, nullptr);
    psx_precise_reset();
}

}  // namespace
}  // namespace Tamarind::test
