// A hit on a character (credit, release of what it holds, turn and push,
// damage, hit state), its launching variants, and the release of a held
// record, on synthetic records with the callees outside logged.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kHit = 0x8002C2F8u, kLetGo = 0x8002C59Cu, kLaunch = 0x8002C654u, kLaunchHard = 0x8002C6A8u;
constexpr uint32_t kMode14Hit = 0x80037034u, kPlaceHeld = 0x80038294u;

class ChrHits : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        set_half(kInputGate, 1);
        for (uint32_t i = 0; i < 4; ++i) {
            node[i] = give_parts(rec(i), 1);
            set_half(side(i) + 0x04, 100);
        }
        for (uint32_t m = 0; m < 16; ++m) set_half(0x80080268u + 2 * m, static_cast<uint16_t>(0x1100 + m));
        set_word(kMotions + 4 * 0x1F, 0x80190000u);
        set_word(kMotions + 4 * 0x1C, 0x80191000u);
        model(kMode14Hit, {});
        model(kPlaceHeld, [this](CPUState& c) {
            const uint32_t h = c.gpr[PSX_REG_A0], holder = word(h + 0x78);
            set_word(holder + 0x78, 0);
            set_word(h + 0x78, 0);
            c.gpr[PSX_REG_V0] = half(holder + 0x5A);
        });
    }
    uint32_t node[4] = {};
};

TEST_F(ChrHits, NoAttackerStrikesFromBehindForTwenty) {
    const uint32_t r = rec(2), n = node[2];
    set_word(n + 0x5C, 0x123);
    set_half(n + 0x0E, 0x0100);
    set_half(n + 0x4A, 0x4101);
    set_byte(r + 0x6D, 3);
    set_half(side(2) + 0x0E, 0xFF00);
    set_byte(side(2) + 0x15, 5);
    call_keeping(kHit, 0, 2);
    EXPECT_EQ(half(r + 0x5A), 0x123u);
    EXPECT_EQ(word(n + 0x5C), 0x123u);
    EXPECT_EQ(word(n + 0x24), 0x01000000u);
    EXPECT_EQ(half(n + 0x52), 0x0109u);
    EXPECT_EQ(word(n + 0x38), 0x80190000u);
    EXPECT_EQ(half(side(2) + 0x04), 80u);
    EXPECT_EQ(half(n + 0x42), 6u);
    EXPECT_EQ(half(n + 0x44), 0u);
    EXPECT_EQ(half(n + 0x50), 8u);
    EXPECT_EQ(half(n + 0x0E), 0x0102u);
    EXPECT_EQ(half(n + 0x4A), 0x4001u);
    EXPECT_EQ(byte(r + 0x6D), 0u);
    EXPECT_EQ(half(side(2) + 0x0E), (0xFF00u + 1000u) & 0xFFFFu);
    EXPECT_EQ(of(kAudio).back().a0, 0x1105u);
    EXPECT_EQ(of(kMatrix)[0].a0, r + 0x58);
}

TEST_F(ChrHits, TheHeadingDifferenceDecidesBehindOrFront) {
    // The attacker at -z of the victim: the heading toward it is 0.
    const uint32_t a = rec(0), r = rec(1), n = node[1];
    set_word(a + 0x20, 0xFFFFFF00u);
    struct Case {
        uint16_t heading;
        bool behind;
    } cases[] = {{0x401, true}, {0xC00, true}, {0x800, true}, {0x400, false}, {0xC01, false}, {0, false}};
    for (const Case& k : cases) {
        set_half(r + 0x5A, k.heading);
        set_word(n + 0x1C, 0);
        call_routine(kHit, a, 1);
        EXPECT_EQ(half(r + 0x5A), k.behind ? 0x800u : 0u) << std::hex << k.heading;
        EXPECT_EQ(word(n + 0x24), k.behind ? 0x01000000u : 0xFF000000u) << std::hex << k.heading;
        EXPECT_EQ(half(n + 0x52), k.behind ? 0x0109u : 0x000Au);
        EXPECT_EQ(word(n + 0x38), k.behind ? 0x80190000u : 0x80191000u);
        EXPECT_EQ(word(n + 0x5C), k.behind ? 0x800u : 0u);
    }
    // In the air the push is halved.
    set_half(r + 0x5A, 0x400);
    set_word(n + 0x1C, 0xFFFF0000u);
    call_routine(kHit, a, 1);
    EXPECT_EQ(word(n + 0x24), 0xFF800000u);
}

