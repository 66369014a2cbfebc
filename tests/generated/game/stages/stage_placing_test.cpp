// The set-up handlers of stages 2 to 6 on the stage fixture: tiles, colour
// triples, lights, the objects they place or have made, the calls in order;
// objects without a free record or part node, every interrupt check
// switching away and back, and random bytes in the tables and records.
#include <random>

#include "stage_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kStage1 = 0x80030EDCu, kStage2 = 0x800312ECu, kStage3 = 0x80031654u, kStage4 = 0x80031748u;
constexpr uint32_t kStage5 = 0x80031A60u, kStage6 = 0x80031F64u;
constexpr uint32_t kCircling = 0x80034184u, kSwapRecord = 0x80057AD8u;
constexpr uint32_t kStageObject = 0x80057194u, kLinkedObject = 0x80057C88u, kCreated = 0x800DB100u;
constexpr uint32_t kObjectSides = 0x800DCBB4u;

class StagePlacing : public StageMachine {
protected:
    void SetUp() override {
        StageMachine::SetUp();
        for (uint32_t f : {kCircling, kSwapRecord, kStageObject, kLinkedObject}) model(f, {});
        // Stage 2's tables: types 0x30.., positions (200i - 500, 7 - 30i).
        for (uint32_t i = 0; i < 6; ++i) {
            set_byte(0x8009DD5Cu + i, static_cast<uint8_t>(0x30 + i));
            set_half(0x800109B0u + 4 * i, static_cast<uint16_t>(200 * static_cast<int>(i) - 500));
            set_half(0x800109B2u + 4 * i, static_cast<uint16_t>(7 - 30 * static_cast<int>(i)));
            set_half(kHeights + 2 * (0x30 + i), static_cast<uint16_t>(-10 * static_cast<int>(i)));
        }
        // Stage 5's: types 0x40.. (the last 255), positions, angles.
        for (uint32_t i = 0; i < 10; ++i) {
            set_byte(0x800109C8u + i, static_cast<uint8_t>(i == 9 ? 255 : 0x40 + i));
            set_half(0x800109D4u + 4 * i, static_cast<uint16_t>(-300 * static_cast<int>(i)));
            set_half(0x800109D6u + 4 * i, static_cast<uint16_t>(40 * i + 1));
            set_half(0x800109FCu + 2 * i, static_cast<uint16_t>(0x123 * i + 5));
            set_half(kHeights + 2 * (0x40 + i), static_cast<uint16_t>(-3 * static_cast<int>(i) - 1));
        }
        set_half(kHeights + 510, 0xFC18);  // type 255: the index is not limited
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0);
        for (uint32_t a = kStageWord + 8; a < kStageWord + 0x20; ++a) set_byte(a, 0xEE);
    }
    // The record placed i-th, by record number, in the order the fixture's
    // free record search hands them out (4, 5, ...).
    static uint32_t placed(uint32_t i) { return 4 + i; }
};

