// The weaving throw on synthetic records: the launch by kind, the weave's
// wave, wander and dive frame by frame, the hops by kind, the rest, and the
// slam's landing with both quakes (motion steps, angles, nearest search,
// dive aim, knock-up, audio and effects logged stand-ins).
#include <gtest/gtest.h>

#include <random>

#include "throw_flight_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003EC98u, kWeave = 0x8003ED40u, kSlamLaunch = 0x8003F070u, kSlam = 0x8003F100u;
constexpr uint32_t kPlayFlags = 0x800DB0E4u, kShakeCount = 0x800DB0F8u;

class Weaving : public FlightMachine {
protected:
    void SetUp() override {
        FlightMachine::SetUp();
        model(kNearest, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest; });
        model(kKnockUp, [this](CPUState&) { hit_values.push_back(half(kObjSides + 4 * 8 + 2)); });
        set_half(kObjSides + 4 * 8 + 2, 0x1E);
    }
    // Object record 8 (type 2, ground offset 0x40, owner character 2) thrown
    // with the kind at heading h, high above the ground.
    uint32_t launched(uint32_t kind, uint32_t h = 0xFFFFFF00u) {
        const uint32_t p = give_part(8, 2, 2);
        set_half(rec(8) + 0x64, 0x40);
        set_byte(rec(8) + 0x6D, 3);
        set_byte(rec(8) + 0x6E, 3);
        set_word(rec(8) + 0x74, h);
        set_half(p + 0x50, 9);
        set_word(p + 0x5C, kind);
        place_y(rec(8), p, -0x4000);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(2), h);
        set_half(p + 0x42, 7);
        return p;
    }
    void frame(uint32_t kind) { call_routine(kWeave, rec(8), word(rec(8) + 0x54), kind); }

    uint32_t nearest = 1;
    std::vector<uint16_t> hit_values;
};

TEST_F(Weaving, LaunchByKind) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = launched(kind);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x108Eu});
        EXPECT_EQ(word(rec(8) + 0x70), 0x1000000u);
        EXPECT_EQ(half(p + 0x50), 0u);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a0, rec(8));
        EXPECT_EQ(of(kEffect)[0].a1, 0xFFu);
        EXPECT_EQ(of(kEffect)[0].a2, 2u);
        EXPECT_EQ(count(kSine), 0);
    }
    for (uint32_t kind : {3u, 4u, 0xFFu}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = launched(kind, 0x2C0);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x108Fu});
        EXPECT_EQ(word(rec(8) + 0x70), 0x1C00000u);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(0x2C0) * 0x1C00);
        EXPECT_EQ(word(p + 0x28), 0x1400000u);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x2C0) * 0x1C00);
        EXPECT_EQ(half(p + 0x50), 9u);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a1, 0xFFu);
        EXPECT_EQ(of(kEffect)[0].a2, 2u);
    }
}

TEST_F(Weaving, TheWeaveWavesWandersThenDives) {
    const uint32_t p = launched(2);
    const uint32_t draws[] = {0x7FFF, 0, 0x1234, 0x0200, 0x03FF};
    for (int k = 0; k < 32; ++k) randoms.push_back(draws[k % 5]);
    int32_t heading = -0x100;
    for (int f = 1; f <= 47; ++f) {
        SCOPED_TRACE(f);
        calls.clear();
        frame(2);
        EXPECT_EQ(half(p + 0x50), f);
        EXPECT_EQ(sword(p + 0x28), -trig::cosine((f - 1) << 8) * 0xC00);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(static_cast<int16_t>(heading)) * 0x1000);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(static_cast<int16_t>(heading)) * 0x1000);
        EXPECT_EQ(half(rec(8) + 0x58), static_cast<uint16_t>(f * 0x174));
        EXPECT_EQ(half(rec(8) + 0x5A), static_cast<uint16_t>(f * 0x111));
        EXPECT_EQ(half(rec(8) + 0x5C), static_cast<uint16_t>(f * 0x84));
        EXPECT_EQ(count(kMoveChars), 1);
        EXPECT_EQ(of(kMoveChars)[0].a2, 0u);
        EXPECT_EQ(count(kRandom), f >= 16 ? 1 : 0);
        if (f >= 16) heading = static_cast<int16_t>(heading) + static_cast<int32_t>(draws[(f - 16) % 5] & 0x3FF) - 0x200;
        EXPECT_EQ(sword(rec(8) + 0x74), heading);
        EXPECT_EQ(half(p + 0x44), 0u);
    }
    calls.clear();
    frame(2);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x108Fu});
    ASSERT_EQ(count(kAimDive), 1);
    const Call aim = of(kAimDive)[0];
    EXPECT_EQ(std::vector<uint32_t>({aim.a0, aim.a1, aim.a2, aim.a3}),
              std::vector<uint32_t>({rec(8), 1u, 0x1C00000u, 0x1800000u}));
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
    EXPECT_EQ(count(kRandom), 0);
    // the dive moves against the characters, without gravity; so does any
    // sub-state but the weave's and the hop's
    for (uint16_t phase : {1, 2, 0x7FFF, 0x8000}) {
        set_half(p + 0x44, phase);
        calls.clear();
        frame(2);
        EXPECT_EQ(targets(), std::vector<uint32_t>{kMoveChars});
        EXPECT_EQ(of(kMoveChars)[0].a2, 0u);
    }
}

