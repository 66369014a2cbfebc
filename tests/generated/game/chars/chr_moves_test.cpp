// The shared angle, movement and search routines of the characters' code
// on synthetic records: the bounded turn, headings from direction bits and
// back, the heading between records, the movement step with gravity, and
// the two reach searches.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kHeadingOf = 0x8002B668u, kBitsOf = 0x8002B730u, kTurn = 0x8002B7C0u;
constexpr uint32_t kObjectAhead = 0x8002B834u, kCharacterNear = 0x8002BA4Cu;
constexpr uint32_t kHeadingTo = 0x8002BBB8u, kFace = 0x8002BC00u, kMove = 0x8002BCB4u;

class ChrMoves : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        const int16_t headings[16] = {-1, 0, 0x800, -2, 0x400, 0x200, 0x600, -3,
                                      0xC00, 0xE00, 0xA00, -4, -5, -6, -7, -8};
        for (uint32_t k = 0; k < 16; ++k) set_half(0x80010904u + 2 * k, static_cast<uint16_t>(headings[k]));
        for (uint32_t k = 0; k < 8; ++k) set_word(0x80010924u + 4 * k, 0xB000u + k);
    }
    void place(uint32_t r, int32_t x, int32_t z, int32_t y = 0) {
        set_word(r + 0x18, static_cast<uint32_t>(x));
        set_word(r + 0x1C, static_cast<uint32_t>(y));
        set_word(r + 0x20, static_cast<uint32_t>(z));
    }
};

TEST_F(ChrMoves, TurnStepsTheShorterWayOrSnaps) {
    struct Case {
        uint32_t target, current, step, expect;
    } cases[] = {
        {0x010, 0xFF0, 0x40, 0x010},       {0x100, 0xF00, 0x40, 0xF40},  {0x700, 0xF00, 0x40, 0xEC0},
        {0x123, 0x123, 0, 0x123},          {0x200, 0x100, 0x40, 0x140},  {0x100, 0x200, 0x40, 0x1C0},
        {0x120, 0x100, 0x20, 0x120},       {0xFFFF8123u, 0x120, 0x10, 0xFFFF8123u},
        {0xFFFF8123u, 0x400, 0x10, 0xFFFF8123u}, {0xFFFF8123u, 0xFFFF8523u, 0x10, 0x513},
    };
    for (const Case& k : cases) {
        ctx.gpr[PSX_REG_T0] = 0;
        EXPECT_EQ(call_keeping(kTurn, k.target, k.current, k.step), k.expect) << std::hex << k.target << " " << k.current;
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], k.target);
        EXPECT_EQ(ctx.gpr[PSX_REG_A1], k.current);
        EXPECT_EQ(ctx.gpr[PSX_REG_A2], k.step);
    }
}

TEST_F(ChrMoves, DirectionBitsToHeadingAndBack) {
    set_word(kCamera, 0xFFFF0100u);
    EXPECT_EQ(call_routine(kHeadingOf, 0x0000u), 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(kHeadingOf, 0xFFFF1FFFu), 0xF00u);
    EXPECT_EQ(call_routine(kHeadingOf, 0x4000u), 0x300u);
    EXPECT_EQ(call_routine(kHeadingOf, 0xB000u), 0xFFFFFFFCu);
    set_word(kCamera, 0);
    const struct {
        uint32_t heading, bits;
    } sectors[] = {{0, 0xB000}, {0x0FF, 0xB000}, {0x100, 0xB001}, {0xEFF, 0xB007}, {0xF00, 0xB000}, {0xFFFF, 0xB000}};
    for (const auto& s : sectors) EXPECT_EQ(call_routine(kBitsOf, s.heading), s.bits) << std::hex << s.heading;
    set_word(kCamera, 0x200);
    EXPECT_EQ(call_routine(kBitsOf, 0x100), 0xB002u);
}

