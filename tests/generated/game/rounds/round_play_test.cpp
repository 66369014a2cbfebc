// The in-game frame driver (round phase 1) and the play-area clamp and
// test, run through the phase table on records and side entries set up by
// the tests, their callees faked.
#include <gtest/gtest.h>

#include "generated/game/screens/screen_machine.h"
#include "runtime/core/cpu_timing.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kClamp = 0x8001A10Cu, kOutside = 0x8001A2FCu;
constexpr uint32_t kUpdate = 0x800296E8u;

class RoundPlay : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        set_half(kPhase, 1);
        set_byte(kCount, 4);
        for (uint32_t i = 0; i < 4; ++i) set_half(side(i) + 4, 100);
    }
    std::vector<uint32_t> updated() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kUpdate)) out.push_back(c.a0);
        return out;
    }
    bool ended() const { return half(kPhase) == 2; }
};

TEST_F(RoundPlay, CharactersRunForwardOnOddFramesAndBackwardOnEvenOnes) {
    set_word(kTimer, 3000);
    set_word(kFrameCounter, 0);  // the frame makes it 1
    frame();
    EXPECT_EQ(updated(), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kUpdate, kUpdate, kUpdate, kUpdate, 0x80037E18u, 0x8002FB50u,
                                                0x80034AFCu, 0x80043EB8u}))
        << "object update, contacts, (clamp), stage pass, effects";
    calls.clear();
    frame();
    EXPECT_EQ(updated(), (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_EQ(word(kTimer), 2998u);
    EXPECT_FALSE(ended());

    // No characters: nobody is updated in either order, and the round ends.
    for (uint32_t odd : {0u, 1u}) {
        set_half(kPhase, 1);
        set_byte(kCount, 0);
        set_word(kFrameCounter, odd);
        calls.clear();
        frame();
        EXPECT_TRUE(updated().empty());
        EXPECT_TRUE(ended());
    }
}

TEST_F(RoundPlay, TheCounterRisesEvery450TimerFramesWhileTheGateIsBelowTwo) {
    set_word(kTimer, 3600);
    set_byte(kPlay + 0x1CDA, 250);
    set_byte(kPlay + 0x1CDB, 1);
    std::vector<int32_t> raised_at;
    uint8_t counter = byte(kPlay + 0x1CDA);
    while (!ended()) {
        frame();
        if (byte(kPlay + 0x1CDA) != counter) {
            raised_at.push_back(static_cast<int32_t>(word(kTimer)));
            counter = byte(kPlay + 0x1CDA);
        }
        ASSERT_LT(word(kFrameCounter), 4000u);
    }
    EXPECT_EQ(raised_at, (std::vector<int32_t>{3150, 2700, 2250, 1800, 1350, 900, 450}));
    EXPECT_EQ(byte(kPlay + 0x1CDA), 1u) << "250 + 7 wraps at 256";
    EXPECT_EQ(word(kTimer), 0u) << "the frame the timer reaches 0 ends the round";
    EXPECT_EQ(half(kStep), 0u);

    // Gate at 2: no raise.
    set_half(kPhase, 1);
    set_word(kTimer, 451);
    set_byte(kPlay + 0x1CDB, 2);
    frame();
    EXPECT_EQ(byte(kPlay + 0x1CDA), 1u);
}

TEST_F(RoundPlay, RuleByteFFNeverEndsTheRoundOnTimeNorRaisesTheCounter) {
    set_byte(kRule, 0xFF);
    set_word(kTimer, 451);
    for (int f = 0; f < 460; ++f) frame();
    EXPECT_FALSE(ended());
    EXPECT_EQ(static_cast<int32_t>(word(kTimer)), -9);
    EXPECT_EQ(byte(kPlay + 0x1CDA), 0u);
    // Any other rule byte lets the timer end it at 0.
    set_byte(kRule, 0x80);
    set_word(kTimer, 1);
    set_byte(0x800CE65Eu, 1);
    set_half(kStep, 5);
    frame();
    EXPECT_TRUE(ended());
    EXPECT_EQ(half(kStep), 0u);
    EXPECT_EQ(byte(0x800CE65Eu), 0u);
}

TEST_F(RoundPlay, TheRoundEndsWhenAllButOneCharacterAreOut) {
    struct Case {
        uint8_t count;
        std::vector<int> out;       // indices with +4 at 0
        std::vector<int> type14;    // indices of type 14
        bool ends;
    } cases[] = {
        {0, {}, {}, true},           {1, {}, {}, true},         {2, {}, {}, false},
        {2, {1}, {}, true},          {4, {0, 1}, {}, false},    {4, {0, 1, 3}, {}, true},
        {4, {0}, {2, 3}, true},      {4, {}, {0, 1, 2}, false}, {4, {1}, {0, 3}, false},
    };
    for (const Case& c : cases) {
        set_half(kPhase, 1);
        set_half(kStep, 3);
        set_word(kTimer, 1000);
        set_byte(kCount, c.count);
        for (uint32_t i = 0; i < 4; ++i) {
            set_half(side(i) + 4, 100);
            set_byte(side(i) + 0x15, 3);
        }
        for (int i : c.out) set_half(side(i) + 4, 0);
        for (int i : c.type14) set_byte(side(i) + 0x15, 14);
        frame();
        EXPECT_EQ(ended(), c.ends) << "count " << int(c.count) << " out " << c.out.size() << " type14 "
                                   << c.type14.size();
        EXPECT_EQ(half(kStep), c.ends ? 0u : 3u);
    }
}

// ---- Play-area clamp and test ------------------------------------------------

struct Placed {
    int32_t x, z;
    int16_t r;
};

// The clamp's result by the rule, with the test's trig models.
Placed clamped(bool disc, Placed p) {
    auto round12 = [](int32_t v) { return (v < 0 ? v + 0xFFF : v) >> 12; };
    auto s16 = [](int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)); };
    if (disc) {
        const int32_t d = 6000 - p.r;
        if (!(d * d < p.x * p.x + p.z * p.z)) return p;
        const int32_t a = static_cast<int16_t>(trig::atan2(p.z, p.x));
        return {s16(round12(trig::cosine(a) * d)), s16(round12(trig::sine(a) * d)), p.r};
    }
    if (p.x - p.r < -5000) p.x = s16(p.r - 5000);
    else if (p.x + p.r > 5000) p.x = s16(5000 - p.r);
    if (p.z - p.r < -7500) p.z = s16(p.r - 7500);
    else if (p.z + p.r > 7500) p.z = s16(7500 - p.r);
    return p;
}

