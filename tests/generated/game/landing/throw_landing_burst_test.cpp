// The landing-burst throw on synthetic records: launched as the throw
// routine leaves it and flown frame by frame through its state routine, with
// the motion steps, free record search, fragment spawner and update, sprite
// set-up, shrink, type counter and turn real; part nodes, texture page,
// audio, angles, effects, contact tests and scans, hits, the view cone and
// the release answered by logged stand-ins. The drop trap (kind 3) and the
// homing carrier with its satellite (kind 4) run through the same routine.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x80040270u, kFlight = 0x80040388u;
constexpr uint32_t kTrapLaunch = 0x800405C0u, kTrap = 0x80040620u;
constexpr uint32_t kCarrierLaunch = 0x80040758u, kCarrier = 0x800407F0u;
constexpr uint32_t kOrient = 0x80038F34u, kFrameCounter = 0x800CE624u, kTypeCounts = 0x800DCD65u;

class LandingBurst : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        model(kOrient, {});
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target; });
        // No contact with a record of no height, as the real test.
        model(kContact, [this](CPUState& c) {
            const uint32_t a = c.gpr[PSX_REG_A0], b = c.gpr[PSX_REG_A1];
            const bool tall = half(a + 0x66) != 0 && half(b + 0x66) != 0;
            c.gpr[PSX_REG_V0] = tall && touching.count(b) ? touching[b] : 0;
        });
        model(kHit, [this](CPUState& c) {
            hit_values.push_back(shalf(kObjSides + 4 * byte(c.gpr[PSX_REG_A0] + 0x60) + 2));
        });
        model(kScan, [this](CPUState& c) {
            scan_heights.push_back(half(c.gpr[PSX_REG_A0] + 0x66));
            c.gpr[PSX_REG_V0] = scan_result;
        });
        set_word(kFrameCounter, 100);
    }
    // Object record 8 (type 2, ground offset 0x100) at height y, thrown
    // with the kind at heading h as the throw routine leaves it: sub-state
    // and timer 0, heading and kind words, then state 8.
    uint32_t thrown(uint32_t kind, uint32_t h = 0x300, int y = -0x1000) {
        const uint32_t p = give_part(8, 2, 2);
        set_half(rec(8) + 0x64, 0x100);
        set_half(rec(8) + 0x66, 0x200);
        set_half(rec(8) + 0x68, 0x100);
        set_byte(rec(8) + 0x6D, 2);
        set_byte(rec(8) + 0x6E, 2);
        set_byte(rec(8) + 0x63, 0x44);
        set_word(rec(8) + 0x18, 0x400);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(y));
        set_word(rec(8) + 0x20, static_cast<uint32_t>(-0x300));
        set_halves(p + 0x1A, {0x400});
        set_halves(p + 0x1E, {y});
        set_halves(p + 0x22, {-0x300});
        set_word(p + 0x24, 0x10000);
        set_word(p + 0x2C, 0x20000);
        set_word(rec(8) + 0x74, h);
        set_word(p + 0x5C, kind);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 8);
        return p;
    }
    // One frame of the object pass for record r (the counter moves first).
    void frame(uint32_t r) {
        set_word(kFrameCounter, word(kFrameCounter) + 1);
        call_routine(kFlight, r, word(r + 0x54), word(word(r + 0x54) + 0x5C));
    }
    // Frames of record 8 until its part takes the state (at most 400).
    int frames_until_state(uint32_t p, uint16_t state) {
        for (int f = 1; f <= 400; ++f) {
            frame(rec(8));
            if (half(p + 0x42) == state) return f;
        }
        return -1;
    }
    std::vector<uint32_t> others() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 4; i < 52; ++i)
            if (i != 8 && word(rec(i) + 0x54)) out.push_back(rec(i));
        return out;
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }
    // A character record with a part, at (x, z).
    uint32_t character(uint32_t i, int x, int z, uint16_t flags = 0) {
        const uint32_t n = give_part(i, 0, 1);
        set_half(n + 0x0E, flags);
        set_half(rec(i) + 0x66, 0x300);
        set_word(rec(i) + 0x18, static_cast<uint32_t>(x));
        set_word(rec(i) + 0x20, static_cast<uint32_t>(z));
        return n;
    }

    uint32_t target = 8;
    std::vector<int16_t> hit_values;
    std::vector<uint16_t> scan_heights;
};

