// The arcing and seeking throw on synthetic records: launched as the throw
// routine leaves it and flown frame by frame through its state routine, the
// arc into the real blast-ring set-up, the seeking sprite through the real
// sprite set-up, plain move, shrink and type counter (searches, turns,
// scans, motion step with contacts, play-area test and audio answered by
// logged stand-ins).
#include <gtest/gtest.h>

#include "arcs_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x80041194u, kFrame = 0x8004127Cu, kSeekLaunch = 0x8004133Cu, kSeek = 0x800413B4u;

class Arc : public ArcsMachine {
protected:
    // Frames of the object in state 11 until it leaves that state or its
    // record is released (at most 100).
    int fly(uint32_t p, uint32_t kind, bool switching = false) {
        for (int f = 1; f <= 100; ++f) {
            run_as(switching, kFrame, rec(8), p, kind);
            if (word(rec(8) + 0x54) == 0 || half(p + 0x42) != 11) return f;
        }
        return -1;
    }
};

TEST_F(Arc, ArcLeavesHighAlongTheHeading) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        clear_world();
        const uint32_t p = thrown(kLaunch, 11, 8, kind, 0x280);
        EXPECT_EQ(word(rec(8) + 0x70), 0x1800000u);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(0x280) * 0x1800);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x280) * 0x1800);
        EXPECT_EQ(word(p + 0x28), 0xFF900000u);
        EXPECT_EQ(half(p + 0x0E), 0x20u);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1005});
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a0, rec(8));
        EXPECT_EQ(of(kEffect)[0].a1, 0xF9u);
        EXPECT_EQ(of(kEffect)[0].a2, 1u);
        EXPECT_EQ(count(kToSprite), 0);
    }
}

TEST_F(Arc, ArcsLandAsRingsGrowingWithTheKind) {
    const uint32_t sizes[3] = {0x700, 0xA00, 0xD00};
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        clear_world();
        const uint32_t p = thrown(kLaunch, 11, 8, kind, 0x100);
        set_half(rec(8) + 0x64, 0x40);
        calls.clear();
        const int frames = fly(p, kind);
        // From -0x200 up at 0x70 a frame, gravity 0x1C: down to -0x40 on
        // the 12th frame.
        EXPECT_EQ(frames, 12);
        EXPECT_EQ(half(p + 0x42), 6u);
        EXPECT_EQ(word(p + 0x60), sizes[kind]);  // the set-up's own 0xC00 replaced
        EXPECT_EQ(half(p + 0x50), 0x100u);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10B5});
        EXPECT_EQ(count(kOrient), frames);
        EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
    }
}

TEST_F(Arc, TouchStopsTheDriftOnly) {
    const uint32_t p = thrown(kLaunch, 11, 8, 1, 0x100);
    run_as(false, kFrame, rec(8), p, 1);
    EXPECT_NE(word(p + 0x24), 0u);
    contact = 5;
    run_as(false, kFrame, rec(8), p, 1);
    EXPECT_EQ(word(p + 0x24), 0u);
    EXPECT_EQ(word(p + 0x2C), 0u);
    EXPECT_EQ(word(p + 0x28), 0xFF900000u + 2 * 0x1C0000u);
    EXPECT_EQ(half(p + 0x42), 11u);
}

TEST_F(Arc, HeldArcRepeatsItsLanding) {
    const uint32_t p = thrown(kLaunch, 11, 8, 0, 0x100, 2, 0x100, 0, 0x80);
    set_word(rec(8) + 0x78, rec(1));
    set_word(p + 0x28, 0);  // on the ground from the first frame
    calls.clear();
    for (int f = 0; f < 3; ++f) run_as(false, kFrame, rec(8), p, 0);
    EXPECT_EQ(half(p + 0x42), 11u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>(3, 0x10B5));
}

TEST_F(Arc, SeekingLaunchMakesALevelSprite) {
    for (uint32_t kind : {3u, 4u, 7u}) {
        SCOPED_TRACE(kind);
        clear_world();
        const uint32_t p = thrown(kLaunch, 11, 8, kind, 0x280, 2);
        EXPECT_EQ(word(rec(8) + 0x70), 0x1000000u);
        EXPECT_EQ(word(p + 0x28), 0u);
        EXPECT_EQ(word(p + 0x24), 0u);  // left to the first frame
        EXPECT_EQ(half(p + 0x0C), 1u);
        EXPECT_EQ(half(p + 0x16), 0xF9u);
        EXPECT_EQ(half(p + 0x50), 0x14u);
        EXPECT_EQ(half(p + 0x0E) & 0x22u, 0x22u);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1005});
        // Only kind 3 counts, and counts the type it had before the sprite.
        EXPECT_EQ(byte(kDropCounts + 2), kind == 3 ? 1u : 0u);
        EXPECT_EQ(byte(kDropCounts + 1), 0u);
        EXPECT_EQ(count(kEffect), 0);
    }
}

