// The trailing throw on synthetic records: the launch by kind, the flight
// dropping its trail of falling sprites (through the real free record
// search and sprite spawner) and its landing, kind 3's own drops and the
// timer they raise on a struck character, kind 4's swing, and the kind-3
// flight's entry pieces entered alone and with their fall-through refused
// (motion steps, angles, the falling update, audio and effects logged
// stand-ins).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "throw_flight_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003FBF8u, kTrail = 0x8003FD5Cu, kKind3Launch = 0x8003FEA8u;
constexpr uint32_t kKind3 = 0x8003FF44u, kKind4Launch = 0x80040078u, kKind4 = 0x800400B8u;
constexpr uint32_t kSounds = 0x80010A4Cu;

class Trailing : public FlightMachine {
protected:
    void SetUp() override {
        FlightMachine::SetUp();
        model(kFalling, [this](CPUState& c) { c.gpr[PSX_REG_V0] = falling_result; });
        set_halves(kSounds, {0x1301, 0x1302, 0x1303, 0x1304, 0x1305});
    }
    // Object record 8 (type 2, ground offset 0x40) thrown by character 1.
    uint32_t launched(uint32_t kind, uint32_t h = 0x1C0) {
        const uint32_t p = give_part(8, 2, 2);
        set_half(rec(8) + 0x64, 0x40);
        set_byte(rec(8) + 0x6E, 2);
        set_word(p + 0x5C, kind);
        set_halves(p + 0x1A, {0x345});
        set_halves(p + 0x22, {-0x123});
        place_y(rec(8), p, -0x1000);
        set_word(p + 0x24, 7);
        set_word(p + 0x2C, 7);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 19);
        return p;
    }
    void frame(uint32_t kind) { call_routine(kTrail, rec(8), word(rec(8) + 0x54), kind); }
    // The records in use other than 8 (the drops), in record order.
    std::vector<uint32_t> drops() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 4; i < 52; ++i)
            if (i != 8 && word(rec(i) + 0x54)) out.push_back(rec(i));
        return out;
    }
    void expect_landed(uint32_t p) {
        EXPECT_EQ(shalf(p + 0x1E), -0x40);
        EXPECT_EQ(sword(rec(8) + 0x1C), -0x40);
        EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
        EXPECT_EQ(half(p + 0x42), 3u);
        EXPECT_EQ(half(p + 0x0E) & 2u, 0u);
    }

    uint32_t falling_result = 0xFFFFFFFFu;
};

TEST_F(Trailing, LaunchByKind) {
    struct Case {
        uint32_t kind, speed, code;
        bool velocity;
    } cases[] = {{0, 0x1400000, 0xF5, true}, {1, 0x1400000, 0xF5, true}, {2, 0x1C00000, 0xF5, true},
                 {3, 0x1400000, 0xFF, true}, {4, 0x1C00000, 0xF5, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        calls.clear();
        const uint32_t p = launched(k.kind);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1301u + k.kind});
        EXPECT_EQ(word(rec(8) + 0x70), k.speed);
        EXPECT_EQ(sword(p + 0x24), k.velocity ? trig::sine(0x1C0) * -static_cast<int32_t>(k.speed >> 12) : 7);
        EXPECT_EQ(sword(p + 0x2C), k.velocity ? trig::cosine(0x1C0) * -static_cast<int32_t>(k.speed >> 12) : 7);
        EXPECT_EQ(word(p + 0x28), 0xFF000000u);
        EXPECT_EQ(half(p + 0x0E) & 2u, 2u);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a0, rec(8));
        EXPECT_EQ(of(kEffect)[0].a1, k.code);
        EXPECT_EQ(of(kEffect)[0].a2, 5u);
    }
}

