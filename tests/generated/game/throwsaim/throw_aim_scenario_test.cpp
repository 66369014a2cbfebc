// The diving throw's kind 3, the aimed and the swooping throws as the game
// reaches them: thrown from the thrower's state through the real throw
// routine and its launch table, then flown frame by frame by the real
// per-frame object pass and its state table, with the real motion steps,
// spawners and shrink (the hold release, target searches, contact scans,
// play area, model calls, audio, effects and release logged stand-ins).
#include <gtest/gtest.h>

#include <algorithm>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kThrow = 0x800387A8u, kReleaseHold = 0x80038294u, kTypeCount = 0x80039DA8u;
constexpr uint32_t kLaunchTable = 0x800791DCu, kStateTable = 0x80079208u, kTypeTable = 0x80079140u;
constexpr uint32_t kLoose = 0x80FE1000u, kFrame = 0x800CE624u;

class ThrowScenario : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kTypeCount, kMapModel, kLinkModel, kCoordSetup, kLoose}) model(t, {});
        model(kReleaseHold, [this](CPUState& c) {
            set_byte(c.gpr[PSX_REG_A0] + 0x6D, 2);
            set_byte(c.gpr[PSX_REG_A0] + 0x6E, 2);
            c.gpr[PSX_REG_V0] = heading;
        });
        model(kViewCone, [](CPUState& c) { c.gpr[PSX_REG_V0] = 2; });
        model(kNearest, [](CPUState& c) { c.gpr[PSX_REG_V0] = 2; });
        model(kOutside, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });
        // the game's slot map: launch slots 2, 7 and 8, object states 9, 14 and 15
        const uint32_t launches[18] = {0, 0, 0x8003D500u, 0, 0, 0, 0, 0x8003CD84u, 0x8003E104u};
        for (uint32_t k = 0; k < 18; ++k) set_word(kLaunchTable + 4 * k, launches[k]);
        set_word(kStateTable + 4 * 9, 0x8003D824u);
        set_word(kStateTable + 4 * 14, 0x8003CEA4u);
        set_word(kStateTable + 4 * 15, 0x8003E210u);
        for (uint32_t t = 0; t < 8; ++t) set_word(kTypeTable + 4 * t, kLoose);
        for (uint32_t o = 0; o < 10; o += 2) {
            set_half(0x80010A34u + o, static_cast<uint16_t>(0x1200 + o));
            set_half(0x80010A40u + o, static_cast<uint16_t>(0x1300 + o));
        }
        // the thrower (character 1) and the target (character 2)
        thrower = give_part(1, 0, 0);
        give_part(2, 0, 0);
        set_word(rec(2) + 0x18, static_cast<uint32_t>(-0x1800));
        set_word(rec(2) + 0x20, 0x100);
        set_word(kFrame, 0x500);
    }
    // Object record 8 (type 2, at y -0x200) thrown from the thrower's
    // state with the kind.
    uint32_t throw_from(uint16_t state, uint8_t kind) {
        const uint32_t p = give_part(8, 2, 1);
        set_half(rec(8) + 0x64, 0x40);
        set_word(rec(8) + 0x18, 0x300);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x200));
        set_word(rec(8) + 0x20, 0x100);
        set_halves(p + 0x1A, {0x300});
        set_halves(p + 0x1E, {-0x200});
        set_halves(p + 0x22, {0x100});
        set_half(thrower + 0x42, state);
        set_byte(kCharSides + 24 + 0x17, kind);
        call_routine(kThrow, rec(8), p, rec(1));
        return p;
    }
    // One frame of the object pass.
    void frame() {
        set_word(kFrame, word(kFrame) + 1);
        call_routine(kUpdate);
    }
    // Object records whose first part is in the state.
    std::vector<uint32_t> in_state(uint16_t state) const {
        std::vector<uint32_t> out;
        for (uint32_t i = 4; i < 52; ++i)
            if (word(rec(i) + 0x54) && half(word(rec(i) + 0x54) + 0x42) == state) out.push_back(rec(i));
        return out;
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }

    uint32_t thrower = 0, heading = 0x400;
};

TEST_F(ThrowScenario, AimedShotsFlyToTheGroundAndVanish) {
    throw_from(0x1B, 1);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1302});
    const std::vector<uint32_t> shots = in_state(9);
    ASSERT_EQ(shots.size(), 3u);
    for (uint32_t r : shots) EXPECT_EQ(word(word(r + 0x54) + 0x5C), 1u);
    int frames = 0;
    while (!in_state(9).empty() && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_LT(frames, 200);
    std::vector<uint32_t> released;
    for (const Call& c : of(kRelease)) released.push_back(c.a0);
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, shots);
}