TEST_F(StagePlacing, StageTwoBandsTypeSixObjectsAndTableObjects) {
    // func_800321E0 runs as built: one draw per object for its timer, then
    // the handler's heading draw for it.
    randoms = {1, 0x7ABC, 2, 0x1234};
    set_word(kStageWord + 4, 0);
    expect_saved_registers_kept([&] { call_routine(kStage2, kStageWord); });
    EXPECT_EQ(word(kStageWord + 4), 1u);
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t r = rec(placed(i)), n = node(placed(i));
        EXPECT_EQ(half(n + 0x0C), 6u) << i;
        EXPECT_EQ(word(r + 0x18), i == 0 ? 0xFFFFFC00u : 0x400u) << i;
        EXPECT_EQ(half(n + 0x1A), i == 0 ? 0xFC00u : 0x400u) << i;
        EXPECT_EQ(half(r + 0x5A), i == 0 ? 0xABCu : 0x234u) << i;
    }
    struct Band {
        uint32_t tile;
        std::vector<int> top, bottom;
    };
    const Band bands[] = {{0, {105, 84, 63}, {98, 79, 59}},  {19, {105, 84, 63}, {98, 79, 59}},
                          {20, {98, 79, 59}, {92, 74, 55}},  {40, {92, 74, 55}, {86, 69, 51}},
                          {79, {86, 69, 51}, {80, 64, 48}},  {99, {80, 64, 48}, {73, 59, 44}}};
    for (const Band& b : bands) expect_tile(b.tile, b.top, b.bottom);
    EXPECT_EQ(word(kTiles + 72), 0xEEEEEEEEu);
    expect_triples({0xA8, 0xA8, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0x50, 0x40, 0x30, 0xEE, 0x50, 0x50, 0x20});
    for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t r = rec(placed(2 + i)), n = node(placed(2 + i));
        EXPECT_EQ(half(n + 0x0C), 0x30 + i) << i;
        EXPECT_EQ(half(n + 0x0E) & 0x50, 0x50u) << i;
        EXPECT_EQ(half(n + 0x42), i < 2 ? 1u : 0x7777u) << i;
        EXPECT_EQ(word(r + 0x18), static_cast<uint32_t>(200 * static_cast<int>(i) - 500)) << i;
        EXPECT_EQ(word(r + 0x1C), static_cast<uint32_t>(-10 * static_cast<int>(i))) << i;
        EXPECT_EQ(half(n + 0x1E), static_cast<uint16_t>(-10 * static_cast<int>(i))) << i;
        EXPECT_EQ(word(r + 0x20), static_cast<uint32_t>(7 - 30 * static_cast<int>(i))) << i;
        EXPECT_EQ(half(n + 0x22), static_cast<uint16_t>(7 - 30 * static_cast<int>(i))) << i;
        EXPECT_EQ(half(r + 0x5A), 0u) << i;
    }
    const auto uploads = calls_to(kUpload);
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[2], (Call{kUpload, 0x80178440u, 1, uploads[2].a2, uploads[2].a3}));
    EXPECT_EQ(targets().back(), kUpload);
    EXPECT_EQ(calls_to(kMatrix)[0].a0, rec(4) + 0x58);
    EXPECT_EQ(calls_to(kMatrix)[0].a1, rec(4) + 0x04);
}

TEST_F(StagePlacing, StageThreeWritesNoTileAndCallsInOrder) {
    model(kStageModel, {});
    expect_saved_registers_kept([&] { call_routine(kStage3, kStageWord); });
    EXPECT_EQ(word(kStageWord + 4), 0x400u);
    for (uint32_t t : {0u, 50u, 99u}) EXPECT_EQ(colours(t, 1), std::vector<int>(12, 0xEE));
    expect_triples({1, 1, 1, -1, 0x18, 0x18, 0x60, -1, 8, 8, 8, -1, 8, 0x10, 0x20, -1, -1, -1, -1, -1, 0x20, 0x30, 0x58});
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kSwapRecord, kStageObject, kBackground, kUpload, kUpload, kUpload,
                                                kUpload, kStageModel}));
    EXPECT_EQ(calls[2], (Call{kBackground, 0x200, 0x200, 0x200, calls[2].a3}));
    EXPECT_EQ(calls[6].a0, 0x8017C660u);
    EXPECT_EQ(calls[7].a0, 0x80180880u);
    EXPECT_EQ(calls[7].a1, 0x40u);
}

