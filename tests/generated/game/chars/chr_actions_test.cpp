// The jump state (its cases entered through the game's case table), the
// movement-phase handlers, the jump, dash and frame-event action handlers,
// the whirl and daze, and the fall, landing and turn handlers, run update
// by update on synthetic records with a scripted motion frame.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kJump = 0x8002AE84u, kWhirlIn = 0x8002D1F8u, kWhirl = 0x8002D300u, kDazeIn = 0x8002D498u;
constexpr uint32_t kDaze = 0x8002D588u, kTumble = 0x8002CDF8u, kTilted = 0x8002CF08u, kStepUp = 0x8002CFA0u;
constexpr uint32_t kTurnInPlace = 0x8002D894u, kDash = 0x8002E0B8u, kDashBack = 0x8002E298u;
constexpr uint32_t kJumpA = 0x8002D904u, kJumpD = 0x8002DF1Cu, kEventA = 0x8002DBD4u, kEventC = 0x8002DE50u;
constexpr uint32_t kEventD = 0x8002E1C8u, kJumpE = 0x8002E424u, kJumpCut = 0x8002E574u, kEventE = 0x8002E6D8u;
constexpr uint32_t kEventF = 0x8002EB8Cu, kCarry1 = 0x8002B184u, kCarry3 = 0x8002B4D4u, kRestartable = 0x8002B394u;
constexpr uint32_t kEffectAttached = 0x80044230u, kEffectAt = 0x80043F24u, kEffectLarge = 0x8004510Cu;
constexpr uint32_t kPlaceHeld = 0x80038294u, kBlock = 0x80170000u;

class ChrActions : public ChrMachine {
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
            set_half(side(i) + 0x04, 100);
        }
        set_word(kBlock, 0x00000101u);
        for (uint32_t m = 0; m < 0x40; ++m) set_word(kMotions + 4 * m, 0x80190000u + 0x100u * m);
        // The jump state's case table as the game's data holds it.
        const uint32_t cases[5] = {0x8002AEDCu, 0x8002AEF8u, 0x8002AF14u, 0x8002AF28u, 0x8002AF8Cu};
        for (uint32_t p = 0; p < 5; ++p) set_text_word(0x800108F0u + 4 * p, cases[p]);
        for (uint32_t t : {kEffectAttached, kEffectAt, kEffectLarge, kPlaceHeld}) model(t, {});
    }
    uint32_t motion_number(uint32_t r) const { return (word(word(r + 0x54) + 0x38) - 0x80190000u) / 0x100u; }
    // One update at motion frame f (the frame a motion step would leave).
    void at_frame(uint32_t handler, uint32_t r, int16_t f, uint32_t input = 0, uint32_t trigger = 0) {
        set_half(word(r + 0x54) + 0x3C, static_cast<uint16_t>(f));
        call_keeping(handler, r, word(r + 0x54), input, trigger);
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }
    uint32_t node[4] = {};
};

TEST_F(ChrActions, TheJumpStateRunsItsCasesToTheLanding) {
    const uint32_t r = rec(0), n = node[0];
    set_word(n + 0x5C, 0x777);
    at_frame(kJump, r, 0);
    EXPECT_EQ(motion_number(r), 0x2Du);
    EXPECT_EQ(half(n + 0x44), 1u) << "phase 0 runs on into phase 1";
    EXPECT_EQ(half(n + 0x3C), 1u);
    at_frame(kJump, r, 2);
    EXPECT_EQ(half(n + 0x44), 2u);
    at_frame(kJump, r, 3);
    EXPECT_EQ(half(n + 0x44), 3u);
    at_frame(kJump, r, 3, 0x4000);
    EXPECT_EQ(half(n + 0x44), 3u);
    at_frame(kJump, r, 4, 0x4000);
    EXPECT_EQ(half(n + 0x44), 4u);
    EXPECT_EQ(word(n + 0x5C), 0x400u);
    EXPECT_EQ(word(n + 0x24), 0x400000u);
    EXPECT_EQ(word(n + 0x28), 0xFF200000u);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x100Du}));
    int held = 0;
    while (half(n + 0x44) == 4 && held < 20) {
        at_frame(kJump, r, 9);
        if (half(n + 0x3C) == 8) ++held;
    }
    EXPECT_EQ(held, 8);
    EXPECT_EQ(half(n + 0x44), 5u);
    int flight = 0;
    while (word(r + 0x1C) != 0 && flight < 40) {
        at_frame(kJump, r, 12);
        ++flight;
    }
    EXPECT_EQ(word(n + 0x24), 0u);
    set_half(n + 0x4A, 0x2000);
    set_half(n + 0x42, 0x22);
    at_frame(kJump, r, 12);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(motion_number(r), 0x1Bu);
    // A negative phase is the landing.
    set_half(n + 0x44, 0xFFFF);
    set_half(n + 0x42, 0x22);
    at_frame(kJump, r, 12);
    EXPECT_EQ(half(n + 0x42), 0u);
}

