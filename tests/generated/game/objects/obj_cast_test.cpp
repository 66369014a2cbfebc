// The cast action and the scatter and merge of split characters on
// synthetic records, with the motion, search, turn, spawn, blink, move,
// extents, split, follow and release routines answered by recording
// stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCastStart = 0x80037404u, kCast = 0x80037444u, kCastEnd = 0x80037580u;
constexpr uint32_t kScatter = 0x800375A0u, kMerge = 0x8003765Cu;
constexpr uint32_t kSpawnProjectile = 0x8003783Cu, kSplit = 0x80037BF0u, kFollow = 0x80039D08u;
constexpr uint32_t kExtents = 0x8002F818u;

class Cast : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        part = give_part(2, 0x40, 6);
        set_half(rec(2) + 0x5A, 0x0800);
        model(kNearest, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest; });
        model(kHeadingTo, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0x0900; });
        model(kTurnToward, [](CPUState& c) { c.gpr[PSX_REG_V0] = (c.gpr[PSX_REG_A1] + 0x80) & 0xFFF; });
        model(kMotion, [this](CPUState& c) {
            set_half(word(c.gpr[PSX_REG_A0] + 0x54) + 0x3C, 0);
            c.gpr[PSX_REG_V0] = 0x4D00u + c.gpr[PSX_REG_A1];
        });
        model(kBlink, [this](CPUState& c) {
            const uint32_t p = word(c.gpr[PSX_REG_A0] + 0x54);
            set_word(p + 0x68, word(p + 0x68) ^ 0x80000000u);
        });
        model(kFollow, [this](CPUState& c) {
            // Straight onto record 1's x and z.
            set_word(c.gpr[PSX_REG_A0] + 0x18, word(rec(1) + 0x18));
            if (merge_reaches) set_word(c.gpr[PSX_REG_A0] + 0x20, word(rec(1) + 0x20));
            c.gpr[PSX_REG_V0] = rec(1);
        });
        for (uint32_t t : {kSpawnProjectile, kExtents, kSplit}) model(t, {});
    }
    void frame(uint16_t motion_frame, bool ended) {
        set_half(part + 0x3C, motion_frame);
        set_half(part + 0x4A, ended ? 0x2000 : 0);
        call_routine(kCast, rec(2), part);
    }
    uint32_t part = 0, nearest = 1;
    bool merge_reaches = true;
};

TEST_F(Cast, TheStartSelectsMotionOneWithItsSound) {
    set_half(part + 0x44, 7);
    call_routine(kCastStart, rec(2), part);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kMotion, kAudio}));
    EXPECT_EQ(of(kMotion)[0].a1, 1u);
    EXPECT_EQ(of(kAudio)[0].a0, 0x1170u);
    EXPECT_EQ(half(part + 0x42), 6);
    EXPECT_EQ(half(part + 0x44), 0);
    calls.clear();
    EXPECT_EQ(call_routine(kCastEnd, rec(2), part), 0x4D03u);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kMotion});
}

