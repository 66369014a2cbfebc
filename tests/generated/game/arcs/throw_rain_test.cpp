// The falling-sprite rain on synthetic records: the emitter launched as the
// throw routine leaves it and stepped with its sprites as the per-frame
// object pass does, through the real free-record search, motion step
// against the characters, shrink and type counter (part nodes, texture
// page, contact tests, hits, release, random numbers and audio answered by
// logged stand-ins).
#include <gtest/gtest.h>

#include "arcs_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x80041588u, kFrame = 0x800415DCu, kDrop = 0x800416D0u, kSprite = 0x800418C4u;
constexpr uint32_t kRainFlag = 0x200u;

class Rain : public ArcsMachine {
protected:
    // The emitter at record 8, 0x800 up, thrown by character `owner`.
    uint32_t emitter(uint32_t owner = 2, bool switching = false) {
        const uint32_t p = thrown(kLaunch, 21, 8, 0, 0x300, 2, 0x123, -0x800, 0x456, switching);
        set_byte(rec(8) + 0x6D, static_cast<uint8_t>(owner + 1));
        set_byte(rec(8) + 0x6E, static_cast<uint8_t>(owner + 1));
        return p;
    }
    uint16_t gauge(uint32_t n) const { return half(kCharSides + 24 * n + 0x0E); }
    std::vector<uint32_t> sprites() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 4; i < 52; ++i)
            if (i != 8 && word(rec(i) + 0x54)) out.push_back(i);
        return out;
    }
};

TEST_F(Rain, LaunchSetsTheCountdownOnly) {
    const uint32_t p = give_part(8, 2, 1);
    set_byte(rec(8) + 0x63, 0xD0);
    set_word(p + 0x68, 0x12);
    set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x345));
    call_routine(kLaunch, rec(8), p, rec(0), 0x300);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kAudio});
    EXPECT_EQ(calls[0].a0, 0x10B9u);
    EXPECT_EQ(word(p + 0x68), 0x80000012u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0u);
    EXPECT_EQ(half(p + 0x50), 300u);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x345);
}

TEST_F(Rain, EmitterDrops150SpritesIn301Frames) {
    for (uint32_t n = 0; n < 4; ++n) {
        give_part(n, 0, 1);
        touching[rec(n)] = 1;
    }
    set_word(kPlayFlags, 0xFFFFFFFFu);
    const uint32_t p = emitter(2);
    calls.clear();
    int frames = 0;
    while (word(rec(8) + 0x54) == p && frames < 400) {
        set_half(kCharSides + 24 * 2 + 0x0E, 55);
        set_half(kCharSides + 24 * 1 + 0x0E, 55);
        pass(kFrame, 21);
        ++frames;
        if (word(rec(8) + 0x54) == p) {
            EXPECT_EQ(gauge(2), 0u) << frames;
            EXPECT_EQ(word(rec(8) + 0x1C), static_cast<uint32_t>(-0x800));  // the emitter never moves
        }
        EXPECT_EQ(gauge(1), 55u);
    }
    EXPECT_EQ(frames, 301);
    EXPECT_EQ(count(kFirstNode), 150);
    EXPECT_EQ(word(kPlayFlags), 0xFFFFFFFFu & ~kRainFlag);
    EXPECT_EQ(byte(kDropCounts + 2), 1u);
    std::vector<uint32_t> s = sounds();
    EXPECT_EQ(std::count(s.begin(), s.end(), 0x10BAu), 1);
    // The owner (character 2) is never hit; the others are.
    ASSERT_GT(count(kHit), 0);
    for (const Call& c : of(kHit)) EXPECT_NE(c.a1, 2u);
    // The sprites already dropped go on until they are released.
    for (int f = 0; f < 20; ++f) pass(kFrame, 21);
    EXPECT_TRUE(sprites().empty());
}

TEST_F(Rain, PlayStoppingEndsTheEmitterAtOnce) {
    set_word(kPlayFlags, 0x00000201u);
    const uint32_t p = emitter(0);
    calls.clear();
    set_half(kPlayPhase, 2);
    call_routine(kFrame, rec(8), p);
    EXPECT_EQ(half(p + 0x50), 300u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10BA});
    EXPECT_EQ(word(kPlayFlags), 1u);
    EXPECT_EQ(word(rec(8) + 0x54), 0u);
    EXPECT_EQ(count(kFirstNode), 0);
}

