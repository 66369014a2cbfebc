// The rise-and-descend handlers (the rise-and-throw's cases entered through
// the game's case table), the shrunk state and its shrink step, the growth
// state and the two entries into timed states, on synthetic records with
// the callees outside logged.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kRise = 0x8002E7A4u, kRiseThrow = 0x8002E948u, kShrunk = 0x8002ECECu, kShrink = 0x8002EF2Cu;
constexpr uint32_t kGrowth = 0x8002F000u, kEnter14 = 0x8002EFBCu, kEnter15 = 0x8002EC24u;
constexpr uint32_t kEffectSmall = 0x80044E34u, kLaunchHeld = 0x800387A8u, kBurst = 0x80044004u;
constexpr uint32_t kContact = 0x8002FE44u, kPlaceHeld = 0x80038294u, kBlock = 0x80170000u;

class ChrGrowth : public ChrMachine {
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
            set_byte(node[i] + 0x31, 50);
        }
        set_word(kBlock, 0x00000101u);
        set_halves(kBlock + 8, {0x0010, 0x0040, 0x0008});
        for (uint32_t m = 0; m < 0x40; ++m) set_word(kMotions + 4 * m, 0x80190000u + 0x100u * m);
        const uint32_t cases[6] = {0x8002E990u, 0x8002E9B8u, 0x8002EA0Cu, 0x8002EA74u, 0x8002EAA0u, 0x8002EB04u};
        for (uint32_t p = 0; p < 6; ++p) set_text_word(0x80010954u + 4 * p, cases[p]);
        for (uint32_t t : {kEffectSmall, kLaunchHeld, kBurst, kPlaceHeld}) model(t, {});
        model(kContact, [this](CPUState& c) {
            const uint32_t other = c.gpr[PSX_REG_A1];
            c.gpr[PSX_REG_V0] = (other - kRecords) / 0x80 < 4 && touching[(other - kRecords) / 0x80] ? 1 : 0;
        });
    }
    uint32_t motion_number(uint32_t r) const { return (word(word(r + 0x54) + 0x38) - 0x80190000u) / 0x100u; }
    uint32_t node[4] = {};
    bool touching[4] = {};
};

TEST_F(ChrGrowth, RiseHoverAndSink) {
    const uint32_t r = rec(0), n = node[0];
    set_word(r + 0x18, 0xFFFFFF00u);
    set_word(n + 0x5C, 0xABCD1234u);
    call_keeping(kRise, r, n);
    EXPECT_EQ(word(n + 0x5C), static_cast<uint32_t>(trig::atan2(-256, 0)) & 0xFFFu);
    EXPECT_EQ(byte(kCycling), 4u);
    int rising = 0;
    while (half(n + 0x44) == 1 && rising < 100) {
        call_routine(kRise, r, n);
        ++rising;
    }
    EXPECT_EQ(rising, 45) << "80.0 a update to 3584.0";
    EXPECT_EQ(motion_number(r), 9u);
    EXPECT_EQ(word(r + 0x1C), static_cast<uint32_t>(-3600));
    set_half(n + 0x4A, 0x2000);
    call_routine(kRise, r, n);
    EXPECT_EQ(half(n + 0x50), 15u);
    int hover = 0;
    while (half(n + 0x44) == 3 && hover < 40) {
        call_routine(kRise, r, n);
        ++hover;
    }
    EXPECT_EQ(hover, 16);
    set_half(n + 0x42, 0x30);
    int sinking = 0;
    while (half(n + 0x42) == 0x30 && sinking < 100) {
        call_routine(kRise, r, n);
        ++sinking;
    }
    EXPECT_EQ(sinking, 45);
    EXPECT_EQ(word(r + 0x1C), 0u);
    EXPECT_EQ(half(n + 0x1E), 0u);
}