TEST_F(ChrHits, DamageAndCreditByAttacker) {
    const uint32_t o = rec(7), r = rec(3), n = node[3];
    set_half(kObjectSides + 4 * 7 + 2, 40);
    struct Case {
        uint32_t attacker;
        uint8_t owner;
        uint16_t state;
        int16_t endurance_after;
        int counter;
    } cases[] = {
        {o, 2, 0, 60, 1}, {o, 2, 6, 70, 1}, {rec(0), 4, 0, 80, 3}, {rec(0), 0, 6, 85, -1}, {o, 5, 0, 60, -1},
    };
    for (const Case& k : cases) {
        for (uint32_t c = 0; c < 4; ++c) set_byte(0x800DCCE8u + c, 10);
        set_byte(k.attacker + 0x6E, k.owner);
        set_half(side(3) + 0x04, 100);
        set_half(n + 0x42, k.state);
        call_routine(kHit, k.attacker, 3);
        EXPECT_EQ(static_cast<int16_t>(half(side(3) + 0x04)), k.endurance_after) << std::hex << k.attacker;
        for (int c = 0; c < 4; ++c) EXPECT_EQ(byte(0x800DCCE8u + c), c == k.counter ? 11u : 10u);
    }
    // Damage 7 in state 6 takes 6; a counter at 99 stays.
    set_half(kObjectSides + 4 * 7 + 2, 7);
    set_half(n + 0x42, 6);
    set_half(side(3) + 0x04, 100);
    set_byte(o + 0x6E, 1);
    set_byte(0x800DCCE8u, 99);
    call_routine(kHit, o, 3);
    EXPECT_EQ(half(side(3) + 0x04), 94u);
    EXPECT_EQ(byte(0x800DCCE8u), 99u);
    (void)r;
}

TEST_F(ChrHits, ModeFourteenLosesItsHoldAndGoesToItsOwnHit) {
    const uint32_t r = rec(1), n = node[1], held = rec(20), hn = give_parts(held, 1);
    set_byte(side(1) + 0x15, 14);
    set_word(r + 0x78, held);
    set_word(held + 0x78, r);
    set_half(n + 0x42, 3);
    calls.clear();
    call_keeping(kHit, rec(0), 1);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kPlaceHeld, kMode14Hit}));
    EXPECT_EQ(of(kMode14Hit)[0].a0, rec(0));
    EXPECT_EQ(of(kMode14Hit)[0].a1, 1u);
    EXPECT_EQ(half(n + 0x42), 3u);
    EXPECT_EQ(half(side(1) + 0x04), 100u);
    EXPECT_EQ(half(hn + 0x42), 3u);
}

TEST_F(ChrHits, LettingGoPlacesLiftsAndReleases) {
    const uint32_t h = rec(0), c = rec(2), o = rec(30), on = give_parts(o, 1);
    set_half(h + 0x66, 50);
    // One-sided: only the holder's word is cleared.
    set_word(h + 0x78, o);
    set_word(o + 0x78, rec(1));
    call_keeping(kLetGo, h);
    EXPECT_EQ(word(h + 0x78), 0u);
    EXPECT_EQ(word(o + 0x78), rec(1));
    EXPECT_EQ(count(kPlaceHeld), 0);
    // An object below the top is lifted and gets state 3 and no speed.
    set_word(h + 0x78, o);
    set_word(o + 0x78, h);
    set_word(o + 0x1C, 0xFFFFFFF0u);
    set_word(o + 0x70, 0x1234);
    call_routine(kLetGo, h);
    EXPECT_EQ(word(o + 0x1C), static_cast<uint32_t>(-50));
    EXPECT_EQ(half(on + 0x1E), static_cast<uint16_t>(-50));
    EXPECT_EQ(word(o + 0x70), 0u);
    EXPECT_EQ(half(on + 0x42), 3u);
    // A character above the top keeps its height and gets state 10.
    set_word(h + 0x78, c);
    set_word(c + 0x78, h);
    set_word(c + 0x1C, static_cast<uint32_t>(-80));
    call_routine(kLetGo, h);
    EXPECT_EQ(word(c + 0x1C), static_cast<uint32_t>(-80));
    EXPECT_EQ(half(node[2] + 0x42), 10u);
    // Nothing held: nothing happens.
    calls.clear();
    call_routine(kLetGo, h);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChrHits, LaunchesLiftGroundedVictims) {
    const uint32_t r = rec(1), n = node[1];
    call_keeping(kLaunch, 0, 1);
    EXPECT_EQ(word(n + 0x28), 0xFF580000u);
    EXPECT_EQ(word(n + 0x24), 0x00800000u) << "airborne: the halved push";
    EXPECT_EQ(word(r + 0x1C), 0xFFFFFFFFu);
    EXPECT_EQ(half(n + 0x42), 6u);
    set_word(r + 0x1C, 0);
    set_word(n + 0x1C, 0);
    call_keeping(kLaunchHard, 0, 1);
    EXPECT_EQ(word(n + 0x28), 0xFF3C0000u);
    EXPECT_EQ(word(n + 0x24), 0x01000000u);
    // Already airborne: the heights stay.
    set_word(r + 0x1C, 0xFFFFFF00u);
    set_half(n + 0x1E, 0x1234);
    call_routine(kLaunch, 0, 1);
    EXPECT_EQ(word(r + 0x1C), 0xFFFFFF00u);
    EXPECT_EQ(half(n + 0x1E), 0x1234u);
}

}  // namespace
}  // namespace Tamarind::test