TEST_F(Weaving, DiveAtTheOwnerOrNobody) {
    for (uint32_t who : {2u, 8u}) {
        SCOPED_TRACE(who);
        const uint32_t p = launched(1, 0x123);
        set_half(p + 0x50, 47);
        nearest = who;
        calls.clear();
        frame(1);
        if (who == 2) {  // the owner: straight on along the heading
            EXPECT_EQ(count(kAimDive), 0);
            EXPECT_EQ(word(rec(8) + 0x70), 0x1C00000u);
            EXPECT_EQ(sword(p + 0x24), -trig::sine(0x123) * 0x1C00);
            EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x123) * 0x1C00);
            EXPECT_EQ(word(p + 0x28), 0x1800000u);
        } else {  // nobody in range: aimed at itself
            ASSERT_EQ(count(kAimDive), 1);
            EXPECT_EQ(of(kAimDive)[0].a1, 8u);
        }
        EXPECT_EQ(half(p + 0x44), 1u);
    }
}

TEST_F(Weaving, ContactsHopAsOftenAsTheKindAllows) {
    struct Case {
        uint32_t kind;
        uint16_t done;  // hops already made
        int hops;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {2, 2, 0}, {1, 5, 0}};
    set_half(rec(10) + 0x66, 0x100);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind * 10 + k.done);
        const uint32_t p = launched(k.kind);
        set_half(p + 0x44, 1);
        set_half(p + 0x52, k.done);
        set_word(p + 0x28, 0x1800000u);
        int hops = 0;
        for (int f = 0; f < 8 && half(p + 0x42) == 7; ++f) {
            calls.clear();
            hits = {10};
            frame(k.kind);
            if (half(p + 0x42) != 7) break;
            ++hops;
            EXPECT_EQ(word(rec(8) + 0x7C), 10u);
            EXPECT_EQ(word(rec(8) + 0x70), 0u);
            EXPECT_EQ(shalf(p + 0x1E), -0x40 - 1 - 0x100);
            EXPECT_EQ(sword(rec(8) + 0x1C), -0x141);
            EXPECT_EQ(word(p + 0x28), 0xFF200000u);
            EXPECT_EQ(word(p + 0x24) | word(p + 0x2C), 0u);
            EXPECT_EQ(half(p + 0x44), 0xFFFFu);
            EXPECT_EQ(half(p + 0x52), k.done + hops);
            if (hops > 1) {  // a hopping frame drifts after the record under gravity
                EXPECT_EQ(of(kFollow)[0].a1, rec(10));
                EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
            }
        }
        EXPECT_EQ(hops, k.hops);
        // the last contact rests the object where it is, in the air
        EXPECT_EQ(half(p + 0x42), 3u);
        EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
        EXPECT_LT(shalf(p + 0x1E), -0x40);
        EXPECT_EQ(half(rec(8) + 0x58) | half(rec(8) + 0x5C), 0u);
        EXPECT_EQ(of(kMatrix).back().a0, rec(8) + 0x58);
    }
}

