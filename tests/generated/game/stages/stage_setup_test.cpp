// The stage set-up dispatch on the round fixture: the stage handlers, the
// tile grid, the scan, the count of removed objects and the release
// answered by logged models, random numbers from the script.
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDispatch = 0x80030A0Cu, kTable = 0x80079418u, kChoice = 0x800DCD6Fu;
constexpr uint32_t kHandlers[8] = {0x80030B2Cu, 0x80030EDCu, 0x800312ECu, 0x80031654u,
                                   0x80031748u, 0x80031A60u, 0x80031F64u, 0x80030D08u};
constexpr uint32_t kTileGrid = 0x80053430u, kScan = 0x80030858u, kCountRemoved = 0x80039DA8u;
constexpr uint32_t kRelease = 0x8002F88Cu;

class StageSetup : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t s = 0; s < 8; ++s) {
            set_word(kTable + 4 * s, kHandlers[s]);
            model(kHandlers[s], [this](CPUState& c) {
                s0_at_handler = c.gpr[16];
                s1_at_handler = c.gpr[17];
            });
        }
        model(kTileGrid, {});
        model(kScan, [this](CPUState& c) {
            const uint32_t k = (c.gpr[PSX_REG_A0] - kRecords) / 0x80;
            c.gpr[PSX_REG_V0] = k < touching.size() ? touching[k] : 0xFFFFFFFFu;
        });
        model(kCountRemoved, {});
        model(kRelease, [this](CPUState& c) { set_word(c.gpr[PSX_REG_A0] + 0x54, 0); });
    }
    std::vector<uint32_t> touching = std::vector<uint32_t>(52, 0xFFFFFFFFu);
    uint32_t s0_at_handler = 0, s1_at_handler = 0;
};

TEST_F(StageSetup, ClearingChoicesAndTheirDraws) {
    struct Case {
        const char* what;
        uint8_t choice;
        std::deque<uint32_t> draws;
        bool all;
    };
    const Case cases[] = {
        {"choice 0: overlapping only, no draw", 0, {}, false},
        {"choice 1: all twelve, no draw", 1, {}, true},
        {"choice 2, even draw: overlapping only", 2, {4}, false},
        {"choice 255, odd draw: all", 255, {7}, true},
    };
    for (const Case& c : cases) {
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0);
        for (uint32_t k : {4u, 6u, 15u, 16u}) {
            const uint32_t p = use(k);
            set_half(p + 0x0C, static_cast<uint16_t>(k));
        }
        touching.assign(52, 0xFFFFFFFFu);
        touching[6] = 4;
        touching[16] = 0;
        for (uint32_t a = 0x800DB0E4u; a < 0x800DB120u; a += 4) set_word(a, 0xEEEEEEEEu);
        set_byte(kChoice, c.choice);
        randoms = c.draws;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kDispatch, 3); });
        ASSERT_GE(calls.size(), 2u) << c.what;
        // The draw (if any) first, then the handler with a0 = the stage word.
        size_t at = c.draws.empty() ? 0 : 1;
        if (!c.draws.empty()) {
            EXPECT_EQ(calls[0].target, kRandom) << c.what;
        }
        EXPECT_EQ(calls[at], (Call{kHandlers[3], 0x800DB0E0u, calls[at].a1, calls[at].a2, calls[at].a3})) << c.what;
        EXPECT_EQ(calls[at + 1].target, kTileGrid) << c.what;
        EXPECT_EQ(s0_at_handler, kObjects) << c.what;
        EXPECT_EQ(s1_at_handler, 0u) << c.what;
        EXPECT_EQ(word(0x800DB0E0u), 3u) << c.what;
        EXPECT_EQ(word(0x800DB0E4u), 0u) << c.what;
        EXPECT_EQ(word(0x800DB0FCu) & 0xFFFFFF, 0x808080u) << c.what;
        EXPECT_EQ(byte(0x800DB0FFu), 0xEE) << c.what;
        for (uint32_t a = 0x800DB100u; a < 0x800DB120u; a += 4) EXPECT_EQ(word(a), 0u) << c.what;
        EXPECT_EQ(count(kScan), 12) << c.what;
        std::vector<uint32_t> released, counted;
        for (const Call& k : calls_to(kRelease)) released.push_back((k.a0 - kRecords) / 0x80);
        for (const Call& k : calls_to(kCountRemoved)) counted.push_back(k.a0);
        if (c.all) {
            EXPECT_EQ(released.size(), 12u) << c.what;
            EXPECT_EQ(counted.front(), 4u) << c.what;
        } else {
            EXPECT_EQ(released, std::vector<uint32_t>{6}) << c.what;
            EXPECT_EQ(counted, std::vector<uint32_t>{6}) << c.what;
        }
        EXPECT_NE(word(rec(16) + 0x54), 0u) << c.what;  // beyond the twelve
    }
}

TEST_F(StageSetup, AStageAboveSevenRunsNoHandler) {
    set_word(kTable + 4 * 8, 0x80FD0000u);
    set_byte(kChoice, 0);
    call_routine(kDispatch, 8);
    for (const Call& c : calls) EXPECT_NE(c.target, 0x80FD0000u);
    EXPECT_EQ(count(kTileGrid), 1);
    EXPECT_EQ(count(kScan), 12);
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(count(kHandlers[s]), 0);
}

TEST_F(StageSetup, AnInterruptAtEveryCheckChangesNothing) {
    std::mt19937 rng(5612);
    for (int round = 0; round < 20; ++round) {
        for (uint32_t k = 4; k < 20; ++k) {
            if (rng() % 2)
                use(k);
            else
                set_word(rec(k) + 0x54, 0);
        }
        for (uint32_t k = 0; k < 52; ++k) touching[k] = rng() % 3 ? 0xFFFFFFFFu : rng() % 52;
        set_byte(kChoice, static_cast<uint8_t>(rng() % 4));
        std::deque<uint32_t> script = {static_cast<uint32_t>(rng() & 0x7FFF)};
        const uint32_t stage = rng() % 8;
        expect_switching_matches_plain(kDispatch, script, {stage}, 0x800DB000u, 0x80160000u);
    }
}

}  // namespace
}  // namespace Tamarind::test
