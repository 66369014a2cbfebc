// The free-movement handler on synthetic records: walking with the ramp and
// the gradual walking direction, the node flags' speeds and motions,
// standing, the turn-away, the grab (with the release of what the grabbed
// character holds) and the two actions.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kFree = 0x800299B4u, kEffectAt = 0x80043F24u, kPlaceHeld = 0x80038294u;
constexpr uint32_t kMatchFlags = 0x800DB0E4u, kBlock = 0x80170000u;

class ChrFree : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        set_half(kInputGate, 1);
        set_byte(kCharCount, 4);
        const int16_t headings[16] = {-1, 0, 0x800, -2, 0x400, 0x200, 0x600, -3,
                                      0xC00, 0xE00, 0xA00, -4, -5, -6, -7, -8};
        for (uint32_t k = 0; k < 16; ++k) set_half(0x80010904u + 2 * k, static_cast<uint16_t>(headings[k]));
        for (uint32_t i = 0; i < 4; ++i) {
            node[i] = give_parts(rec(i), 1);
            set_word(rec(i) + 0x50, kBlock);
            set_half(side(i) + 0x08, 100);
            set_half(side(i) + 0x04, 100);
            set_word(rec(i) + 0x18, 1000 * i);
        }
        for (uint32_t m = 0; m < 0x40; ++m) set_word(kMotions + 4 * m, 0x80190000u + 0x100u * m);
        set_word(kBlock + 4, 0x80180000u);  // own motion 0 (the block is mapped)
        set_word(kBlock, 0x00010101u);
        set_halves(kBlock + 12, {0, 0, 5});  // box entry 0: radius 10
        set_half(kMasks + 0, 0x0010);        // grab, side 0
        set_half(kMasks + 0x10, 0x0020);     // action
        set_half(kMasks + 0x18, 0x0040);     // side
        for (uint32_t t : {kEffectAt, kPlaceHeld}) model(t, {});
    }
    uint32_t motion_of(uint32_t r) const { return word(word(r + 0x54) + 0x38); }
    uint32_t run(uint32_t input, uint32_t trigger = 0) { return call_keeping(kFree, rec(0), node[0], input, trigger); }
    uint32_t node[4] = {};
};

TEST_F(ChrFree, TheRampStartsAtSixTwentiethsAndIsFullFromUpdateFifteen) {
    set_word(kMatchFlags, 2);
    const uint32_t n = node[0];
    for (int k = 1; k <= 17; ++k) {
        calls.clear();
        run(0x1000);
        const int32_t v = k < 15 ? 100 * (k + 5) / 20 : 100;
        EXPECT_EQ(static_cast<int32_t>(word(n + 0x2C)), -(v << 16)) << k;
        EXPECT_EQ(word(rec(0) + 0x7C), static_cast<uint32_t>(k < 15 ? k : 15));
        EXPECT_EQ(count(kAnimStep), k < 15 ? 1 : 0) << k;
    }
    EXPECT_EQ(motion_of(rec(0)), 0x80180000u);
    EXPECT_EQ(word(rec(0) + 0x20), static_cast<uint32_t>(static_cast<int16_t>(half(n + 0x22))));
    // At full speed a new direction turns the walking direction by 0x40 an
    // update, with an extra animation step while it turns.
    calls.clear();
    run(0x4000);  // heading 0x400
    EXPECT_EQ(word(rec(0) + 0x74), 0x40u);
    EXPECT_EQ(count(kAnimStep), 1);
    EXPECT_EQ(half(rec(0) + 0x5A), 0x100u);
}

