// The aimed throw on synthetic records: the launch with its target point,
// speed and copies, the shot's flight, bounce and end, kind 3's carrier
// with its three orbiting satellites and kind 4's fan of five weaving
// shots, through the real free record search, sprite set-up, turn, heading
// and shrink (target search, moves, play area, contacts, audio and release
// logged stand-ins).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003D500u, kShot = 0x8003D784u, kFlight = 0x8003D824u;
constexpr uint32_t kRingLaunch = 0x8003DA4Cu, kRing = 0x8003DBB0u;
constexpr uint32_t kFanLaunch = 0x8003DE10u, kFanShot = 0x8003DE7Cu, kFan = 0x8003DF80u;
constexpr uint32_t kTypeCount = 0x80039DA8u, kSounds = 0x80010A40u, kFrame = 0x800CE624u;

class Aimed : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        model(kTypeCount, {});
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target; });
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        model(kMoveContact, [this](CPUState& c) {
            set_half(c.gpr[PSX_REG_A1] + 0x1E, static_cast<uint16_t>(next_y));
            c.gpr[PSX_REG_V0] = hit;
        });
        model(kMoveChars, [this](CPUState& c) { c.gpr[PSX_REG_V0] = hit; });
        set_halves(kSounds, {0x1301, 0x1302, 0x1303, 0x1304, 0x1305});
        set_word(kFrame, 0x200);
    }
    // Object record 8 (type 2, at x 0x100, z 0x200, y -0x300) thrown by
    // character 1 with the kind.
    uint32_t launched(uint32_t kind, uint32_t h = 0x1180) {
        const uint32_t p = give_part(8, 2, 2);
        set_word(rec(8) + 0x18, 0x100);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x300));
        set_word(rec(8) + 0x20, 0x200);
        set_byte(rec(8) + 0x6D, 2);
        set_word(p + 0x5C, kind);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 9);
        return p;
    }
    void aim_at(uint32_t who, int x, int z) {
        target = who;
        set_word(rec(who) + 0x18, static_cast<uint32_t>(x));
        set_word(rec(who) + 0x20, static_cast<uint32_t>(z));
    }
    std::vector<uint32_t> in_use() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 4; i < 52; ++i)
            if (word(rec(i) + 0x54)) out.push_back(rec(i));
        return out;
    }
    void step(uint32_t r, uint32_t kind) { call_routine(kFlight, r, word(r + 0x54), kind); }

    int next_y = -0x300;
    uint32_t hit = 0xFFFFFFFFu, target = 1, outside = 0;
};

TEST_F(Aimed, LaunchAimsAtTheTargetPoint) {
    struct Case {
        int x, z;
        uint32_t packed, speed;
    } cases[] = {
        {100, -5, 0x0063FFFBu, 0x210000u},                  // sqrt(156² + 517²) = 540: 33
        {0x100 + 0x1400, 0x200, 0x15000200u, 0x1400000u},  // 0x1400 away: the cap exactly
        {0x100 + 0x1410, 0x200, 0x15100200u, 0x1400000u},  // beyond: capped
        {0x10F, 0x200, 0x010F0200u, 0u},                   // under 16 away
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        calls.clear();
        aim_at(2, k.x, k.z);
        const uint32_t p = launched(0);
        ASSERT_EQ(count(kAudio), 1);
        EXPECT_EQ(of(kAudio)[0].a0, 0x1301u);
        ASSERT_EQ(count(kViewCone), 1);
        EXPECT_EQ(of(kViewCone)[0].a0, rec(1));
        EXPECT_EQ(of(kViewCone)[0].a1, 0x1180u);
        EXPECT_EQ(of(kTypeCount)[0].a0, 2u);
        EXPECT_EQ(word(rec(8) + 0x7C), k.packed);
        EXPECT_EQ(word(rec(8) + 0x70), k.speed);
        EXPECT_EQ(word(rec(8) + 0x74), 0x180u);
        EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
        EXPECT_EQ(word(p + 0x28), 0xFF480000u);
        EXPECT_EQ(half(p + 0x0E) & 0x13u, 0x12u);
        EXPECT_EQ(half(p + 0x42), 9u);
        EXPECT_EQ(half(p + 0x52), 0x200u);
        EXPECT_EQ(half(p + 0x16), 0xF7u);
        EXPECT_EQ(in_use().size(), 1u);  // kind 0: one shot
    }
    // no character in the cone: the thrower itself
    calls.clear();
    aim_at(1, 0x100 + 48, 0x200 + 64);
    launched(0);
    EXPECT_EQ(word(rec(8) + 0x70), 5u << 16);
}