TEST_F(Trailing, TheFlightDropsATrailOnEvenFramesAndRestsOnLanding) {
    for (uint32_t kind : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(kind);
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        const uint32_t p = launched(kind);
        size_t made = 0;
        for (int t = 1; t <= 19; ++t) {
            calls.clear();
            place_y(rec(8), p, -0x1000);
            frame(kind);
            EXPECT_EQ(targets()[0], kOrient);
            EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
            EXPECT_EQ(half(p + 0x50), t);
            const bool drop = t % 2 == 0 && (kind != 0 || t > 12);
            ASSERT_EQ(drops().size(), made + (drop ? 1 : 0)) << t;
            if (!drop) continue;
            const uint32_t d = drops()[made++];
            const uint32_t q = word(d + 0x54);
            EXPECT_EQ(half(q + 0x16), 0xF5u);
            EXPECT_EQ(half(q + 0x44), 0xFFFFu);
            EXPECT_EQ(half(q + 0x42), 19u);
            EXPECT_EQ(word(q + 0x5C), 0u);
            EXPECT_EQ(word(q + 0x24) | word(q + 0x28) | word(q + 0x2C), 0u);
            EXPECT_EQ(shalf(q + 0x1A), shalf(p + 0x1A));
        }
        EXPECT_EQ(made, kind == 0 ? 3u : 9u);
        // the landing frame (an even count) drops nothing
        place_y(rec(8), p, -0x40 - 0x100);
        set_word(p + 0x28, 0x1000000u);
        frame(kind);
        EXPECT_EQ(drops().size(), made);
        expect_landed(p);
    }
}

TEST_F(Trailing, DroppedObjectsFall) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        const uint32_t q = give_part(20, 1, 19);
        set_half(q + 0x44, 0xFFFF);
        set_half(q + 0x50, 7);
        calls.clear();
        call_routine(kTrail, rec(20), q, kind);
        EXPECT_EQ(targets(), std::vector<uint32_t>{kFalling});
        EXPECT_EQ(of(kFalling)[0].a0, rec(20));
        EXPECT_EQ(of(kFalling)[0].a1, q);
    }
}

TEST_F(Trailing, KindThreeDropsItsOwnAndTheyRaiseAStruckCharactersTimer) {
    const uint32_t p = launched(3);
    place_y(rec(8), p, -0x1000);
    frame(3);
    EXPECT_TRUE(drops().empty());
    frame(3);
    ASSERT_EQ(drops().size(), 1u);
    const uint32_t q = word(drops()[0] + 0x54);
    EXPECT_EQ(half(q + 0x16), 0xFFu);
    EXPECT_EQ(word(q + 0x5C), 3u);
    EXPECT_EQ(half(q + 0x44), 0xFFFFu);
    // no free record: nothing dropped, nothing marked, the flight goes on
    fill_records();
    set_word(rec(8) + 0x54, p);
    frame(3);
    frame(3);
    EXPECT_EQ(half(p + 0x50), 4u);
    EXPECT_EQ(half(p + 0x42), 19u);
    for (uint32_t i = 4; i < 52; ++i)
        if (i != 8) set_word(rec(i) + 0x54, 0);
    // a drop of kind 3 striking record r
    for (uint32_t i = 0; i < 4; ++i) set_half(give_part(i, 0, 0x30) + 0x50, static_cast<uint16_t>(0xFFF0 + i));
    const std::pair<uint32_t, int> cases[] = {{0, 0}, {3, 3}, {4, -1}, {51, -1}, {0xFFFFFFFFu, -1}};
    for (auto [r, raised] : cases) {
        SCOPED_TRACE(r);
        const uint32_t d = give_part(20, 1, 19);
        set_half(d + 0x44, 0xFFFF);
        set_word(d + 0x5C, 3);
        falling_result = r;
        std::vector<uint16_t> before;
        for (uint32_t i = 0; i < 4; ++i) before.push_back(half(word(rec(i) + 0x54) + 0x50));
        calls.clear();
        call_routine(kTrail, rec(20), d, 3);
        EXPECT_EQ(targets(), std::vector<uint32_t>{kFalling});
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(half(word(rec(i) + 0x54) + 0x50),
                      static_cast<int>(i) == raised ? static_cast<uint16_t>(before[i] + 0x3C) : before[i]);
    }
    EXPECT_EQ(half(word(rec(0) + 0x54) + 0x50), 0x2Cu);  // wrapped past 0xFFFF
    // the kind-3 flight lands as the others
    place_y(rec(8), p, -0x30);
    set_word(p + 0x28, 0x100000u);
    frame(3);
    expect_landed(p);
}

