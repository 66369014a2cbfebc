// The landing-burst throw and the pouncing throw as the game reaches them:
// thrown by a character in its special-throw state through the real throw
// routine and the launch table, then flown by the real per-frame object pass
// through the object state table (both tables filled as the game's data
// holds them), with the motion steps, free record search, fragment spawner
// and update and dive aim real and the rest logged stand-ins.
#include <gtest/gtest.h>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kThrow = 0x800387A8u, kReleaseHold = 0x80038294u, kPass = 0x80037E18u;
constexpr uint32_t kLaunchTable = 0x800791DCu, kStateTable = 0x80079208u, kTypeTable = 0x80079140u;
constexpr uint32_t kTypeRoutine = 0x801D0000u, kOrient = 0x80038F34u, kFrameCounter = 0x800CE624u;

// Launch routines of slots 0..17, then the per-frame routines of states
// 7..24 (the state table's entries 0..6 are launch slots 11..17).
constexpr uint32_t kLaunches[18] = {0x8003EC98u, 0x80040270u, 0x8003D500u, 0x8003AB80u, 0x80041194u, 0x8003C068u,
                                    0x8003C458u, 0x8003CD84u, 0x8003E104u, 0x8003F3CCu, 0x8003B2ACu, 0x80040B94u,
                                    0x8003FBF8u, 0x8003B76Cu, 0x80041588u, 0x80041A14u, 0x80041D90u, 0x80041EA0u};
constexpr uint32_t kPerFrame[18] = {0x8003ED40u, 0x80040388u, 0x8003D824u, 0x8003ACA8u, 0x8004127Cu, 0x8003C128u,
                                    0x8003C574u, 0x8003CEA4u, 0x8003E210u, 0x8003F518u, 0x8003B3ECu, 0x80040CA4u,
                                    0x8003FD5Cu, 0x8003B898u, 0x800415DCu, 0x80041B64u, 0x80041E30u, 0x80041F54u};

class LandingScenario : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t k = 0; k < 18; ++k) set_word(kLaunchTable + 4 * k, kLaunches[k]);
        for (uint32_t s = 7; s < 25; ++s) set_word(kStateTable + 4 * s, kPerFrame[s - 7]);
        for (uint32_t t = 0; t < 8; ++t) {
            set_word(kTypeTable + 4 * t, kTypeRoutine + 0x100 * t);
            model(kTypeRoutine + 0x100 * t, {});
        }
        model(kOrient, {});
        model(kReleaseHold, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0x0400; });
        set_word(kFrameCounter, 10);
        thrower = give_part(1, 0, 1);
        set_half(rec(1) + 0x66, 0x300);
        set_byte(0x800DB0C9u, 2);
        object = give_part(20, 2, 1);
        set_half(rec(20) + 0x64, 0x100);
        set_half(rec(20) + 0x66, 0x200);
        set_word(rec(20) + 0x1C, static_cast<uint32_t>(-0x600));
        set_halves(object + 0x1E, {-0x600});
    }
    // Character 1 lets go in the state with its side entry's kind.
    void throw_in(uint16_t state, uint8_t kind) {
        set_half(thrower + 0x42, state);
        set_byte(kCharSides + 24 + 0x17, kind);
        call_routine(kThrow, rec(20), object, rec(1));
    }
    void frame() {
        set_word(kFrameCounter, word(kFrameCounter) + 1);
        call_routine(kPass);
    }
    // Frames while the object's part halfword at off holds the value, at
    // most `limit`; the number run.
    int frames_while(uint32_t off, uint16_t value, int limit = 100) {
        int n = 0;
        while (half(object + off) == value && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    int in_state(uint16_t state) const {
        int n = 0;
        for (uint32_t i = 4; i < 52; ++i)
            if (word(rec(i) + 0x54) && half(word(rec(i) + 0x54) + 0x42) == state) ++n;
        return n;
    }

    uint32_t thrower = 0, object = 0;
};

TEST_F(LandingScenario, ALandingBurstFromState0x1ABurstsAndItsFragmentsFade) {
    throw_in(0x1A, 0);
    EXPECT_EQ(half(object + 0x42), 8u);
    EXPECT_EQ(word(object + 0x5C), 0u);
    EXPECT_EQ(word(object + 0x28), 0x1400000u);
    EXPECT_EQ(frames_while(0x42, 8), 4);  // 0x140 a frame from -0x600 to the resting height -0x100
    EXPECT_EQ(half(object + 0x42), 3u);
    EXPECT_EQ(in_state(8), 3);
    const std::vector<uint32_t> sounds = {of(kAudio)[0].a0, of(kAudio)[1].a0};
    EXPECT_EQ(sounds, (std::vector<uint32_t>{0x10A6, 0x10A7}));
    // The pass drives the fragments through the same state until released.
    for (int n = 0; n < 40; ++n) frame();
    EXPECT_EQ(in_state(8), 0);
    EXPECT_EQ(count(kRelease), 3);
    EXPECT_EQ(count(kTypeRoutine + 0x200), 40);  // the object, loose from the next frame on
}

TEST_F(LandingScenario, APounceFromState0x24ClimbsLurksPouncesOnItsThrowerAndDrops) {
    set_word(rec(0) + 0x18, 0x4000);  // character 0 far away
    throw_in(0x24, 3);
    EXPECT_EQ(half(object + 0x42), 18u);
    EXPECT_EQ(word(rec(20) + 0x70), 0x200000u);
    EXPECT_EQ(frames_while(0x44, 0), 15);
    // The wait, then the thrower, 0x1E0 away, is the one in reach.
    EXPECT_EQ(frames_while(0x44, 1), 31);
    EXPECT_EQ(sword(rec(20) + 0x1C), -0xA00);
    EXPECT_EQ(word(object + 0x28), 0x2000000u);
    EXPECT_EQ(of(kAudio).back().a0, 0x10B2u);
    EXPECT_EQ(half(object + 0x44), 2u);
    EXPECT_EQ(frames_while(0x42, 18), 5);
    EXPECT_EQ(half(object + 0x42), 3u);
    EXPECT_EQ(word(object + 0x24) | word(object + 0x2C), 0u);
}

}  // namespace
}  // namespace Tamarind::test
