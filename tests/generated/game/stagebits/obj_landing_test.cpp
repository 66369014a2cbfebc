// Flight, sliding and landing of loose objects on synthetic records: the
// motion step answered with a scripted contact, the split, the turn, the
// sounds and the matrix by recording stand-ins through the override hook,
// the angle maths by the integer models; run plainly and with every
// interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kAwayFrom = 0x800569ECu, kBounce = 0x80056388u, kToGround = 0x8005663Cu;
constexpr uint32_t kSlide = 0x80056774u, kToSplit = 0x80056A84u, kSplit = 0x80056B88u;
constexpr uint32_t kRestHeights = 0x800787C4u, kSizes = 0x800788B4u;
constexpr uint32_t kR = 0x800DB664u;  // object record 10

class ObjectLanding : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        part = give_part(10, 10, 2);
        model(kMoveContact, [this](CPUState& c) {
            gravity = c.gpr[PSX_REG_A2];
            if (move_heading) set_word(kR + 0x74, move_heading);
            c.gpr[PSX_REG_V0] = contact;
        });
        model(kTurnToward, [](CPUState& c) { c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] ^ 0x10u; });
        model(kSplit, {});
        for (uint32_t t = 0; t < 16; ++t) {
            set_half(kRestHeights + 2 * t, static_cast<uint16_t>(-20 - static_cast<int>(t)));
            set_halves(kSizes + 6 * t, {10, 20, static_cast<int>(300 + t)});
        }
        // In the air: the part's y -500, foot offset 100.
        set_half(part + 0x1E, static_cast<uint16_t>(-500));
        set_word(kR + 0x1C, static_cast<uint32_t>(-500));
        set_half(kR + 0x64, 100);
        set_half(kR + 0x66, 200);
        set_word(kR + 0x70, 0x80000);
        set_word(kR + 0x74, 0x0C00);
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }
    // The closing turn: toward the heading plus a quarter turn, the matrix.
    void expect_turn(uint32_t heading) {
        ASSERT_EQ(count(kTurnToward), 1);
        EXPECT_EQ(of(kTurnToward)[0].a0, (heading + 0x400u) & 0xFFFu);
        EXPECT_EQ(of(kTurnToward)[0].a2, 0x100u);
        EXPECT_EQ(half(kR + 0x5A), ((heading + 0x400u) & 0xFFFu) ^ 0x10u);
        ASSERT_EQ(count(kMatrix), 1);
        EXPECT_EQ(of(kMatrix)[0].a0, kR + 0x58);
        EXPECT_EQ(of(kMatrix)[0].a1, kR + 4);
    }
    void set_words3(uint32_t at, std::initializer_list<uint32_t> v) {
        for (uint32_t w : v) set_word(at, w), at += 4;
    }
    uint32_t part = 0, contact = 0xFFFFFFFFu, gravity = 0, move_heading = 0;
};

// A character record is always a side contact: the flight stops (state 3)
// turned away from it.
TEST_F(ObjectLanding, BouncingOffACharacterStops) {
    for (bool switching : {false, true}) {
        calls.clear();
        contact = 1;
        set_word(rec(1) + 0x18, 0x64);
        set_word(rec(1) + 0x1C, 0x7FFFFFFF);  // far below: no height makes it a top
        set_word(kR + 0x18, 0x64 + 300);
        set_words3(part + 0x24, {1, 2, 3});
        set_half(part + 0x42, 2);
        set_half(part + 0x44, 1);
        run_as(switching, kBounce, kR, part);
        EXPECT_EQ(gravity, 0x1C0000u);
        EXPECT_EQ(half(part + 0x42), 3u);
        EXPECT_EQ(half(part + 0x44), 0u);
        EXPECT_EQ(half(part + 0x52), 0x200u);
        EXPECT_EQ(word(part + 0x24) | word(part + 0x28) | word(part + 0x2C) | word(kR + 0x70), 0u);
        EXPECT_EQ(word(kR + 0x74), static_cast<uint32_t>(trig::atan2(300, 0)) & 0xFFFu);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10CA});
        expect_turn(word(kR + 0x74));
        set_word(kR + 0x70, 0x80000);
    }
}