TEST_F(Trailing, KindFourSwingsAcrossItsPathAndDropsEveryFrame) {
    const uint32_t p = launched(4, 0x1C0);
    set_word(rec(8) + 0x74, 0x1C0);
    for (int f = 1; f <= 6; ++f) {
        SCOPED_TRACE(f);
        const int32_t x = shalf(p + 0x1A), z = shalf(p + 0x22);
        set_word(p + 0x28, 0);
        place_y(rec(8), p, -0x1000);
        frame(4);
        EXPECT_EQ(half(p + 0x50), static_cast<uint16_t>(0x100 * f));
        const int32_t w = (trig::cosine(0x100 * f) * 600) >> 12;
        const int32_t sx = static_cast<int16_t>(x + ((trig::cosine(0x1C0) * w) >> 12));
        const int32_t sz = static_cast<int16_t>(z - ((trig::sine(0x1C0) * w) >> 12));
        const int32_t vx = trig::sine(0x1C0) * -(0x1C00000 >> 12), vz = trig::cosine(0x1C0) * -(0x1C00000 >> 12);
        // the shift, then the move by the new velocity (its fraction aside)
        EXPECT_LE(std::abs(shalf(p + 0x1A) - static_cast<int16_t>(sx + (vx >> 16))), 1);
        EXPECT_LE(std::abs(shalf(p + 0x22) - static_cast<int16_t>(sz + (vz >> 16))), 1);
        EXPECT_EQ(sword(p + 0x24), vx);
        EXPECT_EQ(sword(p + 0x2C), vz);
        EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
        EXPECT_EQ(drops().size(), static_cast<size_t>(f));
        EXPECT_EQ(word(rec(8) + 0x74), 0x1C0u);
    }
    for (uint32_t d : drops()) EXPECT_EQ(word(word(d + 0x54) + 0x5C), 0u);
    place_y(rec(8), p, -0x30);
    frame(4);
    EXPECT_EQ(drops().size(), 6u);
    expect_landed(p);
    calls.clear();
    const uint32_t d = drops()[0];
    call_routine(kTrail, d, word(d + 0x54), 4);  // a drop handed to kind 4 falls too
    EXPECT_EQ(targets(), std::vector<uint32_t>{kFalling});
}

TEST_F(Trailing, KindFourShiftsTheRecordWordsWithTheHalves) {
    const uint32_t p = launched(4, 0x1C0);
    set_word(rec(8) + 0x74, 0xFFFF0400u);  // read as a signed halfword
    set_word(rec(8) + 0x70, 0);            // no velocity: the move keeps the shift
    model(kMoveContact, {});
    frame(4);
    const int32_t w = (trig::cosine(0x100) * 600) >> 12;
    EXPECT_EQ(shalf(p + 0x1A), static_cast<int16_t>(0x345 + ((trig::cosine(0x400) * w) >> 12)));
    EXPECT_EQ(shalf(p + 0x22), static_cast<int16_t>(-0x123 - ((trig::sine(0x400) * w) >> 12)));
    EXPECT_EQ(sword(rec(8) + 0x18), shalf(p + 0x1A));
    EXPECT_EQ(sword(rec(8) + 0x20), shalf(p + 0x22));
    EXPECT_EQ(word(p + 0x24) | word(p + 0x2C), 0u);
}

// ---- The kind-3 flight's pieces ---------------------------------------------------

