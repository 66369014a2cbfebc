// The spinning push object on synthetic records: the round timer and game
// state set by the test, the turn, the heading to a record, the mode
// toggle, the motion, the play-area and touch tests, the knock-down and
// the sprite effect answered by recording stand-ins through the override
// hook (the angle maths by the integer models, random numbers scripted);
// run plainly and with every interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPush = 0x80057DB4u, kSpin = 0x80058130u, kSetLevel = 0x8002F490u;
constexpr uint32_t kKnockDown = 0x8002D1F8u, kDrift = 0x80044C54u;
constexpr uint32_t kTimer = 0x800DB0D8u, kPhase = 0x800DB0CCu, kCharCount = 0x800DB0C9u;
constexpr uint32_t kSizes = 0x800788B4u;
constexpr uint32_t kO = 0x800DBD64u;  // object record 24
constexpr uint32_t kFacing = 0x123;   // what the turn answers

class SpinningPush : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        p = give_part(24, 7, 1);
        model(kTurnToward, [](CPUState& c) { c.gpr[PSX_REG_V0] = kFacing; });
        model(kHeadingTo, [](CPUState& c) { c.gpr[PSX_REG_V0] = ((c.gpr[PSX_REG_A1] - kRecords) >> 7) * 0x40u; });
        model(kBlink, [this](CPUState& c) {
            const uint32_t n = word(c.gpr[PSX_REG_A0] + 0x54);
            set_word(n + 0x68, word(n + 0x68) ^ 0x80000000u);
        });
        for (uint32_t t : {kSpin, kSetLevel, kKnockDown, kDrift, kMove}) model(t, {});
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        model(kContact, [this](CPUState& c) {
            heights_seen.push_back(half(c.gpr[PSX_REG_A0] + 0x66));
            c.gpr[PSX_REG_V0] = touching.count(c.gpr[PSX_REG_A1]) ? touching[c.gpr[PSX_REG_A1]] : 0;
        });
        set_byte(kCharCount, 2);
        set_word(p + 0x68, 0x80000000u);  // timed mode
        set_word(kO + 0x70, 0x30000);
        set_half(kO + 0x74, 0x456);
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }
    uint32_t run(uint32_t t, bool switching = false) {
        set_word(kTimer, t);
        calls.clear();
        return run_as(switching, kPush, kO, p);
    }
    uint32_t p = 0, outside = 0;
    std::vector<uint16_t> heights_seen;
};

TEST_F(SpinningPush, RoundOverOnlyStopsTheSound) {
    for (uint32_t mode : {0x80000000u, 0u}) {
        set_half(kPhase, 2);
        set_word(p + 0x68, mode);
        run(150);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10E2});
        EXPECT_EQ(count(kBlink), mode ? 0 : 1);
        EXPECT_EQ(word(p + 0x68), 0x80000000u);  // timed mode in the end
        EXPECT_EQ(calls.size(), mode ? 1u : 2u);
    }
}

// Every 150 ticks of the timed mode: up to 2400 the spin starts, then new
// speeds and headings (with a sound from 2850 on), and at an even multiple
// from 3000 on the object stops. Between them only the turn and the push.
TEST_F(SpinningPush, TheTimedSchedule) {
    struct Case {
        uint32_t t;
        std::vector<uint32_t> sounds;
        int randoms, blinks;
        uint32_t speed;
    };
    const std::vector<Case> cases = {
        {2400, {}, 0, 1, 0x30000},        {2550, {}, 2, 0, (0x3F % 24 + 8) << 16},
        {2850, {0x10E1}, 2, 0, (0x3F % 24 + 8) << 16}, {3000, {0x10E2}, 0, 0, 0},
        {3150, {0x10E1}, 2, 0, (0x3F % 24 + 8) << 16}, {3300, {0x10E2}, 0, 0, 0},
        {2551, {}, 0, 0, 0x30000},        {3001, {}, 0, 0, 0x30000},
    };
    for (const Case& k : cases) {
        set_word(p + 0x68, 0x80000000u);
        set_word(kO + 0x70, 0x30000);
        set_half(kO + 0x74, 0x456);
        if (k.randoms) randoms = {0x3Fu, 0x7ABCu};
        run(k.t, k.t & 1);
        EXPECT_EQ(sounds(), k.sounds) << k.t;
        EXPECT_EQ(count(kRandom), k.randoms) << k.t;
        EXPECT_EQ(count(kBlink), k.blinks) << k.t;
        EXPECT_EQ(word(kO + 0x70), k.speed) << k.t;
        EXPECT_EQ(half(kO + 0x74), k.randoms ? 0xABCu : 0x456u) << k.t;
        EXPECT_EQ(half(kO + 0x5A), kFacing);
        ASSERT_EQ(count(kTurnToward), 1);
        EXPECT_EQ(of(kTurnToward)[0].a0, k.randoms ? 0xABCu : 0x456u);
        EXPECT_EQ(of(kTurnToward)[0].a2, 64u);
        // The toggle at 2400 already turns this call's push to the lines
        // from the object to each record.
        EXPECT_EQ(count(kHeadingTo), k.blinks ? 52 : 0) << k.t;
        EXPECT_EQ(count(kSpin), 0);
    }
}

