// The homing lob on synthetic records: launched as the throw routine leaves
// it at the position of the record the cone search names, flown frame by
// frame through its state routine with the real sprite set-up, shrink and
// type counter (the cone search, arctangent, turn, contact scan, trail,
// strike and audio answered by logged stand-ins).
#include <gtest/gtest.h>

#include <cstdlib>

#include "arcs_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x80041A14u, kFrame = 0x80041B64u, kHitCounts = 0x800DCCE7u;

class HomingLob : public ArcsMachine {
protected:
    // The lob at record 8 (x, z) thrown by character 0 at heading h toward
    // record t (placed at tx, tz).
    uint32_t lob(int x, int z, uint32_t t, int tx, int tz, uint32_t h = 0x300, bool switching = false) {
        if (!word(rec(t) + 0x54)) give_part(t, 0, 1);
        place(t, tx, 0, tz);
        cone_target = static_cast<int32_t>(t);
        const uint32_t p = thrown(kLaunch, 22, 8, 0, h, 2, x, -0x200, z, switching);
        set_byte(rec(8) + 0x6E, 3);
        return p;
    }
    // A character c standing at the lob, of the type, y and health.
    void target(uint32_t c, uint8_t type, int y, int16_t health) {
        set_byte(kCharSides + 24 * c + 0x15, type);
        set_word(rec(c) + 0x1C, static_cast<uint32_t>(y));
        set_half(kCharSides + 24 * c + 4, static_cast<uint16_t>(health));
    }
};

TEST_F(HomingLob, SpeedIsASixteenthOfTheDistanceCapped) {
    const struct {
        int tx, tz;
        uint32_t speed;
    } cases[] = {{100, 0, 0x60000}, {-60, 80, 0x60000}, {5135, 0, 0x1400000}, {5136, 0, 0x1400000},
                 {0, -9000, 0x1400000}, {15, 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tx * 100000 + k.tz);
        clear_world();
        const uint32_t p = lob(0, 0, 2, k.tx, k.tz);
        EXPECT_EQ(word(rec(8) + 0x70), k.speed);
        EXPECT_EQ(word(rec(8) + 0x7C), (static_cast<uint32_t>(k.tx) << 16) + static_cast<uint32_t>(k.tz));
        EXPECT_EQ(word(p + 0x24) | word(p + 0x2C), 0u);  // left to the first frame
    }
}

TEST_F(HomingLob, LaunchMakesASpriteThatMayStrikeItsThrower) {
    give_part(0, 0, 1);
    const uint32_t p = give_part(8, 2, 1);
    place(0, 300, 0, 400);
    place(8, 0, -0x200, 0);
    set_half(p + 0x0E, 0x0041);
    set_half(p + 0x52, 0x1234);
    set_byte(rec(8) + 0x6D, 1);
    call_routine(kLaunch, rec(8), p, rec(0), 0xFFFFF123u);
    // No record in the cone: the thrower's own place, 500 away.
    ASSERT_EQ(count(kViewCone), 1);
    EXPECT_EQ(of(kViewCone)[0].a0, rec(0));
    EXPECT_EQ(of(kViewCone)[0].a1, 0xFFFFF123u);
    EXPECT_EQ(word(rec(8) + 0x7C), (300u << 16) + 400u);
    EXPECT_EQ(word(rec(8) + 0x70), 31u << 16);
    EXPECT_EQ(word(rec(8) + 0x74), 0x123u);
    EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
    EXPECT_EQ(half(kObjSides + 4 * 8), 0x64u);
    EXPECT_EQ(word(p + 0x28), 0xFF480000u);
    EXPECT_EQ(half(p + 0x0E), 0x52u);
    EXPECT_EQ(half(p + 0x52), 0u);
    EXPECT_EQ(half(p + 0x0C), 1u);
    EXPECT_EQ(half(p + 0x16), 0xF9u);
    EXPECT_EQ(byte(kDropCounts + 2), 1u);  // the type it had before the sprite
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10BD});
}

TEST_F(HomingLob, NegativeTargetZBorrowsFromX) {
    const uint32_t p = lob(0, 0, 2, 100, -5);
    EXPECT_EQ(word(rec(8) + 0x7C), (100u << 16) - 5u);
    calls.clear();
    call_routine(kFrame, rec(8), p);
    ASSERT_EQ(count(kAtan2), 1);
    EXPECT_EQ(of(kAtan2)[0].a0, static_cast<uint32_t>(-99));
    EXPECT_EQ(of(kAtan2)[0].a1, 5u);
}

TEST_F(HomingLob, FlightTurnsTowardThePointAndEndsOnTheGround) {
    const uint32_t p = lob(0, 0, 2, 0, -3000, 0x400);
    calls.clear();
    int frames = 0;
    while (half(p + 0x44) == 0 && frames < 40) {
        const int32_t before = static_cast<int32_t>(word(rec(8) + 0x74));
        call_routine(kFrame, rec(8), p);
        ++frames;
        // At most 0x40 a frame toward the point, the velocity from the new
        // heading; the point lies at heading 0 at first.
        const int32_t turned = static_cast<int32_t>(word(rec(8) + 0x74));
        if (frames == 1) { EXPECT_EQ(turned, 0x3C0); }
        EXPECT_LE(std::abs(turned - before), 0x40);
        EXPECT_EQ(sword(p + 0x24), trig::sine(turned) * -(0xBB0000 >> 12));
        EXPECT_EQ(sword(p + 0x2C), trig::cosine(turned) * -(0xBB0000 >> 12));
    }
    // From -0x200 up at 0xB8 a frame, gravity 0x1C: at 0 or below on the 17th.
    EXPECT_EQ(frames, 17);
    EXPECT_GE(shalf(p + 0x1E), 0);
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0u);
    EXPECT_EQ(count(kEffect2), 17);
    EXPECT_EQ(of(kEffect2)[0].a1, 0xF9u);
    EXPECT_EQ(of(kEffect2)[0].a2, 1u);
    EXPECT_EQ(sword(rec(8) + 0x1C), shalf(p + 0x1E));
    EXPECT_EQ(count(kStruck), 0);
}

