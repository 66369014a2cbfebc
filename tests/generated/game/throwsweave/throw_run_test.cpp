// The running throw on synthetic records: the launch by kind, the arc and
// its landing with the packed target point, the ground run's turn, glances,
// slowing and end; the catcher's rise, top, fall, roam, catch and release
// (motion steps, angles, view cone, play area, companion, audio, effects
// and the loader step logged stand-ins, the angle turn a model of its
// description).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "throw_flight_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003F3CCu, kRun = 0x8003F518u, kCatchLaunch = 0x8003F784u;
constexpr uint32_t kCatcher = 0x8003F8D8u, kSizes = 0x800788B4u, kRest = 0x800787C4u;
constexpr uint32_t kCompanionModel = 0x80082544u;

int32_t turned(int32_t target, int32_t current, int32_t step) {
    target = static_cast<int16_t>(target);
    current = static_cast<int16_t>(current);
    step = static_cast<int16_t>(step);
    const int32_t d = std::abs(target - current);
    if (d <= step || d >= 0x1000 - step) return target;
    return ((target - current) & 0xFFF) <= 0x7FF ? (current + step) & 0xFFF : (current - step) & 0xFFF;
}

class Running : public FlightMachine {
protected:
    void SetUp() override {
        FlightMachine::SetUp();
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target; });
        model(kTurnToward, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(turned(static_cast<int32_t>(c.gpr[PSX_REG_A0]),
                                                              static_cast<int32_t>(c.gpr[PSX_REG_A1]),
                                                              static_cast<int32_t>(c.gpr[PSX_REG_A2])));
        });
        model(kHeadingTo, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0xFFFF0A00u; });
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        model(kFromBlock, [this](CPUState& c) { c.gpr[PSX_REG_V0] = make_companion(); });
        set_halves(kSizes + 6 * 2, {0x50, 0x120, 0x90});
        set_half(kRest + 2 * 2, static_cast<uint16_t>(-0x48));
    }
    // Object record 8 (type 2) thrown by character 1 with the kind.
    uint32_t launched(uint32_t kind, uint32_t h = 0x300) {
        const uint32_t p = give_part(8, 2, 2);
        set_byte(rec(8) + 0x6D, 2);
        set_word(p + 0x5C, kind);
        place_y(rec(8), p, -0x200);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 16);
        return p;
    }
    void frame(uint32_t kind) { call_routine(kRun, rec(8), word(rec(8) + 0x54), kind); }
    uint32_t make_companion() {
        if (companion_parts == 0) return 0;
        const uint32_t q = give_part(30, 0x25, 1);
        const uint32_t second = fresh_node();
        set_word(q + 4, second);  // the node after it on the list, a part or not
        set_byte(rec(30) + 0x62, static_cast<uint8_t>(companion_parts));
        return rec(30);
    }

    uint32_t target = 3, outside = 0;
    int companion_parts = 2;
};

TEST_F(Running, LaunchByKind) {
    for (uint32_t kind : {0u, 2u, 3u, 4u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        set_half(kObjSides + 4 * 8 + 2, 0x1E);
        const uint32_t p = launched(kind, 0xFFFFFE40u);
        EXPECT_EQ(word(rec(8) + 0x70), 0x600000u);
        EXPECT_EQ(word(rec(8) + 0x74), 0xFFFFFE40u);
        ASSERT_EQ(count(kViewCone), 1);
        EXPECT_EQ(of(kViewCone)[0].a0, rec(1));
        EXPECT_EQ(of(kViewCone)[0].a1, 0xFFFFFE40u);
        EXPECT_EQ(word(rec(8) + 0x7C), 3u);
        EXPECT_EQ(half(rec(8) + 0x64), 0x50u);
        EXPECT_EQ(half(rec(8) + 0x66), 0x120u);
        EXPECT_EQ(half(rec(8) + 0x68), 0x90u);
        EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(-0x1C0) * 0x600);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(-0x1C0) * 0x600);
        EXPECT_EQ(word(p + 0x28), 0xFE800000u);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a1, 0xF3u);
        EXPECT_EQ(of(kEffect)[0].a2, 1u);
        // the catcher's effect comes first and its hits deal 40
        EXPECT_EQ(targets().front(), kind > 2 ? kEffect : kViewCone);
        EXPECT_EQ(half(kObjSides + 4 * 8 + 2), kind > 2 ? 40u : 0x1Eu);
    }
}