TEST_F(ChrGrowth, TheRiseAndThrowRunsPhasesOfThirtyOneAndSeventeenCalls) {
    const uint32_t r = rec(1), n = node[1], held = rec(25), hn = give_parts(held, 1);
    set_word(r + 0x78, held);
    call_keeping(kRiseThrow, r, n);
    EXPECT_EQ(half(n + 0x44), 1u);
    EXPECT_EQ(half(n + 0x0E), 2u);
    call_routine(kRiseThrow, r, n);
    EXPECT_EQ(word(0x800DB0E4u), 0x200u);
    EXPECT_EQ(half(n + 0x44), 1u);
    set_half(n + 0x4A, 0x2000);
    call_routine(kRiseThrow, r, n);
    EXPECT_EQ(half(n + 0x44), 2u);
    EXPECT_EQ(motion_number(r), 0x19u);
    set_half(n + 0x3C, 5);
    call_routine(kRiseThrow, r, n);
    EXPECT_EQ(word(n + 0x1C), 0u) << "no rise before frame 6";
    set_half(n + 0x3C, 6);
    int rising = 0;
    while (half(n + 0x44) == 2 && rising < 40) {
        call_routine(kRiseThrow, r, n);
        ++rising;
    }
    EXPECT_EQ(rising, 10);
    ASSERT_EQ(count(kLaunchHeld), 1);
    EXPECT_EQ(of(kLaunchHeld)[0].a0, held);
    EXPECT_EQ(of(kLaunchHeld)[0].a1, hn);
    EXPECT_EQ(of(kLaunchHeld)[0].a2, r);
    EXPECT_EQ(word(n + 0x68), 0x80000000u);
    int waiting = 0, blinking = 0;
    while (half(n + 0x44) == 3 && waiting < 50) {
        call_routine(kRiseThrow, r, n);
        ++waiting;
    }
    set_byte(0x800DB056u, 0x85);
    while (half(n + 0x44) == 4 && blinking < 50) {
        call_routine(kRiseThrow, r, n);
        ++blinking;
    }
    EXPECT_EQ(waiting, 31);
    EXPECT_EQ(blinking, 17);
    EXPECT_EQ(word(n + 0x68), 0u) << "18 toggles";
    EXPECT_EQ(byte(kCycling), 5u);
    EXPECT_EQ(half(n + 0x0E), 0u);
    while (half(n + 0x44) == 5) call_routine(kRiseThrow, r, n);
    EXPECT_EQ(word(r + 0x1C), 0u);
    EXPECT_EQ(motion_number(r), 0x1Au);
    set_half(n + 0x42, 0x2D);
    call_routine(kRiseThrow, r, n);
    EXPECT_EQ(half(n + 0x42), 0u);
}

TEST_F(ChrGrowth, AThrowWithNothingHeldThrowsNothing) {
    const uint32_t r = rec(2), n = node[2];
    set_half(n + 0x44, 2);
    set_half(n + 0x3C, 6);
    set_word(n + 0x1C, 0xF2000000u);
    const std::vector<uint8_t> low(ram, ram + 0x100);
    call_keeping(kRiseThrow, r, n);
    EXPECT_EQ(count(kLaunchHeld), 0);
    EXPECT_EQ(half(n + 0x44), 3u);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
}

TEST_F(ChrGrowth, TheShrunkStateShrinksToEightWaitsAndGrowsBack) {
    const uint32_t r = rec(3), n = node[3];
    set_word(0x800DB0D8u, 1);
    set_half(n + 0x50, 3);
    set_half(side(3) + 0x08, 100);
    int shrinking = 0;
    while (half(n + 0x44) == 0 && shrinking < 20) {
        call_keeping(kShrunk, r, n, 0);
        ++shrinking;
    }
    EXPECT_EQ(shrinking, 8);
    EXPECT_EQ(byte(n + 0x30), 8u);
    for (int k = 0; k < 4; ++k) call_routine(kShrunk, r, n, 0x1000);
    EXPECT_EQ(half(n + 0x44), 2u);
    EXPECT_EQ(static_cast<int32_t>(word(n + 0x2C)), -(50 << 16)) << "half speed";
    int growing = 0;
    set_half(n + 0x42, 0x15);
    while (half(n + 0x42) == 0x15 && growing < 20) {
        call_routine(kShrunk, r, n, 0);
        ++growing;
    }
    EXPECT_EQ(growing, 8);
    EXPECT_EQ(byte(n + 0x30), 0x10u);
    // The step itself: off while the switch is clear and play takes input.
    set_word(0x800DB0D8u, 0);
    set_byte(n + 0x30, 0x0C);
    EXPECT_EQ(call_keeping(kShrink, r, n), 0u);
    EXPECT_EQ(byte(n + 0x30), 0x0Cu);
    set_half(kInputGate, 0);
    for (const auto& [from, to, done] : {std::tuple{0x0Cu, 0x0Bu, 0u}, {9u, 8u, 1u}, {0u, 8u, 1u}}) {
        set_byte(n + 0x30, static_cast<uint8_t>(from));
        EXPECT_EQ(call_routine(kShrink, r, n), done);
        EXPECT_EQ(byte(n + 0x30), to);
    }
}