// On an object record's top: falling at 0x100001 it is pushed up to
// -0x380000, at half speed along its heading, standing on the top; the
// third bounce is then a side contact.
TEST_F(ObjectLanding, LandingOnARecordPushesUpAndCounts) {
    const uint32_t t = rec(12);
    set_word(t + 0x1C, 0);
    set_half(t + 0x64, 0);
    set_half(t + 0x66, 400);  // top -300 is not above the mover's foot -400
    contact = 12;
    set_word(part + 0x28, 0x100001);
    set_half(part + 0x44, 2);
    set_half(kR + 0x5C, 0x100);
    set_half(part + 0x52, 0x30);
    set_word(kR + 0x74, 0x0000F400u);
    run_as(true, kBounce, kR, part);
    EXPECT_EQ(half(kR + 0x5C), 0x130u);
    EXPECT_EQ(sword(part + 0x28), -0x380000);
    EXPECT_EQ(half(part + 0x44), 3u);
    EXPECT_EQ(half(part + 0x42), 2u);
    EXPECT_EQ(word(kR + 0x70), 0x40000u);
    EXPECT_EQ(word(kR + 0x74), 0xFFFFF400u);  // the heading sign-extended
    EXPECT_EQ(sword(part + 0x24), -trig::sine(-0xC00) * 0x40);
    EXPECT_EQ(sword(part + 0x2C), -trig::cosine(-0xC00) * 0x40);
    EXPECT_EQ(sword(kR + 0x1C), 0 + 0 - 400 - 100);
    EXPECT_EQ(half(part + 0x52), 0x200u);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10CA, 0x100A}));
    calls.clear();
    run_as(false, kBounce, kR, part);
    EXPECT_EQ(half(part + 0x42), 3u);
}

// Ground bounces: the first counts and halves, the second ends in state 5
// with no vertical speed.
TEST_F(ObjectLanding, GroundBouncesEndInState5) {
    set_half(part + 0x1E, 0xFFA0);  // -96, not above -100: on the ground
    set_words3(part + 0x24, {0x10001, 0x50001, 0xFFFFFFFFu});
    set_half(part + 0x44, 0);
    run_as(false, kBounce, kR, part);
    EXPECT_EQ(half(part + 0x44), 1u);
    EXPECT_EQ(half(part + 0x42), 2u);
    EXPECT_EQ(sword(part + 0x28), -0x28000);
    EXPECT_EQ(word(part + 0x24), 0x8000u);
    EXPECT_EQ(word(part + 0x2C), 0xFFFFFFFFu);
    EXPECT_EQ(word(kR + 0x70), 0x40000u);
    EXPECT_EQ(sword(kR + 0x1C), -30);
    EXPECT_EQ(shalf(part + 0x1E), -30);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10CA});
    calls.clear();
    run_as(true, kBounce, kR, part);
    EXPECT_EQ(half(part + 0x44), 2u);
    EXPECT_EQ(half(part + 0x42), 5u);
    EXPECT_EQ(word(part + 0x28), 0u);
}

// The heading met at entry is put back and turned toward; at the ground
// type 13 splits, other types stop with their size back.
TEST_F(ObjectLanding, FlightToTheGroundStopsOrSplits) {
    for (uint16_t type : {10, 13}) {
        calls.clear();
        set_half(part + 0x0C, type);
        set_half(part + 0x42, 2);
        set_half(part + 0x1E, 0);
        set_half(part + 0x0E, 0);
        set_word(kR + 0x74, 0x0000F123u);
        move_heading = 0x555;
        run_as(type == 13, kToGround, kR, part);
        EXPECT_EQ(word(kR + 0x74), 0xFFFFF123u);
        EXPECT_EQ(sword(kR + 0x1C), -20 - type);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10CA});
        EXPECT_EQ(count(kSplit), type == 13 ? 1 : 0);
        EXPECT_EQ(half(part + 0x42), type == 13 ? 2u : 5u);
        EXPECT_EQ(half(part + 0x0E), type == 13 ? 0u : 0x80u);
        if (type != 13) {
            EXPECT_EQ(half(kR + 0x68), 310u);
            EXPECT_EQ(half(kR + 0x6A), 650u);
        }
        expect_turn(0xF123u);
    }
}