class PlayArea : public ScreenMachine {
protected:
    // Record k placed with a part node; flags as given.
    void place(uint32_t k, Placed p, uint32_t hold = 0, uint16_t part_flags = 0, bool part = true) {
        const uint32_t r = rec(k);
        set_word(r + 0x18, static_cast<uint32_t>(p.x));
        set_word(r + 0x1C, 0x1234);
        set_word(r + 0x20, static_cast<uint32_t>(p.z));
        set_half(r + 0x68, static_cast<uint16_t>(p.r));
        set_word(r + 0x48, hold);
        const uint32_t node = 0x80150000u + 0x100u * k;
        set_word(r + 0x54, part ? node : 0);
        set_half(node + 0xE, part_flags);
        set_half(node + 0x1A, 0xAAAA);
        set_half(node + 0x22, 0xBBBB);
    }
    Placed at(uint32_t k) const {
        return {static_cast<int32_t>(word(rec(k) + 0x18)), static_cast<int32_t>(word(rec(k) + 0x20)),
                static_cast<int16_t>(half(rec(k) + 0x68))};
    }
};

TEST_F(PlayArea, TheClampPutsActiveRecordsBackOnTheEdgeByTheRule) {
    struct Case {
        bool disc;
        Placed p;
        Placed expect;
    } cases[] = {
        {true, {6000, 0, 0}, {6000, 0, 0}},             // exactly on the circle: stays
        {true, {7000, 0, 100}, {5900, 0, 100}},          // outside: onto the circle of 6000 - r
        {true, {1000, -1, 5659}, {341, 0, 5659}},        // sine x 341 = -2046: rounds to 0, not -1
        {true, {-5000, 5000, 0}, {0, 0, 0}},             // a diagonal (expected from the rule)
        {false, {4900, -7400, 100}, {4900, -7400, 100}}, // on both edges: stays
        {false, {6000, -8000, 100}, {4900, -7400, 100}}, // past a corner: both axes in one frame
        {false, {-9000, 9000, 50}, {-4950, 7450, 50}},
        {false, {70000, 0, -30000}, {-30536, 0, -30000}},  // 35000 kept to 16 bits
    };
    for (const Case& c : cases) {
        const Placed want = c.p.x == -5000 ? clamped(true, c.p) : c.expect;
        EXPECT_EQ(clamped(c.disc, c.p).x, want.x);
        place(0, c.p);
        set_word(kPlay + 0x54, c.disc ? 0x80000001u : 0x80000000u);
        call_routine(kClamp, kPlay);
        EXPECT_EQ(at(0).x, want.x) << c.p.x << "," << c.p.z << " disc " << c.disc;
        EXPECT_EQ(at(0).z, want.z) << c.p.x << "," << c.p.z << " disc " << c.disc;
        const bool moved = want.x != c.p.x || want.z != c.p.z;
        const uint32_t node = word(rec(0) + 0x54);
        // Written only when the record moves: on the disc both axes, on the
        // rectangle the axis that moves.
        const bool wrote_x = c.disc ? moved : want.x != c.p.x, wrote_z = c.disc ? moved : want.z != c.p.z;
        EXPECT_EQ(half(node + 0x1A), wrote_x ? static_cast<uint16_t>(want.x) : 0xAAAAu);
        EXPECT_EQ(half(node + 0x22), wrote_z ? static_cast<uint16_t>(want.z) : 0xBBBBu);
        EXPECT_EQ(word(rec(0) + 0x1C), 0x1234u) << "the height is never touched";
        // The test answers by the same rule, flags or not.
        place(0, c.p, 1);
        EXPECT_EQ(call_routine(kOutside, rec(0)), moved ? 1u : 0u);
    }
}