TEST_F(Weaving, TheGroundEndsTheWeaveButCharactersDoNot) {
    const uint32_t p = launched(2);
    hits = {1};
    frame(2);  // a character touched while weaving: the weave goes on
    EXPECT_EQ(half(p + 0x42), 7u);
    EXPECT_EQ(half(p + 0x44), 0u);
    EXPECT_EQ(half(p + 0x52), 0u);
    set_half(p + 0x50, 10);  // in a dip of the wave
    place_y(rec(8), p, -0x48);
    frame(2);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(shalf(p + 0x1E), -0x40);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x40);
    EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
}

// ---- The slam and its quakes ----------------------------------------------------

class Slam : public Weaving {
protected:
    struct Char {
        int y;
        uint16_t flags;
        int8_t type;
        bool part;
    };
    void characters(std::initializer_list<Char> chars) {
        uint32_t i = 0;
        for (const Char& c : chars) {
            set_word(rec(i) + 0x54, 0);
            if (c.part) set_half(give_part(i, 0, 0x30) + 0x0E, c.flags);
            set_word(rec(i) + 0x1C, static_cast<uint32_t>(c.y));
            set_byte(kCharSides + 24 * i + 0x15, static_cast<uint8_t>(c.type));
            set_byte(kCharSides + 24 * i + 0x14, 7);
            ++i;
        }
    }
    std::vector<uint32_t> knocked() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kKnockUp)) {
            EXPECT_EQ(c.a0, rec(8));
            out.push_back(c.a1);
        }
        return out;
    }
    uint16_t flags_of(uint32_t i) const { return half(word(rec(i) + 0x54) + 0x0E); }
};

TEST_F(Slam, FliesStraightUntilTheGround) {
    const uint32_t p = launched(3, 0x400);
    calls.clear();
    frame(3);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kOrient, kMoveContact}));
    EXPECT_EQ(of(kMoveContact)[0].a2, 0u);
    EXPECT_EQ(word(p + 0x28), 0x1400000u);
    EXPECT_EQ(half(p + 0x42), 7u);
    EXPECT_EQ(word(kPlayFlags) & 0x1000000u, 0u);
}

