// The lights and floor colours on synthetic part nodes and floor cells,
// against a model of the description: the camera block's light set-up
// answered by a recording stand-in through the override hook; run plainly
// and with every interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kFloorLights = 0x800576D4u, kSceneLights = 0x80016078u, kCamera = 0x800CE4A8u;
constexpr uint32_t kCells = 0x800EB5B8u, kBuffer = 0x800CE644u;
constexpr uint32_t kKeyDirY = 0x800CE4DCu, kKey = 0x800CE4E4u, kKeyAngle = 0x800CE4E8u, kKeyDistance = 0x800CE4ECu;
constexpr uint32_t kFill = 0x800CE4FCu;
constexpr uint32_t cell(uint32_t i, uint32_t buffer) { return kCells + 80 * i + 36 * buffer; }

// A colour byte times the level over the divisor, truncated toward zero,
// kept to its low byte.
uint8_t scaled(uint8_t c, int32_t level, int32_t d) { return static_cast<uint8_t>(c * level / d); }

class FloorLights : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        p = fresh_node();
        n = fresh_node();
        set_word(p + 4, n);
        model(kSceneLights, [this](CPUState&) { key_seen = word(kKey) & 0xFFFFFFu; });
        // Cells with their packets' other bytes marked.
        for (uint32_t a = kCells; a < kCells + 100 * 80; ++a) set_byte(a, 0xEE);
    }
    void colours(uint32_t node, uint8_t r, uint8_t g, uint8_t b) {
        set_byte(node + 9, r);
        set_byte(node + 10, g);
        set_byte(node + 11, b);
    }
    // Every vertex of every cell of the buffer against the model; the
    // other buffer's packets and the non-colour bytes untouched.
    void expect_cells(int32_t level, uint32_t buffer) {
        for (uint32_t i = 0; i < 100; ++i) {
            const int32_t d = (i / 10 + i % 10) % 2 ? 160 : 128;
            for (uint32_t v = 0; v < 4; ++v) {
                for (uint32_t k = 0; k < 3; ++k)
                    ASSERT_EQ(byte(cell(i, buffer) + 4 + 8 * v + k), scaled(byte(n + 9 + k), level, d))
                        << i << " " << v << " " << k;
                ASSERT_EQ(byte(cell(i, buffer) + 7 + 8 * v), 0xEEu);
                ASSERT_EQ(byte(cell(i, buffer ^ 1) + 4 + 8 * v), 0xEEu);
            }
            ASSERT_EQ(byte(cell(i, buffer)), 0xEEu);
        }
    }
    uint32_t p = 0, n = 0, key_seen = 0;
};

TEST_F(FloorLights, LevelZeroBlacksLightsAndCells) {
    colours(p, 0xFF, 0x80, 0x40);
    colours(n, 0xFF, 0xFF, 0xFF);
    run_as(false, kFloorLights, p, 0);
    EXPECT_EQ(word(kKey) & 0xFFFFFFu, 0u);
    EXPECT_EQ(word(kFill) & 0xFFFFFFu, 0u);
    expect_cells(0, 0);
    EXPECT_EQ(byte(cell(0, 0) + 4), 0u);
}

// 128 with colour 0xFF: key 0xFF, even cells 0xFF, odd cells 0xCC, fill
// 0x3F grey from the blue byte; the key light is set before the set-up.
TEST_F(FloorLights, FullLevelKeepsTheStoredColours) {
    colours(p, 0xFF, 0xFF, 0xFF);
    colours(n, 0xFF, 0xFF, 0xFF);
    set_word(kKeyDirY, 7);
    set_word(kKeyDistance, 9);
    set_word(kKeyAngle, 0xFFFFFFFFu);
    run_as(true, kFloorLights, p, 128);
    EXPECT_EQ(key_seen, 0xFFFFFFu);
    EXPECT_EQ(word(kKey) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(word(kFill) & 0xFFFFFFu, 0x3F3F3Fu);
    EXPECT_EQ(sword(kKeyDirY), -100);
    EXPECT_EQ(word(kKeyDistance), 30u);
    EXPECT_EQ(word(kKeyAngle), 0u);
    ASSERT_EQ(count(kSceneLights), 1);
    EXPECT_EQ(of(kSceneLights)[0].a0, kCamera);
    for (uint32_t i : {0u, 11u, 2u, 99u}) EXPECT_EQ(byte(cell(i, 0) + 4), 0xFFu) << i;
    for (uint32_t i : {1u, 10u, 12u, 98u}) EXPECT_EQ(byte(cell(i, 0) + 28), 0xCCu) << i;
    expect_cells(128, 0);
}

// The fill follows the first part's blue only; the second buffer's half
// alone changes; negative levels truncate toward zero.
TEST_F(FloorLights, BuffersFillAndRandomLevelsMatchTheModel) {
    std::mt19937 rng(0x576D);
    for (int round = 0; round < 12; ++round) {
        const uint32_t buffer = round & 1;
        set_word(kBuffer, buffer);
        for (uint32_t a = kCells; a < kCells + 100 * 80; ++a) set_byte(a, 0xEE);
        colours(p, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        colours(n, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        const int32_t level = round < 4 ? -static_cast<int32_t>(rng() % 300) : static_cast<int32_t>(rng() % 400);
        run_as(round % 3 == 0, kFloorLights, p, static_cast<uint32_t>(level));
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(byte(kKey + k), scaled(byte(p + 9 + k), level, 128)) << level;
            EXPECT_EQ(byte(kFill + k), scaled(byte(p + 11), level, 512)) << level;
        }
        expect_cells(level, buffer);
    }
}

TEST_F(FloorLights, RandomNodesNeverFaultTheHost) {
    std::mt19937 rng(0x5760);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t o = 0; o < 0xCC; o += 4) set_word(p + o, rng());
        if (rng() & 1) set_word(p + 4, n);
        set_word(kBuffer, rng() & 1 ? rng() : rng() & 1);
        run_as(round & 1, kFloorLights, p, rng());
    }
}

}  // namespace
}  // namespace Tamarind::test
