// The diving throw's kind 3 on synthetic records: the sprite dive with its
// trail, the burst into five fragments through the real free record
// search, fragment spawner, fragment step and shrink, and the fragments'
// skid and end (part nodes, texture page, audio, angles, contacts and
// release logged stand-ins).
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kBurstLaunch = 0x8003D144u, kBurstFlight = 0x8003D1E4u, kDive = 0x8003CEA4u;
constexpr uint32_t kTypeCount = 0x80039DA8u, kFrame = 0x800CE624u;

class DiveBurst : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        model(kTypeCount, {});
        set_word(kFrame, 0x120);
    }
    // Object record 8 (type 2, thrown by character 2) launched as kind 3.
    uint32_t launched(uint32_t h = 0x180) {
        const uint32_t p = give_part(8, 2, 14);
        set_byte(rec(8) + 0x6E, 3);
        set_word(rec(8) + 0x74, 0x12340000u | h);
        set_word(rec(8) + 0x18, 0x345);  // the sprite set-up takes the record's position
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x500));
        set_word(rec(8) + 0x20, static_cast<uint32_t>(-0x123));
        set_word(p + 0x5C, 3);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, 3);
        call_routine(kBurstLaunch, rec(8), p, rec(2), h);
        return p;
    }
    // The fragments made: records in use but 8, in number order.
    std::vector<uint32_t> fragments() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 4; i < 52; ++i)
            if (i != 8 && word(rec(i) + 0x54)) out.push_back(rec(i));
        return out;
    }
    void step(uint32_t r) { call_routine(kBurstFlight, r, word(r + 0x54), 3); }
};

TEST_F(DiveBurst, LaunchMakesTheObjectADivingSprite) {
    const uint32_t p = launched(0x180);
    ASSERT_EQ(count(kTypeCount), 1);
    EXPECT_EQ(of(kTypeCount)[0].a0, 2u);  // the type before the sprite set-up
    EXPECT_EQ(word(rec(8) + 0x70), 0x1800000u);
    EXPECT_EQ(sword(p + 0x24), -trig::sine(0x180) * 0x1800);
    EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x180) * 0x1800);
    EXPECT_EQ(word(p + 0x28), 0xF00000u);
    EXPECT_EQ(half(p + 0x50), 0u);
    EXPECT_EQ(half(p + 0x0C), 1u);
    EXPECT_EQ(half(p + 0x16), 0xF7u);
    EXPECT_EQ(word(p + 0x38), 0x80172000u + 0x10 * 5);
    EXPECT_EQ(half(rec(8) + 0x64), 0x130u);
    EXPECT_EQ(count(kAudio), 0);
    EXPECT_EQ(count(kEffect), 0);
    EXPECT_EQ(count(kEffect2), 0);
}

TEST_F(DiveBurst, TheDiveTrailsAndAContactDoesNotStopIt) {
    const uint32_t p = launched();
    scan_result = 20;  // touches object 20 on the way
    calls.clear();
    step(rec(8));
    ASSERT_EQ(count(kEffect2), 1);
    EXPECT_EQ(of(kEffect2)[0].a0, rec(8));
    EXPECT_EQ(of(kEffect2)[0].a1, 0xF7u);
    EXPECT_EQ(of(kEffect2)[0].a2, 1u);
    EXPECT_EQ(sword(p + 0x24), -trig::sine(0x180) * 0x1800);
    EXPECT_EQ(word(p + 0x28), 0xF00000u);  // no gravity
    EXPECT_EQ(shalf(p + 0x1E), -0x500 + 0xF0);
    EXPECT_EQ(count(kAudio), 0);
    EXPECT_TRUE(fragments().empty());
    EXPECT_EQ(word(rec(8) + 0x54), p);
}

TEST_F(DiveBurst, LandingBurstsIntoFiveFragments) {
    struct Case {
        uint32_t heading;
        int16_t first;
    } cases[] = {{0x12340180u, 0x180 - 0x200}, {0x00007F80u, 0x7D80}, {0x0000FF00u, -0x300}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.heading);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        const uint32_t p = launched(k.heading & 0xFFF);
        set_word(rec(8) + 0x74, k.heading);
        set_halves(p + 0x1E, {-0x140});  // one step above the ground line -0x130
        calls.clear();
        step(rec(8));
        ASSERT_EQ(count(kAudio), 1);
        EXPECT_EQ(of(kAudio)[0].a0, 0x107Bu);
        const std::vector<uint32_t> f = fragments();
        ASSERT_EQ(f.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const uint32_t q = word(f[i] + 0x54);
            const int32_t h = static_cast<int16_t>(k.first + 0x100 * static_cast<int>(i));
            EXPECT_EQ(sword(q + 0x24), trig::sine(h) * -0x1800) << i;
            EXPECT_EQ(sword(q + 0x2C), trig::cosine(h) * -0x1800) << i;
            EXPECT_EQ(word(q + 0x28), 0u);
            EXPECT_EQ(word(q + 0x5C), 3u);
            EXPECT_EQ(half(q + 0x50), 12u);
            EXPECT_EQ(half(q + 0x44), 0xFFFFu);
            EXPECT_EQ(half(q + 0x42), 14u);
            EXPECT_EQ(half(q + 0x52), 0x120u);
            EXPECT_EQ(half(q + 0x16), 0xF7u);
            EXPECT_EQ(sword(f[i] + 0x18), shalf(p + 0x1A));  // where the object landed
            EXPECT_EQ(sword(f[i] + 0x20), shalf(p + 0x22));
            EXPECT_EQ(sword(f[i] + 0x1C), -0x130);
            EXPECT_EQ(byte(f[i] + 0x6E), 3u);
            EXPECT_EQ(byte(f[i] + 0x6D), 0u);
        }
        ASSERT_EQ(count(kRelease), 1);
        EXPECT_EQ(of(kRelease)[0].a0, rec(8));
    }
}