// The push of one timed call at the facing: characters in play take it
// whole, objects in a state a third of it; held, dazed, absent and
// resting ones are passed over. A character on the ground gets the sprite
// effect when the timer is a multiple of 7.
TEST_F(SpinningPush, CharactersTakeTheWholePushObjectsAThird) {
    const uint32_t p0 = give_part(0, 0, 2), p1 = give_part(1, 0, 8), p2 = give_part(2, 0, 2);
    const uint32_t p5 = give_part(5, 10, 3), p6 = give_part(6, 10, 0), p7 = give_part(7, 10, 3);
    set_word(rec(7) + 0x48, 1);
    for (uint32_t n : {p0, p1, p2, p5, p6, p7}) {
        set_word(n + 0x18, 0x00640000);
        set_word(n + 0x20, 0x00C80000);
        set_word(n + 0x24, 0x1000);
    }
    const int32_t dx = trig::sine(kFacing) * 0x30, dz = trig::cosine(kFacing) * 0x30;
    run(2401 + 150 * 7 * 0);  // 2401 = 7 * 343
    EXPECT_EQ(sword(p0 + 0x18), 0x00640000 + dx);
    EXPECT_EQ(sword(p0 + 0x20), 0x00C80000 + dz);
    EXPECT_EQ(sword(rec(0) + 0x18), static_cast<int16_t>((0x00640000 + dx) >> 16));
    EXPECT_EQ(sword(rec(0) + 0x20), static_cast<int16_t>((0x00C80000 + dz) >> 16));
    EXPECT_EQ(word(p0 + 0x24), 0x1000u);
    for (uint32_t n : {p1, p2, p6, p7}) EXPECT_EQ(word(n + 0x18), 0x00640000u);
    EXPECT_EQ(word(rec(1) + 0x18), 0u);
    EXPECT_EQ(sword(p5 + 0x24), 0x1000 + dx / 3);
    EXPECT_EQ(sword(p5 + 0x2C), dz / 3);
    EXPECT_EQ(word(p5 + 0x18), 0x00640000u);
    EXPECT_EQ(word(rec(5) + 0x18), 100u);
    ASSERT_EQ(count(kDrift), 1);
    EXPECT_EQ(of(kDrift)[0].a0, rec(0));
    calls.clear();
    set_word(rec(0) + 0x1C, 5);  // off the ground: no effect
    run(2408);
    EXPECT_EQ(count(kDrift), 0);
    // The spin mode: each record along the line from the object plus 341.
    set_word(p + 0x68, 0);
    set_word(p0 + 0x18, 0);
    run(2409);
    EXPECT_EQ(count(kSpin), 1);
    EXPECT_EQ(count(kHeadingTo), 52);
    const int16_t d0 = 0 + 341;
    EXPECT_EQ(sword(p0 + 0x18), trig::sine(d0) * 0x30);
}

