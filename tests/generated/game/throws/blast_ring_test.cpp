// Bombs, containers and the blast ring on synthetic records and nodes: the
// ring's set-up and frames with its hit tests over characters and objects,
// the bombs' and containers' type, held, thrown and loose routines; every
// callee outside (drawing, hit reaction, hold point, throw, motion step,
// burst, release, counters, audio, angles) a logged stand-in.
#include <gtest/gtest.h>

#include <random>

#include "throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSetupBombs = 0x80042170u, kSetupContainer = 0x80042CF4u;
constexpr uint32_t kType3 = 0x80042184u, kType4 = 0x800421C4u, kType5 = 0x80042D24u;
constexpr uint32_t kHeld4 = 0x80042204u, kThrown = 0x80042358u, kLoose = 0x800423F8u, kThrownBox = 0x80042D64u;
constexpr uint32_t kRingHits = 0x800428D4u, kGreyHits = 0x80042BF4u;
constexpr uint32_t kDrawNode = 0x800161B0u, kHitReaction = 0x8002C654u, kHoldPoint = 0x8003814Cu;
constexpr uint32_t kThrow = 0x800387A8u, kTypeCount = 0x80039DA8u, kBurst = 0x80042E20u;
constexpr uint32_t kCharCount = 0x800DB0C9u, kContainers = 0x800DCD6Bu;
constexpr uint32_t kRestHeights = 0x800787C4u, kSizes = 0x800788B4u, kSideDefaults = 0x800789A0u;

class BlastRing : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        unstub(kLanded);
        for (uint32_t t : {kDrawNode, kTypeCount, kThrow, kBurst}) model(t, {});
        model(kHitReaction, [this](CPUState& c) {
            const uint32_t q = word(rec(c.gpr[PSX_REG_A1]) + 0x54);
            if (q - kNodes < 0x10000u) set_word(q + 0x28, 0xFF580000u);
        });
        model(kHoldPoint, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            set_word(r + 0x18, 0x100);
            set_word(r + 0x1C, static_cast<uint32_t>(-0x300));
            set_word(r + 0x20, 0x200);
            c.gpr[PSX_REG_V0] = hold_answer;
        });
        model(kMoveContact, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
            for (uint32_t o = 0; o < 12; o += 4) {
                set_word(p + 0x18 + o, word(p + 0x18 + o) + word(p + 0x24 + o));
                set_word(r + 0x18 + o, static_cast<uint32_t>(static_cast<int16_t>(half(p + 0x1A + o))));
            }
            set_word(p + 0x28, word(p + 0x28) + c.gpr[PSX_REG_A2]);
            c.gpr[PSX_REG_V0] = contact;
        });
        for (uint32_t t = 0; t < 8; ++t) {
            set_half(kRestHeights + 2 * t, static_cast<uint16_t>(-0x40 - t));
            set_halves(kSizes + 6 * t, {static_cast<int>(0x10 + t), static_cast<int>(0x20 + t), static_cast<int>(0x30 + t)});
            set_word(kSideDefaults + 4 * t, 0x11223300u + t);
        }
    }

    // Record i with a part of the type at (x, y, z).
    uint32_t object(uint32_t i, uint16_t type, int x, int y, int z, uint16_t state = 0) {
        const uint32_t p = give_part(i, type, state);
        place(i, x, y, z);
        return p;
    }
    void place(uint32_t i, int x, int y, int z) {
        set_word(rec(i) + 0x18, static_cast<uint32_t>(x));
        set_word(rec(i) + 0x1C, static_cast<uint32_t>(y));
        set_word(rec(i) + 0x20, static_cast<uint32_t>(z));
    }
    // A ring of the given sort already set up at record i (radius r).
    uint32_t ring(uint32_t i, int r, uint8_t colour_r = 0, uint8_t colour_g = 0x80, uint8_t colour_b = 0xFF) {
        const uint32_t p = object(i, 3, 0, 0, 0, 6);
        set_half(p + 0x50, static_cast<uint16_t>(r));
        set_byte(p + 0x09, colour_r);
        set_byte(p + 0x0A, colour_g);
        set_byte(p + 0x0B, colour_b);
        return p;
    }
    // Character n with a part node, health h of maximum m.
    uint32_t character(uint32_t n, int x, int y, int z, int16_t h = 100, int16_t m = 120) {
        const uint32_t q = give_part(n, 0, 1);
        place(n, x, y, z);
        set_half(rec(n) + 0x66, 0x200);
        set_half(kCharSides + 24 * n + 2, static_cast<uint16_t>(m));
        set_half(kCharSides + 24 * n + 4, static_cast<uint16_t>(h));
        return q;
    }
    uint16_t side_hit(uint32_t i) const { return half(kObjSides + 4 * i + 2); }

    uint32_t hold_answer = 0, contact = 0xFFFFFFFFu;
};

