// The dot burst on synthetic guest memory: the node pool laid out as the
// start-up leaves it, the real pool routines, backdrop builder, SDK packet
// routines and sine and cosine (over a quarter-wave table made here)
// underneath, random numbers from a script that fails on a missing or extra
// draw; frames through the library's submission and the software rasteriser.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "generated/game/builders/builders_machine.h"
#include "generated/fixture_contract.h"
#include "generated/game/node_pool.h"
#include "support/golden_image.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kBurst = 0x80055EB8u, kRandom = 0x800586C8u;
constexpr uint32_t kHeads = 0x800EAD00u, kHead3 = 0x800EAF64u, kHead4 = 0x800EB030u;
constexpr uint32_t kFreeHead = 0x8010ED2Cu, kNodeSize = 0xCCu, kSineTable = 0x8009B334u;
constexpr uint32_t kExtentX = 0x8010D544u, kExtentY = 0x8010D548u;
constexpr uint32_t pool_node(uint32_t i) { return kFreeHead + kNodeSize * i; }  // i = 1..191

class DotBurst : public BuilderMachine {
protected:
    void SetUp() override {
        BuilderMachine::SetUp();
        for (uint32_t a = 0; a <= 0x400; ++a) set_half(kSineTable + 2 * a, static_cast<uint16_t>(trig::quarter(a)));
        set_word(kExtentX, 319);
        set_word(kExtentY, 239);
        lay_out_pool(191);
        stub(kRandom, [this](CPUState& c) {
            if (endless) {
                c.gpr[PSX_REG_V0] = rng() & 0x7FFF;
            } else if (script.empty()) {
                ADD_FAILURE() << "a random draw the script does not hold";
                c.gpr[PSX_REG_V0] = 0;
            } else {
                c.gpr[PSX_REG_V0] = script.front();
                script.pop_front();
            }
        });
    }
    void TearDown() override {
        EXPECT_TRUE(script.empty()) << script.size() << " scripted draws left";
        BuilderMachine::TearDown();
    }

    void lay_out_pool(uint32_t free) {
        lay_out_node_pool([this](uint32_t a, uint32_t v) { set_word(a, v); },
                          [this](uint32_t a, uint16_t v) { set_half(a, v); }, free);
    }
    // A node of list 3 placed by hand (after its last node), as the take
    // would link it.
    uint32_t place(uint32_t n, uint16_t type, int16_t x, int16_t y, uint32_t speed, uint32_t heading,
                   uint32_t accel) {
        const uint32_t last = word(kHead3);
        set_word(n, last);
        set_word(n + 4, word(last + 4));
        set_word(last + 4, n);
        set_word(kHead3, n);
        set_half(n + 0x0C, type);
        set_half(n + 0x1A, static_cast<uint16_t>(x));
        set_half(n + 0x1E, static_cast<uint16_t>(y));
        set_word(n + 0x58, speed);
        set_word(n + 0x5C, heading);
        set_word(n + 0x60, accel);
        set_byte(n + 0x09, 0x40);
        set_byte(n + 0x0A, 0x50);
        set_byte(n + 0x0B, 0x60);
        return n;
    }
    std::vector<uint32_t> list3() const {
        std::vector<uint32_t> out;
        for (uint32_t a = word(kHead3 + 4); a != kHead4 && a != 0 && out.size() < 200; a = word(a + 4))
            out.push_back(a);
        return out;
    }
    uint32_t free_count() const {
        uint32_t n = 0;
        for (uint32_t a = word(kFreeHead + 4); a != 0 && n < 300; a = word(a + 4)) ++n;
        return n;
    }
    // One frame of the burst into buffer idx, plainly or with every
    // interrupt check switching away and back.
    void frame(uint32_t idx, bool switching = false) {
        start_frame(idx);
        set_word(ctx.gpr[PSX_REG_SP] + 16, 0xDEADu);
        set_word(ctx.gpr[PSX_REG_SP] + 20, 0xBEEFu);
        if (switching) {
            const SwitchedCall s = switching_call(kBurst);
            EXPECT_TRUE(s.returned) << s.fatal;
        } else {
            // The node walk cannot end on random records: the contract is
            // checked here, on a real pool.
            const FixtureContract contract(ctx, ram, idx);
            call_routine(kBurst);
            contract.expect_kept();
        }
    }
    void script_dot(uint32_t r, uint32_t g, uint32_t b, uint32_t speed, uint32_t heading, uint32_t accel,
                    uint32_t radius) {
        script.insert(script.end(), {r, g, b, speed, heading, accel, radius});
    }