TEST_F(Aimed, KindsOtherThanZeroAddTwoCopies) {
    for (uint32_t kind : {1u, 2u, 7u}) {
        SCOPED_TRACE(kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        calls.clear();
        aim_at(2, 0x900, -0x700);
        set_word(kFrame, 0x30000 + kind);
        launched(kind);
        if (kind < 5) {
            EXPECT_EQ(of(kAudio)[0].a0, 0x1301u + kind);
        }
        const std::vector<uint32_t> shots = in_use();
        ASSERT_EQ(shots.size(), 3u);
        for (uint32_t r : shots) {
            const uint32_t q = word(r + 0x54);
            EXPECT_EQ(byte(r + 0x60), (r - rec(0)) / 0x80);  // each keeps its number
            EXPECT_EQ(word(r + 0x7C), word(rec(8) + 0x7C));
            EXPECT_EQ(word(r + 0x70), word(rec(8) + 0x70));
            EXPECT_EQ(word(r + 0x74), 0x180u);
            EXPECT_EQ(word(r + 0x18), 0x100u);
            EXPECT_EQ(byte(r + 0x6D), 0u);
            EXPECT_EQ(half(q + 0x42), 9u);
            EXPECT_EQ(half(q + 0x52), kind);
            EXPECT_EQ(word(q + 0x5C), kind);
            EXPECT_EQ(word(q + 0x28), 0xFF480000u);
        }
        EXPECT_NE(word(shots[0] + 0x54), word(shots[1] + 0x54));
    }
}

TEST_F(Aimed, ACopyWithoutANodeLeavesItsRecordFree) {
    fill_records({8, 20, 21});
    nodes_left = 1;  // the thrown object has its part: one node for the copies
    aim_at(2, 0x900, -0x700);
    const uint32_t p = give_part(8, 2, 2);
    set_word(rec(8) + 0x18, 0x100);
    set_word(ctx.gpr[PSX_REG_SP] + 0x10, 1);
    call_routine(kLaunch, rec(8), p, rec(1), 0x180);
    EXPECT_EQ(count(kFirstNode), 2);
    EXPECT_NE(word(rec(20) + 0x54), 0u);  // the first attempt got the node
    EXPECT_EQ(word(rec(21) + 0x54), 0u);  // the second stays free, its bytes copied
    EXPECT_EQ(word(rec(21) + 0x18), 0x100u);
    EXPECT_EQ(byte(rec(21) + 0x60), 21u);
}

TEST_F(Aimed, KindsThreeAndFourHaveSetUpsOfTheirOwn) {
    model(kRingLaunch, {});
    model(kFanLaunch, {});
    for (uint32_t kind : {3u, 4u}) {
        calls.clear();
        const uint32_t p = give_part(8, 2, 2);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), 0x345);
        EXPECT_EQ(targets(), std::vector<uint32_t>({kAudio, kind == 3 ? kRingLaunch : kFanLaunch}));
        EXPECT_EQ(of(kAudio)[0].a0, 0x1301u + kind);
        const Call c = calls[1];
        EXPECT_EQ(std::vector<uint32_t>({c.a0, c.a1, c.a2, c.a3}), std::vector<uint32_t>({rec(8), p, rec(1), 0x345u}));
    }
    model(kRing, {});
    model(kFan, {});
    calls.clear();
    step(rec(8), 3);
    step(rec(8), 4);
    EXPECT_EQ(targets(), std::vector<uint32_t>({kRing, kFan}));
}

TEST_F(Aimed, TheShotTurnsTowardItsTargetAndFalls) {
    aim_at(2, 0x100 + 0x800, 0x200);  // due -x of... the heading toward it is 0xC00
    const uint32_t p = launched(0, 0);
    calls.clear();
    step(rec(8), 0);  // the launch frame: nothing
    EXPECT_TRUE(calls.empty());
    set_word(kFrame, 0x201);
    step(rec(8), 0);
    EXPECT_EQ(word(rec(8) + 0x74), 0xFC0u);  // turned from 0 by at most 0x40
    const int32_t k = -static_cast<int32_t>(word(rec(8) + 0x70) >> 12);
    EXPECT_EQ(sword(p + 0x24), trig::sine(0xFC0) * k);
    EXPECT_EQ(sword(p + 0x2C), trig::cosine(0xFC0) * k);
    ASSERT_EQ(count(kMoveContact), 1);
    EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
    EXPECT_EQ(half(p + 0x44), 0u);
    for (int f = 0; f < 20; ++f) step(rec(8), 0);
    EXPECT_EQ(word(rec(8) + 0x74), 0xC00u);  // there, and it stays
}

