// The falling shock throw on synthetic records: launched as the throw
// routine leaves it and stepped frame by frame through the eight pieces of
// its state routine with the real type counter (motion step, ground
// drawing, release and audio answered by logged stand-ins); the pieces are
// also entered alone on the start's frame, and the run-on into a piece whose
// game text is no longer intact goes through the dispatcher.
#include <gtest/gtest.h>

#include "arcs_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x80041EA0u, kFrame = 0x80041F54u, kRed = 0x80041FFCu, kSize = 0x80042004u;
constexpr uint32_t kStep = 0x80042108u, kSpread = 0x80042118u, kEpilogue = 0x80042158u;
constexpr uint32_t kRoundByte = 0x800DB056u, kRoundCopy = 0x800DCD6Cu, kCharCount = 0x800DB0C9u;

class Shock : public ArcsMachine {
protected:
    uint32_t shock(int x, int z, uint32_t h = 0x300, bool switching = false) {
        return thrown(kLaunch, 24, 8, 4, h, 4, x, -0x300, z, switching);
    }
    // Frames until the record is released (at most 200), each checked to
    // leave the stack as it found it.
    int run(uint32_t p, bool switching = false) {
        for (int f = 1; f <= 200; ++f) {
            const uint32_t sp = ctx.gpr[PSX_REG_SP];
            run_as(switching, kFrame, rec(8), p, 4);
            EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
            if (word(rec(8) + 0x54) != p) return f;
            sub_states.push_back(shalf(p + 0x44));
        }
        return -1;
    }
    // Side entry n with health h, type t and condition 0x55.
    void side(uint32_t n, int16_t h, uint8_t t) {
        set_half(kCharSides + 24 * n + 4, static_cast<uint16_t>(h));
        set_byte(kCharSides + 24 * n + 0x15, t);
        set_byte(kCharSides + 24 * n + 0x12, 0x55);
    }
    int16_t health(uint32_t n) const { return shalf(kCharSides + 24 * n + 4); }
    uint8_t condition(uint32_t n) const { return byte(kCharSides + 24 * n + 0x12); }
    // The start's frame (s0 and s1 saved as 0x5000 and 0x5001, ra the
    // test's return) with s0 = p and s1 = record 8, for a piece entered
    // alone.
    void start_frame(uint32_t p) {
        ctx.gpr[PSX_REG_SP] -= 0x20;
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        set_word(sp + 0x10, 0x5000);
        set_word(sp + 0x14, 0x5001);
        set_word(sp + 0x18, kSentinel);
        ctx.gpr[PSX_REG_S0] = p;
        ctx.gpr[PSX_REG_S1] = rec(8);
    }
    void expect_frame_closed(uint32_t sp) {
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x5000u);
        EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x5001u);
    }
    std::vector<int16_t> sub_states;
};

TEST_F(Shock, LaunchSpeedGrowsWithTheDistanceFromTheCentre) {
    const struct {
        int x, z;
        uint32_t h;
        uint32_t speed;
    } cases[] = {{0, 0, 0x300, 0}, {2400, -3200, 0x300, 0xFA0000}, {-4000, 0, 0xFFFFF123u, 0xFA0000},
                 {3, 4, 0x1800, 0x5000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.x);
        clear_world();
        const uint32_t p = shock(k.x, k.z, k.h);
        const int32_t m = -static_cast<int32_t>(k.speed >> 12);
        EXPECT_EQ(word(rec(8) + 0x70), k.speed);
        EXPECT_EQ(word(rec(8) + 0x74), k.h);  // unmasked
        EXPECT_EQ(sword(p + 0x24), trig::sine(static_cast<int32_t>(k.h)) * m);
        EXPECT_EQ(sword(p + 0x2C), trig::cosine(static_cast<int32_t>(k.h)) * m);
        EXPECT_EQ(word(p + 0x28), 0u);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1005});
    }
}