// ---- Set-up --------------------------------------------------------------------

TEST_F(BlastRing, HeldObjectIsLeftAlone) {
    const uint32_t p = object(8, 4, 0x123, -0x50, 0x456, 2);
    set_word(rec(8) + 0x78, rec(1));
    const std::vector<uint8_t> before(ram + 0xDB000, ram + 0x160000);
    call_routine(kLand, rec(8), p);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
    EXPECT_TRUE(calls.empty());
}

TEST_F(BlastRing, SetUpMakesTheThreeSorts) {
    struct Case {
        uint16_t type, flags;
        uint8_t r, g, b;
        uint32_t final_radius;
        uint16_t hit;
        int y;
        uint16_t offset, height, radius;
    } cases[] = {
        {3, 0x0020, 0x80, 0x80, 0x80, 0xC00, 0x7777, -0x43, 0x13, 0x23, 0x33},  // grey wins over type 3
        {3, 0, 0x00, 0x80, 0xFF, 0x700, 0x1E, 0, 0, 0, 0},
        {4, 0, 0xFF, 0x80, 0x00, 0x900, 0x28, 0, 0, 0, 0},
        {5, 0, 0xFF, 0x80, 0x00, 0x900, 0x28, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type * 0x100 + k.flags);
        calls.clear();
        const uint32_t p = object(9, k.type, 0x1234, -0x500, -0x777, 2);
        set_half(p + 0x0E, k.flags);
        set_word(p + 0x18, 0x0AAA5555u);
        set_word(p + 0x24, 0x11111);
        set_word(p + 0x28, 0x22222);
        set_word(p + 0x2C, 0x33333);
        set_word(p + 0x68, 0x12);
        set_half(p + 0x44, 5);
        set_halves(rec(9) + 0x64, {0x70, 0x71, 0x72});
        set_byte(rec(9) + 0x63, 0xD0);
        set_halves(rec(9) + 0x58, {0x100, 0x200, 0x300});
        set_half(kObjSides + 4 * 9 + 2, 0x7777);
        call_routine(kLand, rec(9), p);
        EXPECT_EQ(half(p + 0x42), 6u);
        EXPECT_EQ(half(p + 0x44), 0u);
        EXPECT_EQ(half(p + 0x50), 0x100u);
        EXPECT_EQ(word(p + 0x60), k.final_radius);
        EXPECT_EQ(byte(p + 0x09), k.r);
        EXPECT_EQ(byte(p + 0x0A), k.g);
        EXPECT_EQ(byte(p + 0x0B), k.b);
        EXPECT_EQ(side_hit(9), k.hit);
        EXPECT_EQ(sword(rec(9) + 0x1C), k.y);
        EXPECT_EQ(shalf(p + 0x1E), k.y);
        EXPECT_EQ(half(p + 0x1A), 0x1234u);  // x and z follow the record, fractions kept
        EXPECT_EQ(half(p + 0x18), 0x5555u);
        EXPECT_EQ(half(p + 0x22), 0xF889u);
        EXPECT_EQ(word(p + 0x24), 0u);
        EXPECT_EQ(word(p + 0x2C), 0u);
        EXPECT_EQ(word(p + 0x28), 0x22222u);
        EXPECT_EQ(half(rec(9) + 0x64), k.offset);
        EXPECT_EQ(half(rec(9) + 0x66), k.height);
        EXPECT_EQ(half(rec(9) + 0x68), k.radius);
        const bool grey = k.flags != 0;
        EXPECT_EQ(word(p + 0x68), grey ? 0x12u : 0x80000012u);
        EXPECT_EQ(byte(rec(9) + 0x63), grey ? 0xD0u : 0u);
        EXPECT_EQ(half(rec(9) + 0x58), grey ? 0u : 0x100u);
        EXPECT_EQ(half(rec(9) + 0x5A), 0x200u);
        EXPECT_EQ(half(rec(9) + 0x5C), grey ? 0u : 0x300u);
        EXPECT_EQ(count(kMatrix), grey ? 1 : 0);
    }
}