TEST_F(PlayArea, HeldRecordsRecordsWithoutPartsAndFlaggedPartsAreLeftAlone) {
    set_word(kPlay + 0x54, 0);
    place(5, {9000, 0, 0}, 7);                 // word +0x48 set
    place(17, {9000, 0, 0}, 0, 0, false);      // no part node
    place(30, {9000, 0, 0}, 0, 0x10);          // part flag 0x10
    place(51, {9000, 0, 0}, 0, 0x0F);          // the last record, other flags: clamped
    call_routine(kClamp, kPlay);
    for (uint32_t k : {5u, 17u, 30u}) {
        EXPECT_EQ(at(k).x, 9000) << k;
        EXPECT_EQ(call_routine(kOutside, rec(k)), 1u) << k;
    }
    EXPECT_EQ(at(51).x, 5000);
    EXPECT_TRUE(calls.empty()) << "the rectangle needs no angle";
}

// The disc's squares are the guest's multiplies: hi and lo are left with
// the last product (the test's (6000 - r)^2, the clamp's last sine or
// cosine step when it moves a record, else its (6000 - r)^2), and each
// product's wait is guest time. The rectangle multiplies nothing.
TEST_F(PlayArea, TheDiscsSquaresGoThroughTheMultiplyUnit) {
    constexpr uint32_t kUntouched = 0xDEADBEEFu;
    struct Case {
        bool disc;
        Placed p;
        uint32_t test_lo, clamp_lo;
    } cases[] = {
        {true, {3000, 4000, 100}, 5900u * 5900u, 5900u * 5900u},
        {true, {-30000, 2000, -20000}, 26000u * 26000u, 0},  // moved: the clamp's last step
        {false, {9000, 0, 100}, kUntouched, kUntouched},
    };
    for (const Case& c : cases) {
        set_word(kPlay + 0x54, c.disc ? 1u : 0u);
        place(0, c.p);
        ctx.hi = ctx.lo = kUntouched;
        const uint64_t before = psx_cycle_count;
        call_routine(kOutside, rec(0));
        const uint64_t spent = psx_cycle_count - before;
        EXPECT_EQ(ctx.lo, c.test_lo) << c.p.x;
        EXPECT_EQ(ctx.hi, c.disc ? 0u : kUntouched) << c.p.x;
        // The disc's three blocks are 32 cycles of instructions and loads;
        // the rectangle's way is shorter and has no multiply.
        const uint32_t waits = psx_mult_latency_s(c.p.x) + psx_mult_latency_s(c.p.z) +
                               psx_mult_latency_s(6000 - c.p.r);
        if (c.disc) {
            EXPECT_EQ(spent, 32u + waits) << c.p.x;
        }

        place(0, c.p);
        ctx.hi = ctx.lo = kUntouched;
        call_routine(kClamp, kPlay);
        if (c.clamp_lo == 0) {
            // The record moved: lo is its last axis step, sine x (6000 - r).
            const int32_t a = static_cast<int16_t>(trig::atan2(c.p.z, c.p.x));
            const int64_t step = int64_t{trig::sine(a)} * (6000 - c.p.r);
            EXPECT_EQ(ctx.lo, static_cast<uint32_t>(step));
            EXPECT_EQ(ctx.hi, static_cast<uint32_t>(static_cast<uint64_t>(step) >> 32));
        } else {
            EXPECT_EQ(ctx.lo, c.clamp_lo) << c.p.x;
        }
    }
}

}  // namespace
}  // namespace Tamarind::test