TEST_F(ChrActions, TheJumpStateEndsAlikeSwitchedAtEveryCheck) {
    const uint32_t r = rec(1), n = node[1];
    auto script = [&](bool switching) {
        std::vector<uint32_t> seen;
        set_half(n + 0x44, 0);
        set_word(n + 0x1C, 0);
        set_word(r + 0x1C, 0);
        set_half(n + 0x4A, 0);
        set_word(n + 0x5C, 0);
        const int16_t frames[] = {0, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9, 12, 12};
        for (int16_t f : frames) {
            set_half(n + 0x3C, static_cast<uint16_t>(f));
            if (switching) {
                const SwitchedCall s = switching_call(kJump, r, n, 0x4000, 0);
                EXPECT_TRUE(s.returned) << s.fatal;
            } else {
                call_routine(kJump, r, n, 0x4000, 0);
            }
            seen.push_back(half(n + 0x44));
            seen.push_back(word(n + 0x1C));
            seen.push_back(half(n + 0x3C));
        }
        return seen;
    };
    const std::vector<uint32_t> plain = script(false);
    EXPECT_EQ(script(true), plain);
}

TEST_F(ChrActions, CarriedActionsMoveForAStretchOfTheirMotion) {
    const uint32_t r = rec(2), n = node[2];
    at_frame(kCarry1, r, 2);
    EXPECT_EQ(half(n + 0x44), 0u);
    at_frame(kCarry1, r, 3);
    EXPECT_EQ(word(n + 0x24), 0x1000000u);
    for (int k = 1; k <= 18; ++k) {
        at_frame(kCarry1, r, 5);
        EXPECT_EQ(static_cast<int32_t>(word(n + 0x24)), (256 - 15 * k) << 16);
        EXPECT_EQ(word(r + 0x1C), 0xFFFFFFFFu);
    }
    at_frame(kCarry1, r, 16);
    EXPECT_EQ(word(r + 0x1C), 0u);
    EXPECT_EQ(half(n + 0x44), 2u);
    set_half(r + 0x5A, 0x234);
    set_half(n + 0x4A, 0x2000);
    set_half(n + 0x42, 0x20);
    at_frame(kCarry1, r, 20);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(word(n + 0x5C), 0x234u);
    // A contact mark stops the speed after one move; the third member
    // leaves the height alone.
    set_half(n + 0x44, 1);
    set_word(n + 0x24, 0xB00000u);
    set_byte(r + 0x6C, 1);
    set_word(r + 0x1C, 7);
    at_frame(kCarry3, r, 3);
    EXPECT_EQ(word(n + 0x24), 0u);
    EXPECT_EQ(word(r + 0x1C), 0u) << "the movement step's own copy";
}