TEST_F(StagePlacing, StageFourTwoObjectsAndTheFirstLight) {
    model(kStageModel, {});
    for (uint32_t i = 0; i < 3; ++i) set_byte(kStageWord + 0x1C + i, 0x80);
    set_half(0x80078974u, 0xFFC0);
    set_half(0x80078976u, 0x150);
    set_half(0x80078978u, 0x90);
    set_half(0x800788E4u, 0x11);
    set_half(0x800788E8u, 0x222);
    set_word(0x80078A20u, 0xCAFEF00Du);
    for (uint32_t k = 4; k < 6; ++k) set_word(kObjectSides + 4 * k, 0xAAAABBBBu);
    for (uint32_t a = kLight2; a < kLight2 + 0x18; a += 4) set_word(a, 0x5A5A5A5Au);
    expect_saved_registers_kept([&] { call_routine(kStage4, kStageWord); });
    EXPECT_EQ(word(kStageWord + 4), 0x505u);
    expect_tile(0, {216, 208, 200}, {186, 178, 170});
    expect_tile(99, {96, 88, 80}, {66, 58, 50});
    expect_tile(40, {156, 148, 140}, {126, 118, 110});
    expect_triples({0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, -1, -1, -1, -1, 0x80, 0x80, 0x80});
    const uint32_t r = rec(4), n = node(4), r2 = rec(5), n2 = node(5);
    EXPECT_EQ(word(kCreated), r);
    ASSERT_EQ(count(kBindBlock), 1);
    EXPECT_EQ(calls_to(kBindBlock)[0].a0, r);
    EXPECT_EQ(calls_to(kBindBlock)[0].a1, 0x80175950u);
    EXPECT_EQ(calls_to(kMotionOf)[0].a1, 0u);
    EXPECT_EQ(half(n + 0x4A) & 0x100, 0x100u);
    EXPECT_EQ(half(n + 0x0E) & 0x40, 0x40u);
    EXPECT_EQ(byte(r + 0x63), 0xFF);
    EXPECT_EQ(half(r + 0x64), 0xFFC0u);
    EXPECT_EQ(half(r + 0x66), 0x150u);
    EXPECT_EQ(half(r + 0x68), 0x90u);
    EXPECT_EQ(half(n + 0x0C), 0x20u);
    EXPECT_EQ(half(n + 0x42), 1u);
    EXPECT_EQ(word(kObjectSides + 4 * 4), 0xCAFEF00Du);
    // The second object: a box without a model, its y word the template's.
    EXPECT_EQ(half(n2 + 0x4A) & 0x100, 0x100u);
    EXPECT_EQ(half(n2 + 0x0E) & 0x52, 0x52u);
    EXPECT_EQ(half(r2 + 0x64), 0x11u);
    EXPECT_EQ(half(r2 + 0x66), 0u);
    EXPECT_EQ(half(r2 + 0x68), 0x222u);
    EXPECT_EQ(half(r2 + 0x6A), 3000u);
    EXPECT_EQ(word(kObjectSides + 4 * 5), 0x0000BBBBu);
    EXPECT_EQ(half(n2 + 0x0C), 8u);
    EXPECT_EQ(half(n2 + 0x42), 1u);
    EXPECT_EQ(word(r2 + 0x1C), 0x7E000018u);
    EXPECT_EQ(half(n2 + 0x1E), 0xFF00u);
    EXPECT_EQ(calls_to(kCoordInit)[0].a1, r2);
    EXPECT_EQ(calls_to(kCoordInit)[0].a0, 0u);
    EXPECT_EQ(word(kLight0 + 4), 0x18u);
    EXPECT_EQ(byte(kLight0 + 0x0D), 0xE0);
    EXPECT_EQ(word(kLight0 + 0x10), 0x40u);
    EXPECT_EQ(word(kLight0 + 0x14), 0x20u);
    for (uint32_t a = kLight2; a < kLight2 + 0x18; a += 4) EXPECT_EQ(word(a), 0x5A5A5A5Au);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kFree, kBindBlock, kMotionOf, kMatrix, kFree, kFirstNode, kCoordInit,
                                                kStageModel, kLightsAim, kBackground, kUpload}));
    EXPECT_EQ(calls_to(kStageModel)[0].a0, 0x80174220u);
    EXPECT_EQ(calls_to(kUpload)[0].a0, 0x80170000u);
}

TEST_F(StagePlacing, StageFiveTilesLitFromTheCentreAndElevenObjects) {
    expect_saved_registers_kept([&] { call_routine(kStage5, kStageWord); });
    EXPECT_EQ(count(kFallOff), 800);
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(colours(0, k), (std::vector<int>{128, 64, 21, 128, 64, 21, 128, 64, 21, 135, 67, 22}));
        EXPECT_EQ(colours(44, k), (std::vector<int>{215, 107, 35, 219, 109, 36, 219, 109, 36, 224, 112, 37}));
        EXPECT_EQ(colours(99, k), (std::vector<int>{135, 67, 22, 128, 64, 21, 128, 64, 21, 128, 64, 21}));
    }
    EXPECT_EQ(word(kStageWord + 4), 0u);
    expect_triples({0x78, 0x78, 0xB8, -1, 0xF8, 0xC0, 0xA0, -1, 0xF8, 0x78, 0x40, -1, 0x90, 0x48, 0x24, -1, -1, -1, -1,
                    -1, 0x80, 0x60, 0x40});
    EXPECT_EQ(word(kLight0 + 4), 0u);
    EXPECT_EQ(byte(kLight0 + 0x0C), 0xC0);
    EXPECT_EQ(byte(kLight0 + 0x0D), 0x60);
    EXPECT_EQ(byte(kLight0 + 0x0E), 0);
    EXPECT_EQ(word(kLight0 + 0x10), 0x200u);
    for (uint32_t i = 0; i < 10; ++i) {
        const uint32_t r = rec(placed(i)), n = node(placed(i));
        const uint32_t type = i == 9 ? 255 : 0x40 + i;
        EXPECT_EQ(half(n + 0x0C), type) << i;
        EXPECT_EQ(half(n + 0x0E) & 0x40, 0x40u) << i;
        EXPECT_EQ(word(r + 0x18), static_cast<uint32_t>(-300 * static_cast<int>(i))) << i;
        EXPECT_EQ(word(r + 0x1C), i == 9 ? 0xFFFFFC18u : static_cast<uint32_t>(-3 * static_cast<int>(i) - 1)) << i;
        EXPECT_EQ(word(r + 0x20), 40 * i + 1) << i;
        EXPECT_EQ(half(r + 0x5A), 0x123 * i + 5) << i;
    }
    std::vector<uint32_t> tail = targets();
    tail.erase(tail.begin(), tail.end() - 4);
    EXPECT_EQ(tail, (std::vector<uint32_t>{kLinkedObject, kUpload, kUpload, kUpload}));
    EXPECT_EQ(calls_to(kLightsAim).size(), 1u);
    const auto falls = calls_to(kFallOff);
    EXPECT_EQ(falls[3], (Call{kFallOff, 0xFFFFFFFCu, 0xFFFFFFFCu, 7, 0xE0}));
}