TEST_F(ChrFree, WithoutTheRampFlagTheCounterIsFifteenAndTheDirectionFollows) {
    set_word(kMatchFlags, 0);
    const uint32_t n = node[0];
    run(0x1000);
    EXPECT_EQ(word(rec(0) + 0x7C), 15u);
    EXPECT_EQ(static_cast<int32_t>(word(n + 0x2C)), -(100 << 16));
    run(0x4000);
    EXPECT_EQ(word(rec(0) + 0x74), 0x400u);
    EXPECT_EQ(static_cast<int32_t>(word(n + 0x24)), -(100 << 16));
    // A negative table entry is stored and used as the heading.
    run(0x3000);
    EXPECT_EQ(word(n + 0x5C), 0xFFFFFFFEu);
    EXPECT_EQ(word(rec(0) + 0x74), 0xFFFFFFFEu);
}

TEST_F(ChrFree, NodeFlagsPickSpeedAndMotion) {
    set_word(kMatchFlags, 0);
    const uint32_t n = node[0];
    struct Case {
        uint16_t flags;
        uint32_t motion;
        int32_t speed;
    } cases[] = {{0x2000, 0x2B, 0x80}, {0x0100, 0x22, 25}, {0x0200, 0x2B, 150}, {0x2300, 0x2B, 0x80}};
    for (const Case& k : cases) {
        set_half(n + 0x0E, k.flags);
        set_byte(side(0) + 0x14, 8);
        calls.clear();
        run(0x1000);
        EXPECT_EQ(motion_of(rec(0)), 0x80190000u + 0x100u * k.motion) << std::hex << k.flags;
        EXPECT_EQ(static_cast<int32_t>(word(n + 0x2C)), -(k.speed << 16)) << std::hex << k.flags;
        EXPECT_EQ(count(kEffectAt), k.flags == 0x0200 ? 1 : 0);
    }
    // The slowed walk sounds on the first frame of its motion only.
    set_half(n + 0x0E, 0x0100);
    calls.clear();
    set_half(n + 0x3C, 0);
    run(0x1000);
    EXPECT_EQ(count(kAudio), 1);
    set_half(n + 0x3C, 2);
    run(0x1000);
    EXPECT_EQ(count(kAudio), 1);
}

TEST_F(ChrFree, StandingTurnsBackAndKeepsTheVelocity) {
    const uint32_t n = node[0];
    set_word(n + 0x24, 0x123);
    set_word(n + 0x2C, 0x456);
    set_word(n + 0x5C, 0x300);
    set_word(rec(0) + 0x7C, 9);
    set_word(rec(0) + 0x1C, 0xFFFFFFF0u);
    run(0);
    EXPECT_EQ(half(rec(0) + 0x5A), 0x100u);
    EXPECT_EQ(motion_of(rec(0)), 0x80190000u + 0x100u * 0x3F);
    EXPECT_EQ(word(rec(0) + 0x7C), 0u);
    EXPECT_EQ(word(n + 0x24), 0x123u);
    EXPECT_EQ(word(n + 0x2C), 0x456u);
    EXPECT_EQ(word(rec(0) + 0x1C), 0u);
    set_byte(side(0) + 0x12, 2);
    set_half(n + 0x0E, 0x100);
    run(0);
    EXPECT_EQ(half(rec(0) + 0x5A), 0x180u);
    EXPECT_EQ(motion_of(rec(0)), 0x80190000u + 0x100u * 0x2C);
}

TEST_F(ChrFree, ASideButtonAgainstTheFacingTurnsAway) {
    const uint32_t n = node[0];
    set_byte(side(0) + 0x15, 1);
    set_byte(0x80078CDCu + 1, 1);
    set_half(rec(0) + 0x5A, 0x100);
    run(0x1000, 0x40);
    EXPECT_EQ(half(n + 0x42), 0x10u);
    EXPECT_EQ(half(rec(0) + 0x5A), 0x400u);
    // Slowed, the side button does not turn away.
    set_half(n + 0x42, 0);
    set_half(n + 0x0E, 0x100);
    set_half(rec(0) + 0x5A, 0x100);
    run(0x1000, 0x40);
    EXPECT_EQ(half(n + 0x42), 0u);
}