TEST_F(LandingBurst, LaunchByKind) {
    for (uint32_t kind : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = thrown(kind, 0x300);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10A6});
        EXPECT_EQ(word(rec(8) + 0x70), 0x1800000u);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(0x300) * 0x1800);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x300) * 0x1800);
        EXPECT_EQ(word(p + 0x28), 0x1400000u);
        EXPECT_EQ(half(rec(8) + 0x66), 0x200u);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(std::vector<uint32_t>({of(kEffect)[0].a0, of(kEffect)[0].a1, of(kEffect)[0].a2}),
                  std::vector<uint32_t>({rec(8), 0xF5u, 2u}));
    }
    // Kind 4: its own sound, no height.
    calls.clear();
    uint32_t p = thrown(4, 0x9A0);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10AB});
    EXPECT_EQ(half(rec(8) + 0x66), 0u);
    EXPECT_EQ(word(rec(8) + 0x70), 0x1800000u);
    EXPECT_EQ(sword(p + 0x24), -trig::sine(0x9A0) * 0x1800);
    EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x9A0) * 0x1800);
    EXPECT_EQ(word(p + 0x28), 0x1400000u);
    EXPECT_EQ(count(kEffect), 1);
    // Kind 3: the launch sound, the type counted before the sprite set-up
    // makes it 1, the release velocity kept, nobody's.
    calls.clear();
    const uint8_t counted = byte(kTypeCounts + 2);
    p = thrown(3);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10A6});
    EXPECT_EQ(byte(kTypeCounts + 2), counted + 1);
    EXPECT_EQ(half(p + 0x0C), 1u);
    EXPECT_EQ(half(p + 0x16), 0xF5u);
    EXPECT_EQ(word(p + 0x24), 0x10000u);
    EXPECT_EQ(word(p + 0x2C), 0x20000u);
    EXPECT_EQ(word(p + 0x28), 0x1400000u);
    EXPECT_EQ(half(rec(8) + 0x66), 0u);
    EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0u);
    EXPECT_EQ(half(rec(8) + 0x64), 0x130u);
    EXPECT_EQ(count(kEffect), 0);
}

TEST_F(LandingBurst, BurstsIntoThreeOrFiveFragmentsOnTheGround) {
    struct Case {
        uint32_t kind, n, sound;
        bool large;
    };
    for (const Case& k : {Case{0, 3, 0x10A7, false}, Case{1, 5, 0x10A8, false}, Case{2, 5, 0x10A8, true},
                          Case{5, 5, 0x10A8, true}, Case{7, 5, 0x10A8, true}}) {
        SCOPED_TRACE(k.kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        calls.clear();
        const uint32_t h = 0xF10;
        const uint32_t p = thrown(k.kind, h);
        // 0x140 a frame down, no gravity: from -0x1000 to the resting
        // height -0x100 in 12 frames.
        EXPECT_EQ(frames_until_state(p, 3), 12);
        EXPECT_EQ(count(kOrient), 12);
        EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10A6, k.sound}));
        EXPECT_EQ(sword(rec(8) + 0x1C), -0x100);
        EXPECT_EQ(shalf(p + 0x1E), -0x100);
        EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
        const std::vector<uint32_t> f = others();
        ASSERT_EQ(f.size(), k.n);
        for (uint32_t i = 0; i < k.n; ++i) {
            const uint32_t q = word(f[i] + 0x54);
            const int32_t a = static_cast<int16_t>(h + 0x800 + static_cast<int32_t>(i * 4096) / static_cast<int32_t>(k.n));
            EXPECT_EQ(sword(q + 0x24), trig::sine(a) * -(0x1000000 >> 12)) << i;
            EXPECT_EQ(sword(q + 0x2C), trig::cosine(a) * -(0x1000000 >> 12)) << i;
            EXPECT_EQ(half(q + 0x42), 8u);
            EXPECT_EQ(half(q + 0x44), 0xFFFFu);
            EXPECT_EQ(half(q + 0x50), 8u);
            EXPECT_EQ(half(q + 0x16), 0xF5u);
            EXPECT_EQ(word(q + 0x5C), k.kind);
            const uint32_t scale = k.large ? 2 : 1;
            EXPECT_EQ(byte(q + 0x30), 0x30u * scale);
            EXPECT_EQ(byte(q + 0x31), 0x18u * scale);
            EXPECT_EQ(half(f[i] + 0x64), 0x130u * scale);
            EXPECT_EQ(half(f[i] + 0x66), 0x260u * scale);
            EXPECT_EQ(half(f[i] + 0x68), 0x130u * scale);
        }
    }
}

TEST_F(LandingBurst, ThrownAtRestingHeightBurstsOnTheFirstCall) {
    for (int y : {-0x100, -0x80, 0x40}) {
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        calls.clear();
        const uint32_t p = thrown(1, 0x200, y - 0x140);
        EXPECT_EQ(frames_until_state(p, 3), 1) << y;
        EXPECT_EQ(others().size(), 5u);
        EXPECT_EQ(sword(rec(8) + 0x1C), -0x100);
    }
}