TEST_F(Shock, FallsSwellsWaitsDropsEveryoneToOneAndSpreads) {
    side(0, 0, 0);
    side(1, 5, 0);
    side(2, -3, 0x0D);
    side(3, 7, 0x0E);
    set_byte(kCharCount, 1);
    set_byte(kRoundByte, 0xC5);
    const uint32_t p = shock(2400, -3200);
    set_word(p + 0x38, 0x1234);
    set_word(p + 0x68, 0x9);
    set_halves(rec(8) + 0x64, {0x30, 0x60, 0x90});
    set_byte(rec(8) + 0x63, 0xD0);
    calls.clear();
    EXPECT_EQ(run(p), 8 + 23 + 16 + 16);
    // From -0x300 with gravity 0x1C: on the ground on the eighth frame.
    ASSERT_GE(sub_states.size(), 8u);
    EXPECT_EQ(std::count(sub_states.begin(), sub_states.end(), 0), 7);
    EXPECT_EQ(std::count(sub_states.begin(), sub_states.end(), 1), 23);
    EXPECT_EQ(std::count(sub_states.begin(), sub_states.end(), 2), 16);
    EXPECT_EQ(count(kMoveContact), 8);
    EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
    // Drawn from the first frame after the landing, before each growth.
    ASSERT_EQ(drawn.size(), 55u);
    for (int k = 0; k < 23; ++k) EXPECT_EQ(drawn[k], 0x100 * (k + 1));
    for (int k = 23; k < 39; ++k) EXPECT_EQ(drawn[k], 0x1770);
    for (int k = 39; k < 55; ++k) EXPECT_EQ(drawn[k], 0x1770 + 0x80 * (k - 39));
    EXPECT_EQ(health(0), 0);
    EXPECT_EQ(condition(0), 0x55u);
    EXPECT_EQ(health(1), 1);
    EXPECT_EQ(condition(1), 2u);
    EXPECT_EQ(health(2), 1);
    EXPECT_EQ(condition(2), 2u);
    EXPECT_EQ(health(3), 7);
    EXPECT_EQ(condition(3), 0x55u);
    EXPECT_EQ(byte(kRoundCopy), 0x45u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10C7});
    EXPECT_EQ(byte(kDropCounts + 4), 1u);
    EXPECT_EQ(count(kRelease), 1);
}

