// The disc start-up mode's screen-position adjustment: the offsets' limits
// and the six stores into both display environments; the prompt while
// circle is released; the grid of 35 rectangles in table B while it is
// held, drawn by the software rasteriser.
#include <gtest/gtest.h>

#include "pages_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kOffsetX = 0x800DB057u, kOffsetY = 0x800DB058u;
constexpr uint32_t kEnv0 = 0x800CE36Cu, kEnv1 = 0x800CE380u;
constexpr uint32_t kApply = 0x80022DFCu, kPosition = 0x80022C58u, kPrompt = 0x80010124u;

class Position : public PagesMachine {
protected:
    int8_t x() const { return static_cast<int8_t>(byte(kOffsetX)); }
    int8_t y() const { return static_cast<int8_t>(byte(kOffsetY)); }
    void set_offsets(int8_t ox, int8_t oy) {
        set_byte(kOffsetX, static_cast<uint8_t>(ox));
        set_byte(kOffsetY, static_cast<uint8_t>(oy));
    }
};

struct Move {
    int8_t x0, y0;
    uint32_t bits;
    int8_t x, y;
};

// Each direction moves its offset by one within -7..7 and -8..8; an offset
// outside only back towards them; left and right together: right applies
// when left is refused.
TEST_F(Position, OffsetsMoveWithinTheirLimits) {
    const Move moves[] = {
        {0, 0, 0x8000 | 0x1000, -1, -1}, {-7, 0, 0x8000 | 0x2000, -6, 0}, {0, 0, 0x8000 | 0x2000, -1, 0},
        {7, 0, 0x2000, 7, 0},            {0, 8, 0x4000, 0, 8},            {0, -8, 0x1000, 0, -8},
        {20, 0, 0x2000, 20, 0},          {20, 0, 0x8000, 19, 0},          {-6, -7, 0x8000 | 0x1000, -7, -8},
        {6, 7, 0x2000 | 0x4000, 7, 8},   {3, 3, 0, 3, 3},                 {0, 0, 0x1000 | 0x4000, 0, -1},
    };
    for (const Move& m : moves) {
        set_offsets(m.x0, m.y0);
        for (uint32_t env : {kEnv0, kEnv1}) {
            set_half(env + 8, 0x5555);
            set_half(env + 10, 0x5555);
        }
        call_routine(kApply, m.bits);
        EXPECT_EQ(x(), m.x) << int(m.x0) << "," << int(m.y0) << " " << std::hex << m.bits;
        EXPECT_EQ(y(), m.y) << int(m.x0) << "," << int(m.y0) << " " << std::hex << m.bits;
        for (uint32_t env : {kEnv0, kEnv1}) {
            EXPECT_EQ(half(env + 8), static_cast<uint16_t>(m.x));
            EXPECT_EQ(half(env + 10), static_cast<uint16_t>(m.y + 8));
        }
    }
    // Held for many frames, the offsets stop at the limits.
    set_offsets(0, 0);
    for (int k = 0; k < 30; ++k) call_routine(kApply, 0x8000 | 0x1000);
    EXPECT_EQ(x(), -7);
    EXPECT_EQ(y(), -8);
    for (int k = 0; k < 30; ++k) call_routine(kApply, 0x2000 | 0x4000);
    EXPECT_EQ(x(), 7);
    EXPECT_EQ(y(), 8);
}

// Circle released: the prompt in the small sprite font at (208, 216),
// palette row 3, grey 0x80; the offsets untouched; v0 = 1.
TEST_F(Position, WithoutCircleThePromptIsDrawn) {
    fake(kSmallFont);
    set_offsets(2, 3);
    set_word(pad_held(0), 0x8000 | 0x1000);
    set_word(kFreePacket, 0x800CEF8Cu);
    EXPECT_EQ(call_routine(kPosition), 1u);
    const std::vector<Call> prompt = of(kSmallFont);
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_EQ(prompt[0], (Call{kSmallFont, 0xD0, 0xD8, 3, 0x80, kPrompt, prompt[0].s20}));
    EXPECT_EQ(x(), 2);
    EXPECT_EQ(y(), 3);
    EXPECT_EQ(word(kFreePacket), 0x800CEF8Cu);
}

// Circle held: 20 columns then 15 rows of 16-byte grey rectangles linked at
// entry 0 of table B, 560 bytes; the held directions applied; v0 = 0.
TEST_F(Position, WithCircleTheGridIsDrawnAndTheOffsetsMove) {
    fake(kSmallFont);
    fresh_tables();
    set_offsets(0, 0);
    set_word(pad_held(0), 0x20 | 0x2000 | 0x4000);
    set_word(kFreePacket, 0x800CEF8Cu);
    EXPECT_EQ(call_routine(kPosition), 0u);
    EXPECT_TRUE(of(kSmallFont).empty());
    EXPECT_EQ(word(kFreePacket), 0x800CEF8Cu + 560);
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(y(), 1);
    std::vector<uint32_t> chain;
    for (uint32_t a = word(kOtB) & 0xFFFFFF; a != 0xFFFFFF; a = word(0x80000000u | a) & 0xFFFFFF)
        chain.push_back(0x80000000u | a);
    ASSERT_EQ(chain.size(), 35u);
    for (uint32_t k = 0; k < 35; ++k) {
        const uint32_t p = 0x800CEF8Cu + 16 * k;
        EXPECT_EQ(chain[34 - k], p) << "linked in order, each at the head";
        EXPECT_EQ(word(p + 4), 0x60E0E0E0u) << k;
        EXPECT_EQ(byte(p + 3), 3u);
        const bool column = k < 20;
        const uint32_t at = 8 + 16 * (column ? k : k - 20) - 1;
        EXPECT_EQ(half(p + 8), column ? at : 7u) << k;
        EXPECT_EQ(half(p + 10), column ? 7u : at) << k;
        EXPECT_EQ(half(p + 12), column ? 2u : 0x131u) << k;
        EXPECT_EQ(half(p + 14), column ? 0xE1u : 2u) << k;
    }
}

TEST_F(Position, TheGridMatchesItsPicture) {
    start_drawing();
    fresh_tables();
    set_word(pad_held(0), 0x20);
    set_word(kFreePacket, 0x800CEF8Cu);
    call_routine(kPosition);
    const std::vector<uint32_t> drawn = draw_tables();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/position_grid.png", 0, 0.0);
}

TEST_F(Position, EveryCheckOfTheGridAndThePromptCanBeResumed) {
    fake(kSmallFont);
    for (uint32_t pad : {0x20u | 0x8000u, 0u}) {
        set_word(pad_held(0), pad);
        set_word(kFreePacket, 0x800CEF8Cu);
        set_offsets(0, 0);
        const SwitchedCall c = switching_call(kPosition);
        EXPECT_TRUE(c.returned) << c.fatal;
        if (pad) {
            EXPECT_GT(c.switches.size(), 70u);
            EXPECT_EQ(word(kFreePacket), 0x800CEF8Cu + 560);
            EXPECT_EQ(x(), -1);
        }
    }
}

}  // namespace
}  // namespace Tamarind::test