TEST_F(ChrActions, TheRestartableActionCountsDownFourUpdates) {
    const uint32_t r = rec(3), n = node[3];
    set_half(kMasks + 0x18 + 6, 0x40);
    set_word(n + 0x24, 0x100000u);
    at_frame(kRestartable, r, 0x11);
    EXPECT_EQ(word(r + 0x1C), 0xFFFFFFFFu);
    EXPECT_EQ(word(n + 0x24), 0x100000u);
    at_frame(kRestartable, r, 0x12);
    EXPECT_EQ(half(n + 0x44), 1u);
    at_frame(kRestartable, r, 0x14, 0, 0x40);
    EXPECT_EQ(half(n + 0x44), 0u);
    EXPECT_EQ(word(n + 0x24), 0xB00000u);
    EXPECT_EQ(half(n + 0x3C), 0u);
    set_half(n + 0x44, 1);
    set_half(n + 0x4A, 0x2000);
    set_half(n + 0x42, 0x21);
    at_frame(kRestartable, r, 0x14);
    EXPECT_EQ(half(n + 0x50), 4u);
    for (int k = 0; k < 3; ++k) {
        at_frame(kRestartable, r, 0x14);
        EXPECT_EQ(half(n + 0x42), 0x21u);
    }
    at_frame(kRestartable, r, 0x14);
    EXPECT_EQ(half(n + 0x42), 0u);
}

TEST_F(ChrActions, JumpAndDashActionsByFrame) {
    const uint32_t r = rec(0), n = node[0];
    set_word(n + 0x5C, 0x200);
    at_frame(kJumpA, r, 5);
    EXPECT_EQ(half(n + 0x44), 0u);
    EXPECT_EQ(half(r + 0x5A), 0x100u);
    at_frame(kJumpA, r, 6);
    EXPECT_EQ(word(n + 0x28), 0xFE980000u);
    EXPECT_EQ(of(kEffectAttached)[0].a1, 0xFFu);
    EXPECT_EQ(of(kEffectAttached)[0].a2, 2u);
    at_frame(kJumpA, r, 7);
    EXPECT_EQ(word(n + 0x28), 0xFE980000u + 0x1C0000u + 0x240000u);
    at_frame(kJumpA, r, 17);
    EXPECT_EQ(half(n + 0x44), 2u);
    at_frame(kJumpA, r, 20);
    EXPECT_EQ(word(n + 0x28), 0u);
    EXPECT_EQ(half(n + 0x44), 3u);
    set_half(n + 0x4A, 0x2000);
    set_half(n + 0x42, 0x20);
    at_frame(kJumpA, r, 21);
    EXPECT_EQ(half(n + 0x42), 0u);
    // The class byte picks the effect of the fourth member.
    for (uint8_t cls : {1, 2}) {
        calls.clear();
        set_byte(side(0) + 0x17, cls);
        set_half(n + 0x44, 0);
        at_frame(kJumpD, r, 3);
        EXPECT_EQ(of(kEffectAttached)[0].a1, cls < 2 ? 0xF2u : 0xF7u);
        EXPECT_EQ(of(kEffectAttached)[0].a2, 5u);
    }
    // Dashes: start sound and effect at frame 1, speed at 12, moved below
    // the end; the backward dash ends in state 6 at phase 1.
    set_half(0x80010944u + 2 * 2, 0x1234);
    set_byte(side(0) + 0x17, 2);
    set_half(n + 0x44, 0);
    set_half(n + 0x4A, 0);
    calls.clear();
    at_frame(kDashBack, r, 1);
    at_frame(kDashBack, r, 1);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1234u, 0x1234u}));
    at_frame(kDashBack, r, 12);
    EXPECT_EQ(word(n + 0x24), 0xFF800000u);
    at_frame(kDashBack, r, 16);
    EXPECT_EQ(half(n + 0x44), 2u);
    set_half(n + 0x4A, 0x2000);
    at_frame(kDashBack, r, 17);
    EXPECT_EQ(half(n + 0x42), 6u);
    EXPECT_EQ(half(n + 0x44), 1u);
    EXPECT_EQ(half(n + 0x50), 1u);
    EXPECT_EQ(motion_number(r), 0x1Du);
    set_half(n + 0x44, 0);
    set_half(n + 0x4A, 0);
    calls.clear();
    at_frame(kDash, r, 1);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1087u}));
}