// ---- Frames --------------------------------------------------------------------

class RingFrames : public BlastRing {
protected:
    void SetUp() override {
        BlastRing::SetUp();
        model(kRingHits, [this](CPUState& c) {
            hit_radii.push_back(half(c.gpr[PSX_REG_A1] + 0x50));
            hit_values.push_back(side_hit(byte(c.gpr[PSX_REG_A0] + 0x60)));
        });
    }
    // Frames until the ring leaves state 6 or is released (at most 60).
    int run_ring(uint32_t i) {
        for (int f = 1; f <= 60; ++f) {
            const uint32_t p = word(rec(i) + 0x54);
            call_routine(kLanded, rec(i), p);
            if (word(rec(i) + 0x54) == 0 || half(p + 0x42) != 6) return f;
            colours.push_back(byte(p + 0x09));
        }
        return -1;
    }
    std::vector<uint16_t> hit_radii, hit_values;
    std::vector<uint8_t> colours;
};

TEST_F(RingFrames, EachSortGrowsHoldsAndFades) {
    struct Case {
        uint16_t type, flags;
        int grow, fade;
        uint16_t first_hit, last_hit;
    } cases[] = {{3, 0, 6, 11, 30, 24}, {4, 0, 8, 11, 40, 32}, {3, 0x20, 11, 6, 0x7777, 0x7777 - 11}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type * 0x100 + k.flags);
        hit_radii.clear();
        hit_values.clear();
        colours.clear();
        calls.clear();
        const uint32_t p = object(12, k.type, 0x40, -0x100, 0x80, 2);
        set_half(p + 0x0E, k.flags);
        set_half(kObjSides + 4 * 12 + 2, 0x7777);
        call_routine(kLand, rec(12), p);
        const uint32_t final_radius = word(p + 0x60);
        EXPECT_EQ(run_ring(12), k.grow + 1 + k.fade);
        ASSERT_EQ(hit_radii.size(), static_cast<size_t>(k.grow + 1));
        for (int f = 0; f <= k.grow; ++f) EXPECT_EQ(hit_radii[f], std::min<uint32_t>(0x100 * (f + 1), final_radius));
        EXPECT_EQ(hit_values.front(), k.first_hit);
        EXPECT_EQ(hit_values.back(), k.last_hit);
        EXPECT_EQ(count(kDrawNode), k.grow + 1 + k.fade);
        EXPECT_EQ(word(rec(12) + 0x54), 0u);  // released
        ASSERT_EQ(count(kTypeCount), 1);
        EXPECT_EQ(of(kTypeCount)[0].a0, k.type);
        EXPECT_EQ(of(kRelease)[0].a0, rec(12));
    }
    // The grey fade: 0x80 -> 0x70, 0x62, 0x55, 0x4A, 0x40, 0x38 (gone).
    const std::vector<uint8_t> tail(colours.end() - 5, colours.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x70, 0x62, 0x55, 0x4A, 0x40}));
}

TEST_F(RingFrames, GreyRingOfABoundPartLiesDownAgain) {
    const uint32_t p = object(14, 6, 0, -0x100, 0, 2);
    set_half(p + 0x0E, 0x0021);
    set_half(p + 0x4A, 0x4000);
    call_routine(kLand, rec(14), p);
    EXPECT_EQ(run_ring(14), 18);
    EXPECT_EQ(word(rec(14) + 0x54), p);
    EXPECT_EQ(half(p + 0x42), 0u);
    EXPECT_EQ(half(p + 0x0E), 0x0001u);
    EXPECT_EQ(word(kObjSides + 4 * 14), 0x11223306u);
    EXPECT_EQ(count(kRelease), 0);
    EXPECT_EQ(count(kTypeCount), 0);
}