TEST_F(Arc, SeekerMovesFirstThenTurns) {
    const uint32_t p = thrown(kLaunch, 11, 8, 4, 0x300);
    // No record in the cone: straight on.
    run_as(false, kFrame, rec(8), p, 4);
    EXPECT_EQ(sword(p + 0x24), trig::sine(0x300) * -0x1000);
    EXPECT_EQ(word(rec(8) + 0x74), 0x300u);
    EXPECT_EQ(count(kTurnToward), 0);
    ASSERT_EQ(count(kViewCone), 1);
    EXPECT_EQ(of(kViewCone)[0].a1, 0x300u);
    // Character 2 in the cone at heading 0x500: this frame still moves along
    // 0x300, then the heading turns by 0x40.
    cone_target = 2;
    heading_to = 0x500;
    run_as(false, kFrame, rec(8), p, 4);
    EXPECT_EQ(sword(p + 0x2C), trig::cosine(0x300) * -0x1000);
    EXPECT_EQ(word(rec(8) + 0x74), 0x340u);
    ASSERT_EQ(count(kHeadingTo), 1);
    EXPECT_EQ(of(kHeadingTo)[0].a1, rec(2));
    run_as(false, kFrame, rec(8), p, 4);
    EXPECT_EQ(sword(p + 0x24), trig::sine(0x340) * -0x1000);
    // A negative heading is read as a signed halfword.
    set_word(rec(8) + 0x74, 0x0000F000u);
    cone_target = -1;
    run_as(false, kFrame, rec(8), p, 4);
    EXPECT_EQ(of(kViewCone).back().a1, 0xFFFFF000u);
}

TEST_F(Arc, SeekerFliesAtMost21Frames) {
    const uint32_t p = thrown(kLaunch, 11, 8, 4, 0x300);
    scan_result = 6;  // an object record: flying on
    int f = 1;
    for (; f <= 30; ++f) {
        run_as(false, kFrame, rec(8), p, 4);
        if (half(p + 0x44) != 0) break;
    }
    EXPECT_EQ(f, 21);
    EXPECT_EQ(half(p + 0x50), 0xFFFFu);
    EXPECT_EQ(count(kMove), 21);
    EXPECT_EQ(of(kMove)[0].a2, 0u);
}

TEST_F(Arc, SeekerMarksTheCharacterItTouches) {
    struct Case {
        uint16_t flags, after;
        uint8_t timer;
    } cases[] = {{0x0000, 0x0100, 0xB4}, {0x0701, 0x0101, 0xB4}, {0x0800, 0x0800, 0x33}, {0x2600, 0x2000, 0x33},
                 {0x2801, 0x2801, 0x33}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        clear_world();
        const uint32_t q = give_part(3, 0, 1);
        set_half(q + 0x0E, k.flags);
        set_byte(kCharSides + 3 * 24 + 0x14, 0x33);
        const uint32_t p = thrown(kLaunch, 11, 8, 4, 0x300);
        calls.clear();
        scan_result = 3;
        run_as(false, kFrame, rec(8), p, 4);
        EXPECT_EQ(half(q + 0x0E), k.after);
        EXPECT_EQ(byte(kCharSides + 3 * 24 + 0x14), k.timer);
        EXPECT_EQ(half(p + 0x44), 1u);
        EXPECT_EQ(half(p + 0x50), 0x14u);  // the timer is not counted
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10B5});
        EXPECT_EQ(count(kOutside), 0);
    }
}

TEST_F(Arc, SeekerLeavingThePlayAreaEndsUncounted) {
    const uint32_t p = thrown(kLaunch, 11, 8, 4, 0x300);
    outside = 1;
    run_as(false, kFrame, rec(8), p, 4);
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_EQ(half(p + 0x50), 0x14u);
}

TEST_F(Arc, EndingShrinksKind3AndRingsTheOthers) {
    // Kind 3: eleven shrinking calls, the record released on the twelfth.
    const uint32_t p = thrown(kLaunch, 11, 8, 3, 0x300);
    set_half(p + 0x44, 1);
    calls.clear();
    int f = 1;
    for (; f <= 20 && word(rec(8) + 0x54) != 0; ++f) {
        run_as(false, kFrame, rec(8), p, 3);
        if (word(rec(8) + 0x54) != 0) {
            EXPECT_EQ(half(rec(8) + 0x66), 0u);
            EXPECT_EQ(byte(p + 0x30), 0x30u - 4u * f);
        }
    }
    EXPECT_EQ(f - 1, 12);
    EXPECT_EQ(count(kRelease), 1);
    EXPECT_TRUE(sounds().empty());
    // Kind 4 and above: a ring on the first ending call.
    for (uint32_t kind : {4u, 6u}) {
        clear_world();
        const uint32_t s = thrown(kLaunch, 11, 8, kind, 0x300);
        set_half(s + 0x44, 1);
        calls.clear();
        run_as(false, kFrame, rec(8), s, kind);
        EXPECT_EQ(half(s + 0x42), 6u);
        EXPECT_EQ(word(s + 0x60), 0xC00u);  // grey, as the launch marked it; no size of the kind
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10B5});
    }
}

TEST_F(Arc, EveryCheckResumesToTheSameResult) {
    expect_switching_changes_nothing([&](bool switching) {
        give_part(2, 0, 1);
        for (uint32_t kind : {1u, 3u, 4u}) {
            const uint32_t i = 8 + kind;
            const uint32_t p = thrown(kLaunch, 11, i, kind, 0x123 * kind, 2, 0x100, -0x200, 0x80, switching);
            for (int f = 0; f < 40; ++f) {
                cone_target = f % 3 == 0 ? 2 : -1;
                heading_to = 0x700;
                scan_result = f == 12 && kind == 4 ? 2u : 0xFFFFFFFFu;
                contact = f == 2 ? 7u : 0xFFFFFFFFu;
                run_as(switching, kFrame, rec(i), p, kind);
            }
        }
    });
}

TEST_F(Arc, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x41194);
    for (int round = 0; round < 60; ++round) {
        uint32_t r = 0;
        const uint32_t p = scramble(rng, r);
        const uint32_t kind = rng() % 2 ? rng() : rng() % 6;
        call_routine(kLaunch, r, p, rng(), rng());
        call_routine(kFrame, r, p, kind);
        call_routine(kSeekLaunch, r, p, rng(), rng());
        call_routine(kSeek, r, p, kind);
    }
}

}  // namespace
}  // namespace Tamarind::test