TEST_F(Cast, ThreeThrowsForARepeatCountOfTwo) {
    set_half(part + 0x50, 2);
    call_routine(kCastStart, rec(2), part);
    int throws = 0;
    uint16_t mf = 0;
    std::vector<int16_t> counts_at_restart;
    for (int f = 0; f < 60 && half(part + 0x42) == 6; ++f) {
        const int16_t phase = shalf(part + 0x44);
        calls.clear();
        // Each motion ends at its frame 7.
        frame(mf, mf >= 7);
        mf = count(kMotion) ? 0 : static_cast<uint16_t>(mf + 1);
        throws += count(kSpawnProjectile);
        if (phase >= 2 && count(kAudio)) counts_at_restart.push_back(shalf(part + 0x50));
    }
    EXPECT_EQ(throws, 3);
    EXPECT_EQ(counts_at_restart, (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(half(part + 0x42), 0);
    EXPECT_EQ(of(kMotion).back().a1, 3u);
}

TEST_F(Cast, PhaseZeroTurnsAndThrowsAtFrameFiveOnly) {
    struct Case {
        int16_t phase;
        uint16_t frame;
        bool ended;
        int throws, turns;
        int16_t phase_after;
        uint32_t motion;  // 0: none
    };
    const Case cases[] = {
        {0, 5, false, 1, 1, 1, 0},  {0, 4, true, 0, 1, 0, 0},   {0, 6, false, 0, 1, 0, 0},
        {1, 5, false, 0, 0, 1, 0},  {1, 9, true, 0, 0, 2, 2},   {-3, 5, true, 0, 0, -3, 3},
        {2, 0, false, 0, 0, 2, 0},
    };
    for (const Case& k : cases) {
        set_half(part + 0x44, static_cast<uint16_t>(k.phase));
        set_half(part + 0x42, 6);
        set_half(part + 0x50, 0);
        set_half(rec(2) + 0x5A, 0x0800);
        calls.clear();
        frame(k.frame, k.ended);
        SCOPED_TRACE(testing::Message() << "phase " << k.phase << " frame " << k.frame);
        EXPECT_EQ(count(kSpawnProjectile), k.throws);
        EXPECT_EQ(count(kTurnToward), k.turns);
        if (k.turns) {
            EXPECT_EQ(of(kHeadingTo)[0].a1, rec(nearest));
            EXPECT_EQ(of(kTurnToward)[0].a0, 0x900u);
            EXPECT_EQ(of(kTurnToward)[0].a2, 0x80u);
            EXPECT_EQ(half(rec(2) + 0x5A), 0x0880);
        }
        EXPECT_EQ(shalf(part + 0x44), k.phase_after);
        EXPECT_EQ(count(kMotion), k.motion ? 1 : 0);
        if (k.motion) {
            EXPECT_EQ(of(kMotion)[0].a1, k.motion);
        }
    }
}

TEST_F(Cast, TheScatterEndsOnTheFirstFrameWithTheCounterAtZero) {
    set_half(part + 0x50, 1);
    set_word(part + 0x24, 0x10000);
    set_half(part + 0x42, 8);
    call_routine(kScatter, rec(2), part);
    EXPECT_EQ(half(part + 0x50), 0);
    EXPECT_EQ(half(part + 0x42), 8);
    EXPECT_EQ(sword(rec(2) + 0x18), 1);
    for (uint32_t hide : {0u, 0x80000000u}) {
        set_word(part + 0x68, hide);
        set_half(part + 0x50, 0);
        set_half(part + 0x42, 8);
        calls.clear();
        call_routine(kScatter, rec(2), part);
        EXPECT_EQ(word(part + 0x68), 0u);
        EXPECT_EQ(count(kBlink), hide ? 1 : 2);
        EXPECT_EQ(half(part + 0x50), 240);
        EXPECT_EQ(half(part + 0x42), 0);
        EXPECT_EQ(count(kExtents), 0);
        EXPECT_EQ(count(kSplit), 0);
    }
}

TEST_F(Cast, RecordOneSplitsAgainWhileFewerThanFourCharacters) {
    const uint32_t p1 = give_part(1, 0x40, 8);
    for (uint8_t count_ : {2, 3, 4}) {
        set_byte(0x800DB0C9u, count_);
        set_half(p1 + 0x50, 0);
        calls.clear();
        call_routine(kScatter, rec(1), p1);
        EXPECT_EQ(count(kExtents), 1);
        EXPECT_EQ(of(kExtents)[0].a1, 0u);
        EXPECT_EQ(count(kSplit), count_ < 4 ? 1 : 0);
        if (count_ < 4) {
            EXPECT_EQ(of(kSplit)[0].a0, rec(1));
            EXPECT_EQ(of(kSplit)[0].a1, p1);
        }
    }
}

TEST_F(Cast, AMergedRecordIsReleasedAndTheLastResetsTheCount) {
    give_part(1, 0x40, 0);
    give_part(3, 0x40, 10);
    set_word(rec(1) + 0x18, 500);
    set_word(rec(1) + 0x20, -700);
    set_half(rec(1) + 0x5A, 0x0321);
    set_word(rec(1) + 0x1C, 99);
    set_byte(0x800DB0C9u, 4);
    merge_reaches = false;
    call_routine(kMerge, rec(2), part);
    EXPECT_EQ(count(kRelease), 0);
    EXPECT_EQ(half(rec(2) + 0x5A), 0x0321);
    merge_reaches = true;
    call_routine(kMerge, rec(2), part);
    EXPECT_EQ(count(kRelease), 1);
    EXPECT_EQ(word(rec(2) + 0x54), 0u);
    EXPECT_EQ(byte(0x800DB0C9u), 4);
    call_routine(kMerge, rec(3), word(rec(3) + 0x54));
    EXPECT_EQ(count(kRelease), 2);
    EXPECT_EQ(byte(0x800DB0C9u), 2);
}

TEST_F(Cast, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        for (uint32_t i = 0; i < 4; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        part = give_part(2, 0x40, 6);
        set_half(rec(2) + 0x5A, 0x0800);
        const uint32_t p1 = give_part(1, 0x40, 8);
        set_half(part + 0x50, 1);
        set_byte(0x800DB0C9u, 2);
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, a0, a1);
            }
        };
        run(kCastStart, rec(2), part);
        for (int f = 0; f < 12; ++f) {
            set_half(part + 0x3C, static_cast<uint16_t>(f % 8));
            set_half(part + 0x4A, f % 8 == 7 ? 0x2000 : 0);
            run(kCast, rec(2), part);
        }
        run(kScatter, rec(1), p1);
        run(kMerge, rec(2), part);
        for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(part + o), word(rec(2) + o)});
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test