TEST_F(LandingBurst, TwoFreeRecordsGiveTheFirstTwoFragments) {
    fill_records({8, 20, 21});
    const uint32_t p = thrown(1, 0x100);
    EXPECT_EQ(frames_until_state(p, 3), 12);
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t q = word(rec(20 + i) + 0x54);
        ASSERT_NE(q, 0x80160000u);
        EXPECT_EQ(sword(q + 0x24), trig::sine(i == 0 ? 0x900 : 0xC33) * -0x1000);
    }
    EXPECT_EQ(count(kFirstNode), 2);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x100);
}

TEST_F(LandingBurst, SmallFragmentsTrailFourTimesAndAllFade) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        const uint32_t p = thrown(kind);
        ASSERT_EQ(frames_until_state(p, 3), 12);
        const std::vector<uint32_t> f = others();
        calls.clear();
        std::vector<uint32_t> lives(f.size(), 0);
        for (int n = 0; n < 60; ++n) {
            set_word(kFrameCounter, word(kFrameCounter) + 1);
            for (size_t i = 0; i < f.size(); ++i) {
                if (!word(f[i] + 0x54)) continue;
                call_routine(kFlight, f[i], word(f[i] + 0x54), kind);
                ++lives[i];
            }
        }
        for (size_t i = 0; i < f.size(); ++i) {
            EXPECT_EQ(word(f[i] + 0x54), 0u) << i;
            // Eight moves, then 4 off the size a call until released.
            EXPECT_EQ(lives[i], kind == 2 ? 8u + 24u : 8u + 12u) << i;
        }
        const uint32_t small = kind < 2 ? 4 : 0;
        ASSERT_EQ(count(kEffect2), static_cast<int>(small * f.size()));
        for (const Call& c : of(kEffect2)) {
            EXPECT_EQ(c.a1, 0xF5u);
            EXPECT_EQ(c.a2, 0u);
        }
    }
}

TEST_F(LandingBurst, TrapSettlesWaitsAndCatchesTheFirstCharacterFor240Frames) {
    const uint32_t p = thrown(3);
    // Falling at 0x140 a frame, drifting with the release velocity, without
    // contact tests: -0x1000 + 12 x 0x140 passes -0x200.
    for (int f = 0; f < 11; ++f) frame(rec(8));
    EXPECT_EQ(half(p + 0x44), 0u);
    frame(rec(8));
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x200);
    EXPECT_EQ(shalf(p + 0x1E), -0x200);
    EXPECT_EQ(half(rec(8) + 0x64), 0x200u);
    EXPECT_EQ(half(rec(8) + 0x68), 0x300u);
    EXPECT_EQ(sword(rec(8) + 0x18), 0x400 + 12);
    EXPECT_EQ(sword(rec(8) + 0x20), -0x300 + 24);
    EXPECT_EQ(count(kScan), 0);
    // Waiting: no move, a scan with a lent height; nothing or an object
    // first leaves it waiting.
    for (uint32_t found : {0xFFFFFFFFu, 4u, 51u}) {
        scan_result = found;
        frame(rec(8));
        EXPECT_EQ(half(p + 0x44), 1u);
        EXPECT_EQ(sword(rec(8) + 0x18), 0x400 + 12);
    }
    EXPECT_EQ(scan_heights, std::vector<uint16_t>(3, 0x400));
    EXPECT_EQ(half(rec(8) + 0x66), 0u);
    // The thrower (record 1) is caught by its own trap.
    const uint32_t c = character(1, 0, 0, 0x0755);
    set_byte(kCharSides + 24 + 0x14, 3);
    calls.clear();
    scan_result = 1;
    frame(rec(8));
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10A9});
    EXPECT_EQ(half(c + 0x0E), 0x2055u);
    EXPECT_EQ(byte(kCharSides + 24 + 0x14), 240u);
    EXPECT_EQ(half(p + 0x44), 2u);
    // Then it shrinks away: eleven calls to size 4, released on the twelfth.
    int n = 0;
    while (word(rec(8) + 0x54) && n < 40) {
        frame(rec(8));
        ++n;
    }
    EXPECT_EQ(n, 12);
    EXPECT_EQ(count(kRelease), 1);
}