TEST_F(ChrGrowth, GrowthDoublesTheScaleMovesAndLaunchesWhomItTouches) {
    const uint32_t r = rec(0), n = node[0];
    set_half(n + 0x44, 1);
    set_half(n + 0x50, 2);
    int growing = 0;
    while (half(n + 0x44) == 1 && growing < 40) {
        call_keeping(kGrowth, r, n, 0);
        ++growing;
    }
    EXPECT_EQ(growing, 16);
    EXPECT_EQ(byte(n + 0x30), 0x20u);
    EXPECT_EQ(half(n + 0x0E), 2u);
    EXPECT_EQ(half(r + 0x64), 0x40u);
    EXPECT_EQ(half(r + 0x66), 0x100u);
    EXPECT_EQ(half(r + 0x68), 0x20u);
    EXPECT_EQ(byte(r + 0x63), 96u);
    // Touching 1 and 2 launches both and costs 2 more; 3 in state 6 costs 1.
    touching[1] = touching[2] = touching[3] = true;
    set_half(node[3] + 0x42, 6);
    set_half(n + 0x50, 10);
    calls.clear();
    call_routine(kGrowth, r, n, 0);
    EXPECT_EQ(half(n + 0x50), 10u - 1u - 3u);
    EXPECT_EQ(half(node[1] + 0x42), 6u);
    EXPECT_EQ(word(node[1] + 0x28), 0xFF580000u);
    EXPECT_EQ(word(node[3] + 0x28), 0u);
    set_byte(side(2) + 0x15, 14);
    set_half(node[1] + 0x42, 20);
    set_half(n + 0x50, 10);
    call_routine(kGrowth, r, n, 0);
    EXPECT_EQ(half(n + 0x50), 10u - 1u - 2u);
    touching[1] = touching[2] = touching[3] = false;
    // The duration out: its sound and the shrink back.
    set_half(n + 0x50, 0);
    calls.clear();
    call_routine(kGrowth, r, n, 0x1000);
    EXPECT_EQ(half(n + 0x44), 3u);
    EXPECT_EQ(half(n + 0x50), 0xFFFFu);
    EXPECT_EQ(half(n + 0x0E), 0u);
    EXPECT_EQ(of(kAudio).back().a0, 0x10C3u);
    int shrinking = 0;
    set_half(n + 0x42, 0x16);
    while (half(n + 0x42) == 0x16 && shrinking < 40) {
        call_routine(kGrowth, r, n, 0);
        ++shrinking;
    }
    EXPECT_EQ(shrinking, 16);
    // The box rounds toward zero: -6 at scale 0x11 stays -6.
    set_halves(kBlock + 8, {static_cast<int>(0xFFFD), 0x0040, 0x0008});
    set_byte(n + 0x30, 0x10);
    set_half(n + 0x44, 9);
    set_byte(n + 0x30, 0x11);
    call_routine(kGrowth, r, n, 0);
    EXPECT_EQ(static_cast<int16_t>(half(r + 0x64)), -6);
}

TEST_F(ChrGrowth, TimedStateEntriesWithABurst) {
    const uint32_t r = rec(2), n = node[2], held = rec(40), hn = give_parts(held, 1);
    set_half(n + 0x44, 7);
    call_keeping(kEnter14, 2);
    EXPECT_EQ(half(n + 0x42), 0x14u);
    EXPECT_EQ(half(n + 0x50), 0xB4u);
    EXPECT_EQ(half(n + 0x44), 0u);
    EXPECT_EQ(of(kBurst)[0].a0, r);
    set_word(r + 0x78, held);
    set_word(held + 0x78, 0);
    set_half(n + 0x4A, 0x4101);
    call_keeping(kEnter15, 2);
    EXPECT_EQ(word(r + 0x78), 0u);
    EXPECT_EQ(count(kPlaceHeld), 0);
    EXPECT_EQ(half(n + 0x42), 0x15u);
    EXPECT_EQ(half(n + 0x50), 0x96u);
    EXPECT_EQ(half(n + 0x4A), 0x4001u);
    set_word(r + 0x78, held);
    set_word(held + 0x78, r);
    call_routine(kEnter15, 2);
    EXPECT_EQ(count(kPlaceHeld), 1);
    EXPECT_EQ(half(hn + 0x42), 3u);
    EXPECT_EQ(word(r + 0x78), held) << "the placement clears the links, not this routine";
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

// The rise-and-throw and the shrunk state, run through the whole action
// with every interrupt check switching away and back, end as plain runs do.
TEST_F(ChrGrowth, SwitchedAtEveryCheckTheActionsEndAsPlainRuns) {
    const uint32_t r = rec(1), n = node[1], held = rec(25);
    give_parts(held, 1);
    auto script = [&](bool switching) {
        std::vector<uint32_t> seen;
        fresh(r);
        fresh(rec(3));
        set_word(r + 0x78, held);
        set_half(n + 0x42, 0x2D);
        set_half(n + 0x3C, 6);
        set_half(n + 0x4A, 0x2000);
        set_word(n + 0x68, 0);
        set_byte(node[3] + 0x30, 0x10);
        set_half(node[3] + 0x50, 2);
        set_word(0x800DB0D8u, 1);
        for (int k = 0; k < 180; ++k) {
            const uint32_t routine = k % 2 ? kShrunk : kRiseThrow, who = k % 2 ? 3 : 1;
            set_half(n + 0x3C, 6);
            if (switching) {
                const SwitchedCall s = switching_call(routine, rec(who), node[who], 0x1000, 0);
                EXPECT_TRUE(s.returned) << s.fatal;
            } else {
                call_routine(routine, rec(who), node[who], 0x1000, 0);
            }
            seen.insert(seen.end(), {half(n + 0x44), word(n + 0x1C), word(n + 0x68), half(node[3] + 0x44),
                                     byte(node[3] + 0x30), word(rec(3) + 0x20)});
        }
        return seen;
    };
    const std::vector<uint32_t> plain = script(false);
    EXPECT_EQ(script(true), plain);
    EXPECT_EQ(half(n + 0x44), 6u) << "the whole action ran";
}

}  // namespace
}  // namespace Tamarind::test
