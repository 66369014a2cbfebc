// Special throws end to end: a character in a special-throw state lets go
// of its object through the real throw routine, whose launch slot (the
// game's table, filled as its data holds it) sends the object to its
// launch routine, and the real per-frame object pass then flies it frame
// by frame through the object state table, with the real motion steps,
// free record search, sprite spawner and falling sprites underneath, until
// nothing is left in a special-throw state. Audio, hits, effects, the
// contact scans and the routines of other parts of the game are logged
// stand-ins; random numbers come from a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "throw_flight_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kThrow = 0x800387A8u, kLaunchTable = 0x800791DCu, kStateTable = 0x80079208u;
// The loose objects' type routine: a row of the game's (the bombs'), stood in for.
constexpr uint32_t kTypeRoutines = 0x80079140u, kLoose = 0x80042184u, kSizes = 0x800788B4u;
constexpr uint32_t kRestLevels = 0x800787C4u, kPlayFlags = 0x800DB0E4u;

// The game's launch slots and per-frame routines by object state.
constexpr uint32_t kLaunches[18] = {0x8003EC98u, 0x80040270u, 0x8003D500u, 0x8003AB80u, 0x80041194u, 0x8003C068u,
                                    0x8003C458u, 0x8003CD84u, 0x8003E104u, 0x8003F3CCu, 0x8003B2ACu, 0x80040B94u,
                                    0x8003FBF8u, 0x8003B76Cu, 0x80041588u, 0x80041A14u, 0x80041D90u, 0x80041EA0u};
constexpr uint32_t kPerFrame[18] = {0x8003ED40u, 0x80040388u, 0x8003D824u, 0x8003ACA8u, 0x8004127Cu, 0x8003C128u,
                                    0x8003C574u, 0x8003CEA4u, 0x8003E210u, 0x8003F518u, 0x8003B3ECu, 0x80040CA4u,
                                    0x8003FD5Cu, 0x8003B898u, 0x800415DCu, 0x80041B64u, 0x80041E30u, 0x80041F54u};

class Scenario : public FlightMachine {
protected:
    void SetUp() override {
        FlightMachine::SetUp();
        // the real motion steps, falling sprites and throw routine run
        for (uint32_t t : {kMove, kMoveContact, kMoveChars, kOrient, kFalling, kTypeCount, kFollow, kAimDive, kOutside})
            unstub(t);
        for (uint32_t t : {kCoordSetup, kImpact, kKnockUp, kCatch, kLoaderStep, kLoose}) model(t, {});
        answer(kNearest, 2);
        answer(kViewCone, 2);
        answer(kFromBlock, 0);
        for (uint32_t k = 0; k < 18; ++k) set_word(kLaunchTable + 4 * k, kLaunches[k]);
        for (uint32_t s = 7; s <= 24; ++s) set_word(kStateTable + 4 * s, kPerFrame[s - 7]);
        for (uint32_t t = 0; t < 8; ++t) {
            set_word(kTypeRoutines + 4 * t, kLoose);
            set_halves(kSizes + 6 * t, {0x40, 0x100, 0x80});
            set_half(kRestLevels + 2 * t, static_cast<uint16_t>(-0x40));
        }
        set_halves(0x80010A34u, {0x1201, 0x1202, 0x1203, 0x1204, 0x1205});
        set_halves(0x80010A4Cu, {0x1301, 0x1302, 0x1303, 0x1304, 0x1305});
        set_byte(0x800DB0C9u, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            give_part(i, 0, 0);
            set_half(kCharSides + 24 * i + 4, 100);
            set_word(rec(i) + 0x18, 0x400 * i);
            set_word(rec(i) + 0x20, 0x300);
        }
    }
    // Character 1 in state 0x19 + slot, of the kind, lets go of object 10.
    uint32_t throw_from(uint32_t slot, uint32_t kind) {
        set_half(word(rec(1) + 0x54) + 0x42, static_cast<uint16_t>(0x19 + slot));
        set_half(rec(1) + 0x5A, 0x200);
        set_byte(kCharSides + 24 + 0x17, static_cast<uint8_t>(kind));
        const uint32_t p = give_part(10, 2, 1);
        set_word(rec(10) + 0x78, rec(1));
        set_word(rec(1) + 0x78, rec(10));
        set_word(rec(10) + 0x1C, static_cast<uint32_t>(-0x300));
        set_half(rec(10) + 0x64, 0x40);
        set_half(rec(10) + 0x66, 0x100);
        set_half(rec(10) + 0x68, 0x80);
        call_routine(kThrow, rec(10), p, rec(1));
        return p;
    }
    // Records 4..51 whose first part is in a special-throw state.
    int special() const {
        int n = 0;
        for (uint32_t i = 4; i < 52; ++i) {
            const uint32_t q = word(rec(i) + 0x54);
            if (q && half(q + 0x42) >= 7 && half(q + 0x42) <= 24) ++n;
        }
        return n;
    }
    // Object passes until nothing is in a special-throw state; how many ran
    // until the thrown object (record 10, part p) left its state.
    int fly(uint32_t p, bool switching = false, int limit = 800) {
        int frames = 0, thrown = -1;
        while (special() && frames < limit) {
            run_as(switching, kUpdate, 0, 0);
            set_word(0x800CE624u, word(0x800CE624u) + 1);  // the frame counter
            ++frames;
            const uint16_t s = half(p + 0x42);
            if (thrown < 0 && (word(rec(10) + 0x54) != p || s < 7 || s > 24)) thrown = frames;
        }
        return thrown;
    }
};

