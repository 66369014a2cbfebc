// The walk update with its reflection, and the zone tests of both stages,
// on the scene fixture: the direction, turn, motion, matrix and contact
// routines answered by logged models.
#include <random>

#include "scene_machine.h"

namespace Tamarind::test {
namespace {

class SceneWalk : public SceneMachine {
protected:
    void SetUp() override {
        SceneMachine::SetUp();
        set_half(kSubject + 0x66, 3);  // no zone tests unless a test asks
        set_half(kSubject + 0x68, 100);
        put_subject(0, 0);
    }
    uint32_t walk(uint32_t direction) {
        calls.clear();
        return call_routine(kWalk, kSubject, direction);
    }
    uint32_t motion_chosen() const {
        const auto m = calls_to(kGlobalMotion);
        return m.empty() ? 0xFFFFFFFFu : m.front().a1;
    }
};

TEST_F(SceneWalk, StandWalkOrRunByTheDirectionWord) {
    struct Case {
        uint32_t direction, motion;
        int32_t dx, dz;  // whole units moved
        uint32_t facing;
    };
    const Case cases[] = {
        {0x0000, 0x3F, 0, 0, 0x123},     // standing: nothing moves, the facing kept
        {0x2000, 0x3D, 48, 0, 0xC00},    // right: a walk toward +x
        {0x2040, 0x2B, 96, 0, 0xC00},    // right and cross: a run
        {0x1000, 0x3D, 0, 48, 0x800},    // up: toward +z
        {0x8001, 0x2B, -96, 0, 0x400},   // left with a shoulder button runs
    };
    for (const Case& c : cases) {
        put_subject(1000, 1000);
        set_word(node(0) + 0x5C, 0x123);
        set_word(node(0) + 0x24, 0x5555);
        EXPECT_EQ(walk(c.direction), 0xFFFFFFFFu) << std::hex << c.direction;
        EXPECT_EQ(motion_chosen(), c.motion) << std::hex << c.direction;
        EXPECT_EQ(x_of(0), 1000 + c.dx) << std::hex << c.direction;
        EXPECT_EQ(z_of(0), 1000 + c.dz) << std::hex << c.direction;
        EXPECT_EQ(word(node(0) + 0x5C), c.facing) << std::hex << c.direction;
        if (c.direction == 0) { EXPECT_EQ(word(node(0) + 0x24), 0x5555u); }
    }
    // Angle 0 at walking speed: velocity x 0, z -0x300000.
    directions[0x4] = 0;
    walk(0x4000);
    EXPECT_EQ(word(node(0) + 0x24), 0u);
    EXPECT_EQ(word(node(0) + 0x2C), 0xFFD00000u);
}

TEST_F(SceneWalk, HeadingTurnsByAtMostAnEighthStepAndTheMatrixIsRebuilt) {
    set_half(kSubject + 0x5A, 0);
    set_word(node(0) + 0x5C, 0x700);
    set_word(kSubject, 0x77);
    walk(0);
    EXPECT_EQ(half(kSubject + 0x5A), 0x100);
    EXPECT_EQ(word(kSubject), 0u);
    ASSERT_EQ(count(kRotation), 2);  // the subject's, then the reflection's
    EXPECT_EQ(calls_to(kRotation)[1].a0, kReflection + 0x58);
    EXPECT_EQ(calls_to(kRotation)[0].a0, kSubject + 0x58);
    EXPECT_EQ(calls_to(kRotation)[0].a1, kSubject + 4);
    set_word(node(0) + 0x5C, 0x180);
    walk(0);
    EXPECT_EQ(half(kSubject + 0x5A), 0x180);
}

TEST_F(SceneWalk, ReflectionMirrorsTheSubjectTwentyFiveBelow) {
    put_subject(300, -200);
    set_word(kSubject + 0x1C, 40);
    set_half(kSubject + 0x5A, 0x345);
    set_half(kReflection + 0x58, 0x11);
    walk(0x2000);
    EXPECT_EQ(static_cast<int32_t>(word(kReflection + 0x18)), 348);
    EXPECT_EQ(static_cast<int32_t>(word(kReflection + 0x1C)), 65);
    EXPECT_EQ(static_cast<int32_t>(word(kReflection + 0x20)), -200);
    EXPECT_EQ(half(kSubject + 0x5A), 0x245);  // turned toward 0xC00 the shorter way
    EXPECT_EQ(half(kReflection + 0x5A), 0x245);
    EXPECT_EQ(half(kReflection + 0x58), 0x11);
    EXPECT_EQ(word(kReflection), 0u);
    const auto scale = calls_to(kScaleColumns);
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(scale[0].a0, kReflection + 4);
    // The vector on the reflection's stack: (0x1000, -0x1000, 0x1000).
    EXPECT_EQ(word(scale[0].a1), 0x1000u);
    EXPECT_EQ(word(scale[0].a1 + 4), 0xFFFFF000u);
    EXPECT_EQ(word(scale[0].a1 + 8), 0x1000u);
    const auto motions = calls_to(kGlobalMotion);
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(motions[1], (Call{kGlobalMotion, kReflection, 0x3D, motions[1].a2, motions[1].a3}));
}

TEST_F(SceneWalk, OtherContactModesRunNoZoneTest) {
    set_word(kSubject + 0x74, 7);
    for (uint32_t mode : {0u, 3u, 0xFFFFu}) {
        set_half(kSubject + 0x66, static_cast<uint16_t>(mode));
        put_subject(5000, 5000);
        EXPECT_EQ(walk(0), 0xFFFFFFFFu);
        EXPECT_EQ(word(kSubject + 0x74), 7u);
        EXPECT_EQ(x_of(0), 5000);  // no clamping either
        EXPECT_EQ(count(kContact), 0);
    }
}

// ---- Zone tests -------------------------------------------------------------------

class SceneZones : public SceneWalk {
protected:
    void SetUp() override {
        SceneWalk::SetUp();
        // Ten zones far apart on the first stage, four on the second;
        // counter angles 0x100 * (i + 1).
        for (uint32_t i = 0; i < 10; ++i) set_halves(0x80010CB8u + 8 * i, {static_cast<int>(300 * i) - 1500, -3000, 50, 0});
        for (uint32_t i = 0; i < 6; ++i) set_half(0x80010D08u + 2 * i, static_cast<uint16_t>(0x100 * (i + 1)));
        for (uint32_t i = 0; i < 4; ++i) set_halves(0x80010D14u + 8 * i, {static_cast<int>(400 * i) - 600, 1000, 50, 0});
        set_half(0x8009DDB0u, 0x800);
        set_word(0x800DCD00u, 3);
        set_word(kSubject + 0x74, 0xFFFFFFFFu);
    }
    uint32_t zones1() {
        calls.clear();
        return call_routine(kZones1, kSubject, node(0));
    }
    uint32_t zones2() {
        calls.clear();
        return call_routine(kZones2, kSubject, node(0));
    }
    int32_t zone_x(uint32_t i) const { return static_cast<int16_t>(half(0x80010CB8u + 8 * i)); }
};

TEST_F(SceneZones, FirstStageBoundsClamp) {
    struct Case {
        int32_t x, z, cx, cz;
    };
    const Case cases[] = {{2001, 0, 2000, 0}, {-2001, 0, -2000, 0}, {0, -4501, 0, -4500}, {0, 1751, 0, 1750},
                          {2000, -4500, 2000, -4500}};
    for (const Case& c : cases) {
        put_subject(c.x, c.z);
        EXPECT_EQ(zones1(), 0xFFFFFFFFu);
        EXPECT_EQ(x_of(0), c.cx);
        EXPECT_EQ(z_of(0), c.cz);
        EXPECT_EQ(static_cast<int16_t>(half(node(0) + 0x1A)), c.cx);
        EXPECT_EQ(static_cast<int16_t>(half(node(0) + 0x22)), c.cz);
    }
    put_subject(1951, -4001);
    EXPECT_EQ(zones2(), 0xFFFFFFFFu);
    EXPECT_EQ(x_of(0), 1950);
    EXPECT_EQ(z_of(0), -4000);
}

TEST_F(SceneZones, FacingWindowIsInclusiveAtAnEighthOfATurn) {
    // Counter zone 2 (angle 0x300).
    struct Case {
        uint32_t facing;
        bool fires;
    };
    const Case cases[] = {{0x300, true}, {0x100, true}, {0x500, true}, {0xFF, false}, {0x501, false}};
    for (const Case& c : cases) {
        put_subject(zone_x(2), -3000);
        set_word(kSubject + 0x74, 0xFFFFFFFFu);
        set_word(node(0) + 0x5C, c.facing);
        const uint32_t got = zones1();
        EXPECT_EQ(got, c.fires ? 2u : 0xFFFFFFFFu) << std::hex << c.facing;
        EXPECT_EQ(word(node(0) + 0x5C), c.fires ? 0x300u : c.facing) << std::hex << c.facing;
        EXPECT_EQ(word(kSubject + 0x74), got);
    }
}

TEST_F(SceneZones, HighestZoneWinsAndASolidOneIsPushedFirst) {
    // Zones 4, 5 and 7 on one spot: 7 pushes, then 5 fires before 4.
    for (uint32_t i : {4u, 5u, 7u}) set_halves(0x80010CB8u + 8 * i, {0, 0, 80, 0});
    set_half(0x80010D08u + 8, 0x500);
    set_half(0x80010D08u + 10, 0x500);
    put_subject(0, 0);
    set_word(node(0) + 0x5C, 0x500);
    EXPECT_EQ(zones1(), 5u);
    const auto pushes = calls_to(kPush);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0], (Call{kPush, kSubject, kProbe, 180, pushes[0].a3}));
    // The probe holds zone 5's entry; a firing zone is not clamped.
    EXPECT_EQ(half(kProbe + 0x66), 1);
    EXPECT_EQ(half(kProbe + 0x68), 80);
}