TEST_F(Aimed, FlightEnds) {
    struct Case {
        uint32_t kind, hit;
        int y;
        uint32_t speed;
        bool ends;
    } cases[] = {
        {0, 6, -0x300, 0x1000000, true},     // a contact
        {1, 2, -0x300, 0x1000000, true},
        {0, 0xFFFFFFFF, 0, 0x1000000, true},  // the ground
        {1, 0xFFFFFFFF, -1, 0x100000, false},
        {1, 0xFFFFFFFF, -1, 0xFFFFF, true},   // too slow
        {1, 0xFFFFFFFF, -1, 0xFFF00001, true},
        {1, 0xFFFFFFFF, -1, 0xFFF00000, false},
        {5, 6, -0x300, 0x1000000, true},      // kinds above 4 fly as kind 1
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.kind << " " << k.y << " " << k.speed);
        aim_at(2, 0x900, -0x700);
        set_word(kFrame, 0x200);
        const uint32_t p = launched(0);
        set_byte(rec(8) + 0x63, 0xD0);
        set_word(rec(8) + 0x70, k.speed);
        set_word(kFrame, 0x201);
        hit = k.hit;
        next_y = k.y;
        calls.clear();
        step(rec(8), k.kind);
        EXPECT_EQ(half(p + 0x44), k.ends ? 1u : 0u);
        EXPECT_EQ(byte(rec(8) + 0x63), k.ends ? 0u : 0xD0u);
        EXPECT_EQ(count(kAudio), 0);
    }
}

TEST_F(Aimed, KindTwoBouncesUpAtAContact) {
    aim_at(2, 0x100 + 0x300, 0x200 + 0x400);  // 0x500 away
    const uint32_t p = launched(2);
    set_word(kFrame, 0x201);
    set_word(p + 0x28, 0x80000);
    hit = 30;
    next_y = -0x300;
    calls.clear();
    step(rec(8), 2);
    ASSERT_EQ(count(kAudio), 1);
    EXPECT_EQ(of(kAudio)[0].a0, 0x1080u);
    EXPECT_EQ(word(rec(8) + 0x70), 0x500000u);  // a sixteenth of the distance before the move
    EXPECT_EQ(word(p + 0x28), 0xFF480000u);
    EXPECT_EQ(half(p + 0x44), 0u);
    // within 256 of the target the new speed is too slow: the flight ends there
    set_word(rec(8) + 0x7C, (0x100u << 16) + 0x2F0u);
    step(rec(8), 2);
    EXPECT_EQ(word(rec(8) + 0x70), 0xF0000u);
    EXPECT_EQ(half(p + 0x44), 1u);
}

TEST_F(Aimed, AFinishedShotShrinksAndIsReleased) {
    const uint32_t p = launched(0);
    set_half(p + 0x44, 1);
    int calls_to_release = 0;
    while (word(rec(8) + 0x54) && calls_to_release < 20) {
        step(rec(8), 1);
        ++calls_to_release;
    }
    EXPECT_EQ(calls_to_release, 12);
    EXPECT_EQ(byte(p + 0x30), 4u);
    // other sub-states leave the record alone
    const uint32_t q = give_part(9, 1, 9);
    set_half(q + 0x44, 2);
    calls.clear();
    call_routine(kFlight, rec(9), q, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(half(q + 0x44), 2u);
}

// ---- kind 3 ----

class AimedRing : public Aimed {
protected:
    // The carrier (record 8 at x 0x1000, y -0x200, z -0x800, heading h)
    // with its satellites.
    uint32_t carrier(uint32_t h = 0) {
        const uint32_t p = give_part(8, 2, 2);
        set_word(rec(8) + 0x18, 0x1000);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x200));
        set_word(rec(8) + 0x20, static_cast<uint32_t>(-0x800));
        set_halves(p + 0x1A, {0x1000});
        set_halves(p + 0x22, {-0x800});
        set_half(rec(8) + 0x66, 0x260);
        set_half(p + 0x0E, 0x0011);
        set_word(p + 0x5C, 3);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, 3);
        call_routine(kRingLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 9);
        return p;
    }
    std::vector<uint32_t> satellites() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 4; i < 52; ++i)
            if (i != 8 && word(rec(i) + 0x54) && word(rec(i) + 0x78) == rec(8)) out.push_back(rec(i));
        return out;
    }
};