TEST_F(Slam, TheSmallQuakeKnocksUpEveryGroundedCharacterAndJumpsIdleObjects) {
    set_word(kPlayFlags, 0x201);
    // objects: idle of types 1 and 5 jump; type 0, type 6, held and partless do not
    const std::pair<uint16_t, uint16_t> objects[] = {{1, 0}, {5, 0}, {0, 0}, {6, 0}, {2, 1}};
    for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t q = give_part(20 + k, objects[k].first, objects[k].second);
        set_word(rec(20 + k) + 0x70, 0x5555);
        set_word(q + 0x24, 7);
    }
    const uint32_t p = launched(3);
    characters({{0, 0x0701, 0, true}, {-5, 0, 0, true}, {0, 0x0002, 0, true}, {0, 0x2000, 0xE, true}});
    set_byte(rec(8) + 0x6D, 4);  // the owner, character 3, is knocked up too
    place_y(rec(8), p, -0x30);
    calls.clear();
    frame(3);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1090u});
    EXPECT_EQ(word(kPlayFlags), 0x1000201u);
    EXPECT_EQ(word(kShakeCount), 0x1Eu);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(shalf(p + 0x1E), -0x40);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x40);
    EXPECT_EQ(word(rec(8) + 0x70) | word(p + 0x24) | word(p + 0x2C), 0u);
    EXPECT_EQ(word(p + 0x28), 0x1400000u);  // the vertical speed stays
    EXPECT_EQ(knocked(), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(hit_values, (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(half(kObjSides + 4 * 8 + 2), 0x1Eu);
    for (uint32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const uint32_t q = word(rec(20 + k) + 0x54);
        const bool jumps = k < 2;
        EXPECT_EQ(half(q + 0x42), jumps ? 3u : objects[k].second);
        EXPECT_EQ(word(q + 0x28), jumps ? 0xFF740000u : 0u);
        EXPECT_EQ(word(q + 0x24), jumps ? 0u : 7u);
        EXPECT_EQ(word(rec(20 + k) + 0x70), jumps ? 0u : 0x5555u);
    }
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(byte(kCharSides + 24 * i + 0x14), 7u);
    EXPECT_EQ(byte(rec(8) + 0x6E), 3u);
}

TEST_F(Slam, TheLargeQuakeSparesTheOwnerAndMarksTheOthers) {
    struct Case {
        std::vector<Char> chars;
        uint8_t owner;
        std::vector<uint32_t> knocked;
        std::vector<bool> marked;
    } cases[] = {
        // grounded, in the air, grounded but no target, the owner
        {{{0, 0x0701, 0, true}, {-5, 0x0100, 0, true}, {0, 0x0002, 0, true}, {0, 0, 0, true}}, 4, {0},
         {true, true, true, false}},
        // type 0xE, status 0x2000, no first part, grounded
        {{{0, 0, 0xE, true}, {0, 0x2000, 0, true}, {0, 0, 0, false}, {0, 0x0800, 0, true}}, 0, {3},
         {false, false, false, true}},
    };
    const std::vector<uint8_t> low(ram, ram + 0x40);
    for (const Case& k : cases) {
        const uint32_t p = launched(4);
        characters({k.chars[0], k.chars[1], k.chars[2], k.chars[3]});
        set_byte(rec(8) + 0x6D, k.owner);
        place_y(rec(8), p, 0);
        calls.clear();
        hit_values.clear();
        frame(4);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1091u});
        EXPECT_EQ(word(kShakeCount), 0xB4u);
        EXPECT_NE(word(kPlayFlags) & 0x1000000u, 0u);
        EXPECT_EQ(half(p + 0x42), 3u);
        EXPECT_EQ(knocked(), k.knocked);
        EXPECT_EQ(hit_values, std::vector<uint16_t>(k.knocked.size(), 0));
        EXPECT_EQ(half(kObjSides + 4 * 8 + 2), 0x1Eu);
        EXPECT_EQ(byte(rec(8) + 0x6E), 0u);
        for (uint32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(byte(kCharSides + 24 * i + 0x14), k.marked[i] ? 0xB4u : 7u);
            if (!k.chars[i].part) continue;
            EXPECT_EQ(flags_of(i), k.marked[i] ? ((k.chars[i].flags & 0xD0FFu) | 0x0800u) : k.chars[i].flags);
        }
    }
    EXPECT_TRUE(std::vector<uint8_t>(ram, ram + 0x40) == low);  // nothing written through a missing part
}

// ---- Every check switching, random records --------------------------------------

TEST_F(Weaving, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        for (uint32_t i = 0; i < 4; ++i) give_part(i, 0, 0x30);
        give_part(30, 1, 0);
        set_half(rec(12) + 0x66, 0x80);
        randoms.clear();
        for (int k = 0; k < 3 * 32; ++k) randoms.push_back(static_cast<uint32_t>(k * 0x135));
        for (uint32_t kind : {0u, 1u, 2u, 3u, 4u}) {
            const uint32_t r = rec(8 + kind), p = give_part(8 + kind, 2, 2);
            set_half(r + 0x64, 0x40);
            set_byte(r + 0x6D, 2);
            set_word(r + 0x74, 0x100 * kind);
            place_y(r, p, kind < 3 ? -0x3000 : -0x200);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run_as(switching, kLaunch, r, p, rec(1), 0x100 * kind);
            set_half(p + 0x42, 7);
            for (int f = 0; f < 60 && half(p + 0x42) == 7; ++f) {
                if (f == 50 || f == 52) hits = {12};
                run_as(switching, kWeave, r, p, kind);
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 300u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Weaving, RandomRecordsNeverFaultTheHost) {
    lax_randoms = true;
    std::mt19937 rng(0x3ED40);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        for (uint32_t a = kCharSides; a < kCharSides + 0x100; ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        nearest = static_cast<uint32_t>(rng() % 3 ? rng() % 52 : rng());
        hits = {static_cast<uint32_t>(rng() % 3 ? rng() % 52 : rng()), static_cast<uint32_t>(rng())};
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 6);
        call_routine(kLaunch, r, p, rec(1), rng());
        call_routine(kWeave, r, p, rng() % 6);
        call_routine(kSlam, r, p, 3 + rng() % 3);
        call_routine(kSlamLaunch, r, p, rec(1), static_cast<uint32_t>(rng()));
    }
}

}  // namespace
}  // namespace Tamarind::test