TEST_F(SceneZones, TheSelectorsZoneEndsTheScanAndFiresAgainOnCross) {
    put_subject(zone_x(2), -3000);
    set_word(node(0) + 0x5C, 0x300);
    set_word(kSubject + 0x74, 2);
    set_halves(0x80010CB8u + 8 * 1, {zone_x(2), -3000, 50, 0});  // zone 1 on the same spot
    EXPECT_EQ(zones1(), 0xFFFFFFFFu);
    EXPECT_EQ(word(kSubject + 0x74), 2u);
    EXPECT_EQ(count(kContact), 8);  // zones 9..2 tested, 1 and 0 not
    set_word(kPress, 0x40);
    EXPECT_EQ(zones1(), 2u);
}

TEST_F(SceneZones, LevelAndRecordThreeEnableZones) {
    struct Case {
        uint32_t level;
        bool drawn;
        int contacts;  // zones tested of ten
    };
    const Case cases[] = {{0, true, 7}, {1, true, 8}, {2, true, 10}, {3, false, 8}, {2, false, 8}};
    for (const Case& c : cases) {
        set_word(0x800DCD00u, c.level | 0x40);
        set_word(node(3) + 0x68, c.drawn ? 0 : 0x80000000u);
        put_subject(5000, 5000);
        zones1();
        EXPECT_EQ(count(kContact), c.contacts) << c.level << " " << c.drawn;
    }
}