TEST_F(RingFrames, RingSlidesAndAStrangeSubStateNeverEnds) {
    const uint32_t p = ring(15, 0x300);
    set_half(p + 0x44, 7);
    set_word(p + 0x18, 0x00100000);
    set_word(p + 0x24, 0x00018000);
    set_word(p + 0x2C, static_cast<uint32_t>(-0x20000));
    set_word(p + 0x28, 0x5000);
    for (int f = 0; f < 4; ++f) call_routine(kLanded, rec(15), p);
    EXPECT_EQ(word(p + 0x18), 0x00160000u);
    EXPECT_EQ(sword(p + 0x20), -0x80000);
    EXPECT_EQ(sword(rec(15) + 0x18), 0x16);
    EXPECT_EQ(sword(rec(15) + 0x20), -8);
    EXPECT_EQ(word(p + 0x1C), 0u);
    EXPECT_EQ(half(p + 0x50), 0x300u);
    EXPECT_TRUE(hit_radii.empty());
    EXPECT_EQ(count(kDrawNode), 4);
}

// ---- Hit tests -----------------------------------------------------------------

TEST_F(BlastRing, CharactersAreHitStrictlyInsideTheRadius) {
    // (dx, dy, dz) from the ring; the vertical difference counts double.
    struct Case {
        int dx, dy, dz;
        bool hit;
    } cases[] = {{0x3FF, 0, 0, true},  {0x400, 0, 0, false}, {0, 0, -0x400, false}, {0, 0x1FF, 0, true},
                 {0, -0x200, 0, false}, {0x300, 0, 0x2A5, true}, {0x300, 0, 0x2A6, false}};
    set_byte(kCharCount, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dx * 0x10000 + k.dz + k.dy * 7);
        calls.clear();
        const uint32_t p = ring(10, 0x400);
        place(10, 0x1000, -0x80, 0x2000);
        character(0, 0x1000 - k.dx, -0x80 - k.dy, 0x2000 - k.dz);
        call_routine(kRingHits, rec(10), p);
        EXPECT_EQ(count(kHitReaction), k.hit ? 1 : 0);
    }
}

TEST_F(BlastRing, FiltersDamageStepAndTheHighThrow) {
    set_byte(kCharCount, 4);
    const uint32_t p = ring(10, 0x400, 0x80, 0x80, 0x80);  // equal colours, no grey flag
    uint32_t q[4];
    for (uint32_t n = 0; n < 4; ++n) q[n] = character(n, 0x10, 0, 0);
    set_half(q[0] + 0x0E, 0x0002);   // not a target
    set_word(rec(1) + 0x48, rec(5));  // attached
    set_half(rec(2) + 0x66, 0);       // no height
    call_routine(kRingHits, rec(10), p);
    ASSERT_EQ(count(kHitReaction), 1);
    EXPECT_EQ(of(kHitReaction)[0].a0, rec(10));
    EXPECT_EQ(of(kHitReaction)[0].a1, 3u);
    EXPECT_EQ(word(q[3] + 0x28), 0xFE5C0000u);
    set_byte(p + 0x0B, 0x81);
    call_routine(kRingHits, rec(10), p);
    EXPECT_EQ(word(q[3] + 0x28), 0xFF580000u);
}

