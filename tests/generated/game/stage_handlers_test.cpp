// The stage model set-up and the set-up handlers of stages 0 and 7 on the
// round fixture: the image upload, model mapping and linking, background,
// lights and effect-node routines answered by logged models.
#include "play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kModel = 0x80032184u, kStage0 = 0x80030B2Cu, kStage7 = 0x80030D08u;
constexpr uint32_t kUpload = 0x80014280u, kBackground = 0x8005E19Cu, kMap = 0x8005E124u, kLink = 0x8005EB8Cu;
constexpr uint32_t kLights = 0x80016078u, kEffectNode = 0x800453D8u, kTiles = 0x800EB5B8u;
constexpr uint32_t kStageWord = 0x800DB0E0u;

class StageHandlers : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t f : {kUpload, kBackground, kMap, kLink, kLights, kEffectNode}) model(f, {});
        for (uint32_t a = kTiles; a < kTiles + 8000; a += 4) set_word(a, 0xEEEEEEEEu);
    }
    // The twelve colour bytes of tile t's packet k: (r, g, b) of each vertex.
    std::vector<int> colours(uint32_t t, uint32_t k) const {
        std::vector<int> out;
        for (uint32_t v = 0; v < 4; ++v)
            for (uint32_t c = 0; c < 3; ++c) out.push_back(byte(kTiles + 80 * t + 36 * k + 4 + 8 * v + c));
        return out;
    }
};

TEST_F(StageHandlers, ModelIsMappedAndItsFirstObjectLinked) {
    set_word(0x800CE524u, 0x1234);
    expect_saved_registers_kept([&] { call_routine(kModel, 0x80180880u, 0x40); });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, kMap);
    EXPECT_EQ(calls[0].a0, 0x80180884u);
    EXPECT_EQ(calls[1], (Call{kLink, 0x8018088Cu, 0x800CE520u, 0, calls[1].a3}));
    EXPECT_EQ(word(0x800CE520u), 0x40u);
    EXPECT_EQ(word(0x800CE524u), 0u);
}

TEST_F(StageHandlers, StageZeroBandsAndSchemes) {
    model(kModel, {});
    expect_saved_registers_kept([&] { call_routine(kStage0, kStageWord); });
    EXPECT_EQ(word(kStageWord + 4), 0x501u);
    struct Case {
        uint32_t tile;
        int r01, g01, r23, g23;
    };
    const Case cases[] = {{0, 184, 168, 173, 158},  {19, 184, 168, 173, 158}, {20, 173, 158, 162, 148},
                          {21, 150, 135, 140, 126}, {99, 140, 128, 129, 118}};
    for (const Case& c : cases)
        for (uint32_t k = 0; k < 2; ++k) {
            EXPECT_EQ(colours(c.tile, k), (std::vector<int>{c.r01, c.g01, c.g01, c.r01, c.g01, c.g01, c.r23, c.g23,
                                                            c.g23, c.r23, c.g23, c.g23}))
                << c.tile << " " << k;
        }
    // Outside the colour bytes nothing is written.
    EXPECT_EQ(word(kTiles + 72), 0xEEEEEEEEu);
    EXPECT_EQ(word(kTiles + 76), 0xEEEEEEEEu);
    EXPECT_EQ(word(kTiles + 0), 0xEEEEEEEEu);
    EXPECT_EQ(byte(kTiles + 7), 0xEE);
    const std::vector<int> triples = {0, 0, 0xFF, -1, 0xFF, 0xFF, 0xFF, -1, 0xB0, 0xA8, 0x98, -1, 0xFF, 0xFF, 0xE0};
    for (uint32_t i = 0; i < triples.size(); ++i)
        if (triples[i] >= 0) EXPECT_EQ(byte(kStageWord + 8 + i), triples[i]) << i;
    std::vector<uint32_t> made;
    for (const Call& c : calls) made.push_back(c.target);
    EXPECT_EQ(made, (std::vector<uint32_t>{kUpload, kUpload, kModel, kBackground}));
    EXPECT_EQ(calls[0].a0, 0x80170000u);
    EXPECT_EQ(calls[1].a0, 0x80174220u);
    EXPECT_EQ(calls[2].a0, 0x80178440u);
    EXPECT_EQ(calls[3], (Call{kBackground, 0x800, 0x800, 0x800, calls[3].a3}));
}

TEST_F(StageHandlers, StageSevenLightsAndTheStageNumber) {
    model(kModel, {});
    set_word(kStageWord, 7);
    for (uint32_t a = 0x800CE508u; a < 0x800CE520u; a += 4) set_word(a, 0x5A5A5A5Au);
    expect_saved_registers_kept([&] { call_routine(kStage7, kStageWord); });
    EXPECT_EQ(word(kStageWord), 0u);
    EXPECT_EQ(word(kStageWord + 4), 0x20401u);
    for (uint32_t t : {0u, 55u, 99u})
        for (uint32_t k = 0; k < 2; ++k)
            EXPECT_EQ(colours(t, k),
                      (std::vector<int>{0x98, 0x70, 0x80, 0x84, 0x60, 0x70, 0x84, 0x60, 0x70, 0x70, 0x50, 0x60}));
    EXPECT_EQ(word(0x800CE4DCu), 0x10u);
    EXPECT_EQ(byte(0x800CE4E4u), 0x80);
    EXPECT_EQ(word(0x800CE4ECu), 0x20u);
    EXPECT_EQ(byte(0x800CE4FEu), 0x40);
    EXPECT_EQ(word(0x800CE500u), 0xFFFFFF1Du);
    for (uint32_t a = 0x800CE508u; a < 0x800CE520u; a += 4) EXPECT_EQ(word(a), 0x5A5A5A5Au);
    std::vector<uint32_t> made;
    for (const Call& c : calls) made.push_back(c.target);
    EXPECT_EQ(made, (std::vector<uint32_t>{kUpload, kUpload, kUpload, kModel, kLights, kBackground, kEffectNode}));
    EXPECT_EQ(calls[3].a0, 0x8017C660u);
    EXPECT_EQ(calls[5].a0, 0x400u);
}

TEST_F(StageHandlers, AnInterruptAtEveryCheckChangesNothing) {
    for (uint32_t handler : {kStage0, kStage7, kModel})
        expect_switching_matches_plain(handler, {}, {kStageWord, 0}, 0x800CE000u, 0x800EE000u);
}

}  // namespace
}  // namespace Tamarind::test
