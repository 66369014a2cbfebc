// The air-burst throw on synthetic records: launched as the throw routine
// would, flown frame by frame through its state routine, bursting or
// spraying fragments through the real free-record search and sprite spawner
// (part nodes, texture page, audio, angles, orientation, motion step and
// falling update answered by logged stand-ins).
#include <gtest/gtest.h>

#include <random>

#include "throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003C068u, kFlight = 0x8003C128u, kSpray = 0x8003C288u;
constexpr uint32_t kOrient = 0x80038F34u, kFalling = 0x80039414u;

class AirBurst : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kOrient, kFalling}) model(t, {});
        answer(kMoveContact, 0xFFFFFFFFu);
    }
    // Object record 8 thrown with the kind at heading h, as the throw
    // routine leaves it: sub-state and timer 0, kind word, then state 12.
    uint32_t thrown(uint32_t kind, uint32_t h = 0x300) {
        const uint32_t p = give_part(8, 2, 2);
        set_word(rec(8) + 0x18, 0x100);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x200));
        set_word(rec(8) + 0x20, 0x80);
        set_halves(p + 0x1A, {0x100});
        set_halves(p + 0x1E, {-0x200});
        set_halves(p + 0x22, {0x80});
        set_word(p + 0x5C, kind);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(0), h);
        set_half(p + 0x42, 12);
        return p;
    }
    // Frames of the thrown object until it lets go (at most 200).
    int fly(uint32_t p, uint32_t kind) {
        for (int f = 1; f <= 200; ++f) {
            call_routine(kFlight, rec(8), p, kind);
            if (half(p + 0x42) == 3) return f;
        }
        return -1;
    }
    std::vector<uint32_t> fragments() const {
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
};

TEST_F(AirBurst, LaunchIsFastAndSteep) {
    for (uint32_t kind : {0u, 1u, 2u, 3u, 4u}) {
        calls.clear();
        const uint32_t p = thrown(kind, 0x300);
        EXPECT_EQ(word(rec(8) + 0x70), 0x1400000u);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(0x300) * 5120);
        EXPECT_EQ(word(p + 0x28), 0xFF000000u);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x300) * 5120);
        EXPECT_EQ(half(p + 0x50), kind == 2 ? 8u : 18u);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1005});
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a0, rec(8));
        EXPECT_EQ(of(kEffect)[0].a1, 0xFFu);
        EXPECT_EQ(of(kEffect)[0].a2, 2u);
    }
}

TEST_F(AirBurst, BurstsIntoARingOfEight) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        calls.clear();
        const uint32_t p = thrown(kind);
        EXPECT_EQ(fly(p, kind), kind == 2 ? 8 : 18);
        EXPECT_EQ(count(kMoveContact), kind == 2 ? 8 : 18);
        EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
        EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1005, 0x1068}));
        EXPECT_EQ(word(rec(8) + 0x70), 0u);
        EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
        const std::vector<uint32_t> f = fragments();
        ASSERT_EQ(f.size(), 8u);
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t q = word(f[k] + 0x54);
            EXPECT_EQ(half(q + 0x42), 12u);
            EXPECT_EQ(half(q + 0x44), 0xFFFFu);
            EXPECT_EQ(half(q + 0x16), 0xF6u);
            EXPECT_EQ(sword(q + 0x24), trig::sine(0x200 * k) * -(0xC00000 >> 12));
            EXPECT_EQ(word(q + 0x28), 0u);
            const uint32_t scale = kind == 0 ? 1 : 2;
            EXPECT_EQ(half(f[k] + 0x64), 0x130u * scale);
            EXPECT_EQ(half(f[k] + 0x66), 0x260u * scale);
            EXPECT_EQ(half(f[k] + 0x68), 0x130u * scale);
            EXPECT_EQ(byte(q + 0x30), 0x30u * scale);
            EXPECT_EQ(byte(q + 0x31), kind == 0 ? 0x18u : 0x30u);
        }
    }
}

TEST_F(AirBurst, ThreeFreeRecordsGiveThreeFragments) {
    fill_records({8, 20, 21, 22});
    const uint32_t p = thrown(1);
    EXPECT_EQ(fly(p, 1), 18);
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t q = word(rec(20 + k) + 0x54);
        ASSERT_NE(q, 0x80160000u);
        EXPECT_EQ(sword(q + 0x2C), trig::cosine(0x200 * k) * -(0xC00000 >> 12));
    }
    EXPECT_EQ(count(kFirstNode), 3);
    for (uint32_t i = 4; i < 52; ++i)
        if (i != 8 && (i < 20 || i > 22)) { EXPECT_EQ(word(rec(i) + 0x54), 0x80160000u) << i; }
    EXPECT_EQ(half(p + 0x42), 3u);
}