TEST_F(BlastRing, DamageStepTakesThreeNeverBelowOne) {
    // health before, maximum -> health after, condition byte
    struct Case {
        int16_t h, m, after;
        uint8_t condition;
    } cases[] = {{10, 120, 7, 2}, {40, 100, 37, 0}, {35, 100, 32, 2}, {3, 100, 1, 2}, {2, 3, 1, 0}, {-5, 100, 1, 2}};
    set_byte(kCharCount, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.h);
        calls.clear();
        const uint32_t p = ring(10, 0x400);
        character(0, 0x2000, 0, 0);
        const uint32_t q = character(1, 0, 0, 0, k.h, k.m);
        set_byte(rec(1) + 0x60, 3);  // the side entry is chosen by the number byte
        set_half(kCharSides + 24 * 3 + 2, static_cast<uint16_t>(k.m));
        set_half(kCharSides + 24 * 3 + 4, static_cast<uint16_t>(k.h));
        set_byte(kCharSides + 24 * 3 + 0x12, 0);
        set_halves(q + 0x42, {7, 1});
        call_routine(kRingHits, rec(10), p);
        EXPECT_EQ(shalf(kCharSides + 24 * 3 + 4), k.after);
        EXPECT_EQ(byte(kCharSides + 24 * 3 + 0x12), k.condition);
        EXPECT_EQ(shalf(kCharSides + 24 * 1 + 4), k.h);
        EXPECT_EQ(count(kHitReaction), 0);
    }
}

TEST_F(BlastRing, ObjectsDropOrBurstWithTheirRadiusAddedToTheDistance) {
    set_byte(kCharCount, 0);
    const uint32_t p = ring(10, 0x500);
    set_byte(rec(10) + 0x6E, 3);
    struct Case {
        uint32_t i;
        uint16_t type, flags, state;
        int x, radius;
        uint32_t hold;
        bool dropped, burst;
    } cases[] = {
        {20, 5, 0x0001, 2, 0x300, 0x3FF, 0, true, false},  // flying container drops, no burst
        {21, 5, 0, 0, 0x300, 0x3FF, 0, false, true},
        {22, 5, 0, 0, 0x300, 0x400, 0, false, false},  // d^2 + e^2 = r^2: out of reach
        {23, 2, 0x0001, 4, 0x100, 0, 0, false, false},  // state 4
        {24, 2, 0x0001, 6, 0x100, 0, 0, false, false},  // another ring
        {25, 2, 0x0001, 9, 0x100, 0, 0, false, false},
        {26, 5, 0x0001, 1, 0x100, 0, rec(0), false, false},  // held
        {27, 1, 0x0001, 5, 0x100, 0, 0, true, false},
        {28, 1, 0, 0, 0x100, 0, 0, false, false},
    };
    for (const Case& k : cases) {
        const uint32_t q = object(k.i, k.type, k.x, 0, 0, k.state);
        set_half(q + 0x0E, k.flags);
        set_half(rec(k.i) + 0x68, static_cast<uint16_t>(k.radius));
        set_word(rec(k.i) + 0x78, k.hold);
    }
    set_half(p + 0x0E, 0x0001);  // the ring's own part is never struck
    call_routine(kRingHits, rec(10), p);
    std::vector<uint32_t> bursts;
    for (const Call& c : of(kBurst)) bursts.push_back(c.a0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.i);
        EXPECT_EQ(half(word(rec(k.i) + 0x54) + 0x42), k.dropped ? 3u : k.state);
        EXPECT_EQ(byte(rec(k.i) + 0x6E), k.dropped ? 3u : 0u);
        EXPECT_EQ(std::count(bursts.begin(), bursts.end(), rec(k.i)), k.burst ? 1 : 0);
    }
    EXPECT_EQ(bursts.size(), 1u);
    EXPECT_EQ(half(p + 0x42), 6u);
}

TEST_F(BlastRing, ABlueRingWearsDownACharacterInItsDamageStep) {
    set_byte(kCharCount, 1);
    const uint32_t q = character(0, 0x80, 0, 0, 100, 120);
    set_halves(q + 0x42, {7, 1});
    const uint32_t p = object(16, 3, 0, -0x100, 0, 2);
    call_routine(kLand, rec(16), p);
    for (int f = 0; f < 30 && word(rec(16) + 0x54); ++f) call_routine(kLanded, rec(16), p);
    EXPECT_EQ(word(rec(16) + 0x54), 0u);
    EXPECT_EQ(shalf(kCharSides + 4), 100 - 7 * 3);  // six growing frames and the hold
    EXPECT_EQ(count(kHitReaction), 0);
}