TEST_F(LandingBurst, ACaughtCharacterAlreadyInTheStatusIsCaughtSilently) {
    const uint32_t p = give_part(8, 1, 8);
    set_half(p + 0x44, 1);
    const uint32_t c = character(3, 0, 0, 0x2300);
    set_byte(kCharSides + 3 * 24 + 0x14, 17);
    scan_result = 3;
    call_routine(kTrap, rec(8), p, 3);
    EXPECT_EQ(count(kAudio), 0);
    EXPECT_EQ(half(c + 0x0E), 0x2000u);
    EXPECT_EQ(byte(kCharSides + 3 * 24 + 0x14), 240u);
}

TEST_F(LandingBurst, CarrierLivesOneHundredFiftyOneFramesOnTheGround) {
    character(1, 0x1234, -0x10);
    target = 1;
    touching[rec(1)] = 1;  // the carrier has no height: it never strikes
    fill_records({8, 30});
    const uint32_t p = thrown(4, 0x800);
    const uint8_t counted = byte(kTypeCounts + 2);
    calls.clear();
    int f = 0;
    while (half(p + 0x44) == 0 && f < 100) {
        frame(rec(8));
        ++f;
    }
    EXPECT_EQ(f, 12);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10AC});
    ASSERT_EQ(count(kViewCone), 1);
    EXPECT_EQ(of(kViewCone)[0].a0, rec(8));
    EXPECT_EQ(of(kViewCone)[0].a1, 0x800u);
    EXPECT_EQ(word(rec(8) + 0x7C), (0x1234u << 16) + 0xFFFFFFF0u);
    EXPECT_EQ(shalf(rec(8) + 0x7E), 0x1233);
    EXPECT_EQ(word(rec(8) + 0x70), 0xA00000u);
    EXPECT_EQ(half(p + 0x50), 0x96u);
    EXPECT_EQ(word(p + 0x28), 0u);
    EXPECT_EQ(word(p + 0x68) >> 31, 1u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0u);
    const int landed_y = sword(rec(8) + 0x1C);
    // The satellite: the first free record, beside the carrier at its own
    // resting height, in the carrier's state with kind 4.
    const uint32_t s = rec(30), q = word(s + 0x54);
    ASSERT_NE(q, 0u);
    EXPECT_EQ(word(s + 0x7C), rec(8));
    EXPECT_EQ(byte(s + 0x6E), 2u);
    EXPECT_EQ(sword(s + 0x18), sword(rec(8) + 0x18));
    EXPECT_EQ(sword(s + 0x1C), -0x130);
    EXPECT_EQ(sword(s + 0x20), sword(rec(8) + 0x20));
    EXPECT_EQ(half(q + 0x42), 8u);
    EXPECT_EQ(half(q + 0x44), 0xFFFFu);
    EXPECT_EQ(word(q + 0x5C), 4u);
    EXPECT_EQ(half(q + 0x0E) & 0x12u, 0x12u);
    EXPECT_EQ(shalf(kObjSides + 4 * 30 + 2), 30);
    // Homing: 151 calls, each turning at most 0x40 toward the point.
    int homing = 0;
    uint32_t heading = word(rec(8) + 0x74);
    while (word(rec(8) + 0x54) && homing < 400) {
        const int32_t vx = trig::sine(static_cast<int16_t>(heading)) * -0xA00;
        frame(rec(8));
        ++homing;
        if (!word(rec(8) + 0x54)) break;
        EXPECT_EQ(sword(p + 0x24), vx);
        const uint32_t next = word(rec(8) + 0x74);
        const int turn = std::abs(static_cast<int>(next & 0xFFF) - static_cast<int>(heading & 0xFFF));
        EXPECT_TRUE(turn <= 0x40 || turn >= 0x1000 - 0x40) << homing;
        EXPECT_EQ(sword(rec(8) + 0x1C), landed_y);
        heading = next;
    }
    EXPECT_EQ(homing, 151);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10AC, 0x10AD}));
    EXPECT_EQ(byte(kTypeCounts + 2), counted + 1);
    EXPECT_EQ(count(kHit), 0);
}