TEST_F(AirBurst, GreaterKindsStopAndSpray) {
    for (uint32_t kind : {3u, 4u, 5u}) {
        SCOPED_TRACE(kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        calls.clear();
        randoms.clear();
        for (uint32_t k = 0; k < 24; ++k) randoms.push_back((k * 0x2345 + 0x77) & 0x7FFF);
        const uint32_t p = thrown(kind);
        for (int f = 0; f < 17; ++f) call_routine(kFlight, rec(8), p, kind);
        EXPECT_EQ(half(p + 0x44), 0u);
        call_routine(kFlight, rec(8), p, kind);
        EXPECT_EQ(half(p + 0x44), 1u);
        EXPECT_EQ(half(p + 0x50), 90u);
        EXPECT_EQ(byte(rec(8) + 0x6D), 9u);
        const std::vector<uint8_t> hang(ram + ((rec(8) + 0x18) & 0x1FFFFF), ram + ((rec(8) + 0x24) & 0x1FFFFF));
        const uint32_t vx = word(p + 0x24);
        calls.clear();
        int frames = 0;
        while (half(p + 0x42) != 3 && frames < 200) {
            call_routine(kFlight, rec(8), p, kind);
            ++frames;
            if (half(p + 0x42) != 3) { EXPECT_EQ(word(p + 0x24), vx); }
        }
        EXPECT_EQ(frames, 91);
        EXPECT_TRUE(std::equal(hang.begin(), hang.end(), ram + ((rec(8) + 0x18) & 0x1FFFFF)));
        EXPECT_EQ(count(kMoveContact), 0);
        EXPECT_EQ(sounds(), std::vector<uint32_t>(12, kind == 3 ? 0x1069u : 0x106Au));
        const std::vector<uint32_t> f = fragments();
        ASSERT_EQ(f.size(), 12u);
        for (uint32_t k = 0; k < 12; ++k) {
            const uint32_t q = word(f[k] + 0x54);
            EXPECT_EQ(half(f[k] + 0x64), 0x260u);
            EXPECT_EQ(half(q + 0x46), kind == 4 ? 0xFFFFu : 0u);
            const uint32_t r0 = (2 * k * 0x2345 + 0x77) & 0x7FFF, r1 = ((2 * k + 1) * 0x2345 + 0x77) & 0x7FFF;
            const int32_t speed = static_cast<int32_t>((r1 << 16) & 0xE00000);
            EXPECT_EQ(sword(q + 0x24), trig::sine(static_cast<int32_t>(r0 & 0xFFF)) * -(speed >> 12));
        }
        EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C) | word(rec(8) + 0x70), 0u);
    }
}

TEST_F(AirBurst, FragmentsAndOtherSubStatesFall) {
    for (uint32_t kind : {1u, 4u}) {
        for (uint16_t sub : {uint16_t{0xFFFF}, uint16_t{2}}) {
            calls.clear();
            const uint32_t p = give_part(30, 1, 12);
            set_half(p + 0x44, sub);
            call_routine(kFlight, rec(30), p, kind);
            EXPECT_EQ(targets(), std::vector<uint32_t>{kFalling});
            EXPECT_EQ(calls[0].a0, rec(30));
            EXPECT_EQ(calls[0].a1, p);
        }
    }
}

TEST_F(AirBurst, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        randoms.clear();
        for (uint32_t k = 0; k < 40; ++k) randoms.push_back((k * 0x1357) & 0x7FFF);
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
            return run_as(switching, routine, a0, a1, a2, a3);
        };
        for (uint32_t kind : {1u, 4u}) {
            const uint32_t p = give_part(8 + kind, 2, 2);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run(kLaunch, rec(8 + kind), p, 0, 0x123);
            set_half(p + 0x42, 12);
            for (int f = 0; f < 120; ++f) run(kFlight, rec(8 + kind), p, kind);
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(AirBurst, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x3C128);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = rec(4); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        set_half(p + 0x50, static_cast<uint16_t>(rng() % 3));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        nodes_left = static_cast<int>(rng() % 4);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng());
        call_routine(kLaunch, r, p, 0, rng());
        call_routine(kFlight, r, p, rng() % 7);
        call_routine(kSpray, r, p, rng());
    }
}

}  // namespace
}  // namespace Tamarind::test