TEST_F(Running, TheArcLandsAndAimsAtWhereTheTargetStood) {
    const uint32_t p = launched(0);
    const uint32_t q = give_part(3, 0, 1);
    set_halves(q + 0x1A, {0x123});
    set_halves(q + 0x22, {-5});
    for (int f = 0; f < 3; ++f) {
        calls.clear();
        frame(0);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kMatrix, kMoveContact}));
        EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
        EXPECT_EQ(half(rec(8) + 0x5A), static_cast<uint16_t>(-0x200 * (f + 1)));
        EXPECT_EQ(half(rec(8) + 0x58) | half(rec(8) + 0x5C), 0u);
    }
    place_y(rec(8), p, -0x50 - 0x180 + 0x10);  // the move takes it to exactly -offset
    set_word(p + 0x28, 0x1700000u);
    calls.clear();
    frame(0);
    EXPECT_EQ(shalf(p + 0x1E), -0x48);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x48);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1095u});
    EXPECT_EQ(word(p + 0x28), 0u);
    EXPECT_EQ(word(rec(8) + 0x70), 0x1000000u);
    EXPECT_EQ(word(rec(8) + 0x74), 0x700u);
    EXPECT_EQ(word(rec(8) + 0x7C), 0x0122FFFBu);  // a negative z borrows from x
    ASSERT_EQ(count(kImpact), 1);
    EXPECT_EQ(of(kImpact)[0].a0, rec(8));
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_EQ(half(p + 0x42), 16u);
}

TEST_F(Running, TheRunTurnsTowardThePointAndSlowsToAStop) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        const uint32_t p = launched(kind);
        set_half(p + 0x44, 1);
        set_word(rec(8) + 0x70, 0x1000000u);
        set_word(rec(8) + 0x74, 0x0F80u);
        set_word(rec(8) + 0x7C, (0x800u << 16) | 0x100u);
        set_word(p + 0x24, 0);
        set_word(p + 0x2C, 0);
        int frames = 0;
        while (half(p + 0x42) == 16 && frames < 200) {
            calls.clear();
            const int32_t h = shalf(rec(8) + 0x74);
            const int32_t speed = sword(rec(8) + 0x70);
            frame(kind);
            ++frames;
            EXPECT_EQ(sword(p + 0x24), trig::sine(h) * -(speed / 4096));
            EXPECT_EQ(sword(p + 0x2C), trig::cosine(h) * -(speed / 4096));
            ASSERT_EQ(count(kind == 2 ? kMoveChars : kMoveContact), 1);
            EXPECT_EQ(of(kind == 2 ? kMoveChars : kMoveContact)[0].a2, 0u);
            const int32_t t = trig::atan2(static_cast<int16_t>(0x800 - shalf(p + 0x1A)),
                                          static_cast<int16_t>(0x100 - shalf(p + 0x22))) & 0xFFF;
            EXPECT_EQ(sword(rec(8) + 0x74), static_cast<int16_t>(turned(t, h, -64)));
            EXPECT_EQ(sword(rec(8) + 0x70), speed - (0x80000 >> kind));
        }
        EXPECT_EQ(frames, 32 << kind);
        EXPECT_EQ(half(p + 0x42), 3u);
        EXPECT_EQ(word(rec(8) + 0x70), 0u);
        // the end: its sound, then one loader step
        const std::vector<uint32_t> t = targets();
        ASSERT_GE(t.size(), 2u);
        EXPECT_EQ(std::vector<uint32_t>(t.end() - 2, t.end()), (std::vector<uint32_t>{kAudio, kLoaderStep}));
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1096u});
        EXPECT_EQ(count(kLoaderStep), 1);
    }
}

TEST_F(Running, ContactsGlanceOrEndTheRun) {
    struct Case {
        uint32_t kind, touched;
        bool ends;
    } cases[] = {{0, 10, false}, {1, 51, false}, {0, 2, true}, {2, 0, true}, {2, 3, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind * 100 + k.touched);
        const uint32_t p = launched(k.kind);
        set_half(p + 0x44, 1);
        set_word(rec(8) + 0x70, 0x1000000u);
        set_word(rec(8) + 0x74, 0xFFFF0E00u);
        calls.clear();
        hits = {k.touched};
        frame(k.kind);
        EXPECT_EQ(count(kAtan2), 0);
        EXPECT_EQ(word(rec(8) + 0x74), 0x200u);
        EXPECT_EQ(word(rec(8) + 0x70), 0x1000000u - (0x80000u >> k.kind));
        EXPECT_EQ(half(p + 0x42), k.ends ? 3u : 16u);
        EXPECT_EQ(count(kLoaderStep), k.ends ? 1 : 0);
    }
}

