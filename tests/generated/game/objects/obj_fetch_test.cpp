// The object fetching states of a kind-0x0E character on synthetic records,
// with the motion, search, move, turn and attach routines answered by
// recording stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kRoam = 0x80036C9Cu, kPickUp = 0x80036E64u, kTurnOnce = 0x80036EF8u, kTurnUntil = 0x80036F6Cu;
constexpr uint32_t kNearestFree = 0x80036384u, kPick = 0x80037B58u, kMoveAlong = 0x8002BCB4u;
constexpr uint32_t kPadSearch = 0x8002B834u, kAttach = 0x800380B0u;

class Fetch : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        part = give_part(2, 0x40, 1);
        set_half(rec(2) + 0x5A, 0x0F00);
        entry = kDecisions + 2 * 20;
        model(kNearestFree, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest; });
        model(kPick, [this](CPUState& c) { c.gpr[PSX_REG_V0] = picked; });
        model(kHeadingTo, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading; });
        // At most `step` toward the wanted angle (both small here).
        model(kTurnToward, [](CPUState& c) {
            const int32_t want = static_cast<int32_t>(c.gpr[PSX_REG_A0]), cur = static_cast<int32_t>(c.gpr[PSX_REG_A1]);
            const int32_t step = static_cast<int32_t>(c.gpr[PSX_REG_A2]);
            const int32_t d = want - cur;
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(d > step ? cur + step : d < -step ? cur - step : want) & 0xFFFu;
        });
        model(kPadSearch, [this](CPUState& c) { c.gpr[PSX_REG_V0] = touched; });
        for (uint32_t t : {kMotion, kMoveAlong, kFace, kAttach}) model(t, {});
        set_half(0x800DB0CCu, 1);
    }
    uint32_t roam() {
        calls.clear();
        return call_routine(kRoam, rec(2), part);
    }
    uint32_t part = 0, entry = 0, nearest = 0, picked = 0, heading = 0x0F40, touched = 0;
};

TEST_F(Fetch, ARetargetDrawsOnceAndRunsOneSearch) {
    struct Case {
        uint32_t random, search;
    };
    for (const Case& k : {Case{1, kNearestFree}, Case{0x7FFE, kPick}, Case{0x7FFF, kNearestFree}}) {
        nearest = rec(10);
        picked = rec(11);
        give_part(10, 1, 0);
        give_part(11, 1, 0);
        set_half(entry + 8, 0);
        randoms = {k.random};
        roam();
        EXPECT_EQ(count(kRandom), 1);
        EXPECT_EQ(count(kNearestFree) + count(kPick), 1);
        EXPECT_EQ(count(k.search), 1);
        EXPECT_EQ(word(entry), k.search == kPick ? rec(11) : rec(10));
        EXPECT_EQ(half(entry + 8), 19);
        ASSERT_EQ(count(kHeadingTo), 1);
        EXPECT_EQ(of(kHeadingTo)[0].a1, word(entry));
    }
    roam();
    EXPECT_EQ(count(kRandom), 0);
    EXPECT_EQ(half(entry + 8), 18);
}

TEST_F(Fetch, WalkingTowardTheTargetMovesThenTurns) {
    give_part(12, 1, 0);
    set_word(entry, rec(12));
    set_half(entry + 8, 5);
    set_word(part + 0x5C, 0x123);
    roam();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kMotion, kHeadingTo, kMoveAlong, kTurnToward, kMatrix, kPadSearch}));
    EXPECT_EQ(of(kMotion)[0].a1, 3u);
    EXPECT_EQ(word(part + 0x24), 0x400000u);
    EXPECT_EQ(of(kTurnToward)[0].a0, 0x0F40u);
    EXPECT_EQ(of(kTurnToward)[0].a1, 0x0F00u);
    EXPECT_EQ(of(kTurnToward)[0].a2, 0x80u);
    EXPECT_EQ(half(rec(2) + 0x5A), 0x0F40);
    EXPECT_EQ(word(part + 0x5C), 0x0F40u);
}

TEST_F(Fetch, AReleasedTargetIsDroppedAndTheCharacterStands) {
    set_word(entry, rec(13));  // record 13 is free
    set_half(entry + 8, 5);
    set_half(part + 0x50, 3);
    roam();
    EXPECT_EQ(word(entry), 0u);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kMotion, kPadSearch}));
    EXPECT_EQ(half(part + 0x50), 2);
}

TEST_F(Fetch, ATouchedObjectIsPickedUpOnlyInPlayPhaseOne) {
    for (uint16_t phase : {1, 0, 2}) {
        set_word(entry, 0);
        set_half(entry + 8, 5);
        set_half(0x800DB0CCu, phase);
        touched = rec(14);
        set_half(part + 0x42, 1);
        set_half(part + 0x50, 6);
        set_half(part + 0x44, 9);
        set_half(part + 0x0E, 0x0003);
        set_word(rec(2) + 0x78, 0);
        roam();
        if (phase == 1) {
            EXPECT_EQ(targets(), (std::vector<uint32_t>{kMotion, kPadSearch, kFace, kMotion}));
            EXPECT_EQ(of(kFace)[0].a1, rec(14));
            EXPECT_EQ(of(kMotion)[1].a1, 1u);
            EXPECT_EQ(word(rec(2) + 0x78), rec(14));
            EXPECT_EQ(half(part + 0x42), 2);
            EXPECT_EQ(half(part + 0x50), 0);
            EXPECT_EQ(half(part + 0x44), 0);
            EXPECT_EQ(half(part + 0x0E), 0x0103);
        } else {
            EXPECT_EQ(count(kFace), 0);
            EXPECT_EQ(word(rec(2) + 0x78), 0u);
            EXPECT_EQ(half(part + 0x50), 5);
            EXPECT_EQ(half(part + 0x42), 1);
        }
    }
}