TEST_F(StagePlacing, StageSixBandsLightsAndCirclingObjects) {
    for (uint32_t a = kLight2; a < kLight2 + 0x18; a += 4) set_word(a, 0x5A5A5A5Au);
    expect_saved_registers_kept([&] { call_routine(kStage6, kStageWord); });
    EXPECT_EQ(word(kStageWord + 4), 0x10003u);
    expect_tile(0, {232, 232, 232}, {204, 214, 214});
    expect_tile(79, {148, 178, 178}, {120, 160, 160});
    expect_tile(80, {120, 160, 160}, {64, 80, 168});
    expect_tile(99, {120, 160, 160}, {64, 80, 168});
    // T5 is left to the dispatch.
    expect_triples({0x80, 0x98, 0xF8, 0xEE, 0xC0, 0xE0, 0xF8, 0xEE, 0x58, 0x78, 0xD8, 0xEE, 0, 0, 0x80, 0xEE, -1, -1,
                    -1, -1, 0xEE, 0xEE, 0xEE});
    EXPECT_EQ(word(kLight0 + 4), 0x3Cu);
    EXPECT_EQ(word(kLight0 + 0x10), 0xFFFFFCABu);
    EXPECT_EQ(word(kLight0 + 0x14), 0x19u);
    EXPECT_EQ(byte(kLight0 + 0x0E), 0xE0);
    EXPECT_EQ(word(kLight1 + 4), 0xFFFFFFCEu);
    EXPECT_EQ(byte(kLight1 + 0x0C), 0x80);
    EXPECT_EQ(word(kLight1 + 0x10), 0u);
    EXPECT_EQ(word(kLight1 + 0x14), 0x28u);
    for (uint32_t a = kLight2; a < kLight2 + 0x18; a += 4) EXPECT_EQ(word(a), 0x5A5A5A5Au);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kCircling, kLightsAim, kUpload, kUpload, kUpload}));
}

// Run from the stage set-up dispatch with a clearing choice of 2: its draw
// comes first, then per type-6 object the maker's draw and the heading's.
TEST_F(StagePlacing, StageTwoDrawsAfterTheClearingChoice) {
    set_word(0x80079418u + 4 * 2, kStage2);
    set_byte(0x800DCD6Fu, 2);
    model(0x80053430u, {});
    model(0x80030858u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0xFFFFFFFFu; });
    randoms = {2, 3, 0x7321, 0, 0x0FED};
    call_routine(0x80030A0Cu, 2);
    EXPECT_EQ(half(node(4) + 0x50), 150u);  // the maker's timer from 3
    EXPECT_EQ(half(rec(4) + 0x5A), 0x321u);
    EXPECT_EQ(half(node(5) + 0x50), 60u);
    EXPECT_EQ(half(rec(5) + 0x5A), 0xFEDu);
    EXPECT_EQ(word(kStageWord + 4), 1u);
}