    int16_t shalf(uint32_t a) const { return static_cast<int16_t>(half(a)); }

    std::deque<uint32_t> script;
    bool endless = false;
    std::mt19937 rng{0xD075};
};

// The new dot from its seven draws: colours 32..95 from the low six bits,
// the middle of the screen moved out by the radius along the heading, and
// in the same call its first update (speed 0x400: no move yet) and its packet.
TEST_F(DotBurst, SpawnsOneDotFromSevenDraws) {
    script_dot(0x41, 0xFF, 0x1C0, 0x7, 0x1400, 0xC, 0x7F);  // heading 0x400: straight down
    frame(0);
    const std::vector<uint32_t> dots = list3();
    ASSERT_EQ(dots.size(), 1u);
    const uint32_t d = dots[0];
    EXPECT_EQ(half(d + 0x0C), 7u);
    EXPECT_EQ(byte(d + 0x09), 0x01u + 32);
    EXPECT_EQ(byte(d + 0x0A), 0x3Fu + 32);
    EXPECT_EQ(byte(d + 0x0B), 0x00u + 32);
    EXPECT_EQ(word(d + 0x5C), 0x400u);
    EXPECT_EQ(word(d + 0x60), 4u * 768 + 1024);                 // r6 & 7 = 4
    EXPECT_EQ(word(d + 0x58), 0x3800u + 4u * 768 + 1024);       // after its first update
    EXPECT_EQ(shalf(d + 0x1A), 159);                            // 319 / 2, cos 0x400 = 0
    EXPECT_EQ(shalf(d + 0x1E), 119 + 63);                       // 239 / 2 + radius
    // A move of (0x3800 + 0xC00) >> 12 = 4 down: the word moved by 4 * 4096.
    EXPECT_EQ(word(d + 0x1C), static_cast<uint32_t>(182 << 16) + 4u * 4096u);
    const std::vector<Packet> dot_packets = entry_packets(entry_b(254));
    ASSERT_EQ(dot_packets.size(), 1u);
    EXPECT_EQ(dot_packets[0].words, (std::vector<uint32_t>{0x68205F21u, 182u << 16 | 159u}));
    EXPECT_EQ(word(dot_packets[0].at) >> 24, 2u);
    // The black background quad of the backdrop builder in entry 255.
    const std::vector<Packet> back = entry_packets(entry_b(255));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].code() & 0xFC, 0x38u);
    for (size_t v = 0; v < 4; ++v) EXPECT_EQ(back[0].word(2 * v) & 0xFFFFFFu, 0u);
    EXPECT_EQ(packets_built(), 36u + 12u);
}

// Speed 0 and acceleration 0x400: no move in the first three updates, one
// pixel in the fourth.
TEST_F(DotBurst, StepGrowsWithTheAcceleration) {
    lay_out_pool(0);
    const uint32_t d = place(pool_node(5), 7, 100, 100, 0, 0, 0x400);
    for (int k = 1; k <= 4; ++k) {
        frame(k & 1);
        EXPECT_EQ(word(d + 0x58), 0x400u * k);
        EXPECT_EQ(word(d + 0x18), (100u << 16) + (k == 4 ? 0x1000u : 0u)) << k;
    }
}

// No free node: nothing is drawn at random, the background is still there
// and the dots already flying still move and draw.
TEST_F(DotBurst, AnEmptyPoolStillDrawsTheBackgroundAndTheDots) {
    lay_out_pool(0);
    const uint32_t d = place(pool_node(7), 7, 10, 20, 0x10000, 0, 0);
    frame(0);
    EXPECT_EQ(list3(), std::vector<uint32_t>{d});
    EXPECT_EQ(entry_packets(entry_b(255)).size(), 1u);
    ASSERT_EQ(entry_packets(entry_b(254)).size(), 1u);
    EXPECT_EQ(entry_packets(entry_b(254))[0].word(1), 20u << 16 | 11u);  // a speed of 0x10000: one pixel to the right
}

