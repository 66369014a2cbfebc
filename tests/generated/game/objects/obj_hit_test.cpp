// The hit reaction, knock-back recovery and blinking of a kind-0x0E
// character on synthetic records, with the sound, trigonometry, motion,
// damage, move, split, cast and blink routines answered by recording
// stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHitReaction = 0x80037034u, kKnockBack = 0x800371D4u, kBlinking = 0x800373ACu;
constexpr uint32_t kMoveAlong = 0x8002BCB4u, kSplit = 0x80037BF0u, kCastStart = 0x80037404u;

class Hit : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        part = give_part(2, 0x40, 0);
        for (uint32_t t : {kMotion, kMoveAlong, kSplit, kCastStart}) model(t, {});
        set_half(0x800DB0CCu, 1);
        set_byte(0x800DB0C9u, 3);
    }
    uint32_t part = 0;
};

TEST_F(Hit, TheKnockBackTurnsByWhereTheAttackerStands) {
    struct Case {
        bool attacker;
        uint16_t heading, state;
        uint32_t direction;
        uint16_t new_heading;
        uint32_t speed, motion, damage;
    };
    // The attacker (record 20) stands at (-100, 0), R at the origin: a = 0x400.
    const Case cases[] = {
        {true, 0x800, 3, 0, 0x400, 0xFF800000u, 4, 0x33},    // v = 0x400: in front
        {true, 0x000, 6, 0, 0x400 + 0x800, 0x800000u, 5, 0x33},  // v = 0xC00: behind
        {true, 0x401, 0xFFFF, 0, 0x400, 0xFF800000u, 4, 0x33},  // v = 1
        {true, 0x801, 7, 0, 0xC00, 0x800000u, 5, 5},         // v = 0x401
        {false, 0x123, 0, 0x0345, 0x345, 0x800000u, 5, 0},
    };
    for (const Case& k : cases) {
        const uint32_t ap = give_part(20, 1, k.state);
        (void)ap;
        set_word(rec(20) + 0x18, static_cast<uint32_t>(-100));
        set_word(rec(20) + 0x20, 0);
        set_half(kObjSides + 4 * 20 + 2, 0x33);
        set_half(rec(2) + 0x5A, k.heading);
        set_word(part + 0x5C, k.direction);
        set_halves(rec(2) + 0x58, {0x10, static_cast<int>(k.heading), 0x30});
        set_half(part + 0x0E, 0x0100);
        set_half(part + 0x4A, 0x2100);
        calls.clear();
        call_routine(kHitReaction, k.attacker ? rec(20) : 0, 2);
        SCOPED_TRACE(testing::Message() << "heading " << k.heading << " attacker " << k.attacker);
        EXPECT_EQ(of(kAudio)[0].a0, 0x103Eu);
        EXPECT_EQ(half(rec(2) + 0x5A), k.new_heading);
        EXPECT_EQ(word(part + 0x24), k.speed);
        EXPECT_EQ(word(part + 0x5C), k.new_heading);
        EXPECT_EQ(half(rec(2) + 0x58), 0);
        EXPECT_EQ(half(rec(2) + 0x5C), 0);
        EXPECT_EQ(of(kMotion)[0].a1, k.motion);
        ASSERT_EQ(count(kDamage), 1);
        EXPECT_EQ(of(kDamage)[0].a0, 2u);
        EXPECT_EQ(of(kDamage)[0].a1, k.damage);
        EXPECT_EQ(half(part + 0x42), 1);
        EXPECT_EQ(half(part + 0x0E), 0x0102);
        EXPECT_EQ(half(part + 0x4A), 0x2000);
    }
}

TEST_F(Hit, FrictionOnlyOnTheGround) {
    struct Case {
        int32_t y;
        uint32_t speed, after;
    };
    for (const Case& k : {Case{0, 0x800000u, 0x780000u}, Case{0, 0xFF800000u, 0xFF880000u}, Case{0, 0x40000u, 0xFFFC0000u},
                          Case{0, 0xFFFC0000u, 0x40000u}, Case{-5, 0x800000u, 0x800000u}, Case{0, 0, 0}}) {
        set_word(rec(2) + 0x1C, static_cast<uint32_t>(k.y));
        set_word(part + 0x24, k.speed);
        set_half(part + 0x4A, 0);
        call_routine(kKnockBack, rec(2), part);
        EXPECT_EQ(word(part + 0x24), k.after) << k.speed;
    }
}