TEST_F(BlastRing, GreyRingGivesAStatusAlone) {
    set_byte(kCharCount, 4);
    const uint32_t p = ring(10, 0x400, 0x80, 0x80, 0x80);
    set_half(p + 0x0E, 0x0020);
    const uint16_t flags[4] = {0x0600, 0x0A00, 0x2400, 0x0002};
    uint32_t q[4];
    for (uint32_t n = 0; n < 4; ++n) {
        q[n] = character(n, 0x10, 0, 0);
        set_half(q[n] + 0x0E, flags[n]);
        set_half(rec(n) + 0x66, 0);        // height is not looked at
        set_byte(rec(n) + 0x60, 3 - n);    // nor the number byte
    }
    character(4, 0, 0, 0);
    call_routine(kRingHits, rec(10), p);
    EXPECT_EQ(half(q[0] + 0x0E), 0x0100u);
    EXPECT_EQ(half(q[1] + 0x0E), 0x0800u);
    EXPECT_EQ(half(q[2] + 0x0E), 0x2000u);
    EXPECT_EQ(half(q[3] + 0x0E), 0x0002u);
    EXPECT_EQ(byte(kCharSides + 0x14), 0x5Au);
    for (uint32_t n = 1; n < 4; ++n) EXPECT_EQ(byte(kCharSides + 24 * n + 0x14), 0u);
    EXPECT_EQ(count(kHitReaction), 0);
    EXPECT_EQ(count(kBurst), 0);
    EXPECT_EQ(half(word(rec(4) + 0x54) + 0x0E), 0u);  // the count stops at 4
}

// ---- Bombs and containers ------------------------------------------------------

TEST_F(BlastRing, SetUpsMarkTheirPartsAndCountContainers) {
    const uint32_t p = fresh_node();
    set_half(p + 0x0E, 0x8000);
    call_routine(kSetupBombs, 0, p);
    EXPECT_EQ(half(p + 0x0E), 0x8009u);
    set_byte(kContainers, 0xFF);
    call_routine(kSetupContainer, 0, p);
    EXPECT_EQ(half(p + 0x0E), 0x9009u);
    EXPECT_EQ(byte(kContainers), 0u);
}

TEST_F(BlastRing, TypeRoutinesCallTheirStateRoutine) {
    constexpr uint32_t kStubs = 0x80F00000u;
    const uint32_t tables[3] = {0x80079280u, 0x80079294u, 0x800792A8u}, types[3] = {kType3, kType4, kType5};
    for (uint32_t w = 0; w < 20; ++w) {
        set_word(tables[0] + 4 * w, kStubs + 4 * w);
        model(kStubs + 4 * w, {});
    }
    for (uint32_t t = 0; t < 3; ++t)
        for (uint16_t s = 0; s < 6; ++s) {
            calls.clear();
            const uint32_t p = give_part(30, static_cast<uint16_t>(t + 3), s);
            call_routine(types[t], rec(30), p, t + 3, 0xABCD);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].target, kStubs + 4 * (5 * t + s));
            EXPECT_EQ(calls[0].a0, rec(30));
            EXPECT_EQ(calls[0].a1, p);
            EXPECT_EQ(calls[0].a2, t + 3);
            EXPECT_EQ(calls[0].a3, 0xABCDu);
        }
}