// A stack that is not word-aligned takes the partial-word form of the
// table copies: the objects come out the same.
TEST_F(StagePlacing, TablesCopyTheSameOnAHalfAlignedStack) {
    for (uint32_t stage : {kStage1, kStage5}) {
        const std::vector<uint8_t> before(ram, ram + 0x200000);
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        call_routine(stage, kStageWord);
        const std::vector<uint8_t> aligned(ram + off(rec(4)), ram + off(rec(16)));
        std::copy(before.begin(), before.end(), ram);
        ctx.gpr[PSX_REG_SP] = sp - 2;
        call_routine(stage, kStageWord);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp - 2);
        EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), ram + off(rec(4)))) << std::hex << stage;
        EXPECT_EQ(word(rec(13) + 0x18), stage == kStage5 ? static_cast<uint32_t>(-2700) : 0u);
        ctx.gpr[PSX_REG_SP] = sp;
        std::copy(before.begin(), before.end(), ram);
    }
}

// With every object record in use, or with the part-node pool empty, the
// handlers leave their objects out: nothing is written relative to guest
// address 0 (the game would write over the kernel's vectors there).
TEST_F(StagePlacing, NoFreeRecordOrNodeLeavesTheObjectsOut) {
    model(kStageModel, {});
    for (uint32_t stage : {kStage1, kStage2, kStage4, kStage5}) {
        for (int empty_pool = 0; empty_pool < 2; ++empty_pool) {
            calls.clear();
            for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0);
            if (empty_pool) {
                nodes_left = 0;
                // Stage 4's first object gets its parts from its model block.
                if (stage == kStage4) model(kBindBlock, {});
                // Stage 2's type-6 objects are bound to their model block and
                // made: a timer and a heading drawn for each.
                if (stage == kStage2) randoms = {0, 0, 0, 0};
            } else {
                fill_records();
            }
            expect_low_ram_kept([&] { call_routine(stage, kStageWord); });
            EXPECT_EQ(count(kPlaceModel), 0) << std::hex << stage;
            EXPECT_GT(count(kUpload), 0) << std::hex << stage;
            EXPECT_TRUE(randoms.empty()) << std::hex << stage;
            randoms.clear();
            nodes_left = 1000;
            model(kBindBlock, [this](CPUState& c) { use((c.gpr[PSX_REG_A0] - kRecords) / 0x80); });
        }
    }
}

TEST_F(StagePlacing, AnInterruptAtEveryCheckChangesNothing) {
    model(kStageModel, {});
    for (uint32_t stage : {kStage3, kStage4, kStage5, kStage6})
        expect_switching_matches_plain(stage, {}, {kStageWord}, 0x800CE000u, 0x80160000u);
    expect_switching_matches_plain(kStage2, {3, 0x4567, 8, 0x89AB}, {kStageWord}, 0x800CE000u, 0x80160000u);
}

// Random bytes in the constant tables, the height and size tables, the
// round block and the records (which of them are in use) never fault the
// host, and a run with every interrupt check switching matches a plain one.
TEST_F(StagePlacing, RandomTablesAndRecordsNeverFaultTheHost) {
    model(kStageModel, {});
    std::mt19937 rng(9137);
    const auto fill = [&](uint32_t from, uint32_t to) {
        for (uint32_t a = from; a < to; ++a) set_byte(a, static_cast<uint8_t>(rng()));
    };
    for (int round = 0; round < 12; ++round) {
        fill(0x8001096Cu, 0x80010A10u);
        fill(0x8009DD5Cu, 0x8009DD64u);
        fill(kHeights, kHeights + 0x200);
        fill(0x800788B4u, 0x80078A40u);
        fill(kStageWord, kStageWord + 0x40);
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, rng() % 3 == 0 ? 0 : 0x80160000u);
        for (uint32_t stage : {kStage1, kStage2, kStage3, kStage4, kStage5, kStage6}) {
            std::deque<uint32_t> script;
            if (stage == kStage2)
                for (int i = 0; i < 4; ++i) script.push_back(rng() & 0x7FFF);
            const std::vector<uint8_t> low(ram, ram + 0x10000);
            const int pool = static_cast<int>(rng() % 12);
            expect_switching_matches_plain(stage, script, {kStageWord}, 0x800CE000u, 0x80160000u,
                                           [&] { nodes_left = pool; });
            EXPECT_TRUE(std::equal(low.begin(), low.end(), ram)) << std::hex << stage;
        }
    }
}

}  // namespace
}  // namespace Tamarind::test