TEST_F(Shock, LandingClearsTheExtentsAndColoursTheShock) {
    const uint32_t p = shock(0, 0);
    set_word(p + 0x38, 0x1234);
    set_word(p + 0x68, 0x9);
    set_halves(rec(8) + 0x64, {0x30, 0x60, 0x90});
    set_byte(rec(8) + 0x63, 0xD0);
    set_word(p + 0x1C, 0xFFFF8000u);  // half a unit above the ground
    set_word(p + 0x28, 0x8000);
    set_word(rec(8) + 0x1C, static_cast<uint32_t>(-1));
    call_routine(kFrame, rec(8), p, 4);
    EXPECT_EQ(word(rec(8) + 0x1C), 0u);
    EXPECT_EQ(half(p + 0x1E), 0u);
    EXPECT_EQ(word(p + 0x38), 0u);
    EXPECT_EQ(word(p + 0x68), 0x80000009u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0u);
    EXPECT_EQ(half(rec(8) + 0x64) | half(rec(8) + 0x66) | half(rec(8) + 0x68), 0u);
    EXPECT_EQ(byte(p + 0x09), 0xFFu);
    EXPECT_EQ(byte(p + 0x0A) | byte(p + 0x0B), 0u);
    EXPECT_EQ(word(p + 0x60), 0xFFFFE890u);
    EXPECT_EQ(half(p + 0x50), 0x100u);
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(Shock, SwellStopsAtExactly6000) {
    // Growing from any size, the first at or past 0x1770 is held there.
    for (int from : {0x1600, 0x1670, 0x1671, 0x1770, 0x7F00}) {
        SCOPED_TRACE(from);
        clear_world();
        const uint32_t p = give_part(8, 4, 24);
        set_word(p + 0x60, 0xFFFFE890u);
        set_half(p + 0x44, 1);
        set_half(p + 0x50, static_cast<uint16_t>(from));
        call_routine(kFrame, rec(8), p, 4);
        const bool held = from + 0x100 >= 0x1770 && from + 0x100 < 0x8000;
        EXPECT_EQ(half(p + 0x50), held ? 0x1770u : static_cast<uint16_t>(from + 0x100));
        EXPECT_EQ(half(p + 0x44), held ? 2u : 1u);
        EXPECT_EQ(half(p + 0x52), held ? 0x0Fu : 0u);
    }
}

TEST_F(Shock, OtherSubStatesSpread) {
    for (uint16_t sub : {uint16_t{3}, uint16_t{0x40}, uint16_t{0xFFFF}, uint16_t{0x8000}}) {
        SCOPED_TRACE(sub);
        clear_world();
        const uint32_t p = give_part(8, 4, 24);
        set_half(p + 0x44, sub);
        set_half(p + 0x50, 0x1EC0);
        call_routine(kFrame, rec(8), p, 4);
        EXPECT_EQ(half(p + 0x50), 0x1F40u);
        EXPECT_EQ(word(rec(8) + 0x54), 0u);  // past 0x1F3F: released, after being drawn
        EXPECT_EQ(drawn, std::vector<int16_t>{0x1EC0});
    }
    const uint32_t p = give_part(8, 4, 24);
    set_half(p + 0x44, 3);
    set_half(p + 0x50, 0x1EBF);
    call_routine(kFrame, rec(8), p, 4);
    EXPECT_EQ(half(p + 0x50), 0x1F3Fu);
    EXPECT_EQ(word(rec(8) + 0x54), p);
}

TEST_F(Shock, PiecesEnteredAlone) {
    const uint32_t p = give_part(8, 4, 24);
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    // The sub-state step from the old sub-state in v0.
    start_frame(p);
    ctx.gpr[PSX_REG_V0] = 5;
    ASSERT_TRUE(resume(kStep).returned);
    EXPECT_EQ(half(p + 0x44), 6u);
    expect_frame_closed(sp);
    // The red byte from v0, then the size, colours and radius, then the step.
    start_frame(p);
    ctx.gpr[PSX_REG_V0] = 0x1AB;
    ASSERT_TRUE(resume(kRed).returned);
    EXPECT_EQ(byte(p + 0x09), 0xABu);
    EXPECT_EQ(word(p + 0x60), 0xFFFFE890u);
    EXPECT_EQ(half(p + 0x44), 7u);
    expect_frame_closed(sp);
    // The size word from v0.
    start_frame(p);
    set_byte(p + 0x0A, 9);
    ctx.gpr[PSX_REG_V0] = 0x12345678u;
    ASSERT_TRUE(resume(kSize).returned);
    EXPECT_EQ(word(p + 0x60), 0x12345678u);
    EXPECT_EQ(byte(p + 0x0A), 0u);
    EXPECT_EQ(half(p + 0x50), 0x100u);
    EXPECT_EQ(half(p + 0x44), 8u);
    expect_frame_closed(sp);
    // The epilogue alone closes the frame.
    start_frame(p);
    ASSERT_TRUE(resume(kEpilogue).returned);
    expect_frame_closed(sp);
    // The spread's release returns into the epilogue.
    start_frame(p);
    set_half(p + 0x50, 0x1F00);
    ASSERT_TRUE(resume(kSpread).returned);
    EXPECT_EQ(word(rec(8) + 0x54), 0u);
    expect_frame_closed(sp);
}

TEST_F(Shock, RunOnThroughTheDispatcherGivesTheSameLanding) {
    auto landing = [&](bool refused) {
        clear_world();
        const uint32_t p = give_part(8, 4, 24);
        set_word(rec(8) + 0x1C, 0);
        if (refused) {
            refuse_native(kRed);
            refuse_native(kSize);
        }
        call_routine(kFrame, rec(8), p, 4);
        return std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000);
    };
    const auto native = landing(false);
    const auto dispatched = landing(true);
    EXPECT_GT(refused_runs(), 0);
    EXPECT_TRUE(native == dispatched);
}

TEST_F(Shock, EveryCheckResumesToTheSameResult) {
    expect_switching_changes_nothing([&](bool switching) {
        side(1, 5, 0);
        side(2, 0, 0);
        const uint32_t p = shock(1000, 700, 0x456, switching);
        run(p, switching);
    });
}

TEST_F(Shock, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x41F54);
    for (int round = 0; round < 80; ++round) {
        uint32_t r = 0;
        const uint32_t p = scramble(rng, r);
        call_routine(kLaunch, r, p, rng(), rng());
        if (rng() % 2) set_half(p + 0x44, static_cast<uint16_t>(rng() % 4));
        for (int f = 0; f < 3; ++f) call_routine(kFrame, r, p, rng());
    }
}

}  // namespace
}  // namespace Tamarind::test
