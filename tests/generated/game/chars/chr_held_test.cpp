// The held walk, the throw charge and throw motion, the sustained action
// and the pose hold, on synthetic records with the callees outside logged.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kHeld = 0x8002A3C8u, kCharge = 0x8002A934u, kThrowMotion = 0x8002AAB0u;
constexpr uint32_t kSustained = 0x8002AB50u, kPoseHold = 0x8002AD88u, kEffectAt = 0x80043F24u;
constexpr uint32_t kMatchFlags = 0x800DB0E4u, kBlock = 0x80170000u;

class ChrHeld : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        set_half(kInputGate, 1);
        const int16_t headings[16] = {-1, 0, 0x800, -2, 0x400, 0x200, 0x600, -3,
                                      0xC00, 0xE00, 0xA00, -4, -5, -6, -7, -8};
        for (uint32_t k = 0; k < 16; ++k) set_half(0x80010904u + 2 * k, static_cast<uint16_t>(headings[k]));
        for (uint32_t i = 0; i < 4; ++i) {
            node[i] = give_parts(rec(i), 1);
            set_word(rec(i) + 0x50, kBlock);
        }
        set_word(kBlock, 0x00000101u);
        for (uint32_t m = 0; m < 0x40; ++m) set_word(kMotions + 4 * m, 0x80190000u + 0x100u * m);
        held = rec(20);
        give_parts(held, 1);
        set_word(rec(0) + 0x78, held);
        set_half(side(0) + 0x08, 100);
        set_half(side(0) + 0x0A, 200);
        for (uint32_t r = 0; r < 7; ++r) set_half(kMasks + 8 * r, static_cast<uint16_t>(1u << r));
        model(kEffectAt, {});
    }
    uint32_t motion_number(uint32_t r) const { return (word(word(r + 0x54) + 0x38) - 0x80190000u) / 0x100u; }
    void walk(uint32_t input, uint32_t trigger = 0) { call_keeping(kHeld, rec(0), node[0], input, trigger); }
    uint32_t node[4] = {};
    uint32_t held = 0;
};

TEST_F(ChrHeld, TheLoadSlowsTheWalkWithAFloor) {
    set_word(kMatchFlags, 0);
    const uint32_t n = node[0];
    struct Case {
        uint16_t weight, strength, flags;
        int32_t speed;
    } cases[] = {
        {0, 200, 0, 100}, {100, 200, 0, 87}, {50, 200, 0, 93}, {800, 200, 0, 40}, {1000, 200, 0, 40},
        {100, 0, 0, 100}, {100, 200, 0x2000, 0x80}, {100, 200, 0x0200, 130}, {1000, 200, 0x0200, 60},
    };
    for (const Case& k : cases) {
        set_half(kObjectSides + 4 * 20, k.weight);
        set_half(side(0) + 0x0A, k.strength);
        set_half(n + 0x0E, k.flags);
        walk(0x1000);
        EXPECT_EQ(static_cast<int32_t>(word(n + 0x2C)), -(k.speed << 16)) << k.weight << " " << k.strength;
        EXPECT_EQ(motion_number(rec(0)), 1u);
    }
    // A held character weighs by its side entry.
    set_word(rec(0) + 0x78, rec(2));
    set_half(side(2), 200);
    set_half(side(0) + 0x0A, 200);
    set_half(n + 0x0E, 0);
    walk(0x1000);
    EXPECT_EQ(static_cast<int32_t>(word(n + 0x2C)), -(75 << 16)) << "a weight equal to the strength: three quarters";
}

