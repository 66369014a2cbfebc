// The arcing, raining, lobbing, ring and shock throws from the throw to
// their end: an object held by character 0 in the thrower's special-throw
// state is thrown through the real throw routine, which finds its launch
// routine in the game's launch table, and then stepped by the real
// per-frame object pass through the game's object state table until the
// record is released or leaves the throw's state (the place at the holder
// and the blast ring's frames answered by logged stand-ins).
#include <gtest/gtest.h>

#include "arcs_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kThrow = 0x800387A8u, kPlaceAtHolder = 0x80038294u;
constexpr uint32_t kLaunchTable = 0x800791DCu, kStateTable = 0x80079208u;
constexpr uint32_t kLaunches[18] = {0x8003EC98u, 0x80040270u, 0x8003D500u, 0x8003AB80u, 0x80041194u, 0x8003C068u,
                                    0x8003C458u, 0x8003CD84u, 0x8003E104u, 0x8003F3CCu, 0x8003B2ACu, 0x80040B94u,
                                    0x8003FBF8u, 0x8003B76Cu, 0x80041588u, 0x80041A14u, 0x80041D90u, 0x80041EA0u};
constexpr uint32_t kPerFrame[18] = {0x8003ED40u, 0x80040388u, 0x8003D824u, 0x8003ACA8u, 0x8004127Cu, 0x8003C128u,
                                    0x8003C574u, 0x8003CEA4u, 0x8003E210u, 0x8003F518u, 0x8003B3ECu, 0x80040CA4u,
                                    0x8003FD5Cu, 0x8003B898u, 0x800415DCu, 0x80041B64u, 0x80041E30u, 0x80041F54u};

class ArcsScenario : public ArcsMachine {
protected:
    void SetUp() override {
        ArcsMachine::SetUp();
        for (uint32_t k = 0; k < 18; ++k) set_word(kLaunchTable + 4 * k, kLaunches[k]);
        for (uint32_t s = 7; s <= 24; ++s) set_word(kStateTable + 4 * s, kPerFrame[s - 7]);
        model(kPlaceAtHolder, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0], n = byte(c.gpr[PSX_REG_A2] + 0x60);
            set_byte(r + 0x6D, static_cast<uint8_t>(n + 1));
            set_byte(r + 0x6E, static_cast<uint8_t>(n + 1));
            set_word(r + 0x78, 0);
            c.gpr[PSX_REG_V0] = 0x300;
        });
    }
    // Object record 8 (type 2, 0x300 up) thrown by character 0 in thrower
    // state s with the kind; v0 = the object's part.
    uint32_t throw_from(uint16_t s, uint8_t kind) {
        give_part(0, 0, s);
        set_byte(kCharSides + 0x17, kind);
        const uint32_t p = give_part(8, 2, 1);
        place(8, 0x200, -0x300, -0x100);
        set_half(rec(8) + 0x64, 0x40);
        call_routine(kThrow, rec(8), p, rec(0));
        return p;
    }
    // Frames of the pass until record 8 is released or its part leaves the
    // state (at most 400).
    int frames_in(uint32_t p, uint16_t state) {
        for (int f = 1; f <= 400; ++f) {
            call_routine(kUpdate);
            if (word(rec(8) + 0x54) != p || half(p + 0x42) != state) return f;
        }
        return -1;
    }
};

TEST_F(ArcsScenario, EachThrowRunsFromTheThrowToItsEnd) {
    const struct {
        uint16_t thrower_state;
        uint8_t kind;
        uint16_t state;
        int frames;
        bool released;
    } cases[] = {
        {0x1D, 1, 11, 13, false},   // the arc lands as a ring
        {0x1D, 3, 11, 21 + 12, true},  // the seeker flies 21 frames and shrinks away in 12
        {0x27, 0, 21, 301, true},      // the rain's emitter
        {0x28, 2, 22, 18 + 12, true},  // the lob comes down and shrinks away
        {0x29, 4, 23, 16, true},       // the ring
        {0x2A, 0, 24, 8 + 55, true},   // the shock
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.thrower_state * 0x10 + k.kind);
        clear_world();
        const uint32_t p = throw_from(k.thrower_state, k.kind);
        EXPECT_EQ(half(p + 0x42), k.state);
        EXPECT_EQ(word(p + 0x5C), k.kind);
        EXPECT_EQ(frames_in(p, k.state), k.frames);
        EXPECT_EQ(word(rec(8) + 0x54) == 0, k.released);
        if (!k.released) {
            EXPECT_EQ(half(p + 0x42), 6u);
            EXPECT_EQ(word(p + 0x60), 0xA00u);
        }
    }
}

TEST_F(ArcsScenario, RainSpritesOutliveTheirEmitter) {
    const uint32_t p = throw_from(0x27, 0);
    EXPECT_EQ(frames_in(p, 21), 301);
    int sprites = 0;
    for (uint32_t i = 4; i < 52; ++i) sprites += word(rec(i) + 0x54) != 0;
    EXPECT_GT(sprites, 0);
    for (int f = 0; f < 12; ++f) call_routine(kUpdate);
    for (uint32_t i = 4; i < 52; ++i) EXPECT_EQ(word(rec(i) + 0x54), 0u) << i;
    EXPECT_EQ(count(kFirstNode), 150);
}

}  // namespace
}  // namespace Tamarind::test