TEST_F(AimedRing, LaunchMakesThreeSatellites) {
    const uint32_t p = carrier(0x123);
    EXPECT_EQ(of(kTypeCount)[0].a0, 2u);
    EXPECT_EQ(word(rec(8) + 0x70), 0x1800000u);
    EXPECT_EQ(half(rec(8) + 0x66), 0u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0u);
    EXPECT_EQ(word(p + 0x68), 0x80000000u);
    EXPECT_EQ(half(p + 0x0E), 0x0012u);
    const std::vector<uint32_t> s = satellites();
    ASSERT_EQ(s.size(), 3u);
    const uint16_t phases[3] = {0, 0x555, 0xAAA};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t q = word(s[i] + 0x54);
        EXPECT_EQ(half(q + 0x16), 0xF5u + i);
        EXPECT_EQ(half(q + 0x42), 9u);
        EXPECT_EQ(half(q + 0x44), 0xFFFFu);
        EXPECT_EQ(word(q + 0x5C), 3u);
        EXPECT_EQ(half(q + 0x0E) & 2u, 2u);
        EXPECT_EQ(word(s[i] + 0x78), rec(8));
        EXPECT_EQ(word(s[i] + 0x74), 0x123u);
        EXPECT_EQ(half(s[i] + 0x5C), phases[i]);
        EXPECT_EQ(sword(s[i] + 0x18), 0x1000);
        EXPECT_EQ(sword(s[i] + 0x1C), -0x200);
        EXPECT_EQ(shalf(q + 0x22), -0x800);
        EXPECT_EQ(half(s[i] + 0x66), 0x260u);
        EXPECT_EQ(byte(s[i] + 0x6D), 0u);
    }
}

TEST_F(AimedRing, SatellitesOrbitAtRadius400) {
    carrier(0);
    const std::vector<uint32_t> s = satellites();
    ASSERT_EQ(s.size(), 3u);
    for (int frame = 0; frame < 16; ++frame)
        for (size_t i = 0; i < 3; ++i) {
            call_routine(kRing, s[i], word(s[i] + 0x54), 3);
            const int32_t phase = shalf(s[i] + 0x5C);
            EXPECT_EQ(phase & 0xFFF, (static_cast<int>(i) * 0x555 + 0x100 * (frame + 1)) & 0xFFF);
            const int32_t rho = (trig::cosine(phase) * 400) >> 12;
            // heading 0: the ring stands across the launch direction in x and y
            EXPECT_EQ(sword(s[i] + 0x18), 0x1000 + ((trig::cosine(0) * rho) >> 12));
            EXPECT_EQ(sword(s[i] + 0x1C), -0x200 + ((trig::sine(phase) * 400) >> 12));
            EXPECT_EQ(sword(s[i] + 0x20), -0x800);
            const double dx = sword(s[i] + 0x18) - 0x1000, dy = sword(s[i] + 0x1C) + 0x200;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 400.0, 1.5);
        }
    // a quarter-turn heading lays the ring across z
    for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
    carrier(0x400);
    const uint32_t t = satellites().at(0);
    call_routine(kRing, t, word(t + 0x54), 3);
    const int32_t rho = (trig::cosine(0x100) * 400) >> 12;
    EXPECT_EQ(sword(t + 0x18), 0x1000);
    EXPECT_EQ(sword(t + 0x20), -0x800 - ((trig::sine(0x400) * rho) >> 12));
    EXPECT_EQ(of(kScan).back().a0, t);
}

TEST_F(AimedRing, ASatelliteHitsACharacterOrGoesWithItsCarrier) {
    carrier(0);
    const std::vector<uint32_t> s = satellites();
    scan_result = 20;  // another object: orbits on
    call_routine(kRing, s[0], word(s[0] + 0x54), 3);
    EXPECT_NE(word(s[0] + 0x54), 0u);
    EXPECT_EQ(count(kHit), 0);
    scan_result = 1;
    call_routine(kRing, s[0], word(s[0] + 0x54), 3);
    ASSERT_EQ(count(kHit), 1);
    EXPECT_EQ(of(kHit)[0].a0, s[0]);
    EXPECT_EQ(of(kHit)[0].a1, 1u);
    EXPECT_EQ(word(s[0] + 0x54), 0u);
    scan_result = 0xFFFFFFFFu;
    set_half(word(rec(8) + 0x54) + 0x42, 3);  // the carrier's record taken by an object in another state
    calls.clear();
    call_routine(kRing, s[1], word(s[1] + 0x54), 3);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kRelease});
    set_word(rec(8) + 0x54, 0);  // released
    call_routine(kRing, s[2], word(s[2] + 0x54), 3);
    EXPECT_EQ(word(s[2] + 0x54), 0u);
}