TEST_F(ChrActions, FrameEventsFireAtFrameOneInTheirOrder) {
    const uint32_t r = rec(1), n = node[1];
    set_byte(side(1) + 0x17, 3);
    set_byte(0x80078CD4u + 3, 5);
    struct Case {
        uint32_t handler, sound, code, variant;
    } cases[] = {
        {kEventA, 0, 0xF7, 2}, {kEventC, 0x106E, 0xF5, 1}, {kEventD, 0x1099, 0xF3, 1}, {kEventE, 0x1062, 0xF7, 2},
        {kEventF, 0x10C1, 0xF7, 2},
    };
    for (const Case& k : cases) {
        calls.clear();
        set_half(n + 0x4A, 0);
        at_frame(k.handler, r, 1);
        at_frame(k.handler, r, 2);
        EXPECT_EQ(sounds(), k.sound ? std::vector<uint32_t>{k.sound} : std::vector<uint32_t>{}) << std::hex << k.handler;
        ASSERT_EQ(count(kEffectAttached), 1);
        EXPECT_EQ(of(kEffectAttached)[0].a1, k.code);
        EXPECT_EQ(of(kEffectAttached)[0].a2, k.variant);
        // Ending on frame 1 with a new motion: only the event-first member fires.
        set_word(n + 0x38, 0);
        set_half(n + 0x4A, 0x2000);
        set_half(n + 0x42, 0x2A);
        calls.clear();
        at_frame(k.handler, r, 1);
        EXPECT_EQ(half(n + 0x42), 0u);
        EXPECT_EQ(count(kEffectAttached), k.handler == kEventC ? 1 : 0) << std::hex << k.handler;
    }
}

TEST_F(ChrActions, FurtherJumpsByFrame) {
    const uint32_t r = rec(2), n = node[2];
    at_frame(kJumpE, r, 12);
    EXPECT_EQ(half(n + 0x44), 0u);
    at_frame(kJumpE, r, 13);
    EXPECT_EQ(word(n + 0x28), 0xFF400000u);
    at_frame(kJumpE, r, 14);
    EXPECT_EQ(word(n + 0x28), 0xFF400000u + 0x1C0000u + 0x140000u);
    set_half(n + 0x44, 0);
    calls.clear();
    at_frame(kJumpCut, r, 1);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1017u}));
    EXPECT_EQ(word(n + 0x28), 0xFE000000u);
    at_frame(kJumpCut, r, 9);
    EXPECT_EQ(word(n + 0x28), 0u);
    EXPECT_EQ(half(n + 0x44), 2u);
    at_frame(kJumpCut, r, 10);
    EXPECT_EQ(word(n + 0x28), 0x1C0000u + 0x10000u);
    at_frame(kJumpCut, r, 15);
    EXPECT_EQ(word(n + 0x28), 0x80000u);
    EXPECT_EQ(half(n + 0x44), 3u);
}

TEST_F(ChrActions, TheWhirlFlingsAfterTheDrawnNumberOfUpdates) {
    const uint32_t cause = rec(30), r = rec(2), n = node[2];
    give_parts(cause, 1);
    set_word(cause + 0x18, 500);
    set_word(cause + 0x20, 700);
    set_half(r + 0x66, 40);
    call_keeping(kWhirlIn, cause, 2);
    EXPECT_EQ(half(n + 0x42), 23u);
    EXPECT_EQ(word(r + 0x7C), cause);
    EXPECT_EQ(word(r + 0x1C), 0xFFFFFF00u);
    EXPECT_EQ(motion_number(r), 41u);
    EXPECT_EQ(half(r + 0x66), 0u);
    for (uint32_t draw : {7u, 0u, 5u}) {
        set_half(n + 0x42, 23);
        set_half(n + 0x50, 0);
        set_half(n + 0x1E, 0xFF00);
        set_word(n + 0x1C, 0xFF000000u);
        randoms.clear();
        for (int k = 0; k < 60; ++k) randoms.push_back(draw);
        draws = 0;
        int updates = 0;
        while (half(n + 0x42) == 23 && updates < 60) {
            call_keeping(kWhirl, r, n);
            ++updates;
        }
        EXPECT_EQ(updates, static_cast<int>(40 - draw) + 1) << draw;
        EXPECT_EQ(draws, updates);
        EXPECT_EQ(half(n + 0x42), 6u);
        EXPECT_EQ(word(n + 0x28), 0xFF580000u);
    }
    // The spiral: radius 10 per update around the cause.
    set_half(n + 0x42, 23);
    set_half(n + 0x50, 2);
    randoms = {0};
    call_routine(kWhirl, r, n);
    EXPECT_EQ(static_cast<int16_t>(half(n + 0x1A)), 500 + trig::sine(0x400) * 30 / 4096);
    EXPECT_EQ(static_cast<int16_t>(half(n + 0x22)), 700 + trig::cosine(0x400) * 30 / 4096);
    EXPECT_EQ(word(r + 0x18), 530u);
}