TEST_F(Rain, ASpriteFallsAtARandomPlace) {
    struct Case {
        uint32_t rx, rz, dx, dz;
        int x, z, vx, vz;
    } cases[] = {{0, 7999, 0, 0x1FFF, -4000, 3999, -0x1000000, 0xFFF000},
                 {8000, 0x7FFF, 0x7FFF, 0x1000, -4000, -3233, 0xFFF000, 0},
                 {4000, 12345, 0x2345, 0x0FFF, 0, 345, -0xCBB000, -0x1000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        clear_world();
        const uint32_t p = emitter(1);
        randoms = {k.rx, k.rz, k.dx, k.dz};
        calls.clear();
        call_routine(kDrop, rec(8));
        EXPECT_TRUE(randoms.empty());
        EXPECT_EQ(count(kRandom), 4);
        const std::vector<uint32_t> s = sprites();
        ASSERT_EQ(s.size(), 1u);
        const uint32_t r = rec(s[0]), q = word(r + 0x54);
        EXPECT_EQ(sword(r + 0x18), k.x);
        EXPECT_EQ(shalf(q + 0x1A), k.x);
        EXPECT_EQ(sword(r + 0x20), k.z);
        EXPECT_EQ(shalf(q + 0x22), k.z);
        EXPECT_EQ(sword(r + 0x1C), -0x800);
        EXPECT_EQ(shalf(q + 0x1E), -0x800);
        EXPECT_EQ(sword(q + 0x24), k.vx);
        EXPECT_EQ(sword(q + 0x2C), k.vz);
        EXPECT_EQ(word(q + 0x28), 0x2000000u);
        EXPECT_EQ(half(q + 0x12), 0x0034u);
        EXPECT_EQ(half(q + 0x14), 0x130u);
        EXPECT_EQ(half(q + 0x10), 1u);
        EXPECT_EQ(half(q + 0x16), 0xF5u);
        EXPECT_EQ(word(q + 0x08), 0x80808080u);
        EXPECT_EQ(word(q + 0x34), 0x80170200u);
        EXPECT_EQ(word(q + 0x38), 0x80172020u);
        EXPECT_EQ(half(q + 0x4A), 0x1800u);
        EXPECT_EQ(half(q + 0x0C), 1u);
        EXPECT_EQ(half(q + 0x0E), 0x12u);
        EXPECT_EQ(half(q + 0x42), 21u);
        EXPECT_EQ(half(q + 0x44), 1u);
        EXPECT_EQ(half(q + 0x46), 0u);
        EXPECT_EQ(byte(q + 0x30), 0u);
        EXPECT_EQ(byte(r + 0x6D), 2u);
        EXPECT_EQ(byte(r + 0x6E), 2u);
        EXPECT_EQ(half(kObjSides + 4 * s[0] + 2), 0x1Eu);
        EXPECT_EQ(half(p + 0x50), 300u);
    }
}

TEST_F(Rain, SpriteGrowsLandsAndShrinksAway) {
    emitter(1);
    randoms = {1000, 2000, 0x1000, 0x1000};
    call_routine(kDrop, rec(8));
    const uint32_t r = rec(sprites().at(0)), q = word(r + 0x54);
    // Size, then height, radius (= ground offset) and byte +0x63 after each call.
    const struct {
        uint8_t size;
        uint16_t height, half_height;
        uint8_t shade;
    } steps[] = {{0x10, 0x130, 0x98, 63},  {0x20, 0x260, 0x130, 127}, {0x30, 0x390, 0x1C8, 191},
                 {0x40, 0x4C0, 0x260, 255}, {0x40, 0x4C0, 0x260, 255}, {0x30, 0x390, 0x1C8, 191},
                 {0x20, 0x260, 0x130, 127}, {0x10, 0x130, 0x98, 63}};
    for (size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        call_routine(kFrame, r, q);
        EXPECT_EQ(byte(q + 0x30), steps[k].size);
        EXPECT_EQ(byte(q + 0x31), steps[k].size / 2);
        EXPECT_EQ(half(r + 0x66), steps[k].height);
        EXPECT_EQ(half(r + 0x68), steps[k].half_height);
        EXPECT_EQ(half(r + 0x64), steps[k].half_height);
        EXPECT_EQ(byte(r + 0x63), steps[k].shade);
        EXPECT_EQ(shalf(q + 0x46), k < 3 ? 0 : k == 3 ? 1 : 2);
        if (k < 4) { EXPECT_EQ(sword(r + 0x1C), -0x800 + 0x200 * static_cast<int>(k + 1)); }
        if (k >= 4) {
            // Landed on the fifth call at its ground offset, at rest.
            EXPECT_EQ(sword(r + 0x1C), -0x260);
            EXPECT_EQ(shalf(q + 0x1E), -0x260);
            EXPECT_EQ(word(q + 0x24) | word(q + 0x28) | word(q + 0x2C), 0u);
        }
    }
    // Released on the ninth, and nothing is written into the free record.
    call_routine(kFrame, r, q);
    EXPECT_EQ(count(kRelease), 1);
    for (uint32_t o = 0; o < 0x80; ++o)
        if (o != 0x60) { EXPECT_EQ(byte(r + o), 0u) << o; }
}

TEST_F(Rain, OwnerOutsideTheCharactersHoldsNoGauge) {
    const uint32_t below = 0x800DCB5Au, past = 0x800DCB5Au + 5 * 24;
    for (uint32_t owner : {0u, 1u, 4u, 5u, 0xFFu}) {
        SCOPED_TRACE(owner);
        clear_world();
        const uint32_t p = emitter(0);
        set_byte(rec(8) + 0x6D, static_cast<uint8_t>(owner));
        set_half(below, 0xBEEF);
        set_half(past, 0xBEEF);
        for (uint32_t n = 0; n < 4; ++n) set_half(kCharSides + 24 * n + 0x0E, 0x77);
        call_routine(kFrame, rec(8), p);
        EXPECT_EQ(half(below), 0xBEEFu);
        EXPECT_EQ(half(past), 0xBEEFu);
        for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(gauge(n), owner == n + 1 ? 0u : 0x77u) << n;
        EXPECT_EQ(half(p + 0x50), 299u);
    }
}

TEST_F(Rain, NoFreeRecordOrNodeDropsNothing) {
    fill_records({8});
    const uint32_t p = emitter(0);
    call_routine(kFrame, rec(8), p);
    call_routine(kFrame, rec(8), p);
    EXPECT_EQ(half(p + 0x50), 298u);
    EXPECT_EQ(count(kFirstNode), 0);
    fill_records({8, 30});
    nodes_left = 0;
    call_routine(kFrame, rec(8), p);
    call_routine(kFrame, rec(8), p);
    EXPECT_EQ(count(kFirstNode), 1);
    EXPECT_EQ(word(rec(30) + 0x54), 0u);
    EXPECT_EQ(count(kRandom), 0);
    EXPECT_EQ(half(p + 0x50), 296u);
}

TEST_F(Rain, EveryCheckResumesToTheSameResult) {
    expect_switching_changes_nothing([&](bool switching) {
        for (uint32_t n = 0; n < 4; ++n) {
            give_part(n, 0, 1);
            touching[rec(n)] = n == 3 ? 1 : 0;
        }
        for (uint32_t k = 0; k < 200; ++k) randoms.push_back((k * 0x2F1D + 11) & 0x7FFF);
        emitter(1, switching);
        for (int f = 0; f < 30; ++f) pass(kFrame, 21, switching);
    });
}

TEST_F(Rain, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x415DC);
    for (int round = 0; round < 60; ++round) {
        uint32_t r = 0;
        const uint32_t p = scramble(rng, r);
        set_half(kPlayPhase, static_cast<uint16_t>(rng() % 3));
        for (int k = 0; k < 4; ++k) randoms.push_back(rng());
        call_routine(kLaunch, r, p, rng(), rng());
        call_routine(kFrame, r, p, rng());
        call_routine(kDrop, r);
        call_routine(kSprite, r, p);
    }
}

}  // namespace
}  // namespace Tamarind::test