TEST_F(AimedRing, TheCarrierFliesFlatTowardItsTarget) {
    const uint32_t p = carrier(0);
    target = 8;  // nothing in the cone: straight on
    calls.clear();
    call_routine(kRing, rec(8), p, 3);
    EXPECT_EQ(of(kViewCone)[0].a1, 0u);
    EXPECT_EQ(count(kTurnToward), 0);
    EXPECT_EQ(shalf(p + 0x22), -0x800 - 384);
    EXPECT_EQ(sword(rec(8) + 0x20), -0x800 - 384);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x200);
    EXPECT_EQ(count(kMoveContact) + count(kScan), 0);
    aim_at(2, 0x1000 - 0x800, -0x800 - 384);  // heading toward it 0x400
    call_routine(kRing, rec(8), p, 3);
    EXPECT_EQ(word(rec(8) + 0x74), 0x40u);
    EXPECT_EQ(sword(p + 0x24), (0x1800000 >> 12) * -trig::sine(0x40));
    EXPECT_EQ(count(kRelease), 0);
    outside = 1;
    call_routine(kRing, rec(8), p, 3);
    ASSERT_EQ(count(kRelease), 1);
    EXPECT_EQ(of(kRelease)[0].a0, rec(8));
}

TEST_F(AimedRing, SatellitesStopWhereRecordsRunOut) {
    fill_records({8, 30, 31});
    nodes_left = 1000;
    carrier(0);
    EXPECT_EQ(satellites().size(), 2u);
    for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
    nodes_left = 1;
    calls.clear();
    carrier(0);
    EXPECT_EQ(count(kFirstNode), 2);  // the second fails and the set-up ends
    EXPECT_EQ(satellites().size(), 1u);
    EXPECT_EQ(count(kTpage), 1);
}

// ---- kind 4 ----

TEST_F(Aimed, KindFourFansFiveShots0x80Apart) {
    randoms = {0x1234, 0x0FFF, 0x7000, 0x0001, 0x2800};
    const uint32_t p = give_part(8, 6, 2);
    set_word(rec(8) + 0x18, 0x700);
    set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x250));
    set_word(rec(8) + 0x20, static_cast<uint32_t>(-0x90));
    set_word(ctx.gpr[PSX_REG_SP] + 0x10, 4);
    call_routine(kLaunch, rec(8), p, rec(1), 0x80);
    EXPECT_EQ(of(kAudio)[0].a0, 0x1305u);
    EXPECT_EQ(of(kTypeCount)[0].a0, 6u);
    ASSERT_EQ(count(kRelease), 1);
    EXPECT_EQ(of(kRelease)[0].a0, rec(8));
    std::vector<uint32_t> shots;
    for (uint32_t i = 4; i < 52; ++i)
        if (i != 8 && word(rec(i) + 0x54)) shots.push_back(rec(i));
    ASSERT_EQ(shots.size(), 5u);
    const uint32_t headings[5] = {0xF80, 0x000, 0x080, 0x100, 0x180};
    const uint16_t phases[5] = {0x234, 0xFFF, 0x000, 0x001, 0x800};
    for (size_t i = 0; i < 5; ++i) {
        const uint32_t q = word(shots[i] + 0x54);
        EXPECT_EQ(word(shots[i] + 0x74), headings[i]);
        EXPECT_EQ(word(shots[i] + 0x70), 0x1000000u);
        EXPECT_EQ(half(shots[i] + 0x5A), phases[i]);
        EXPECT_EQ(half(q + 0x16), 0xF5u);
        EXPECT_EQ(half(q + 0x42), 9u);
        EXPECT_EQ(word(q + 0x5C), 4u);
        EXPECT_EQ(half(q + 0x52), 0x200u);
        EXPECT_EQ(half(q + 0x0E) & 0x12u, 0x12u);
        EXPECT_EQ(sword(shots[i] + 0x18), 0x700);
        EXPECT_EQ(sword(shots[i] + 0x1C), -0x250);
        EXPECT_EQ(shalf(q + 0x22), -0x90);
        EXPECT_EQ(byte(shots[i] + 0x6D), 0u);
    }
    EXPECT_TRUE(randoms.empty());
}