TEST_F(BlastRing, HeldBombIsCarriedAndThrownAtTheReleaseFrame) {
    const uint32_t holder_part = give_part(1, 0, 0);
    const uint32_t p = object(31, 4, 0, 0, 0, 1);
    set_word(p + 0x28, static_cast<uint32_t>(-0x80000));
    set_word(rec(31) + 0x70, 0x60000);
    struct Case {
        uint32_t answer;
        uint16_t holder_state;
        bool thrown;
    } cases[] = {{0x7FFF, 0, true}, {0x7FFE, 0, false}, {0xFFFF7FFFu, 0, false}, {0, 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        calls.clear();
        set_word(rec(31) + 0x78, rec(1));
        set_halves(rec(31) + 0x64, {0x10, 0x20});
        set_halves(rec(31) + 0x58, {0x11, 0x22, 0x33});
        set_half(holder_part + 0x42, k.holder_state);
        hold_answer = k.answer;
        call_routine(kHeld4, rec(31), p);
        EXPECT_EQ(half(rec(31) + 0x64), 0x50u);
        EXPECT_EQ(half(rec(31) + 0x66), 0xA0u);
        EXPECT_EQ(of(kHoldPoint)[0].a1, rec(1));
        EXPECT_EQ(count(kThrow), k.thrown ? 1 : 0);
        EXPECT_EQ(count(kMatrix), 1);
        EXPECT_EQ(of(kMatrix)[0].a0, rec(31) + 0x58);
        EXPECT_EQ(of(kMatrix)[0].a1, rec(31) + 4);
        if (k.thrown) {
            EXPECT_EQ(of(kThrow)[0].a2, rec(1));
            EXPECT_EQ(half(rec(31) + 0x58), 0u);
            EXPECT_EQ(half(rec(31) + 0x5A), 0x22u);
            EXPECT_EQ(shalf(rec(31) + 0x5C), trig::atan2(0x60000, 0x80000));
        } else {
            const int a = trig::atan2(-0x300, k.holder_state == 2 ? -0x200 : 0x200);
            EXPECT_EQ(shalf(rec(31) + 0x58), static_cast<int16_t>(-a));
            EXPECT_EQ(half(rec(31) + 0x5A), 0x200u);
            EXPECT_EQ(half(rec(31) + 0x5C), 0u);
            int y = -0x300;
            if (k.holder_state == 2) y -= trig::cosine(static_cast<int16_t>(-a)) * 320 / 4096;
            EXPECT_EQ(sword(rec(31) + 0x1C), y);
        }
    }
}

TEST_F(BlastRing, ThrownBombGoesLooseOnContactOrGround) {
    struct Case {
        uint32_t contact;
        int y;
        bool loose;
    } cases[] = {{0xFFFFFFFFu, -0x200, false}, {7, -0x200, true}, {0xFFFFFFFFu, -0x50, true}, {0xFFFFFFFFu, -0x51, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y * 100 + static_cast<int>(k.contact));
        calls.clear();
        const uint32_t p = object(32, 3, 0, 0, 0, 2);
        set_half(rec(32) + 0x64, 0x50);
        set_word(p + 0x1C, static_cast<uint32_t>(k.y) << 16);
        set_word(p + 0x24, 0x1000);
        set_word(p + 0x2C, 0x2000);
        set_word(rec(32) + 0x70, 0x50000);
        contact = k.contact;
        call_routine(kThrown, rec(32), p);
        EXPECT_EQ(half(p + 0x0E), 1u);
        EXPECT_EQ(half(p + 0x42), k.loose ? 3u : 2u);
        EXPECT_EQ(word(p + 0x24), k.loose ? 0u : 0x1000u);
        EXPECT_EQ(word(p + 0x2C), k.loose ? 0u : 0x2000u);
        EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
        EXPECT_EQ(shalf(rec(32) + 0x5C), trig::atan2(0x50000, 0));
        EXPECT_EQ(count(kMatrix), 1);
    }
}

TEST_F(BlastRing, LandingBombBecomesARingWithItsSound) {
    for (uint32_t hold : {0u, rec(2)}) {
        calls.clear();
        const uint32_t p = object(33, 4, 0x40, -0x90, 0x40, 3);
        set_half(rec(33) + 0x64, 0x50);
        set_word(p + 0x1C, static_cast<uint32_t>(-0x60) << 16);
        set_word(p + 0x28, 0x100000);
        set_word(rec(33) + 0x78, hold);
        call_routine(kLoose, rec(33), p);
        EXPECT_EQ(half(p + 0x42), hold ? 3u : 6u);
        ASSERT_EQ(count(kAudio), 1);
        EXPECT_EQ(of(kAudio)[0].a0, 0x100Bu);
        if (!hold) {
            EXPECT_EQ(word(p + 0x60), 0x900u);
        }
    }
    // Still falling: nothing but the step.
    calls.clear();
    const uint32_t p = object(34, 3, 0, -0x200, 0, 3);
    set_half(rec(34) + 0x64, 0x50);
    set_word(p + 0x1C, static_cast<uint32_t>(-0x200) << 16);
    call_routine(kLoose, rec(34), p);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kMoveContact});
}