TEST_F(SceneZones, SecondStageHasOneCounter) {
    put_subject(-600, 1000);
    set_word(node(0) + 0x5C, 0x800);
    EXPECT_EQ(zones2(), 0u);
    put_subject(-200, 1000);  // zone 1 is solid
    set_word(kSubject + 0x74, 0xFFFFFFFFu);
    EXPECT_EQ(zones2(), 0xFFFFFFFFu);
    EXPECT_EQ(count(kPush), 1);
    EXPECT_EQ(count(kContact), 4);
}

TEST_F(SceneZones, WalkUpdateRunsTheStagesZoneTest) {
    set_half(kSubject + 0x66, 1);
    put_subject(zone_x(2), -3000);
    set_word(node(0) + 0x5C, 0x300);
    EXPECT_EQ(walk(0), 2u);
    set_half(kSubject + 0x66, 2);
    put_subject(2500, 0);
    EXPECT_EQ(walk(0), 0xFFFFFFFFu);
    EXPECT_EQ(x_of(0), 1950);
}

TEST_F(SceneZones, SwitchingAtEveryCheckMatchesAPlainRun) {
    set_half(kSubject + 0x66, 1);
    for (uint32_t i : {6u, 2u}) set_halves(0x80010CB8u + 8 * i, {0, 0, 80, 0});
    put_subject(10, 0);
    set_word(node(0) + 0x5C, 0x300);
    expect_switching_matches_plain(kWalk, {}, {kSubject, 0x2000});
    expect_switching_matches_plain(kZones2, {}, {kSubject, node(0)});
}

TEST_F(SceneZones, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(61);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = 0x80010CB8u; a < 0x80010D34u; a += 4) set_word(a, rng());
        for (uint32_t a = kSubject; a < kSubject + 0x380; a += 4)
            if ((a - kSubject) % 0x80 != 0x54) set_word(a, rng());
        for (uint32_t a = node(0); a < node(0) + 0xCC; a += 4) set_word(a, rng());
        set_word(0x800DCD00u, rng());
        set_word(kPress, rng());
        set_half(kSubject + 0x66, static_cast<uint16_t>(1 + rng() % 2));
        const uint32_t got = call_routine(kWalk, kSubject, rng());
        EXPECT_TRUE(got == 0xFFFFFFFFu || got < 6u) << got;
    }
}

}  // namespace
}  // namespace Tamarind::test
