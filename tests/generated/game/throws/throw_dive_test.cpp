// The diving throw on synthetic records: the launch by kind, the dive to
// the ground and the skimmer that takes the object's place, through the
// real free record search and sprite set-up (part nodes, texture page,
// audio, angles, moves, play area, release and counters logged stand-ins).
#include <gtest/gtest.h>

#include <random>

#include "throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003CD84u, kDive = 0x8003CEA4u, kBigSkim = 0x8003D2F0u;
constexpr uint32_t kBurstLaunch = 0x8003D144u, kBurstFlight = 0x8003D1E4u, kOrient = 0x80038F34u;
constexpr uint32_t kTypeCount = 0x80039DA8u, kSounds = 0x80010A34u;

class Diving : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kOrient, kTypeCount, kBurstLaunch, kBurstFlight, kMoveChars}) model(t, {});
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        model(kMoveContact, [this](CPUState& c) {
            set_half(c.gpr[PSX_REG_A1] + 0x1E, static_cast<uint16_t>(next_y));
            c.gpr[PSX_REG_V0] = hit;
        });
        set_halves(kSounds, {0x1201, 0x1202, 0x1203, 0x1204, 0x1205});
    }
    // Object record 8 (type 2, ground offset 0x40) thrown with the kind.
    uint32_t thrown(uint32_t kind, uint32_t h = 0x180) {
        const uint32_t p = give_part(8, 2, 2);
        set_half(rec(8) + 0x64, 0x40);
        set_byte(rec(8) + 0x6E, 3);
        set_word(rec(8) + 0x74, 0x12340000u | h);
        set_halves(p + 0x1A, {0x345});
        set_halves(p + 0x22, {-0x123});
        set_word(p + 0x5C, kind);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(2), h);
        set_half(p + 0x42, 14);
        return p;
    }
    // The skimmer made at the landing (the first record in use but 8).
    uint32_t skimmer() const {
        for (uint32_t i = 4; i < 52; ++i)
            if (i != 8 && word(rec(i) + 0x54)) return rec(i);
        return 0;
    }
    void step(uint32_t r, uint32_t kind) { call_routine(kDive, r, word(r + 0x54), kind); }

    int next_y = -0x100;
    uint32_t hit = 0xFFFFFFFFu, outside = 0;
};

TEST_F(Diving, LaunchByKind) {
    for (uint32_t kind : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = thrown(kind);
        ASSERT_EQ(count(kAudio), 1);
        EXPECT_EQ(of(kAudio)[0].a0, 0x1201u + kind);
        EXPECT_EQ(word(rec(8) + 0x70), 0x1800000u);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(0x180) * 0x1800);
        EXPECT_EQ(word(p + 0x28), 0xF00000u);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x180) * 0x1800);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a1, kind < 2 ? 0xF2u : 0xF7u);
        EXPECT_EQ(of(kEffect)[0].a2, 5u);
        EXPECT_EQ(count(kBurstLaunch), 0);
    }
    calls.clear();
    const uint32_t p = thrown(3);
    ASSERT_EQ(count(kBurstLaunch), 1);
    EXPECT_EQ(of(kAudio)[0].a0, 0x1204u);
    const Call c = of(kBurstLaunch)[0];
    EXPECT_EQ(std::vector<uint32_t>({c.a0, c.a1, c.a2, c.a3}), std::vector<uint32_t>({rec(8), p, rec(2), 0x180u}));
    EXPECT_EQ(word(p + 0x28), 0u);
    EXPECT_EQ(count(kEffect), 0);
}

