// The stage model set-up and the set-up handlers of stages 0 and 7 on the
// round fixture: the image upload, model mapping and linking, background,
// lights and effect-node routines answered by logged models.
#include "stage_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kModel = kStageModel, kStage0 = 0x80030B2Cu, kStage7 = 0x80030D08u;
constexpr uint32_t kMap = kMapModel, kLink = kLinkObject, kLights = kLightsAim;

using StageHandlers = StageMachine;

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
        if (triples[i] >= 0) { EXPECT_EQ(byte(kStageWord + 8 + i), triples[i]) << i; }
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

class StageOne : public StageHandlers {
protected:
    void SetUp() override {
        StageHandlers::SetUp();
        for (uint32_t i = 0; i < 9; ++i) {
            set_byte(0x8001096Cu + i, static_cast<uint8_t>(10 + i));
            set_half(0x80010978u + 4 * i, static_cast<uint16_t>(100 * i));
            set_half(0x8001097Au + 4 * i, static_cast<uint16_t>(-50 * static_cast<int>(i)));
            set_half(0x8001099Cu + 2 * i, static_cast<uint16_t>(0x111 * i));
            set_half(0x800787C4u + 2 * (10 + i), static_cast<uint16_t>(-7 * static_cast<int>(i)));
        }
    }
    static constexpr uint32_t kStage1 = 0x80030EDCu;
};

TEST_F(StageOne, GreenTilesAndEightObjects) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, k == 7 || k >= 20 ? 0 : 0x80160000u);
    set_word(kStageWord + 4, 0);
    expect_saved_registers_kept([&] { call_routine(kStage1, kStageWord); });
    EXPECT_EQ(count(kFallOff), 800);
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(colours(0, k), (std::vector<int>{0, 95, 0, 0, 104, 0, 0, 104, 0, 0, 116, 0}));
        EXPECT_EQ(colours(44, k), (std::vector<int>{0, 160, 0, 0, 160, 0, 0, 160, 0, 0, 160, 0}));
    }
    EXPECT_EQ(word(kStageWord + 4), 0u);
    EXPECT_EQ(byte(kStageWord + 9), 0x54);
    EXPECT_EQ(byte(kStageWord + 0x11), 0x99);
    const uint32_t placed[8] = {7, 20, 21, 22, 23, 24, 25, 26};
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t r = rec(placed[i]), n = node(placed[i]);
        EXPECT_EQ(half(n + 0x0C), 10 + i) << i;
        EXPECT_EQ(half(n + 0x0E) & 0x40, i < 3 ? 0x40 : 0) << i;
        EXPECT_EQ(word(r + 0x18), 100 * i) << i;
        EXPECT_EQ(word(r + 0x1C), static_cast<uint32_t>(-7 * static_cast<int>(i))) << i;
        EXPECT_EQ(word(r + 0x20), static_cast<uint32_t>(-50 * static_cast<int>(i))) << i;
        EXPECT_EQ(half(r + 0x5A), 0x111 * i) << i;
    }
    EXPECT_EQ(word(rec(27) + 0x54), 0u);  // the ninth entry is not used
    EXPECT_EQ(count(kUpload), 3);
}

TEST_F(StageOne, NoFreeRecordLeavesTheObjectOut) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0x80160000u);
    const std::vector<uint8_t> low(ram, ram + 0x10000);
    call_routine(kStage1, kStageWord);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    EXPECT_EQ(count(kFirstNode), 0);
    EXPECT_EQ(count(kFree), 8);
}

TEST_F(StageOne, AnInterruptAtEveryCheckChangesNothing) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, k < 30 ? 0x80160000u : 0);
    expect_switching_matches_plain(kStage1, {}, {kStageWord}, 0x800CE000u, 0x80160000u);
}

TEST_F(StageHandlers, AnInterruptAtEveryCheckChangesNothing) {
    for (uint32_t handler : {kStage0, kStage7, kModel})
        expect_switching_matches_plain(handler, {}, {kStageWord, 0}, 0x800CE000u, 0x800EE000u);
}

}  // namespace
}  // namespace Tamarind::test