class Pieces : public Trailing {
protected:
    // Enters the piece at `entry` inside the kind-3 flight's frame (its saved
    // registers 0x11, 0x22, 0x33 and the return to the test), with the
    // function's registers live: s0 = part, s1 = record, s2 = 3. A stand-in
    // caller opens the frame, as the flight's start does, and goes on there.
    void enter(uint32_t entry, uint32_t v0, uint32_t v1, bool switching = false) {
        sp0 = ctx.gpr[PSX_REG_SP];
        stub(kOpener, [this, entry, v0, v1](CPUState& c) {
            const uint32_t sp = c.gpr[PSX_REG_SP] - 0x28;
            set_word(sp + 0x14, 0x77);
            set_word(sp + 0x18, 0x11);
            set_word(sp + 0x1C, 0x22);
            set_word(sp + 0x20, 0x33);
            set_word(sp + 0x24, c.gpr[PSX_REG_RA]);
            c.gpr[PSX_REG_SP] = sp;
            c.gpr[PSX_REG_S0] = part;
            c.gpr[PSX_REG_S1] = rec(20);
            c.gpr[PSX_REG_S2] = 3;
            c.gpr[PSX_REG_A0] = rec(20);  // as the piece before the call leaves it
            c.gpr[PSX_REG_V0] = v0;
            c.gpr[PSX_REG_V1] = v1;
            c.gpr[PSX_REG_RA] = entry;
        });
        calls.clear();
        if (switching) {
            const SwitchedCall o = switching_call(kOpener);
            EXPECT_TRUE(o.returned) << std::hex << entry << " " << o.fatal;
        } else {
            const Outcome o = call(kOpener);
            EXPECT_TRUE(o.returned) << std::hex << entry << " " << o.fatal;
        }
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp0);
        EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x11u);
        EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x22u);
        EXPECT_EQ(ctx.gpr[PSX_REG_S2], 0x33u);
        ctx.gpr[PSX_REG_SP] = sp0;
    }
    static constexpr uint32_t kOpener = 0x80FE0100u;
    void SetUp() override {
        Trailing::SetUp();
        part = give_part(20, 1, 19);
        drop = give_part(21, 1, 19);
        for (uint32_t i = 0; i < 4; ++i) set_half(give_part(i, 0, 0x30) + 0x50, static_cast<uint16_t>(0x100 * i));
    }
    std::vector<uint16_t> timers() const {
        std::vector<uint16_t> out;
        for (uint32_t i = 0; i < 4; ++i) out.push_back(half(word(rec(i) + 0x54) + 0x50));
        return out;
    }
    uint32_t sp0 = 0, part = 0, drop = 0;
};

TEST_F(Pieces, EachEntryRunsOnFromItsAddress) {
    struct Case {
        uint32_t entry, v0, v1, falling;
        bool falls, marks;
        int raised;  // the character whose timer gains 60, or -1
    } cases[] = {
        {0x80040004u, 0, 0, 0, false, false, -1},
        {0x80040008u, rec(21), 0, 0, false, true, -1},
        {0x80040008u, 0, 0, 0, false, false, -1},
        {0x80040014u, 0, 0, 0, false, true, -1},
        {0x80040018u, 0, 0, 2, true, true, 2},
        {0x8004001Cu, 0, 0, 1, true, false, 1},
        {0x80040020u, 0, 0, 7, true, false, -1},
        {0x80040024u, 3, 0, 0, false, false, 3},
        {0x80040028u, 0, 9, 0, false, false, 0},
        {0x8004002Cu, 0, 1, 0, false, false, 1},
        {0x80040030u, 1, 2, 0, false, false, 2},
        {0x80040030u, 0, 2, 0, false, false, -1},
        {0x80040034u, 0, 3, 0, false, false, 3},
        {0x80040038u, 1u << 7, 0, 0, false, false, 1},
        {0x8004005Cu, 0, 0, 0, false, false, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.entry) + " " + std::to_string(k.v0));
        set_word(drop + 0x5C, 0);
        const std::vector<uint16_t> before = timers();
        falling_result = k.falling;
        // the pieces that mark take the drop's first part in v0; each also
        // runs with every check switching away and back, to the same end
        const uint32_t v0 = k.entry == 0x80040014u || k.entry == 0x80040018u ? drop : k.v0;
        const std::vector<uint8_t> start(ram + 0xDB000, ram + 0x160000);
        enter(k.entry, v0, k.v1, true);
        const std::vector<uint8_t> switched(ram + 0xDB000, ram + 0x160000);
        std::copy(start.begin(), start.end(), ram + 0xDB000);
        enter(k.entry, v0, k.v1);
        EXPECT_TRUE(switched == std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
        EXPECT_EQ(count(kFalling), k.falls ? 1 : 0);
        if (k.falls) {
            EXPECT_EQ(of(kFalling)[0].a0, rec(20));
            EXPECT_EQ(of(kFalling)[0].a1, part);
        }
        EXPECT_EQ(word(drop + 0x5C), k.marks ? 3u : 0u);
        const std::vector<uint16_t> after = timers();
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(after[i], static_cast<int>(i) == k.raised ? before[i] + 0x3C : before[i]) << i;
        if (k.entry == 0x80040004u) {
            EXPECT_EQ(word(sp0 - 0x28 + 0x14), 0u);
        }
    }
}