TEST_F(Diving, LandingMakesTheSkimmer) {
    struct Case {
        uint32_t kind;
        uint8_t size, half;
        uint16_t offset, height, radius;
        int32_t step;
        uint32_t code, entry;
        uint16_t timer;
    } cases[] = {
        {0, 0x30, 0x18, 0x130, 0x260, 0x130, 0x2000, 0xF2, 2, 8},
        {1, 0x60, 0x30, 0x260, 0x4C0, 0x260, 0x2000, 0xF2, 2, 8},
        {2, 0x60, 0x30, 0x260, 0x4C0, 0x260, 0x3000, 0xF7, 2, 8},
        {4, 0x30, 0x18, 0x390, 0x720, 0x390, 0x3000, 0xF0, 6, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        const uint32_t p = thrown(k.kind);
        calls.clear();
        next_y = -0x100;
        hit = 5;
        set_word(p + 0x24, 0x111);
        step(rec(8), k.kind);  // a contact in the air: the horizontal motion stops
        EXPECT_EQ(word(p + 0x24) | word(p + 0x2C), 0u);
        EXPECT_EQ(word(p + 0x28), 0xF00000u);
        EXPECT_EQ(of(kMoveContact)[0].a2, 0u);
        EXPECT_EQ(skimmer(), 0u);
        hit = 0xFFFFFFFFu;
        next_y = -0x40;
        step(rec(8), k.kind);
        EXPECT_EQ(of(kRelease).back().a0, rec(8));
        EXPECT_EQ(of(kTypeCount).back().a0, 2u);
        const uint32_t n = skimmer();
        ASSERT_NE(n, 0u);
        const uint32_t q = word(n + 0x54);
        EXPECT_EQ(sword(n + 0x18), 0x345);
        EXPECT_EQ(sword(n + 0x1C), -360);
        EXPECT_EQ(sword(n + 0x20), -0x123);
        EXPECT_EQ(half(q + 0x1E), 0xFE98u);
        EXPECT_EQ(byte(n + 0x6E), 3u);
        EXPECT_EQ(byte(n + 0x63), 0u);
        EXPECT_EQ(sword(q + 0x24), trig::sine(0x180) * -k.step);
        EXPECT_EQ(word(q + 0x28), 0u);
        EXPECT_EQ(sword(q + 0x2C), trig::cosine(0x180) * -k.step);
        EXPECT_EQ(half(q + 0x16), k.code);
        EXPECT_EQ(word(q + 0x38), 0x80172000u + 0x10 * k.entry);
        EXPECT_EQ(byte(q + 0x30), k.size);
        EXPECT_EQ(byte(q + 0x31), k.half);
        EXPECT_EQ(half(n + 0x64), k.offset);
        EXPECT_EQ(half(n + 0x66), k.height);
        EXPECT_EQ(half(n + 0x68), k.radius);
        EXPECT_EQ(half(q + 0x50), k.timer);
        EXPECT_EQ(half(q + 0x42), 14u);
        EXPECT_EQ(word(q + 0x5C), k.kind);
        EXPECT_EQ(half(q + 0x44), 1u);
        EXPECT_EQ(half(q + 0x0E) & 0x12u, 0x12u);
    }
}

TEST_F(Diving, NoFreeRecordOrNodeLeavesNothing) {
    for (int no_node = 0; no_node < 2; ++no_node) {
        fill_records(no_node ? std::initializer_list<uint32_t>{8, 30} : std::initializer_list<uint32_t>{8});
        thrown(1);
        nodes_left = no_node ? 0 : 1000;
        calls.clear();
        next_y = 0;
        step(rec(8), 1);
        EXPECT_EQ(count(kRelease), 1);
        EXPECT_EQ(count(kTypeCount), 1);
        EXPECT_EQ(count(kTpage), 0);
        EXPECT_EQ(word(rec(30) + 0x54), no_node ? 0u : 0x80160000u);
        nodes_left = 1000;
    }
}

TEST_F(Diving, SkimmersEndByTimeOrArea) {
    for (uint32_t kind : {0u, 1u, 4u}) {
        SCOPED_TRACE(kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        thrown(kind);
        next_y = 0;
        step(rec(8), kind);
        const uint32_t n = skimmer();
        ASSERT_NE(n, 0u);
        calls.clear();
        outside = kind == 4 ? 1 : 0;
        int steps = 0;
        while (count(kRelease) == 0 && steps < 30) {
            step(n, kind);
            ++steps;
            if (steps == 19) outside = 1;
        }
        EXPECT_EQ(steps, kind == 0 ? 9 : kind == 1 ? 20 : 6);
        EXPECT_EQ(count(kEffect2), steps);
        EXPECT_EQ(of(kEffect2)[0].a1, kind == 4 ? 0xF0u : 0xF2u);
        EXPECT_EQ(of(kEffect2)[0].a2, kind == 4 ? 6u : 1u);
        // kinds 0..2 move after their end tests, kind 4 before
        EXPECT_EQ(count(kMoveChars), kind == 4 ? steps : steps - 1);
        EXPECT_EQ(of(kRelease)[0].a0, n);
    }
}

TEST_F(Diving, KindsThreeAndFourHaveRoutinesOfTheirOwn) {
    const uint32_t p = give_part(9, 2, 14);
    call_routine(kDive, rec(9), p, 3);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kBurstFlight});
    EXPECT_EQ(calls[0].a2, 3u);
    calls.clear();
    set_half(p + 0x44, 1);
    call_routine(kDive, rec(9), p, 4);
    EXPECT_EQ(of(kEffect2)[0].a1, 0xF0u);
}

TEST_F(Diving, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        for (uint32_t kind : {0u, 2u, 4u}) {
            const uint32_t p = give_part(8 + kind, 2, 2);
            set_half(rec(8 + kind) + 0x64, 0x40);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run_as(switching, kLaunch, rec(8 + kind), p, rec(1), 0x2A0);
            set_half(p + 0x42, 14);
            next_y = 0;
            outside = 0;
            run_as(switching, kDive, rec(8 + kind), p, kind);
            for (uint32_t i = 4; i < 52; ++i) {
                const uint32_t q = word(rec(i) + 0x54);
                if (q && half(q + 0x44) == 1)
                    for (int f = 0; f < 10; ++f) {
                        outside = f > 7;
                        if (word(rec(i) + 0x54)) run_as(switching, kDive, rec(i), q, kind);
                    }
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 30u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Diving, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x3CEA4);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = rec(4); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        hit = rng() % 3 ? rng() % 52 : rng();
        next_y = static_cast<int>(rng() % 0x200) - 0x100;
        outside = rng() & 1;
        nodes_left = static_cast<int>(rng() % 3);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 6);
        call_routine(kLaunch, r, p, rec(1), rng());
        call_routine(kDive, r, p, rng() % 6);
        call_routine(kBigSkim, r, p, 4);
    }
}

}  // namespace
}  // namespace Tamarind::test