TEST_F(ThrowScenario, EveryKindOfTheSwoopKeepsItsState) {
    for (uint8_t kind : {0, 2, 3, 4}) {
        SCOPED_TRACE(static_cast<int>(kind));
        throw_from(0x21, kind);
        EXPECT_EQ(half(word(rec(8) + 0x54) + 0x42), 15u);
        EXPECT_EQ(word(word(rec(8) + 0x54) + 0x5C), kind);
    }
}

TEST_F(ThrowScenario, AimedKindFourFansOutAndWeaves) {
    const uint32_t p = throw_from(0x1B, 4);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1308});
    EXPECT_EQ(of(kRelease).at(0).a0, rec(8));
    EXPECT_EQ(word(rec(8) + 0x54), 0u);
    EXPECT_EQ(half(p + 0x42), 1u);  // no late state store into the given-back node
    const std::vector<uint32_t> shots = in_state(9);
    ASSERT_EQ(shots.size(), 5u);
    for (int f = 0; f < 8; ++f) frame();
    for (size_t i = 0; i < shots.size(); ++i) {
        const uint32_t q = word(shots[i] + 0x54);
        EXPECT_EQ(half(q + 0x50), 8u);
        EXPECT_EQ(sword(shots[i] + 0x1C), -0x200);  // never falls
        // 256 a frame along its own heading, 0x80 apart from its neighbour
        EXPECT_EQ(word(shots[i] + 0x74), (0x300u + 0x80u * i) & 0xFFF);
    }
}

TEST_F(ThrowScenario, AimedKindThreeCarriesItsRing) {
    throw_from(0x1B, 3);
    ASSERT_EQ(in_state(9).size(), 4u);
    const uint32_t carrier_part = word(rec(8) + 0x54);
    EXPECT_EQ(half(carrier_part + 0x42), 9u);
    for (int f = 0; f < 16; ++f) frame();
    // the satellites (records 4..6) orbit the carrier where it was before
    // its own move of the frame
    const int cx = sword(rec(8) + 0x18), cz = sword(rec(8) + 0x20);
    frame();
    EXPECT_NE(sword(rec(8) + 0x18), cx);
    for (uint32_t r : in_state(9)) {
        if (r == rec(8)) continue;
        ASSERT_LT(r, rec(8));
        const int dx = sword(r + 0x18) - cx, dy = sword(r + 0x1C) - sword(rec(8) + 0x1C), dz = sword(r + 0x20) - cz;
        EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 400 * 400, 1200);
    }
    set_word(rec(8) + 0x54, 0);  // the carrier gone: its satellites follow it at their next frame
    frame();
    EXPECT_TRUE(in_state(9).empty());
}

TEST_F(ThrowScenario, SwoopingBomberDropsThreeAndAllLand) {
    throw_from(0x21, 4);
    ASSERT_EQ(in_state(15).size(), 1u);
    int frames = 0, most = 0;
    while (!in_state(15).empty() && frames < 400) {
        frame();
        ++frames;
        most = std::max(most, static_cast<int>(in_state(15).size()));
    }
    EXPECT_LT(frames, 400);
    EXPECT_EQ(most, 3);  // the bomber goes with its third drop
    std::vector<uint32_t> want{0x1088, 0x108A, 0x108A, 0x108A};
    EXPECT_EQ(sounds(), want);
    EXPECT_EQ(count(kRelease), 4);
}

TEST_F(ThrowScenario, SwoopComesToRestAndIsLetGo) {
    throw_from(0x21, 1);
    const uint32_t p = word(rec(8) + 0x54);
    int frames = 0;
    while (half(p + 0x42) == 15 && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(count(kLoose), 0);
    frame();  // a loose object goes to its type's routine
    EXPECT_EQ(count(kLoose), 1);
}

TEST_F(ThrowScenario, DivingKindThreeBurstsIntoFragments) {
    throw_from(0x20, 3);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1206});
    int frames = 0;
    while (in_state(14).size() < 5 && frames < 50) {
        frame();
        ++frames;
    }
    EXPECT_EQ(in_state(14).size(), 5u);
    EXPECT_EQ(word(rec(8) + 0x54), 0u);
    while (!in_state(14).empty() && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_TRUE(in_state(14).empty());
    EXPECT_EQ(count(kRelease), 6);
}

}  // namespace
}  // namespace Tamarind::test
