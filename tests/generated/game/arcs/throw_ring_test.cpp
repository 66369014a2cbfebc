// The spreading ring on synthetic records: launched as the throw routine
// leaves it and stepped frame by frame through its state routine with the
// real type counter (ground drawing, the thrower's state, release and audio
// answered by logged stand-ins).
#include <gtest/gtest.h>

#include "arcs_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x80041D90u, kFrame = 0x80041E30u;

class Ring : public ArcsMachine {
protected:
    uint32_t ring(bool switching = false) {
        give_part(2, 0, 1);
        const uint32_t p = give_part(8, 4, 1);
        place(8, 0x345, -0x123, -0x678);
        set_halves(rec(8) + 0x64, {0x30, 0x60, 0x90});
        set_byte(rec(8) + 0x63, 0xD0);
        set_word(p + 0x68, 0x5);
        set_half(p + 0x44, 7);
        run_as(switching, kLaunch, rec(8), p, rec(2), 0x300);
        set_half(p + 0x42, 23);
        return p;
    }
};

TEST_F(Ring, LaunchPutsItDownAndShakesTheThrower) {
    const uint32_t p = ring();
    EXPECT_EQ(word(rec(8) + 0x1C), 0u);
    EXPECT_EQ(half(p + 0x1E), 0u);
    EXPECT_EQ(sword(rec(8) + 0x18), 0x345);  // x and z stay
    EXPECT_EQ(sword(rec(8) + 0x20), -0x678);
    EXPECT_EQ(half(rec(8) + 0x64) | half(rec(8) + 0x66) | half(rec(8) + 0x68), 0u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0u);
    EXPECT_EQ(word(p + 0x68), 0x80000005u);
    EXPECT_EQ(word(p + 0x60), 0x900u);
    EXPECT_EQ(byte(p + 0x09), 0x7Fu);
    EXPECT_EQ(byte(p + 0x0A), 0x00u);
    EXPECT_EQ(byte(p + 0x0B), 0xFFu);
    EXPECT_EQ(half(p + 0x50), 0x100u);
    EXPECT_EQ(half(p + 0x44), 0u);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kAudio, kGroundState}));
    EXPECT_EQ(calls[0].a0, 0x10C2u);
    EXPECT_EQ(calls[1].a0, 2u);
}

TEST_F(Ring, DrawnSixteenTimesThenReleased) {
    const uint32_t p = ring();
    calls.clear();
    int frames = 0;
    while (word(rec(8) + 0x54) == p && frames < 40) {
        call_routine(kFrame, rec(8), p);
        ++frames;
        EXPECT_EQ(byte(kDropCounts + 4), frames == 16 ? 1u : 0u);
    }
    EXPECT_EQ(frames, 16);
    ASSERT_EQ(drawn.size(), 16u);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(drawn[k], 0x100 + 0x80 * k);
    EXPECT_EQ(count(kRelease), 1);
    EXPECT_EQ(of(kRelease)[0].a0, rec(8));
    EXPECT_EQ(count(kDrawGround), 16);
    EXPECT_EQ(of(kDrawGround)[0].a0, p);
}

TEST_F(Ring, EveryCheckResumesToTheSameResult) {
    expect_switching_changes_nothing([&](bool switching) {
        const uint32_t p = ring(switching);
        for (int f = 0; f < 18; ++f) run_as(switching, kFrame, rec(8), p);
    });
}

TEST_F(Ring, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x41E30);
    for (int round = 0; round < 60; ++round) {
        uint32_t r = 0;
        const uint32_t p = scramble(rng, r);
        call_routine(kLaunch, r, p, rec(4 + rng() % 48), rng());
        call_routine(kFrame, r, p);
        call_routine(kFrame, r, p);
    }
}

}  // namespace
}  // namespace Tamarind::test