TEST_F(ChrHeld, SlowedItOnlyTurnsAndStandingItTurnsBack) {
    const uint32_t r = rec(0), n = node[0];
    set_half(n + 0x0E, 0x0100);
    set_word(n + 0x18, 0x1234);
    set_word(r + 0x7C, 7);
    walk(0x4000);
    EXPECT_EQ(half(r + 0x5A), 0x40u);
    EXPECT_EQ(word(n + 0x5C), 0x400u);
    EXPECT_EQ(motion_number(r), 7u);
    EXPECT_EQ(word(n + 0x18), 0x1234u);
    EXPECT_EQ(word(r + 0x7C), 7u);
    walk(0);
    EXPECT_EQ(half(r + 0x5A), 0x40u) << "no direction: no turn while slowed";
    set_half(n + 0x0E, 0);
    walk(0);
    EXPECT_EQ(half(r + 0x5A), 0xC0u);
    EXPECT_EQ(motion_number(r), 8u);
    EXPECT_EQ(word(r + 0x7C), 0u);
}

TEST_F(ChrHeld, ActionsNeedTheReleaseMark) {
    const uint32_t r = rec(0), n = node[0];
    struct Case {
        uint32_t input;
        uint8_t switches;
        uint16_t state, strength;
        bool character;
    } cases[] = {
        {0x02, 0, 4, 0, false},   {0x03, 0, 4, 0, false}, {0x03, 1, 19, 0x55, false}, {0x10, 0, 4, 0xFFFF, false},
        {0x40, 0, 19, 0x55, false}, {0x40, 0, 12, 0x55, true}, {0x20, 0, 4, 0, false},
    };
    for (const Case& k : cases) {
        set_word(r + 0x78, k.character ? rec(3) : held);
        set_half(n + 0x4A, 0);
        set_half(n + 0x42, 0x30);
        set_half(n + 0x50, 0x55);
        set_byte(0x800DCCFBu, k.switches);
        walk(k.input | 0x01);  // grab still held: no release mark, nothing starts
        EXPECT_EQ(half(n + 0x42), 0x30u);
        walk(k.input);
        if (k.input == 0x03) {
            // Throw with grab held keeps the mark clear; the mark is made on
            // an update without the grab bit.
            set_half(n + 0x4A, 0x0200);
            walk(k.input);
        }
        EXPECT_EQ(half(n + 0x42), k.state) << std::hex << k.input;
        EXPECT_EQ(half(n + 0x50), k.strength) << std::hex << k.input;
    }
}

TEST_F(ChrHeld, TheChargeCountsWhileHeldAndEndsInStateFive) {
    const uint32_t r = rec(1), n = node[1];
    set_half(kMasks + 2, 0x0001);
    set_half(kMasks + 0x08 + 2, 0x0002);
    set_half(n + 0x50, 0);
    for (int k = 0; k < 30; ++k) call_keeping(kCharge, r, n, 0x0002, 0);
    EXPECT_EQ(half(n + 0x50), 30u);
    EXPECT_EQ(motion_number(r), 0u);
    set_half(side(1) + 0x0E, 100);
    call_routine(kCharge, r, n, 0, 0);
    EXPECT_EQ(half(n + 0x50), 0x18u);
    EXPECT_EQ(half(n + 0x42), 5u);
    EXPECT_EQ(half(side(1) + 0x0E), 900u);
    // A grab press cancels at once; a strength of -1 ends at once.
    for (uint32_t trigger : {1u, 0u}) {
        set_half(n + 0x50, trigger ? 3 : 0xFFFF);
        set_half(n + 0x42, 4);
        call_routine(kCharge, r, n, 0x0002, trigger);
        EXPECT_EQ(half(n + 0x42), 5u);
        EXPECT_EQ(half(n + 0x50), 0xFFFFu);
    }
    // Turning picks motion 3 (up) or 4 (down); slowed and still, motion 7.
    set_half(r + 0x5A, 0x100);
    set_half(n + 0x50, 0);
    call_routine(kCharge, r, n, 0x4002, 0);
    EXPECT_EQ(half(r + 0x5A), 0x180u);
    EXPECT_EQ(motion_number(r), 3u);
    call_routine(kCharge, r, n, 0x1002, 0);
    EXPECT_EQ(half(r + 0x5A), 0x100u);
    EXPECT_EQ(motion_number(r), 4u);
    set_word(n + 0x5C, 0x100);
    set_half(n + 0x0E, 0x100);
    calls.clear();
    call_routine(kCharge, r, n, 0x0002, 0);
    EXPECT_EQ(motion_number(r), 7u);
    EXPECT_EQ(count(kMatrix), 0);
}