TEST_F(ObjectLanding, SlidingSlowsAndStops) {
    struct Case {
        uint32_t speed, after;
        uint16_t spin, state;
    };
    const Case cases[] = {{0x20000, 0, 0x11, 0}, {0x500000, 0x400000, 455, 5}, {0x92000, 0x72000, 50, 5},
                          {0x10000, 0xFFFF0000u, 0x11, 0}};
    for (const Case& k : cases) {
        calls.clear();
        set_half(part + 0x42, 5);
        set_half(part + 0x52, 0x11);
        set_word(kR + 0x70, k.speed);
        set_word(kR + 0x74, 0x300);
        run_as(k.speed & 0x10000, kSlide, kR, part);
        EXPECT_EQ(gravity, 0u);
        EXPECT_EQ(word(kR + 0x70), k.after) << std::hex << k.speed;
        EXPECT_EQ(half(part + 0x42), k.state);
        if (k.state == 0) {
            EXPECT_EQ(half(kR + 0x6A), 650u);
            EXPECT_EQ(half(kR + 0x68), 310u);
        } else {
            EXPECT_EQ(half(part + 0x52), k.spin);
            EXPECT_EQ(sword(part + 0x24), -trig::sine(0x300) * static_cast<int32_t>(k.after >> 12));
        }
        expect_turn(0x300);
    }
    // A touched record halves the slide before the loss and turns it away.
    calls.clear();
    contact = 2;
    set_word(kR + 0x70, 0x100000);
    run_as(false, kSlide, kR, part);
    EXPECT_EQ(word(kR + 0x70), 0x60000u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10CA});
}

// Only the low halves of the positions count.
TEST_F(ObjectLanding, HeadingAwayUsesTheLowHalves) {
    const uint32_t t = rec(20);
    struct Case {
        uint32_t rx, rz, tx, tz;
    };
    const Case cases[] = {{0x10064, 0x20010, 0x64, 0x10}, {0x64, 0x10, 0x64, 0x10}, {0x8000, 0, 0, 0x7FFF}};
    for (const Case& k : cases) {
        set_word(kR + 0x18, k.rx);
        set_word(kR + 0x20, k.rz);
        set_word(t + 0x18, k.tx);
        set_word(t + 0x20, k.tz);
        calls.clear();
        run_as(false, kAwayFrom, kR, t);
        ASSERT_EQ(count(kAtan2), 1);
        EXPECT_EQ(of(kAtan2)[0].a0, static_cast<uint32_t>(static_cast<int16_t>(k.rx - k.tx)));
        EXPECT_EQ(of(kAtan2)[0].a1, static_cast<uint32_t>(static_cast<int16_t>(k.rz - k.tz)));
        EXPECT_EQ(word(kR + 0x74), static_cast<uint32_t>(trig::atan2(static_cast<int16_t>(k.rx - k.tx),
                                                                     static_cast<int16_t>(k.rz - k.tz))) &
                                       0xFFFu);
    }
}

// Every contact goes to the split: a record sets it on its top with a
// sound, the ground at the rest height without one (the part's y stays).
TEST_F(ObjectLanding, FlightToTheSplitHandsOverEveryContact) {
    const uint32_t t = rec(15);
    set_word(t + 0x1C, 50);
    set_half(t + 0x64, 10);
    set_half(t + 0x66, 300);
    contact = 15;
    run_as(true, kToSplit, kR, part);
    EXPECT_EQ(sword(kR + 0x1C), 50 + 10 - 300 - 100);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10CA});
    EXPECT_EQ(count(kSplit), 1);
    expect_turn(0xC00);
    calls.clear();
    contact = 0xFFFFFFFFu;
    set_half(part + 0x1E, 0xFFF0);
    run_as(false, kToSplit, kR, part);
    EXPECT_EQ(sword(kR + 0x1C), -30);
    EXPECT_EQ(half(part + 0x1E), 0xFFF0u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{});
    EXPECT_EQ(count(kSplit), 1);
    calls.clear();
    set_half(part + 0x1E, static_cast<uint16_t>(-101));  // in the air: nothing
    run_as(false, kToSplit, kR, part);
    EXPECT_EQ(count(kSplit), 0);
}

TEST_F(ObjectLanding, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x5638);
    const uint32_t routines[] = {kBounce, kToGround, kSlide, kToSplit, kAwayFrom};
    for (int round = 0; round < 200; ++round) {
        for (uint32_t a = kRecords; a < kRecords + 52 * 0x80; a += 4) set_word(a, rng());
        for (uint32_t o = 0; o < 0xCC; o += 4) set_word(part + o, rng());
        set_word(kR + 0x54, part);
        for (uint32_t a = kRestHeights; a < kSizes + 0x200; a += 4) set_word(a, rng());
        contact = rng() & 1 ? rng() % 52 : rng() | 0x80000000u;
        run_as(round & 1, routines[round % 5], kR, round % 5 == 4 ? rec(rng() % 52) : part);
    }
}

}  // namespace
}  // namespace Tamarind::test