TEST_F(Fetch, TheCountdownEndsInStateNineButNotForRecordOne) {
    set_half(entry + 8, 5);
    set_half(part + 0x50, 0);
    roam();
    EXPECT_EQ(half(part + 0x42), 9);
    const uint32_t p1 = give_part(1, 0x40, 1);
    set_half(kDecisions + 20 + 8, 5);
    set_half(p1 + 0x50, 0);
    calls.clear();
    call_routine(kRoam, rec(1), p1);
    EXPECT_EQ(half(p1 + 0x42), 1);
    EXPECT_EQ(half(p1 + 0x50), 0);
}

TEST_F(Fetch, ThePickUpAttachesOnItsFirstFrame) {
    struct Case {
        uint32_t link;       // the record named in the character's hold link
        uint32_t held_by;    // that record's own hold link
        uint16_t phase, draw;
        int attaches;
        uint16_t state, phase_after;
        int motion;
    };
    const Case cases[] = {
        {rec(20), 0, 0, 0, 1, 2, 1, 0},
        {rec(20), rec(3), 0, 0, 0, 0, 0, 0},
        {rec(20), rec(3), 0, 0x2000, 0, 3, 0, 1},
        {rec(20), 0, 1, 0, 0, 2, 1, 0},
        {rec(20), 0, 1, 0x2000, 0, 3, 1, 1},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        set_word(rec(2) + 0x78, k.link);
        set_word(rec(20) + 0x78, k.held_by);
        set_half(part + 0x42, 2);
        set_half(part + 0x44, k.phase);
        set_half(part + 0x4A, k.draw);
        calls.clear();
        call_routine(kPickUp, rec(2), part);
        EXPECT_EQ(count(kAttach), k.attaches);
        if (k.attaches) {
            EXPECT_EQ(of(kAttach)[0].a0, rec(20));
            EXPECT_EQ(of(kAttach)[0].a1, rec(2));
        }
        EXPECT_EQ(half(part + 0x42), k.state);
        EXPECT_EQ(half(part + 0x44), k.phase_after);
        EXPECT_EQ(count(kMotion), k.motion);
        if (k.motion) {
            EXPECT_EQ(of(kMotion)[0].a1, 0u);
        }
    }
}

TEST_F(Fetch, TheTurnsTowardRecordZero) {
    heading = 0x0D00;
    call_routine(kTurnOnce, rec(2), part);
    EXPECT_EQ(of(kHeadingTo)[0].a1, rec(0));
    EXPECT_EQ(of(kTurnToward)[0].a2, 0x80u);
    EXPECT_EQ(half(rec(2) + 0x5A), 0x0E80);
    EXPECT_EQ(of(kMotion)[0].a1, 2u);
    EXPECT_EQ(half(part + 0x42), 4);
    for (uint16_t draw : {0, 0x2000}) {
        calls.clear();
        set_half(rec(2) + 0x5A, 0x0F00);
        set_half(part + 0x42, 4);
        set_half(part + 0x4A, draw);
        set_word(part + 0x5C, 0x77);
        set_word(entry, rec(30));
        set_half(entry + 8, 3);
        call_routine(kTurnUntil, rec(2), part);
        EXPECT_EQ(of(kTurnToward)[0].a2, 0x100u);
        EXPECT_EQ(half(rec(2) + 0x5A), 0x0E00);
        EXPECT_EQ(word(part + 0x5C), 0x77u);
        EXPECT_EQ(count(kMotion), draw ? 1 : 0);
        EXPECT_EQ(half(part + 0x42), draw ? 0 : 4);
        EXPECT_EQ(word(entry), draw ? 0u : rec(30));
        EXPECT_EQ(half(entry + 8), draw ? 20 : 3);
    }
}

TEST_F(Fetch, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        give_part(12, 1, 0);
        set_word(entry, 0);
        set_half(entry + 8, 0);
        set_half(rec(2) + 0x5A, 0x0F00);
        set_half(part + 0x44, 0);
        set_half(part + 0x4A, 0x2000);
        set_word(rec(20) + 0x78, 0);
        nearest = rec(12);
        randoms = {1};
        touched = rec(20);
        for (uint32_t routine : {kRoam, kPickUp, kTurnOnce, kTurnUntil}) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, rec(2), part);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, rec(2), part);
            }
        }
        for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(rec(2) + o), word(part + o)});
        out.insert(out.end(), {word(entry), word(entry + 8)});
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test