TEST_F(Hit, TheRecoveryCountsTheQuartersLost) {
    struct Case {
        int16_t reference, health;
        uint16_t counter;  // before
        uint8_t characters;
        uint16_t phase;
        int16_t repeat;
        uint32_t next;  // 0: state 0
    };
    const Case cases[] = {
        {100, 80, 0, 3, 1, -1, 0},          {100, 30, 0, 3, 1, 1, kCastStart},   {100, 1, 0, 3, 1, 2, kCastStart},
        {100, 0, 0, 3, 1, 2, 0},            {1, 1, 0, 3, 1, -2, 0},              {1, 0, 0, 3, 1, -2, 0},
        {1, 2, 0, 3, 1, 0, kCastStart},     {3, 2, 0, 3, 1, -2, 0},              {100, 30, 2, 3, 1, 1, kSplit},
        {100, 30, 2, 4, 1, 1, kCastStart},  {100, 30, 5, 3, 1, 1, kSplit},       {100, 30, 6, 3, 1, 1, kSplit},
        {100, 30, 3, 3, 1, 1, kCastStart},  {100, 30, 0, 3, 2, 1, 0},            {-8, -30, 0, 3, 1, 9, 0},
    };
    for (const Case& k : cases) {
        set_half(kCharSides + 48 + 2, static_cast<uint16_t>(k.reference));
        set_half(kCharSides + 48 + 4, static_cast<uint16_t>(k.health));
        set_half(part + 0x52, k.counter);
        set_half(part + 0x42, 1);
        set_half(part + 0x0E, 0x0003);
        set_half(part + 0x4A, 0x2000);
        set_word(rec(2) + 0x1C, 0);
        set_word(part + 0x24, 0);
        set_byte(0x800DB0C9u, k.characters);
        set_half(0x800DB0CCu, k.phase);
        calls.clear();
        call_routine(kKnockBack, rec(2), part);
        SCOPED_TRACE(testing::Message() << "reference " << k.reference << " health " << k.health << " counter "
                                        << k.counter);
        if (k.repeat != 9) {
            EXPECT_EQ(shalf(part + 0x50), k.repeat);
        }
        EXPECT_EQ(half(part + 0x52), k.counter + 1);
        EXPECT_EQ(half(part + 0x0E), 0x0001);
        EXPECT_EQ(count(kSplit) + count(kCastStart), k.next ? 1 : 0);
        if (k.next) {
            EXPECT_EQ(count(k.next), 1);
            EXPECT_EQ(of(k.next)[0].a0, rec(2));
            EXPECT_EQ(of(k.next)[0].a1, part);
            EXPECT_EQ(half(part + 0x42), 1);
        } else {
            EXPECT_EQ(half(part + 0x42), 0);
        }
    }
}

TEST_F(Hit, NoRecoveryInTheAirOrBeforeTheMotionEnds) {
    for (auto [y, draw] : {std::pair<int32_t, uint16_t>{-1, 0x2000}, {0, 0x0000}}) {
        set_word(rec(2) + 0x1C, static_cast<uint32_t>(y));
        set_half(part + 0x4A, draw);
        set_half(part + 0x52, 4);
        set_half(part + 0x42, 1);
        call_routine(kKnockBack, rec(2), part);
        EXPECT_EQ(half(part + 0x52), 4);
        EXPECT_EQ(half(part + 0x42), 1);
    }
}

TEST_F(Hit, BlinkingCountsDownToZero) {
    for (auto [start, blinks] : {std::pair<uint16_t, int>{0, 0}, {3, 3}, {0xFFFE, 2}}) {
        set_half(part + 0x50, start);
        calls.clear();
        for (int i = 0; i < 4; ++i) {
            set_byte(rec(2) + 0x63, 0x77);
            call_routine(kBlinking, rec(2), part);
        }
        const int expected_blinks = start == 0xFFFE ? 4 : blinks;
        EXPECT_EQ(count(kBlink), expected_blinks) << start;
        EXPECT_EQ(half(part + 0x50), static_cast<uint16_t>(start == 0 ? 0 : start == 3 ? 0 : start - 4));
    }
}

TEST_F(Hit, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        for (uint32_t i : {2u, 20u})
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        part = give_part(2, 0x40, 0);
        give_part(20, 1, 3);
        set_word(rec(20) + 0x18, 300);
        set_half(kCharSides + 48 + 2, 100);
        set_half(kCharSides + 48 + 4, 10);
        set_half(part + 0x52, 2);
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, a0, a1);
            }
        };
        run(kHitReaction, rec(20), 2);
        set_half(part + 0x4A, 0x2000);
        run(kKnockBack, rec(2), part);
        set_half(part + 0x50, 2);
        run(kBlinking, rec(2), part);
        for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(part + o), word(rec(2) + o)});
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test