TEST_F(ChrMoves, HeadingBetweenRecordsAndFacing) {
    const uint32_t a = rec(0), b = rec(5);
    place(a, 100, 100);
    place(b, 100, 50);  // A lies at +z of B: heading 0 moves toward -z
    EXPECT_EQ(call_keeping(kHeadingTo, a, b), 0u);
    place(b, 50, 100);
    EXPECT_EQ(call_routine(kHeadingTo, a, b), 0x400u);
    place(b, 100, 150);
    EXPECT_EQ(call_routine(kHeadingTo, a, b), 0x800u);
    // Ground positions 0x8000 apart wrap in the 16-bit difference.
    place(a, 0x9000, 0);
    place(b, 0x1000, 0);
    EXPECT_EQ(call_routine(kHeadingTo, a, b), 0xC00u);
    // Facing writes the heading and rebuilds the matrix.
    place(a, 100, 100);
    place(b, 150, 100);
    set_half(a + 0x58, 0x11);
    set_half(a + 0x5C, 0x22);
    calls.clear();
    call_keeping(kFace, a, b);
    EXPECT_EQ(half(a + 0x5A), 0xC00u);
    EXPECT_EQ(half(a + 0x58), 0x11u);
    EXPECT_EQ(half(a + 0x5C), 0x22u);
    ASSERT_EQ(of(kMatrix).size(), 1u);
    EXPECT_EQ(of(kMatrix)[0].a0, a + 0x58);
    EXPECT_EQ(of(kMatrix)[0].a1, a + 0x04);
}

TEST_F(ChrMoves, ALaunchPeaksAndLandsOnTheGround) {
    const uint32_t r = rec(1), n = give_parts(r, 1);
    set_word(n + 0x28, 0xFE980000u);
    int32_t peak = 0;
    int peak_call = 0, land_call = 0;
    for (int k = 1; k <= 30 && !land_call; ++k) {
        const int32_t h = static_cast<int32_t>(call_keeping(kMove, r, n));
        EXPECT_EQ(static_cast<int32_t>(word(r + 0x1C)), h);
        if (h < peak) {
            peak = h;
            peak_call = k;
        }
        if (k > 1 && h == 0) land_call = k;
    }
    EXPECT_EQ(peak, -2496);
    EXPECT_EQ(peak_call, 13);
    EXPECT_EQ(land_call, 27);
    EXPECT_EQ(word(n + 0x28), 0u);
    EXPECT_EQ(word(n + 0x1C), 0u);
    // Resting on the ground: gravity then the clamp, every other call.
    call_routine(kMove, r, n);
    EXPECT_EQ(word(n + 0x28), 0x1C0000u);
    call_routine(kMove, r, n);
    EXPECT_EQ(word(n + 0x28), 0u);
}

TEST_F(ChrMoves, TheStepGoesAlongMinusSineMinusCosine) {
    const uint32_t r = rec(2), n = give_parts(r, 1);
    struct Case {
        uint32_t heading;
        int16_t speed;
        int32_t dx, dz;
    } cases[] = {{0, 10, 0, -10}, {0x400, 10, -10, 0}, {0x800, -3, 0, -3}, {0xC00, 7, 7, 0}, {0x200, 0, 0, 0}};
    for (const Case& k : cases) {
        set_word(n + 0x18, 0x00640000u);
        set_word(n + 0x20, 0x00C80000u);
        set_word(r + 0x18, 0xDEAD);
        set_word(n + 0x5C, k.heading);
        set_half(n + 0x26, static_cast<uint16_t>(k.speed));
        call_routine(kMove, r, n);
        EXPECT_EQ(static_cast<int32_t>(word(r + 0x18)), 100 + k.dx) << std::hex << k.heading;
        EXPECT_EQ(static_cast<int32_t>(word(r + 0x20)), 200 + k.dz) << std::hex << k.heading;
    }
    // Crossing the ground: clamped to exactly 0.
    set_word(n + 0x1C, 0xFFF60000u);
    set_word(n + 0x28, 0x001C0000u);
    EXPECT_EQ(call_routine(kMove, r, n), 0u);
    EXPECT_EQ(word(n + 0x1C), 0u);
    EXPECT_EQ(word(n + 0x28), 0u);
}