TEST_F(ChrHeld, TheThrowMotionEndsInStateZero) {
    const uint32_t r = rec(1), n = node[1];
    set_half(n + 0x50, 0xFFFF);
    set_half(n + 0x42, 9);
    call_keeping(kThrowMotion, r, n, 0, 0);
    EXPECT_EQ(motion_number(r), 5u);
    EXPECT_EQ(half(n + 0x42), 9u);
    set_half(n + 0x50, 3);
    set_half(n + 0x4A, 0x2000);
    call_routine(kThrowMotion, r, n, 0, 0);
    EXPECT_EQ(motion_number(r), 9u);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(half(n + 0x50), 3u);
}

TEST_F(ChrHeld, TheSustainedActionRunsItsPhases) {
    const uint32_t r = rec(2), n = node[2];
    set_half(kMasks + 0x10 + 4, 0x0020);
    set_half(n + 0x50, 10);
    call_keeping(kSustained, r, n, 0x20, 0);
    EXPECT_EQ(half(n + 0x44), 0u);
    set_half(n + 0x4A, 0x2000);
    call_routine(kSustained, r, n, 0x20, 0);
    EXPECT_EQ(half(n + 0x44), 1u);
    set_half(n + 0x4A, 0);
    int waited = 2;
    while (half(n + 0x50) != 0) {
        call_routine(kSustained, r, n, 0x20, 0);
        ++waited;
        EXPECT_EQ(half(n + 0x44), 1u);
    }
    EXPECT_EQ(waited, 10);
    // Held with a direction: shuffles at 30 on motion 0x34.
    call_routine(kSustained, r, n, 0x1020, 0);
    EXPECT_EQ(static_cast<int32_t>(word(n + 0x2C)), -(30 << 16));
    EXPECT_EQ(motion_number(r), 0x34u);
    // Held still on motion 0x34: back to frame 5.
    set_half(n + 0x3C, 9);
    call_routine(kSustained, r, n, 0x20, 0);
    EXPECT_EQ(half(n + 0x3C), 5u);
    // Let go: 0x27, then at its end 0x1B and state 0.
    call_routine(kSustained, r, n, 0, 0);
    EXPECT_EQ(motion_number(r), 0x27u);
    EXPECT_EQ(half(n + 0x44), 2u);
    set_half(n + 0x4A, 0x2000);
    set_half(n + 0x42, 7);
    call_routine(kSustained, r, n, 0, 0);
    EXPECT_EQ(motion_number(r), 0x1Bu);
    EXPECT_EQ(half(n + 0x42), 0u);
}

TEST_F(ChrHeld, ThePoseHoldKeepsFrameEightForTenUpdates) {
    const uint32_t r = rec(3), n = node[3];
    set_half(n + 0x3C, 7);
    call_keeping(kPoseHold, r, n);
    EXPECT_EQ(half(n + 0x44), 1u);
    int held_updates = 0;
    while (half(n + 0x44) == 1 && held_updates < 20) {
        set_half(n + 0x3C, 11);
        call_routine(kPoseHold, r, n);
        if (half(n + 0x3C) == 8) ++held_updates;
    }
    EXPECT_EQ(held_updates, 10);
    set_half(side(3) + 0x0E, 5);
    set_half(n + 0x42, 9);
    call_routine(kPoseHold, r, n);
    EXPECT_EQ(half(n + 0x42), 9u);
    set_half(n + 0x4A, 0x2000);
    call_routine(kPoseHold, r, n);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(half(side(3) + 0x0E), 805u);
}

}  // namespace
}  // namespace Tamarind::test