TEST_F(Scenario, EachThrowFliesFromTheThrowToItsEnd) {
    struct Case {
        const char* what;
        uint32_t slot, kind;
        int least, most;  // frames of the flight
        std::function<void(uint32_t part)> check;
    } cases[] = {
        {"weave", 0, 0, 49, 200,
         [this](uint32_t p) {
             EXPECT_EQ(sounds().front(), 0x108Eu);
             EXPECT_EQ(half(p + 0x42), 3u);
             EXPECT_EQ(shalf(p + 0x1E), -0x40);
         }},
        {"slam", 0, 3, 1, 20,
         [this](uint32_t p) {
             EXPECT_NE(word(kPlayFlags) & 0x1000000u, 0u);
             EXPECT_EQ(half(p + 0x42), 3u);
             EXPECT_EQ(count(kKnockUp), 4);
         }},
        {"air burst", 5, 0, 18, 18, [this](uint32_t) { EXPECT_GE(count(kTpage), 1); }},
        {"air burst, kind 2", 5, 2, 8, 8, [this](uint32_t) { EXPECT_GE(count(kTpage), 1); }},
        {"bounce", 6, 0, 2, 600, [this](uint32_t p) { EXPECT_LE(half(p + 0x42), 5u); }},
        {"dive", 7, 1, 2, 600, [this](uint32_t) { EXPECT_GE(count(kRelease), 2); }},
        {"run", 9, 0, 33, 200,
         [this](uint32_t p) {
             EXPECT_EQ(half(p + 0x42), 3u);
             const std::vector<uint32_t> t = targets();
             const auto at = std::find(t.begin(), t.end(), kLoaderStep);
             ASSERT_NE(at, t.end());
             EXPECT_EQ(count(kLoaderStep), 1);
             EXPECT_EQ(sounds().back(), 0x1096u);
         }},
        {"catcher", 9, 3, 152, 400,
         [this](uint32_t) {
             EXPECT_EQ(word(rec(10) + 0x54), 0u);
             EXPECT_EQ(sounds().back(), 0x109Bu);
         }},
        {"trail", 12, 1, 3, 300,
         [this](uint32_t p) {
             EXPECT_EQ(half(p + 0x42), 3u);
             EXPECT_GE(count(kTpage), 1);  // drops were made, and all have fallen and gone
         }},
        {"trail, kind 3", 12, 3, 3, 300, [this](uint32_t) { EXPECT_GE(count(kTpage), 1); }},
        {"trail, kind 4", 12, 4, 3, 300, [this](uint32_t) { EXPECT_GE(count(kTpage), 2); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (uint32_t i = 4; i < 52; ++i) {
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, 0);
            set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        }
        set_word(kPlayFlags, 0);
        calls.clear();
        lax_randoms = true;
        const uint32_t p = throw_from(k.slot, k.kind);
        EXPECT_EQ(half(p + 0x42), k.slot + 7);
        EXPECT_EQ(word(p + 0x5C), k.kind);
        EXPECT_EQ(byte(rec(10) + 0x6E), 2u);
        const int frames = fly(p);
        EXPECT_EQ(special(), 0);
        EXPECT_GE(frames, k.least);
        EXPECT_LE(frames, k.most);
        k.check(p);
        // from then on a loose object goes to its type's routine
        if (word(rec(10) + 0x54) == p && half(p + 0x42) == 3) {
            calls.clear();
            call_routine(kUpdate);
            ASSERT_EQ(count(kLoose), 1);
            EXPECT_EQ(of(kLoose)[0].a0, rec(10));
            EXPECT_EQ(of(kLoose)[0].a2, 2u);
        }
    }
}

TEST_F(Scenario, EveryCheckResumesToTheSameResult) {
    const std::vector<uint8_t> start(ram, ram + 0x200000);
    auto scenario = [&](bool switching) {
        std::copy(start.begin(), start.end(), ram);
        calls.clear();
        next_node = 0;
        lax_randoms = true;
        randoms.clear();
        for (auto [slot, kind] : {std::pair<uint32_t, uint32_t>{0, 1}, {0, 4}, {9, 1}, {9, 4}, {12, 0}, {12, 3}}) {
            for (int k = 0; k < 200; ++k) randoms.push_back(static_cast<uint32_t>(k * 0x2F1));
            fly(throw_from(slot, kind), switching, 300);
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 500u);
    EXPECT_TRUE(plain.second == switched.second);
}

}  // namespace
}  // namespace Tamarind::test