TEST_F(ChrFree, TheGrabTakesTheCharacterInReachAndFreesWhatItHeld) {
    const uint32_t me = rec(0), n = node[0], g = rec(1), held = rec(9), hn = give_parts(held, 1);
    set_word(g + 0x18, 30);
    set_half(me + 0x68, 10);
    set_half(g + 0x68, 10);
    set_word(g + 0x78, held);
    set_word(held + 0x78, g);
    set_half(g + 0x5A, 0x400);
    set_half(node[1] + 0x4A, 0x0100);
    set_half(n + 0x4A, 0x0200);
    run(0x0010);
    EXPECT_EQ(word(me + 0x78), g);
    EXPECT_EQ(half(n + 0x42), 1u);
    EXPECT_EQ(half(n + 0x4A), 0u);
    EXPECT_EQ(motion_of(me), 0x80190000u + 0x100u * 0x1B);
    EXPECT_EQ(half(me + 0x5A), 0xC00u) << "faces the grabbed one";
    EXPECT_EQ(word(g + 0x78), 0u);
    EXPECT_EQ(half(node[1] + 0x42), 8u);
    EXPECT_EQ(half(node[1] + 0x4A), 0u);
    EXPECT_EQ(count(kPlaceHeld), 1);
    EXPECT_EQ(half(hn + 0x42), 3u);
    EXPECT_EQ(word(held + 0x70), 0x800000u);
    EXPECT_EQ(word(held + 0x74), 0x400u);
    EXPECT_EQ(word(hn + 0x24), static_cast<uint32_t>(-(4096 << 11)));
    EXPECT_EQ(word(hn + 0x28), 0xFF800000u);
}

TEST_F(ChrFree, ActionsStartOnlyWithoutAGrabAndNotWhileSlowed) {
    const uint32_t n = node[0];
    struct Case {
        uint32_t input, trigger;
        uint16_t flags;
        uint16_t state, count;
    } cases[] = {
        {0x0020, 0, 0, 7, 10}, {0, 0, 0x0800, 7, 10}, {0, 0x40, 0, 14, 0x55}, {0x0020, 0, 0x0100, 0x33, 0x55},
        {0x0010, 0, 0, 7, 0x55},
    };
    for (const Case& k : cases) {
        set_half(n + 0x42, 0x33);
        set_half(n + 0x50, 0x55);
        set_half(n + 0x0E, k.flags);
        set_word(rec(1) + 0x18, 5000);
        run(k.input, k.trigger);
        if (k.input == 0x0010) {
            EXPECT_EQ(half(n + 0x42), 0x33u) << "grab mask with nothing in reach starts no action";
            continue;
        }
        EXPECT_EQ(half(n + 0x42), k.state) << std::hex << k.input << " " << k.flags;
        EXPECT_EQ(half(n + 0x50), k.count);
    }
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

// Walking, grabbing and the held walk, with every interrupt check
// switching away and back, end as plain runs do.
TEST_F(ChrFree, SwitchedAtEveryCheckWalkAndHeldWalkEndAsPlainRuns) {
    set_word(kMatchFlags, 2);
    const uint32_t me = rec(0), n = node[0], g = rec(1);
    auto script = [&](bool switching) {
        std::vector<uint32_t> seen;
        fresh(me);
        set_word(g + 0x18, 5000);
        for (int k = 0; k < 24; ++k) {
            const uint32_t routine = k < 20 ? 0x800299B4u : 0x8002A3C8u;
            const uint32_t input = k < 20 ? (k % 5 == 4 ? 0x4000u : 0x1000u) : 0x2000u;
            if (switching) {
                const SwitchedCall s = switching_call(routine, me, n, input, 0x40);
                EXPECT_TRUE(s.returned) << s.fatal;
            } else {
                call_routine(routine, me, n, input, 0x40);
            }
            seen.insert(seen.end(), {word(n + 0x18), word(n + 0x20), word(me + 0x74), half(me + 0x5A), half(n + 0x42)});
        }
        return seen;
    };
    const std::vector<uint32_t> plain = script(false);
    EXPECT_EQ(script(true), plain);
}

}  // namespace
}  // namespace Tamarind::test