// On the extent a dot is drawn; one pixel past it, or at a negative
// integer x or y whatever its fraction, it is freed and not drawn.
TEST_F(DotBurst, DotsLeavingTheExtentAreFreed) {
    struct Case {
        int16_t x, y;
        uint32_t fraction;
        bool drawn;
    };
    const Case cases[] = {{319, 239, 0, true}, {0, 0, 0, true},   {320, 100, 0, false}, {100, 240, 0, false},
                          {-1, 100, 0xFFFF, false}, {100, -1, 0x8000, false}};
    for (const Case& c : cases) {
        lay_out_pool(0);
        const uint32_t d = place(pool_node(3), 7, c.x, c.y, 0, 0, 0);
        set_half(d + 0x18, static_cast<uint16_t>(c.fraction));
        set_half(d + 0x1C, static_cast<uint16_t>(c.fraction));
        frame(0);
        EXPECT_EQ(entry_packets(entry_b(254)).size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
        EXPECT_EQ(list3().size(), c.drawn ? 1u : 0u);
        EXPECT_EQ(free_count(), c.drawn ? 0u : 1u);
    }
}

// Other users of list 3 are walked past untouched; a freed dot does not
// break the walk, the one after it is still updated.
TEST_F(DotBurst, OtherNodesStayAndTheWalkSurvivesAFree) {
    lay_out_pool(0);
    const uint32_t other = place(pool_node(2), 5, 400, 400, 0x5000, 0, 0x100);
    const uint32_t gone = place(pool_node(3), 7, 319, 50, 0x10000, 0, 0);
    const uint32_t kept = place(pool_node(4), 7, 30, 50, 0x10000, 0, 0);
    frame(0);
    EXPECT_EQ(list3(), (std::vector<uint32_t>{other, kept}));
    EXPECT_EQ(word(other + 0x58), 0x5000u);
    EXPECT_EQ(shalf(other + 0x1A), 400);
    EXPECT_EQ(shalf(kept + 0x1A), 31);
    EXPECT_EQ(free_count(), 1u);
    EXPECT_EQ(word(kFreeHead + 4), gone);
}

// Forty frames with every interrupt check switching away and back leave
// the same pool, dots and packets as forty plain frames.
TEST_F(DotBurst, SwitchingRunEqualsPlainRun) {
    auto burst = [&](bool switching) {
        lay_out_pool(191);
        rng.seed(0x40);
        endless = true;
        std::vector<uint32_t> out;
        for (uint32_t f = 0; f < 40; ++f) frame(f & 1, switching);
        for (uint32_t a = kHeads; a < kFreeHead + 192 * kNodeSize; a += 4) out.push_back(word(a));
        for (uint32_t a = kPacketArea1; a < kPacketArea1 + 0x800; a += 4) out.push_back(word(a));
        return out;
    };
    const std::vector<uint32_t> plain = burst(false);
    EXPECT_EQ(burst(true), plain);
}

// Random bytes in the dots' fields and types, the pool's free marks and
// the extents (links kept whole) never fault the host.
TEST_F(DotBurst, RandomDotsNeverFaultTheHost) {
    std::mt19937 bytes(0x55D5);
    endless = true;
    for (int round = 0; round < 30; ++round) {
        lay_out_pool(0);
        for (uint32_t i = 1; i <= 20; ++i) {
            const uint32_t n = place(pool_node(i), 7, 0, 0, 0, 0, 0);
            for (uint32_t o = 8; o < kNodeSize; ++o) set_byte(n + o, static_cast<uint8_t>(bytes()));
            if (bytes() & 1) set_half(n + 0x0C, 7);
        }
        set_word(kExtentX, bytes());
        set_word(kExtentY, bytes());
        frame(round & 1, round % 5 == 0);
        EXPECT_LE(packets_built(round & 1), 36u + 21u * 12u);
    }
}

// ---- Pictures ---------------------------------------------------------------------

TEST_F(DotBurst, BurstAfterFortyFramesPicture) {
    prepare_vram();
    endless = true;
    for (uint32_t f = 0; f < 40; ++f) frame(f & 1);
    EXPECT_GE(entry_packets(entry_b(254, 1)).size(), 20u);
    const std::vector<uint32_t> drawn = draw_frame(1);
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/dot_burst_40.png", 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