TEST_F(HomingLob, OnlyACharacterStandingInPlayIsStruck) {
    const struct {
        uint32_t contact;
        uint8_t type;
        int y;
        int16_t health;
        bool struck;
    } cases[] = {{1, 0, 0, 10, true},   {1, 0x0D, 0, -3, true}, {1, 0x0E, 0, 10, false}, {1, 0, -5, 10, false},
                 {1, 0, 0, 0, false},    {3, 0, 0, 1, true},     {6, 0, 0, 10, false},    {0xFFFFFFFFu, 0, 0, 10, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.contact * 1000 + k.type);
        clear_world();
        const uint32_t p = lob(0, 0, 2, 500, 0);
        if (k.contact <= 3) target(k.contact, k.type, k.y, k.health);
        set_byte(kHitCounts + 3, 7);
        scan_result = k.contact;
        calls.clear();
        call_routine(kFrame, rec(8), p);
        EXPECT_EQ(half(p + 0x44), k.struck ? 1u : 0u);
        EXPECT_EQ(byte(kHitCounts + 3), k.struck ? 8u : 7u);
        EXPECT_EQ(sounds(), k.struck ? std::vector<uint32_t>{0x10BE} : std::vector<uint32_t>{});
        ASSERT_EQ(count(kStruck), k.struck ? 1 : 0);
        if (k.struck) { EXPECT_EQ(of(kStruck)[0].a0, k.contact); }
    }
}

TEST_F(HomingLob, HitCounterWrapsAndOnlyCreditedCharactersCount) {
    // 255 + 1 is 0 in the byte.
    const uint32_t p = lob(0, 0, 2, 500, 0);
    target(1, 0, 0, 5);
    scan_result = 1;
    set_byte(kHitCounts + 3, 255);
    call_routine(kFrame, rec(8), p);
    EXPECT_EQ(byte(kHitCounts + 3), 0u);
    // A credited byte outside 1..4 raises nothing, the strike still ends the
    // flight.
    for (uint32_t credited : {0u, 1u, 4u, 5u, 0xFFu}) {
        SCOPED_TRACE(credited);
        clear_world();
        const uint32_t q = lob(0, 0, 2, 500, 0);
        target(1, 0, 0, 5);
        set_byte(rec(8) + 0x6E, static_cast<uint8_t>(credited));
        for (uint32_t k = 0; k < 6; ++k) set_byte(kHitCounts + k, 0x40);
        set_byte(kHitCounts + 0xFF, 0x40);
        call_routine(kFrame, rec(8), q);
        for (uint32_t k : {0u, 1u, 2u, 3u, 4u, 5u, 0xFFu})
            EXPECT_EQ(byte(kHitCounts + k), k == credited && k - 1 <= 3 ? 0x41u : 0x40u) << k;
        EXPECT_EQ(half(q + 0x44), 1u);
        EXPECT_EQ(count(kStruck), 1);
    }
}

TEST_F(HomingLob, ShrinksAwayAndOtherSubStatesIdle) {
    const uint32_t p = lob(0, 0, 2, 500, 0);
    set_half(p + 0x44, 1);
    int f = 0;
    while (word(rec(8) + 0x54) != 0 && f < 20) {
        call_routine(kFrame, rec(8), p);
        ++f;
    }
    EXPECT_EQ(f, 12);
    EXPECT_EQ(count(kRelease), 1);
    for (uint16_t sub : {uint16_t{2}, uint16_t{0x7FFF}, uint16_t{0xFFFF}}) {
        clear_world();
        const uint32_t q = lob(0, 0, 2, 500, 0);
        set_half(q + 0x44, sub);
        calls.clear();
        const std::vector<uint8_t> before(ram + 0xDB000, ram + 0x160000);
        call_routine(kFrame, rec(8), q);
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
    }
}

TEST_F(HomingLob, EveryCheckResumesToTheSameResult) {
    expect_switching_changes_nothing([&](bool switching) {
        const uint32_t p = lob(100, 200, 2, -1500, 2500, 0x9A0, switching);
        target(1, 0, 0, 5);
        for (int f = 0; f < 40; ++f) {
            scan_result = f == 9 ? 1u : f == 4 ? 6u : 0xFFFFFFFFu;
            run_as(switching, kFrame, rec(8), p);
        }
    });
}

TEST_F(HomingLob, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x41B64);
    for (int round = 0; round < 60; ++round) {
        uint32_t r = 0;
        const uint32_t p = scramble(rng, r);
        set_half(p + 0x44, static_cast<uint16_t>(rng() % 3));
        call_routine(kLaunch, r, p, rec(rng() % 52), rng());
        call_routine(kFrame, r, p);
        set_half(p + 0x44, static_cast<uint16_t>(rng() % 3));
        call_routine(kFrame, r, p);
    }
}

}  // namespace
}  // namespace Tamarind::test