// ---- The catcher ----------------------------------------------------------------

class Catcher : public Running {
protected:
    uint32_t thrown(uint32_t kind) {
        const uint32_t p = launched(kind);
        set_half(p + 0x0E, 0x0011);
        set_word(p + 0x68, 0x1234);
        return p;
    }
};

TEST_F(Catcher, RisesThenFallsUntouchableWithACompanion) {
    struct Case {
        uint32_t kind;
        int parts;
        uint8_t first, second;
    } cases[] = {{3, 2, 0, 0}, {4, 2, 20, 20}, {4, 1, 20, 0}, {4, 0, 0, 0}, {7, 2, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind * 10 + k.parts);
        companion_parts = k.parts;
        set_word(rec(30) + 0x54, 0);
        const uint32_t p = thrown(k.kind);
        set_word(p + 0x28, 0xFFFC0000u);
        scan_result = 1;  // a character touched while rising is not caught
        calls.clear();
        frame(k.kind);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kMatrix, kMove, kScan}));
        EXPECT_EQ(of(kMove)[0].a2, 0x1C0000u);
        EXPECT_EQ(half(p + 0x44), 0u);
        scan_result = 0xFFFFFFFFu;
        set_word(p + 0x28, 0);  // no longer rising: the top
        calls.clear();
        frame(k.kind);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x109Au});
        EXPECT_EQ(half(rec(8) + 0x68), 0x200u);
        EXPECT_EQ(half(rec(8) + 0x64) | half(rec(8) + 0x66), 0u);
        EXPECT_EQ(byte(rec(8) + 0x63), 0xFFu);
        EXPECT_EQ(half(p + 0x0E), 0x0012u);
        EXPECT_EQ(half(p + 0x44), 1u);
        EXPECT_EQ(word(p + 0x68), 0x80001234u);
        ASSERT_EQ(count(kFromBlock), 1);
        EXPECT_EQ(of(kFromBlock)[0].a0, rec(8));
        EXPECT_EQ(of(kFromBlock)[0].a1, kCompanionModel);
        if (k.parts) {
            const uint32_t q = word(rec(30) + 0x54);
            EXPECT_EQ(byte(q + 0x30), k.first);
            EXPECT_EQ(byte(word(q + 4) + 0x30), k.second);
        }
        // falling: set on the ground the frame after it reaches y = 0
        place_y(rec(8), p, -0x10);
        set_word(p + 0x28, 0x100000u);
        frame(k.kind);
        EXPECT_EQ(half(p + 0x44), 1u);
        EXPECT_EQ(shalf(p + 0x1E), 0);
        calls.clear();
        frame(k.kind);
        EXPECT_EQ(half(p + 0x44), 2u);
        EXPECT_EQ(word(p + 0x28), 0u);
        EXPECT_EQ(half(rec(8) + 0x66), 0x400u);
        EXPECT_EQ(count(kImpact), 1);
        EXPECT_EQ(word(rec(8) + 0x70), k.kind == 4 ? 0x300000u : 0xC00000u);
        EXPECT_EQ(half(p + 0x50), k.kind == 4 ? 240u : 150u);
        EXPECT_EQ(of(kMove)[0].a2, 0u);
    }
}

TEST_F(Catcher, RoamsUntilItsTimeIsUp) {
    for (uint32_t kind : {3u, 4u}) {
        SCOPED_TRACE(kind);
        const uint32_t p = thrown(kind);
        set_half(p + 0x44, 2);
        set_half(p + 0x50, kind == 4 ? 240 : 150);
        set_word(rec(8) + 0x70, 0xC00000u);
        set_word(rec(8) + 0x74, 0);
        set_word(rec(8) + 0x18, 0x1000);
        set_word(rec(8) + 0x20, 0xFFFFF000u);
        int frames = 0;
        while (word(rec(8) + 0x54) && frames < 300) {
            calls.clear();
            const int32_t h = shalf(rec(8) + 0x74);
            const int32_t x = sword(rec(8) + 0x18), z = sword(rec(8) + 0x20);
            outside = frames % 3 == 2;
            if (kind == 3 && !outside) randoms.push_back(frames == 0 ? 0u : 0x1234u + frames);
            frame(kind);
            ++frames;
            if (!word(rec(8) + 0x54)) break;
            EXPECT_EQ(sword(p + 0x24), trig::sine(h) * -0xC00);
            if (kind == 4) {
                EXPECT_EQ(of(kHeadingTo)[0].a0, rec(3));
                EXPECT_EQ(of(kHeadingTo)[0].a1, rec(8));
                EXPECT_EQ(sword(rec(8) + 0x74), static_cast<int16_t>(turned(0xA00, h, -64)));
            } else if (outside) {
                EXPECT_EQ(word(rec(8) + 0x74), static_cast<uint32_t>(trig::atan2(x, z) & 0xFFF));
            } else if (frames == 1) {
                EXPECT_EQ(word(rec(8) + 0x74), 0xF00u);  // heading 0, draw 0
            }
            EXPECT_EQ(of(kMove)[0].a2, 0u);
        }
        EXPECT_EQ(frames, kind == 4 ? 241 : 151);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x109Bu});
        ASSERT_EQ(count(kTypeCount), 1);
        EXPECT_EQ(of(kTypeCount)[0].a0, 2u);
        ASSERT_EQ(count(kRelease), 1);
        EXPECT_EQ(count(kMove), 0);
    }
}