TEST_F(DiveBurst, NoFreeRecordStillReleasesTheObject) {
    for (int no_node = 0; no_node < 2; ++no_node) {
        SCOPED_TRACE(no_node);
        fill_records(no_node ? std::initializer_list<uint32_t>{8, 30} : std::initializer_list<uint32_t>{8});
        const uint32_t p = launched();
        set_halves(p + 0x1E, {0});
        nodes_left = no_node ? 0 : 1000;
        calls.clear();
        step(rec(8));
        EXPECT_EQ(count(kAudio), 1);
        EXPECT_EQ(count(kFirstNode), no_node ? 5 : 0);  // every heading is tried
        EXPECT_EQ(count(kTpage), 0);
        ASSERT_EQ(count(kRelease), 1);
        EXPECT_EQ(of(kRelease)[0].a0, rec(8));
        nodes_left = 1000;
    }
}

TEST_F(DiveBurst, FragmentsSkidTwelveFramesThenShrinkAway) {
    const uint32_t p = launched(0);
    set_halves(p + 0x1E, {0});
    step(rec(8));
    const uint32_t f = fragments().at(2);  // straight along the heading
    const uint32_t q = word(f + 0x54);
    const int32_t z0 = sword(f + 0x20);
    calls.clear();
    step(f);  // the frame of its creation: it stays
    EXPECT_EQ(sword(f + 0x20), z0);
    EXPECT_EQ(count(kContact), 0);
    int skids = 0, shrinks = 0;
    for (int frame = 1; frame < 40 && word(f + 0x54); ++frame) {
        set_word(kFrame, 0x120 + frame);
        const bool skidding = half(q + 0x46) == 0;
        step(f);
        (skidding ? skids : shrinks) += 1;
    }
    EXPECT_EQ(skids, 12);
    EXPECT_EQ(shrinks, 12);  // eleven steps of 4 from 0x30, released by the twelfth
    EXPECT_EQ(sword(f + 0x20), 0);  // released
    EXPECT_EQ(shalf(q + 0x22), z0 - 12 * 0x180);
    EXPECT_EQ(of(kRelease).back().a0, f);
}

TEST_F(DiveBurst, TheStampTestComparesTheWholeCounter) {
    set_word(kFrame, 0x18000);  // low half 0x8000: the stamp reads -0x8000
    const uint32_t p = launched(0);
    set_halves(p + 0x1E, {0});
    step(rec(8));
    const uint32_t f = fragments().at(2);
    const int32_t z0 = sword(f + 0x20);
    EXPECT_EQ(half(word(f + 0x54) + 0x52), 0x8000u);
    step(f);  // moves in its creation frame
    EXPECT_EQ(half(word(f + 0x54) + 0x50), 11u);
    EXPECT_EQ(sword(f + 0x20), z0 - 0x180);
}

TEST_F(DiveBurst, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        set_word(kFrame, 0x40);
        const uint32_t p = give_part(8, 2, 14);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x300));
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, 3);
        run_as(switching, kBurstLaunch, rec(8), p, rec(1), 0x2A0);
        for (int frame = 0; frame < 30; ++frame) {
            set_word(kFrame, 0x41 + frame);
            for (uint32_t i = 4; i < 52; ++i)
                if (word(rec(i) + 0x54)) run_as(switching, kBurstFlight, rec(i), word(rec(i) + 0x54), 3);
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 30u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(DiveBurst, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x3D1E4);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = rec(4); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        set_word(kFrame, rng());
        scan_result = rng() % 3 ? rng() % 52 : rng();
        nodes_left = static_cast<int>(rng() % 4);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, 3);
        call_routine(kBurstLaunch, r, p, rec(1), rng());
        set_half(p + 0x1E, static_cast<uint16_t>(rng()));
        set_half(p + 0x44, static_cast<uint16_t>(rng() % 2 ? 0 : rng()));
        call_routine(kBurstFlight, r, p, rng());
        call_routine(kDive, r, p, 3);
    }
}

}  // namespace
}  // namespace Tamarind::test
