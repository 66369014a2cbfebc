// The lighting object and its presets on synthetic records: the phase
// tables and the preset handler table poked with the presets' addresses,
// the creation's callees, the placements and the ambient colour answered
// by recording stand-ins through the override hook (the light and floor
// colour set-up too where the level is what counts); run plainly and with
// every interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/play_log.h"
#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCreate = 0x80057194u, kStep = 0x800572FCu, kFloorLights = 0x800576D4u;
constexpr uint32_t kPresets[5] = {0x8005745Cu, 0x800574E8u, 0x8005755Cu, 0x800575B8u, 0x80057624u};
constexpr uint32_t kAmbient = 0x8005E19Cu, kPlaceOnPart = 0x80033A58u, kPlaceCompanion = 0x80057958u;
constexpr uint32_t kSetLevel = 0x8002F490u, kSceneLights = 0x80016078u;
constexpr uint32_t kT = 0x800DB104u, kRoundValue = 0x800DB0D8u, kPhase = 0x800DB0CCu;
constexpr uint32_t kLimits = 0x800804A0u, kPresetOf = 0x800804C4u, kHandlers = 0x80079438u;
constexpr uint32_t kTemplate = 0x80078A28u, kSizes = 0x800788B4u, kKey = 0x800CE4E4u;
constexpr uint32_t kO = 0x800DBE64u;  // object record 26

class LightingSequence : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        psx_play_reset_notes();
        p = give_part(26, 0x22, 0);
        n = fresh_node();
        set_word(p + 4, n);
        set_word(kO + 0x50, 0x80181F78u);
        for (uint32_t k = 0; k < 5; ++k) set_word(kHandlers + 4 * k, kPresets[k]);
        for (uint32_t t : {kFloorLights, kAmbient, kPlaceOnPart, kPlaceCompanion, kSetLevel, kMotion, kSceneLights})
            model(t, {});
        model(kFreeRecord, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            if (!free_records.empty()) {
                c.gpr[PSX_REG_V0] = free_records.front();
                free_records.pop_front();
            }
        });
    }
    uint32_t level_of(uint32_t preset, int32_t t) {
        calls.clear();
        set_word(kT, static_cast<uint32_t>(t));
        run_as(t & 1, preset, p, 0);
        EXPECT_EQ(count(kFloorLights), 1);
        EXPECT_EQ(of(kFloorLights)[0].a0, p);
        return of(kFloorLights)[0].a1;
    }
    uint32_t p = 0, n = 0;
    std::deque<uint32_t> free_records;
};

TEST_F(LightingSequence, PresetLevelsFromTheCounter) {
    struct Case {
        int preset;
        int32_t t;
        uint32_t level;
    };
    const Case cases[] = {
        {0, 0, 48},   {0, 63, 111}, {0, 64, 111}, {0, 127, 48},   {0, 128, 48},  {0, -1, 48},
        {1, 0, 112},  {1, 1, 112},  {1, 2, 64},   {1, 3, 0},      {1, 6, 64},    {2, -1, 120},
        {2, 0, 112},  {2, 12, 16},  {2, 13, 16},  {2, 1000, 16},  {3, -1, 16},   {3, 0, 16},
        {3, 2, 16},   {3, 3, 24},   {3, 16, 128}, {3, 17, 128},   {3, 1000, 128}, {4, 1, 16},
        {4, 3, 24},   {4, 17, 128},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(level_of(kPresets[k.preset], k.t), k.level) << k.preset << " t " << k.t;
        ASSERT_EQ(count(kAmbient), 1);
        const uint32_t grey = k.preset == 0 ? 0x200u : 8u * k.level;
        EXPECT_EQ(of(kAmbient)[0].a0, grey);
        EXPECT_EQ(of(kAmbient)[0].a1, grey);
        EXPECT_EQ(of(kAmbient)[0].a2, grey);
    }
}

TEST_F(LightingSequence, PresetsWriteTheirColourSets) {
    const uint8_t set_a[6] = {0x22, 0x66, 0xFF, 0x40, 0x60, 0xA0}, set_b[6] = {0xC0, 0x40, 0x60, 0xA0, 0x30, 0x40};
    for (uint32_t k = 0; k < 5; ++k) {
        for (uint32_t o = 9; o < 12; ++o) set_byte(p + o, 1), set_byte(n + o, 1);
        level_of(kPresets[k], 5);
        const uint8_t* want = k == 0 ? set_a : k == 4 ? set_b : nullptr;
        for (uint32_t o = 0; o < 3; ++o) {
            EXPECT_EQ(byte(p + 9 + o), want ? want[o] : 1u) << k;
            EXPECT_EQ(byte(n + 9 + o), want ? want[3 + o] : 1u) << k;
        }
    }
}

// At the end of the round: colour set A at full level through the real
// set-up (the key light gets the part's colour), phase and t left alone.
TEST_F(LightingSequence, RoundOverLightsSetAAtFullLevel) {
    unstub(kFloorLights);
    set_half(kPhase, 2);
    set_word(kO + 0x7C, 3);
    set_word(kT, 9);
    run_as(true, kStep, kO, p);
    EXPECT_EQ(word(kKey) & 0xFFFFFFu, 0xFF6622u);
    EXPECT_EQ(word(kO + 0x7C), 3u);
    EXPECT_EQ(word(kT), 9u);
    ASSERT_EQ(count(kAmbient), 1);
    EXPECT_EQ(of(kAmbient)[0].a0, 0x200u);
    ASSERT_EQ(count(kPlaceOnPart), 1);
    EXPECT_EQ(of(kPlaceOnPart)[0].a0, kO);
    EXPECT_EQ(of(kPlaceOnPart)[0].a1, p);
}