// The spin step: a level up to 16 with its speed, the push along the
// heading growing every 150 steps, the new heading out of or inside the
// play area, and the knock-down of characters at the top level it touches.
TEST_F(SpinningPush, SpinStepSpeedsUpAndKnocksDown) {
    unstub(kSpin);
    set_half(p + 0x0C, 7);
    set_halves(kSizes + 6 * 7, {1, 777, 3});
    set_byte(p + 0x30, 15);
    set_half(p + 0x50, 300);
    set_word(kO + 0x18, 2000);
    set_word(kO + 0x20, static_cast<uint32_t>(-3000));
    give_part(0, 0, 2);
    give_part(1, 0, 2);
    set_byte(word(rec(0) + 0x54) + 0x30, 16);
    set_byte(word(rec(1) + 0x54) + 0x30, 15);
    touching = {{rec(0), 1}, {rec(1), 1}};
    randoms = {0x1FF};
    run_as(false, kSpin, kO, p);
    ASSERT_EQ(count(kSetLevel), 1);
    EXPECT_EQ(of(kSetLevel)[0].a1, 16u);
    EXPECT_EQ(word(kO + 0x70), (15u * 5u) << 14);  // the stand-in did not raise it
    EXPECT_EQ(sword(p + 0x24), trig::sine(0x456) * -640);
    EXPECT_EQ(sword(p + 0x2C), trig::cosine(0x456) * -640);
    EXPECT_EQ(of(kMove)[0].a2, 0u);
    EXPECT_EQ(word(kO + 0x74), (0x456u - 256u + 0x1FFu) & 0xFFFu);
    EXPECT_EQ(half(p + 0x50), 301u);
    EXPECT_EQ(heights_seen, (std::vector<uint16_t>{777, 777}));
    EXPECT_EQ(half(kO + 0x66), 0u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10E3});
    ASSERT_EQ(count(kKnockDown), 1);
    EXPECT_EQ(of(kKnockDown)[0].a0, kO);
    EXPECT_EQ(of(kKnockDown)[0].a1, 0u);
    // At the top level, out of the play area, a type-14 character spared.
    calls.clear();
    set_byte(p + 0x30, 16);
    set_byte(kCharSides + 0x15, 14);
    outside = 1;
    run_as(true, kSpin, kO, p);
    EXPECT_EQ(count(kSetLevel), 0);
    EXPECT_EQ(word(kO + 0x70), (16u * 5u) << 14);
    EXPECT_EQ(word(kO + 0x74), static_cast<uint32_t>(trig::atan2(2000, -3000)) & 0xFFFu);
    EXPECT_EQ(count(kKnockDown), 0);
}

// A run of frames through the schedule with every interrupt check
// switching away and back ends as the plain run does.
TEST_F(SpinningPush, SwitchingRunEqualsPlainRun) {
    for (uint32_t i = 0; i < 52; ++i)
        if (i != 24) give_part(i, 10, static_cast<uint16_t>(i % 4));
    auto frames = [&](bool switching) {
        set_word(p + 0x68, 0x80000000u);
        std::vector<uint32_t> out;
        for (uint32_t t = 2395; t < 2420; ++t) {
            randoms = {t * 7u, t * 13u};
            run(t, switching);
            randoms.clear();
        }
        for (uint32_t a = kRecords; a < kRecords + 52 * 0x80; a += 4) out.push_back(word(a));
        for (uint32_t a = kNodes; a < kNodes + 60 * 0xCC; a += 4) out.push_back(word(a));
        return out;
    };
    std::vector<uint8_t> saved(ram + (kRecords & 0x1FFFFF), ram + (kRecords & 0x1FFFFF) + 52 * 0x80);
    std::vector<uint8_t> nodes(ram + (kNodes & 0x1FFFFF), ram + (kNodes & 0x1FFFFF) + 60 * 0xCC);
    const std::vector<uint32_t> plain = frames(false);
    std::copy(saved.begin(), saved.end(), ram + (kRecords & 0x1FFFFF));
    std::copy(nodes.begin(), nodes.end(), ram + (kNodes & 0x1FFFFF));
    EXPECT_EQ(frames(true), plain);
}

TEST_F(SpinningPush, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x57DB);
    for (int round = 0; round < 60; ++round) {
        next_node = 0;
        for (uint32_t a = kRecords; a < kRecords + 52 * 0x80; a += 4) set_word(a, rng());
        for (uint32_t i = 0; i < 52; ++i)
            if (rng() % 3) give_part(i, static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()));
        for (uint32_t a = kNodes; a < kNodes + 60 * 0xCC; a += 4)
            if (rng() & 1) set_word(a, rng());
        set_byte(kCharCount, static_cast<uint8_t>(rng()));
        set_half(kPhase, static_cast<uint16_t>(rng() % 3));
        for (uint32_t a = kSizes; a < kSizes + 0x200; a += 4) set_word(a, rng());
        randoms = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
        outside = rng() & 1;
        const uint32_t o = rec(4 + rng() % 48);
        set_word(kTimer, rng() & 1 ? 150 * (rng() % 30) : rng());
        calls.clear();
        if (round % 3 == 0) unstub(kSpin);
        run_as(round & 1, round % 3 ? kPush : kSpin, o, word(o + 0x54));
        randoms.clear();
    }
}

}  // namespace
}  // namespace Tamarind::test