TEST_F(Catcher, CatchesTheFirstCharacterTouchedOnTheGround) {
    struct Case {
        uint16_t phase;
        uint32_t touched;
        int8_t type;
        bool caught;
    } cases[] = {{2, 1, 0, true}, {1, 0, 5, true}, {2, 2, 14, false}, {2, 9, 0, false}, {0, 1, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.phase * 100 + k.touched);
        const uint32_t p = thrown(3);
        set_half(p + 0x44, k.phase);
        set_half(p + 0x50, 100);
        set_word(p + 0x28, 0xFFF00000u);
        place_y(rec(8), p, -0x1000);
        set_byte(kCharSides + 24 * (k.touched % 4) + 0x15, static_cast<uint8_t>(k.type));
        set_half(rec(8) + 0x66, 0x400);
        scan_result = k.touched;
        randoms.push_back(0);
        lax_randoms = k.phase != 2;
        calls.clear();
        frame(3);
        randoms.clear();
        EXPECT_EQ(count(kCatch), k.caught ? 1 : 0);
        if (k.caught) {
            EXPECT_EQ(of(kCatch)[0].a0, rec(8));
            EXPECT_EQ(of(kCatch)[0].a1, k.touched);
            const std::vector<uint32_t> heard = sounds();
            EXPECT_EQ(heard, (std::vector<uint32_t>{0x109Bu, 0x109Au}));
            EXPECT_EQ(half(rec(8) + 0x66), 0u);
            EXPECT_EQ(half(p + 0x50), 40u);
        }
    }
}

// ---- Every check switching, random records --------------------------------------

TEST_F(Running, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        for (uint32_t i = 0; i < 4; ++i) give_part(i, 0, 0x30);
        randoms.clear();
        lax_randoms = true;
        for (uint32_t kind : {0u, 1u, 2u, 3u, 4u}) {
            const uint32_t r = rec(8 + kind), p = give_part(8 + kind, 2, 2);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run_as(switching, kLaunch, r, p, rec(1), 0x180 * kind);
            set_half(p + 0x42, 16);
            for (int f = 0; f < 200 && word(r + 0x54) && half(p + 0x42) == 16; ++f) {
                randoms.push_back(static_cast<uint32_t>(f * 77));
                outside = f % 5 == 0;
                scan_result = f == 150 ? 2u : 0xFFFFFFFFu;
                if (f == 20) hits = {20};
                run_as(switching, kRun, r, p, kind);
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 1000u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Running, RandomRecordsNeverFaultTheHost) {
    lax_randoms = true;
    std::mt19937 rng(0x3F518);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        for (uint32_t a = kCharSides; a < kCharSides + 0x100; ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        target = static_cast<uint32_t>(rng() % 3 ? rng() % 52 : rng());
        scan_result = static_cast<uint32_t>(rng() % 3 ? rng() % 8 : rng());
        hits = {static_cast<uint32_t>(rng() % 3 ? rng() % 52 : rng())};
        outside = rng() & 1;
        companion_parts = static_cast<int>(rng() % 3);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 6);
        call_routine(kLaunch, r, p, rec(1), static_cast<uint32_t>(rng()));
        call_routine(kRun, r, p, rng() % 6);
        call_routine(kCatcher, r, p, rng() % 6);
        call_routine(kCatchLaunch, r, p, rec(2), static_cast<uint32_t>(rng()));
    }
}

}  // namespace
}  // namespace Tamarind::test