// The phase moves on only below its limit (the limit sign-extended, then
// compared unsigned); the preset of the new phase sees t = 0.
TEST_F(LightingSequence, PhasesAdvanceBelowTheirLimits) {
    struct Case {
        uint16_t limit;
        uint32_t value;
        bool advances;
    };
    const Case cases[] = {{500, 500, false}, {500, 499, true}, {0x8000, 0x10000, true}, {0x7FFF, 0x10000, false}};
    for (const Case& k : cases) {
        calls.clear();
        set_word(kO + 0x7C, 1);
        set_half(kLimits + 2, k.limit);
        set_byte(kPresetOf + 1, 1);  // blinking
        set_byte(kPresetOf + 2, 3);  // rising
        set_word(kRoundValue, k.value);
        set_word(kT, 40);
        run_as(k.advances, kStep, kO, p);
        EXPECT_EQ(word(kO + 0x7C), k.advances ? 2u : 1u) << k.limit << " " << k.value;
        EXPECT_EQ(word(kT), k.advances ? 1u : 41u);
        ASSERT_EQ(count(kFloorLights), 1);
        EXPECT_EQ(of(kFloorLights)[0].a1, k.advances ? 16u : 112u);  // rising at t 0, blinking at t 40
        EXPECT_EQ(count(kPlaceOnPart), 1);
    }
}

TEST_F(LightingSequence, CompanionOnlyFollows) {
    set_word(kO + 0x50, 0);
    run_as(false, kStep, kO, p);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kPlaceCompanion});
    EXPECT_EQ(of(kPlaceCompanion)[0].a1, p);
}

// The creation: the lamp's model, motion 1, toggle and level, its part's
// marks, t from -1, a random heading, the sizes of type 0x22, the side
// template for it and its companion, one step; the companion shares the
// parts and points back at it.
TEST_F(LightingSequence, CreationMakesTheLampAndItsCompanion) {
    const uint32_t o = rec(30), q = rec(31);
    model(kBind, [this](CPUState& c) { set_word(c.gpr[PSX_REG_A0] + 0x54, fresh_node()); });
    free_records = {o, q};
    randoms = {0x7ABC};
    set_halves(kSizes + 6 * 0x22, {0x111, 0x222, 0x333});
    for (uint32_t k = 0; k < 4; ++k) set_byte(kTemplate + k, static_cast<uint8_t>(0xB0 + k));
    set_word(o + 0x50, 0x80181F78u);  // as the binding leaves it
    set_word(o + 0x7C, 0);
    set_half(kLimits, 0);
    set_byte(kPresetOf, 2);  // falling
    run_as(true, kCreate, 0, 0);
    const uint32_t part = word(o + 0x54);
    ASSERT_NE(part, 0u);
    EXPECT_EQ(of(kBind)[0].a1, 0x80181F78u);
    EXPECT_EQ(of(kMotion)[0].a1, 1u);
    EXPECT_EQ(count(kBlink), 1);
    EXPECT_EQ(of(kSetLevel)[0].a1, 1u);
    EXPECT_EQ(half(part + 0x0E), 0x10D2u);
    EXPECT_EQ(half(part + 0x0C), 0x22u);
    EXPECT_EQ(half(part + 0x50), 600u);
    EXPECT_EQ(half(part + 0x4A), 0x100u);
    EXPECT_EQ(word(o + 0x74), 0xABCu);
    EXPECT_EQ(half(o + 0x64), 0x111u);
    EXPECT_EQ(half(o + 0x68), 0x333u);
    EXPECT_EQ(word(kObjSides + 4 * 30), 0xB3B2B1B0u);
    EXPECT_EQ(word(kObjSides + 4 * 31), 0xB3B2B1B0u);
    EXPECT_EQ(of(kFloorLights)[0].a1, 120u);  // the step's preset saw t = -1
    EXPECT_EQ(word(kT), 0u);
    EXPECT_EQ(word(q + 0x50), 0u);
    EXPECT_EQ(word(q + 0x7C), o);
    EXPECT_EQ(word(q + 0x54), part);
}

TEST_F(LightingSequence, NoFreeRecordStoresNothing) {
    testing::internal::CaptureStderr();
    set_word(0x80000000u + 0x74, 0x5555u);
    run_as(false, kCreate, 0, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(word(0x80000000u + 0x74), 0x5555u);
    EXPECT_EQ(count(kBind), 0);
    EXPECT_NE(log.find("absent record"), std::string::npos);
}

TEST_F(LightingSequence, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x572F);
    for (int round = 0; round < 80; ++round) {
        for (uint32_t a = kO; a < kO + 0x80; a += 4) set_word(a, rng());
        set_word(kO + 0x54, p);
        set_word(kO + 0x7C, rng() % 8);
        for (uint32_t o = 8; o < 0xCC; o += 4) set_word(p + o, rng());
        if (rng() & 1) set_word(p + 4, n);
        for (uint32_t a = kLimits; a < kLimits + 0x40; a += 4) set_word(a, rng());
        for (uint32_t k = 0; k < 16; ++k) set_byte(kPresetOf + k, static_cast<uint8_t>(rng() % 5));
        set_half(kPhase, static_cast<uint16_t>(rng() % 3));
        set_word(kRoundValue, rng());
        set_word(kT, rng());
        if (round % 4 == 0) unstub(kFloorLights);
        run_as(round & 1, kStep, kO, p);
    }
}

}  // namespace
}  // namespace Tamarind::test