TEST_F(BlastRing, ThrownContainerSpinsAndBursts) {
    struct Case {
        uint32_t contact;
        int y, y_after;
        bool burst;
    } cases[] = {{0xFFFFFFFFu, -0x200, -0x200, false}, {9, -0x200, -0x200, true}, {0xFFFFFFFFu, -0x10, -0x45, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y * 100 + static_cast<int>(k.contact));
        calls.clear();
        const uint32_t p = object(35, 5, 0, 0, 0, 2);
        set_half(rec(35) + 0x64, 0x30);
        set_half(rec(35) + 0x5C, 0xFFF0);
        set_half(p + 0x52, 0x40);
        set_word(p + 0x1C, static_cast<uint32_t>(k.y) << 16);
        contact = k.contact;
        call_routine(kThrownBox, rec(35), p);
        EXPECT_EQ(half(rec(35) + 0x5C), 0x30u);
        EXPECT_EQ(sword(rec(35) + 0x1C), k.y_after);
        EXPECT_EQ(shalf(p + 0x1E), k.y_after);
        EXPECT_EQ(count(kBurst), k.burst ? 1 : 0);
        ASSERT_EQ(count(kMatrix), 1);
        EXPECT_EQ(targets().back(), kMatrix);
    }
}

// ---- Resuming and random records -----------------------------------------------

TEST_F(BlastRing, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        set_byte(kCharCount, 3);
        character(0, 0x100, 0, 0);
        const uint32_t q1 = character(1, 0, 0, 0x300, 20, 100);
        set_halves(q1 + 0x42, {7, 1});
        character(2, 0x900, 0, 0);
        object(20, 5, 0x200, 0, 0, 0);
        const uint32_t fly = object(21, 2, 0x300, 0, 0, 2);
        set_half(fly + 0x0E, 1);
        const uint32_t bomb = object(30, 4, 0, -0x200, 0, 3);
        set_half(rec(30) + 0x64, 0x50);
        set_word(bomb + 0x1C, static_cast<uint32_t>(-0x40) << 16);
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
            return run_as(switching, routine, a0, a1, a2, a3);
        };
        run(kLoose, rec(30), bomb);
        for (int f = 0; f < 25 && word(rec(30) + 0x54); ++f) run(kLanded, rec(30), bomb);
        const uint32_t box = object(31, 5, 0, -0x10, 0, 2);
        run(kThrownBox, rec(31), box);
        run(kHeld4, rec(32), object(32, 4, 0, 0, 0, 1));
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 20u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(BlastRing, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x42650);
    const uint32_t routines[] = {kLand, kLanded, kRingHits, kGreyHits, kType3, kType4, kType5, kHeld4,
                                 kThrown, kLoose, kThrownBox, kSetupBombs, kSetupContainer};
    for (uint32_t w = 0; w < 15; ++w) set_word(0x80079280u + 4 * w, kMatrix);
    for (int round = 0; round < 20; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        for (uint32_t a = kNodes; a < kNodes + 0xCC * 8; ++a) set_byte(a, static_cast<uint8_t>(rng()));
        set_byte(kCharCount, static_cast<uint8_t>(rng()));
        hold_answer = rng() & 1 ? 0x7FFF : rng();
        contact = rng();
        for (uint32_t routine : routines) {
            const uint32_t node = kNodes + 0xCC * (rng() % 8), r = rec(4 + rng() % 48);
            if (rng() % 2) set_word(r + 0x54, node);
            set_half(node + 0x42, static_cast<uint16_t>(rng() % 6));  // the type routines' tables end there
            call_routine(routine, r, node, rng());
        }
    }
}

}  // namespace
}  // namespace Tamarind::test