TEST_F(LandingBurst, SatelliteCirclesStrikesHalvingItsValueAndFadesWithTheCarrier) {
    fill_records({8, 9});
    const uint32_t p = thrown(4, 0x400, -0x100 - 0x140);
    frame(rec(8));
    ASSERT_EQ(half(p + 0x44), 1u);
    const uint32_t s = rec(9), q = word(s + 0x54);
    ASSERT_NE(q, 0u);
    // Eight frames of growing radius, 0x100 of angle a frame, around the
    // carrier's position of the frame.
    for (int k = 1; k <= 10; ++k) {
        const int cx = sword(rec(8) + 0x18), cz = sword(rec(8) + 0x20);
        calls.clear();
        frame(s);
        const int step = std::min(k, 8);
        EXPECT_EQ(shalf(q + 0x50), step);
        EXPECT_EQ(shalf(s + 0x5A), static_cast<int16_t>(0x100 * k));
        EXPECT_EQ(sword(q + 0x24), trig::sine(static_cast<int16_t>(0x100 * k)) * -(step << 11)) << k;
        EXPECT_EQ(sword(q + 0x2C), trig::cosine(static_cast<int16_t>(0x100 * k)) * -(step << 11)) << k;
        EXPECT_NEAR(sword(s + 0x18), cx + sword(q + 0x24) / 65536.0, 1.0) << k;
        EXPECT_NEAR(sword(s + 0x20), cz + sword(q + 0x2C) / 65536.0, 1.0) << k;
        ASSERT_EQ(count(kEffect2), 1);
        EXPECT_EQ(of(kEffect2)[0].a0, s);
    }
    // A character in touch is struck: 30, 15, 7, 3, 1, 0.
    character(0, 0, 0);
    touching[rec(0)] = 1;
    for (int k = 0; k < 6; ++k) frame(s);
    EXPECT_EQ(hit_values, (std::vector<int16_t>{30, 15, 7, 3, 1, 0}));
    EXPECT_EQ(shalf(kObjSides + 4 * 9 + 2), 0);
    touching.clear();
    // The carrier released: one call raises the fade mark without a move,
    // then eleven shrinks and the release on the twelfth.
    call_routine(kRelease, rec(8));
    const uint32_t x = word(s + 0x18);
    frame(s);
    EXPECT_EQ(half(q + 0x46), 1u);
    EXPECT_EQ(word(s + 0x18), x);
    int n = 0;
    while (word(s + 0x54) && n < 40) {
        frame(s);
        ++n;
    }
    EXPECT_EQ(n, 12);
}

TEST_F(LandingBurst, NoFreeRecordMeansNoSatellite) {
    fill_records({8});
    const uint32_t p = thrown(4, 0x400, -0x100 - 0x140);
    frame(rec(8));
    EXPECT_EQ(half(p + 0x44), 1u);
    ASSERT_EQ(count(kFirstNode), 1);  // asked for no record: it gives no node
    EXPECT_EQ(of(kFirstNode)[0].a0, 0u);
    int homing = 0;
    while (word(rec(8) + 0x54) && homing < 400) {
        frame(rec(8));
        ++homing;
    }
    EXPECT_EQ(homing, 151);
}

TEST_F(LandingBurst, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        hit_values.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < kTypeCounts + 8; a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        set_word(kFrameCounter, 500);
        character(0, 0x300, -0x200);
        touching = {{rec(0), 1}};
        target = 0;
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
            return run_as(switching, routine, a0, a1, a2, a3);
        };
        for (uint32_t kind : {0u, 2u, 3u, 4u}) {
            const uint32_t r = rec(8 + kind), p = give_part(8 + kind, 2, 2);
            set_word(r + 0x1C, static_cast<uint32_t>(-0x400));
            set_halves(p + 0x1E, {-0x400});
            set_half(r + 0x64, 0x100);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run(kLaunch, r, p, rec(1), 0x123 * (kind + 1));
            set_half(p + 0x42, 8);
            set_word(p + 0x5C, kind);
        }
        scan_result = 0;
        for (int f = 0; f < 200; ++f) {
            set_word(kFrameCounter, word(kFrameCounter) + 1);
            for (uint32_t i = 4; i < 52; ++i) {
                const uint32_t p = word(rec(i) + 0x54);
                if (p && half(p + 0x42) == 8) run(kFlight, rec(i), p, word(p + 0x5C));
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_GT(plain.first, 400u);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(LandingBurst, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x40388);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        for (uint32_t a = kCharSides; a < kCharSides + 0x200; ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        for (uint32_t i = 0; i < 4; ++i) set_word(rec(i) + 0x54, rng() & 1 ? kNodes + 0xCC * (901 + i) : 0);
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        nodes_left = static_cast<int>(rng() % 4);
        scan_result = rng() % 8 == 0 ? 0xFFFFFFFFu : rng() % 60;
        target = rng();
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 7);
        call_routine(kLaunch, r, p, rec(rng() % 4), rng());
        for (uint32_t routine : {kFlight, kTrap, kCarrier}) call_routine(routine, r, p, rng() % 7);
        for (uint32_t routine : {kTrapLaunch, kCarrierLaunch}) call_routine(routine, r, p, rng(), rng());
    }
}

}  // namespace
}  // namespace Tamarind::test
