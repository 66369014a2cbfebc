// The characters' side entries on synthetic per-type tables: the set-up
// fill, the meter-against-cost test and the cell count.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kFill = 0x8002BE90u, kCovers = 0x8002C24Cu, kCountCells = 0x8002C28Cu;

class ChrSides : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        for (uint32_t t = 0; t < 16; ++t) {
            set_half(0x80078AA8u + 2 * t, static_cast<uint16_t>(0x100 + t));
            set_half(0x80078AE8u + 2 * t, static_cast<uint16_t>(0x300 + t));
            set_half(0x80078B08u + 2 * t, static_cast<uint16_t>(0x400 + t));
            set_half(0x80078B4Cu + 2 * t, static_cast<uint16_t>(1000 + 8 * t));
            set_byte(0x80078B6Cu + t, static_cast<uint8_t>(10 + t));
        }
        // 0x80078AC8 holds the per-type halfwords and, from +2, the cost
        // table's rows of five: the two overlap as in the game's data.
        for (uint32_t k = 0; k < 0x10; ++k) set_half(0x80078AC8u + 2 * k, static_cast<uint16_t>(0x200 + k));
        for (uint32_t k = 0; k < 0xD0; ++k) set_byte(0x80078BFBu + k, static_cast<uint8_t>(k));
    }
};

TEST_F(ChrSides, FillTakesTheTablesOfTheModeByte) {
    const uint32_t e = side(2), n = give_parts(rec(2), 1);
    for (uint32_t k = 0; k < 24; ++k) set_byte(e + k, 0xEE);
    set_byte(e + 0x15, 3);
    set_byte(e + 0x16, 2);
    set_byte(e + 0x17, 4);
    set_byte(n + 0x31, 0x11);
    call_keeping(kFill, 2);
    EXPECT_EQ(half(e + 0x00), 0x103u);
    EXPECT_EQ(half(e + 0x0A), 0x203u);
    EXPECT_EQ(half(e + 0x08), 0x303u);
    for (uint32_t o : {0x02u, 0x04u, 0x06u}) EXPECT_EQ(half(e + o), 0x403u);
    EXPECT_EQ(half(e + 0x0C), 1024u);
    EXPECT_EQ(half(e + 0x0E), 768u);
    // (5 x 2 + 4 = 14) x (10 + 3) / 200 = 182 / 200 = 0; row 9 class 0: 45 x 13 / 200 = 2.
    EXPECT_EQ(half(e + 0x10), 0u);
    for (uint32_t o : {0x12u, 0x13u, 0x14u}) EXPECT_EQ(byte(e + o), 0u);
    EXPECT_EQ(byte(e + 0x15), 3u);
    EXPECT_EQ(byte(rec(2) + 0x63), 16u);  // 17 x 96 / 100
    set_byte(e + 0x16, 40);
    set_byte(e + 0x17, 0);
    set_byte(0x80078BFBu + 200, 250);
    call_routine(kFill, 2);
    EXPECT_EQ(half(e + 0x10), 16u);  // 250 x 13 / 200
    EXPECT_EQ(byte(e + 0x16), 40u);
}

TEST_F(ChrSides, RowThirtyNineHasItsOwnMeter) {
    give_parts(rec(0), 1);
    set_byte(side(0) + 0x16, 39);
    set_byte(side(0) + 0x15, 1);
    call_routine(kFill, 0);
    EXPECT_EQ(half(side(0) + 0x0C), 10000u);
    EXPECT_EQ(half(side(0) + 0x0E), 0u);
    EXPECT_EQ(half(side(0) + 0x10), 6u);
    EXPECT_EQ(half(side(0) + 0x04), 0x401u);
}

TEST_F(ChrSides, ANegativeMaximumGivesAMeterTruncatedTowardZero) {
    give_parts(rec(1), 1);
    set_byte(side(1) + 0x15, 5);
    for (const auto& [max, meter] : {std::pair{-5, -3}, std::pair{-4, -3}, std::pair{7, 5}, std::pair{-1, 0}}) {
        set_half(0x80078B4Cu + 10, static_cast<uint16_t>(max));
        call_routine(kFill, 1);
        EXPECT_EQ(static_cast<int16_t>(half(side(1) + 0x0E)), meter) << max;
    }
}

TEST_F(ChrSides, TheMeterCoversTheCostSigned) {
    const uint32_t e = side(3);
    set_byte(e + 0x16, 2);
    set_byte(e + 0x17, 3);
    const uint32_t cost = 0x80078ACAu + 10 * 2 + 2 * 3;
    struct Case {
        uint16_t cost, meter;
        uint32_t covers;
    } cases[] = {{500, 500, 1}, {500, 499, 0}, {500, 0x8000, 0}, {0xFFF0, 0xFFF8, 1}, {0, 0, 1}};
    for (const Case& k : cases) {
        set_half(cost, k.cost);
        set_half(e + 0x0E, k.meter);
        EXPECT_EQ(call_keeping(kCovers, e), k.covers) << k.cost << " " << k.meter;
    }
}

TEST_F(ChrSides, CellsCountOnlyBitsZeroToThirteen) {
    const uint32_t e = 0x800DCCFCu + 24 * 2;
    for (uint32_t k = 0; k < 24; ++k) set_byte(e + k, 0xFF);
    EXPECT_EQ(call_keeping(kCountCells, 2), 84u);
    EXPECT_EQ(byte(e + 0x14), 84u);
    EXPECT_EQ(word(e), 0xFFFFFFFFu);
    EXPECT_EQ(half(e + 0x12), 0xFFFFu);
    set_halves(e + 6, {0x0001, 0x2000, 0xC000, 0x0003, 0x0000, 0x1555});
    EXPECT_EQ(call_routine(kCountCells, 2), 1u + 1u + 0u + 2u + 0u + 7u);
}

}  // namespace
}  // namespace Tamarind::test