TEST_F(ChrMoves, TheObjectAheadIsTheFirstFreeOneInReach) {
    const uint32_t me = rec(0);
    place(me, 1000, 1000);
    set_half(me + 0x68, 20);
    for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
    // Heading 0 (bits 1 with camera 0): probe 255 units toward -z.
    auto object = [&](uint32_t i, int32_t x, int32_t z, int16_t radius) {
        const uint32_t n = give_parts(rec(i), 1);
        place(rec(i), x, z);
        set_half(rec(i) + 0x68, static_cast<uint16_t>(radius));
        return n;
    };
    object(6, 1000, 745 - 40, 10);  // exactly at reach 20 + 10 + 10
    const uint32_t n7 = object(7, 1000, 745, 10);
    EXPECT_EQ(call_keeping(kObjectAhead, me, 0x1000), rec(6));
    object(6, 1000, 745 - 41, 10);
    EXPECT_EQ(call_routine(kObjectAhead, me, 0x1000), rec(7));
    struct Exclusion {
        uint32_t off;
        uint32_t value;
    } exclusions[] = {{0x78, 1}, {0x0E, 0x40}, {0x42, 1}};
    for (const Exclusion& e : exclusions) {
        const uint32_t at = e.off == 0x78 ? rec(7) + 0x78 : n7 + e.off;
        set_half(at, static_cast<uint16_t>(e.value));
        EXPECT_EQ(call_routine(kObjectAhead, me, 0x1000), 0u) << std::hex << e.off;
        set_half(at, 0);
    }
    // No heading: around the record itself; characters never found.
    EXPECT_EQ(call_routine(kObjectAhead, me, 0x0000), 0u);
    object(51, 1000, 1030, 0);
    give_parts(rec(1), 1);
    place(rec(1), 1000, 1000);
    EXPECT_EQ(call_routine(kObjectAhead, me, 0x0000), rec(51));
    EXPECT_GE(count(kSine), 1);
}

TEST_F(ChrMoves, TheCharacterNearSkipsTheIneligible) {
    set_byte(kCharCount, 4);
    uint32_t nodes[4];
    for (uint32_t i = 0; i < 4; ++i) {
        nodes[i] = give_parts(rec(i), 1);
        place(rec(i), 0, 0);
        set_half(rec(i) + 0x68, 10);
    }
    EXPECT_EQ(call_keeping(kCharacterNear, rec(0)), rec(1));
    struct Case {
        std::function<void()> set, reset;
    };
    const uint32_t r1 = rec(1), n1 = nodes[1];
    Case excluded[] = {
        {[&] { set_half(n1 + 0x42, 0x14); }, [&] { set_half(n1 + 0x42, 0); }},
        {[&] { set_half(n1 + 0x42, 0x19); }, [&] { set_half(n1 + 0x42, 0); }},
        {[&] { set_half(n1 + 0x42, 6); set_half(side(1) + 4, 5); }, [&] { set_half(n1 + 0x42, 0); }},
        {[&] { set_byte(side(1) + 0x15, 14); }, [&] { set_byte(side(1) + 0x15, 0); }},
        {[&] { set_half(n1 + 0x0E, 0x400); }, [&] { set_half(n1 + 0x0E, 0); }},
        {[&] { set_word(r1 + 0x1C, 0xFFFFFFFFu); }, [&] { set_word(r1 + 0x1C, 0); }},
        {[&] { place(r1, 31, 0); }, [&] { place(r1, 0, 0); }},
    };
    for (Case& c : excluded) {
        c.set();
        EXPECT_EQ(call_routine(kCharacterNear, rec(0)), rec(2));
        c.reset();
    }
    // Passing: knocked out in state 6, a negative state, exactly at reach,
    // the second radius in place of the first.
    set_half(n1 + 0x42, 6);
    set_half(side(1) + 4, 0);
    EXPECT_EQ(call_routine(kCharacterNear, rec(0)), r1);
    set_half(n1 + 0x42, 0xFFFF);
    place(r1, 30, 0);
    EXPECT_EQ(call_routine(kCharacterNear, rec(0)), r1);
    place(r1, 0, 60);
    set_half(r1 + 0x6A, 40);
    EXPECT_EQ(call_routine(kCharacterNear, rec(0)), r1);
    // Count 0 finds nothing, count 1 only record 0.
    place(r1, 0, 0);
    set_byte(kCharCount, 0);
    EXPECT_EQ(call_routine(kCharacterNear, rec(1)), 0u);
    set_byte(kCharCount, 1);
    EXPECT_EQ(call_routine(kCharacterNear, rec(1)), rec(0));
    EXPECT_EQ(call_routine(kCharacterNear, rec(0)), 0u);
}

}  // namespace
}  // namespace Tamarind::test