TEST_F(Aimed, AFanShotWeavesUntilAContactOrTheEdge) {
    const uint32_t q = give_part(10, 1, 9);
    set_word(rec(10) + 0x70, 0x1000000);
    set_word(rec(10) + 0x74, 0x400);
    set_half(q + 0x1A, 0x100);
    set_half(q + 0x22, 0x200);
    int32_t z = 0x200;
    for (int c = 0; c < 45; ++c) {
        const uint16_t phase = static_cast<uint16_t>(half(rec(10) + 0x5A) + 0x100);
        call_routine(kFan, rec(10), q, 4);
        EXPECT_EQ(half(rec(10) + 0x5A), phase);
        EXPECT_EQ(half(q + 0x50), c + 1);
        const int32_t swing = std::min(c * 16, 600);
        const int32_t w = (trig::cosine(static_cast<int16_t>(phase)) * swing) >> 12;
        z = static_cast<int16_t>(z - ((trig::sine(0x400) * w) >> 12));
        ASSERT_EQ(shalf(q + 0x22), z) << c;
        EXPECT_EQ(sword(rec(10) + 0x20), z);
        EXPECT_EQ(sword(q + 0x24), -trig::sine(0x400) * 0x1000);
        EXPECT_EQ(sword(q + 0x2C), -trig::cosine(0x400) * 0x1000);
        EXPECT_EQ(word(q + 0x28), 0u);
        EXPECT_EQ(half(q + 0x44), 0u);
    }
    EXPECT_EQ(of(kMoveChars).back().a2, 0u);
    hit = 0;  // the thrower itself can be hit
    call_routine(kFan, rec(10), q, 4);
    EXPECT_EQ(half(q + 0x44), 1u);
    calls.clear();
    call_routine(kFan, rec(10), q, 4);  // vanishing: shrinks, no move
    EXPECT_EQ(count(kMoveChars), 0);
    EXPECT_EQ(byte(q + 0x30), 0u);  // size 0: released at once
    EXPECT_EQ(count(kRelease), 1);
    const uint32_t r = give_part(11, 1, 9);
    hit = 0xFFFFFFFFu;
    outside = 1;
    call_routine(kFan, rec(11), r, 4);
    EXPECT_EQ(half(r + 0x44), 1u);
}

TEST_F(Aimed, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        randoms.clear();
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        aim_at(2, 0x900, -0x700);
        set_word(kFrame, 0x50);
        for (uint32_t kind : {1u, 2u, 3u, 4u}) {
            const uint32_t r = rec(10 + 9 * kind);
            const uint32_t p = give_part((r - rec(0)) / 0x80, 2, 2);
            set_word(r + 0x1C, static_cast<uint32_t>(-0x300));
            set_word(p + 0x5C, kind);  // as the throw routine leaves it
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run_as(switching, kLaunch, r, p, rec(1), 0x300 * kind);
            if (word(r + 0x54)) set_half(p + 0x42, 9);
        }
        for (int frame = 0; frame < 24; ++frame) {
            set_word(kFrame, 0x51 + frame);
            hit = frame % 5 == 4 ? 2 : 0xFFFFFFFFu;
            scan_result = frame == 10 ? 1 : 0xFFFFFFFFu;  // a satellite's strike
            outside = frame == 20;
            next_y = -0x300 + frame * 0x10;
            for (uint32_t i = 4; i < 52; ++i) {
                const uint32_t q = word(rec(i) + 0x54);
                if (q && half(q + 0x42) == 9) run_as(switching, kFlight, rec(i), q, word(q + 0x5C));
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(count(kHit), 3);  // the satellites' strikes were in it
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 300u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Aimed, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x3D824);
    const uint32_t routines[] = {kLaunch, kShot, kFlight, kRingLaunch, kRing, kFanLaunch, kFanShot, kFan};
    for (int round = 0; round < 80; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 10; ++o) set_byte(kSounds + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        set_word(kFrame, rng());
        target = rng() % 3 ? rng() % 52 : rng();
        hit = rng() % 3 ? rng() % 52 : rng();
        scan_result = rng() % 3 ? rng() % 52 : rng();
        outside = rng() & 1;
        next_y = static_cast<int>(rng() % 0x400) - 0x200;
        nodes_left = static_cast<int>(rng() % 4);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 3 ? rng() % 6 : rng());
        const uint32_t routine = routines[rng() % 8];
        call_routine(routine, r, p, rng() % 3 ? rng() % 6 : rng(), rng());
    }
}

}  // namespace
}  // namespace Tamarind::test