TEST_F(Pieces, RefusedFallThroughsGoThroughTheDispatcherAlike) {
    auto run = [&](bool refused) {
        if (refused)
            for (uint32_t e : {0x80040008u, 0x8004001Cu, 0x80040020u, 0x8004002Cu, 0x80040030u, 0x8004005Cu})
                refuse_native(e);
        falling_result = 2;
        enter(0x80040018u, drop, 0);
        return std::make_pair(timers(), word(drop + 0x5C));
    };
    set_half(word(rec(2) + 0x54) + 0x50, 0x10);
    const auto native = run(false);
    set_half(word(rec(2) + 0x54) + 0x50, 0x10);
    set_word(drop + 0x5C, 0);
    const int before = refused_runs();
    const auto refused = run(true);
    EXPECT_EQ(native, refused);
    EXPECT_EQ(native.first[2], 0x4Cu);
    EXPECT_GE(refused_runs() - before, 4);
}

// ---- Every check switching, random records --------------------------------------

TEST_F(Trailing, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        for (uint32_t i = 0; i < 4; ++i) give_part(i, 0, 0x30);
        for (uint32_t kind : {0u, 2u, 3u, 4u}) {
            const uint32_t r = rec(8 + kind), p = give_part(8 + kind, 2, 2);
            set_half(r + 0x64, 0x40);
            set_word(p + 0x5C, kind);
            place_y(r, p, -0x1800);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run_as(switching, kLaunch, r, p, rec(1), 0x200 * kind);
            set_half(p + 0x42, 19);
            for (int f = 0; f < 40; ++f) {
                falling_result = f % 4 == 1 ? 1u : 0xFFFFFFFFu;
                for (uint32_t i = 4; i < 52; ++i) {
                    const uint32_t q = word(rec(i) + 0x54);
                    if (q && half(q + 0x42) == 19) run_as(switching, kTrail, rec(i), q, word(q + 0x5C));
                }
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 500u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Trailing, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x3FD5C);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        falling_result = static_cast<uint32_t>(rng() % 3 ? rng() % 8 : rng());
        hits = {static_cast<uint32_t>(rng())};
        nodes_left = static_cast<int>(rng() % 3);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 8);
        call_routine(kLaunch, r, p, rec(1), static_cast<uint32_t>(rng()));
        call_routine(kTrail, r, p, rng() % 6);
        call_routine(kKind3, r, p, 3);
        call_routine(kKind4, r, p, 4);
        call_routine(kKind3Launch, r, p, rec(1), static_cast<uint32_t>(rng()));
        call_routine(kKind4Launch, r, p, rec(1), 0);
    }
}

}  // namespace
}  // namespace Tamarind::test