TEST_F(ChrActions, TheDazeShakesAndReturnsOnlyWithEndurance) {
    const uint32_t r = rec(3), n = node[3];
    call_keeping(kDazeIn, r);
    EXPECT_EQ(half(n + 0x42), 24u);
    EXPECT_EQ(half(n + 0x50), 90u);
    EXPECT_EQ(motion_number(r), 43u);
    EXPECT_EQ(count(kEffectLarge), 1);
    set_half(n + 0x50, 4);
    set_word(n + 0x18, 100 << 16);
    call_routine(kDaze, r, n);
    EXPECT_EQ(word(r + 0x18), 132u);
    call_routine(kDaze, r, n);
    EXPECT_EQ(word(r + 0x18), 100u);
    call_routine(kDaze, r, n);
    set_half(side(3) + 0x04, 0);
    call_routine(kDaze, r, n);
    EXPECT_EQ(half(n + 0x50), 0u);
    EXPECT_EQ(half(n + 0x42), 24u);
    call_routine(kDaze, r, n);
    EXPECT_EQ(half(n + 0x50), 0xFFFFu);
    EXPECT_EQ(word(r + 0x18), 164u) << "an odd count shakes again";
    set_half(side(3) + 0x04, 1);
    set_half(n + 0x50, 1);
    call_routine(kDaze, r, n);
    EXPECT_EQ(half(n + 0x42), 0u);
}

TEST_F(ChrActions, FallsLandIntoTheHitState) {
    const uint32_t r = rec(1), n = node[1];
    set_word(n + 0x1C, 0xFFF00000u);
    set_word(n + 0x28, 0);
    set_half(n + 0x42, 0x30);
    call_keeping(kTumble, r, n);
    EXPECT_EQ(half(r + 0x5C), 0x200u);
    EXPECT_EQ(half(n + 0x42), 0x30u);
    call_routine(kTumble, r, n);
    EXPECT_EQ(half(n + 0x42), 6u);
    EXPECT_EQ(count(kEffectAt), 1);
    // Tilted: heading from the node on landing, state 6 at phase 1.
    set_word(n + 0x1C, 0);
    set_word(n + 0x28, 0);
    set_word(n + 0x5C, 0x345);
    set_half(r + 0x58, 0xFC00);
    call_routine(kTilted, r, n);
    EXPECT_EQ(half(r + 0x5A), 0x345u);
    EXPECT_EQ(half(r + 0x58), 0u);
    EXPECT_EQ(half(n + 0x42), 6u);
    EXPECT_EQ(half(n + 0x44), 1u);
    EXPECT_EQ(half(n + 0x50), 8u);
    EXPECT_EQ(motion_number(r), 29u);
    // The step-up waits for the motion's end, then steps 600.
    set_word(n + 0x5C, 0x400);
    set_word(n + 0x18, 0);
    set_half(n + 0x42, 0x31);
    call_routine(kStepUp, r, n);
    EXPECT_EQ(half(n + 0x1A), 0u);
    EXPECT_EQ(half(n + 0x42), 0x31u);
    set_half(n + 0x4A, 0x2000);
    call_routine(kStepUp, r, n);
    EXPECT_EQ(static_cast<int16_t>(half(n + 0x1A)), 600);
    EXPECT_EQ(word(r + 0x18), 600u);
    EXPECT_EQ(motion_number(r), 32u);
    // The turn in place turns on its last update too.
    set_half(r + 0x5A, 0);
    set_word(n + 0x5C, 0x300);
    call_routine(kTurnInPlace, r, n);
    EXPECT_EQ(half(r + 0x5A), 0x100u);
    EXPECT_EQ(half(n + 0x42), 0u);
    EXPECT_EQ(motion_number(r), 27u);
}

}  // namespace
}  // namespace Tamarind::test
