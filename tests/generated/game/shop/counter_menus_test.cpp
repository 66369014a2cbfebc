// The counter menus without a shop: the two-item panel menu with its
// sub-screen step, the award menu with its random award, the six-step menu
// and the step that runs it and draws three characters, on the shop machine
// (the toolkit, tally count, display toggle, bit rank and type draw real;
// the sub-screens and the task start recorded; random numbers scripted).
#include <bit>
#include <random>

#include "shop_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSubScreenStep = 0x80051E2Cu, kAward = 0x80051350u, kDrawStep = 0x8004FBD0u;
// The sub-screen: a routine entry the dispatcher knows, stubbed.
constexpr uint32_t kSubScreens = 0x8007944Cu, kSubScreen = 0x8004E33Cu;
constexpr uint32_t kSnapshot = 0x800DB060u, kSideTypes = 0x800DCB79u;
constexpr uint32_t kAwardPrice = 0x1662u;

// ---- Two-item panel menu --------------------------------------------------------------

class PanelMenuScreen : public ShopMachine {
protected:
    void SetUp() override {
        ShopMachine::SetUp();
        name_texts({0, 1, 2}, {0, 1});
        set_word(kSubScreens, kSubScreen);
        stub(kSubScreen, [this](CPUState& c) {
            EXPECT_EQ(c.gpr[PSX_REG_A0], kGameBlock);
            EXPECT_EQ(c.gpr[PSX_REG_A1], kScreenRecord);
            ++sub_screen_calls;
            c.gpr[PSX_REG_V0] = sub_results.empty() ? 0u : sub_results.front();
            if (!sub_results.empty()) sub_results.pop_front();
        });
        prepare();
    }
    void prepare() {
        reset_screen();
        set_word(kScreenRecord + 0x74, 2);
        set_word(kScreenRecord + 0x78, 5);
        set_word(kModeStateWord, 4);
        sub_screen_calls = 0;
    }
    void frame(uint32_t pad = 0) { screen_frame(kCounterStep, pad); }
    void to_menu() {
        frame();
        EXPECT_EQ(frames_while_at(kCounterStep, 1), 15);
        ASSERT_EQ(word(kSubStateWord), 2u);
    }
    std::deque<uint32_t> sub_results;
    int sub_screen_calls = 0;
};

TEST_F(PanelMenuScreen, StepZeroCountsTheTallyAndTakesASnapshot) {
    const uint32_t entry[6] = {0x12345678u, 0x3FFF0003u, 0x00050101u, 0xFFFFFFFFu, 0x00000000u, 0xAABB0000u};
    for (uint32_t k = 0; k < 6; ++k) set_word(kFundsWord + 4 * k, entry[k]);
    frame();
    // Masks +6..+0x10: 0x0003 and 0x3FFF, 0x0101, 0x3FFF twice, 0x0000.
    const uint32_t bits = 2 + 14 + 2 + 14 + 14 + 0;
    EXPECT_EQ(byte(kCountByte), bits);
    for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(word(kSnapshot + 4 * k), word(kFundsWord + 4 * k)) << k;
    EXPECT_EQ(byte(kSnapshot + 0x14), bits);
    EXPECT_EQ(byte(kFirstHeader), 0);
    EXPECT_EQ(byte(kHeaderCount), 2);
    EXPECT_EQ(byte(kItemCount), 2);
    EXPECT_EQ(word(kSubStateWord), 1u);
}

TEST_F(PanelMenuScreen, ItemZeroRunsTheSubScreenAndACancelBringsTheMenuBack) {
    to_menu();
    frame();
    EXPECT_EQ(word(kSubStateWord), 2u);
    frame(kPressConfirm);  // item 0
    EXPECT_EQ(word(kSubStateWord), 3u);
    EXPECT_EQ(word(kScreenRecord + 0x78), 0u);
    EXPECT_EQ(byte(kFirstHeader), 2);
    EXPECT_EQ(byte(kHeaderCount), 1);
    EXPECT_EQ(byte(kItemCount), 2);  // the items stay
    sub_results = {0, 0, 0xFFFFFFFFu};
    frame();
    frame();
    EXPECT_EQ(word(kSubStateWord), 3u);
    set_byte(kSelection, 1);
    frame();  // cancelled
    EXPECT_EQ(sub_screen_calls, 3);
    EXPECT_EQ(word(kSubStateWord), 2u);
    EXPECT_EQ(byte(kFirstHeader), 0);
    EXPECT_EQ(byte(kHeaderCount), 2);
    EXPECT_EQ(byte(kSelection), 0);
    frame(kPressConfirm);
    sub_results = {1};
    frame();  // finished
    EXPECT_EQ(word(kSubStateWord), 4u);
    EXPECT_EQ(frames_until_the_mode_moves(kCounterStep), 15);
    EXPECT_EQ(word(kSubDoneWord), 1u);
    EXPECT_EQ(word(kModeStateWord), 5u);
    EXPECT_EQ(word(kSubStateWord), 4u);
}

TEST_F(PanelMenuScreen, ItemOneAndBackGoStraightToTheClosing) {
    for (uint32_t pad : {kPressDown | kPressConfirm, kPressBack}) {
        prepare();
        to_menu();
        frame(pad);
        EXPECT_EQ(word(kSubStateWord), 4u) << std::hex << pad;
        EXPECT_EQ(sub_screen_calls, 0);
        EXPECT_EQ(word(kScreenRecord + 0x78), 5u);
    }
}

TEST_F(PanelMenuScreen, TheSubScreenStepDrawsTheMenuAndPassesTheResultOn) {
    set_word(kScreenRecord + 0x78, 2);
    set_word(kSubScreens + 8, kSubScreen);
    sub_results = {0xFFFFFFFFu};
    set_lists(0, 2, 2, 0);
    set_node(2, 10);
    EXPECT_EQ(call_routine(kSubScreenStep, kGameBlock, kScreenRecord), 0xFFFFFFFFu);
    EXPECT_EQ(sub_screen_calls, 1);
    EXPECT_FALSE(entry_packets(entry_a(2)).empty());  // the panels under it
}

TEST_F(PanelMenuScreen, InterruptAtEveryCheckChangesNothing) {
    auto visit = [&](bool sw) {
        prepare();
        sub_results = {0, 0xFFFFFFFFu, 1};
        return scripted_visit(sw, kCounterStep, {{2, {0, kPressConfirm, kPressConfirm}}}, 60,
                              {kModeStateWord, kSubDoneWord, kSnapshot + 0x14, kScreenRecord + 0x78,
                               kFirstHeader & ~3u, kSelection & ~3u});
    };
    const std::vector<uint32_t> plain = visit(false);
    EXPECT_EQ(word(kModeStateWord), 5u);
    EXPECT_EQ(plain, visit(true));
    EXPECT_GT(switches, 300u);
}

// ---- Award menu --------------------------------------------------------------------

class AwardMenuScreen : public ShopMachine {
protected:
    void SetUp() override {
        ShopMachine::SetUp();
        name_texts({0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C}, {8, 9});
        prepare();
    }
    void prepare() {
        reset_screen();
        set_word(kScreenRecord + 0x74, 3);
        set_word(kModeStateWord, 4);
        for (uint32_t node : {part_node(kRecord3), part_node(kRecord3) + 0x80}) set_word(node + 0x68, 0x1234u);
    }
    void frame(uint32_t pad = 0) { screen_frame(kCounterStep, pad); }
    void to_choice() {
        frame();
        EXPECT_EQ(frames_while_at(kCounterStep, 1), 15);
        ASSERT_EQ(word(kSubStateWord), 2u);
        EXPECT_EQ(half(kPanelNode + 0x52), 0x23u);
    }
    // Every item 0..0x49 held but the free ones.
    void hold_all_but(std::initializer_list<uint32_t> free) {
        for (uint32_t m = 0; m < 6; ++m) set_mask(m, 0);
        for (uint32_t p = 0; p < 0x4A; ++p) set_mask(p / 14, static_cast<uint16_t>(mask(p / 14) | 1u << (p % 14)));
        for (uint32_t p : free) set_mask(p / 14, static_cast<uint16_t>(mask(p / 14) & ~(1u << (p % 14))));
    }
    uint32_t held_below(uint32_t p) const {
        uint32_t n = 0;
        for (uint32_t q = 0; q < p; ++q) n += (mask(q / 14) >> (q % 14)) & 1u;
        return n;
    }
};

TEST_F(AwardMenuScreen, FundsBelowThePriceBuyNothingAndAtItAnItem) {
    const struct {
        uint32_t funds, draw;
        uint8_t text;
        int32_t awarded;  // -1: none
    } cases[] = {
        {0x1661, 0, 0x27, -1},  // nothing drawn either
        {0x1662, 1, 0x2A, 0x49},
        {0x1662, 4, 0x2A, 0x45},  // one draw in four starts at 0x45
        {0x10000, 7, 0x2A, 0x49},
    };
    for (const auto& c : cases) {
        prepare();
        set_word(kFundsWord, c.funds);
        set_byte(kCountByte, 9);
        to_choice();
        if (c.awarded >= 0) draws = {c.draw};
        frame(kPressConfirm);  // item 0
        EXPECT_EQ(word(kSubStateWord), 3u);
        EXPECT_EQ(byte(kFirstHeader), c.text) << std::hex << c.funds;
        if (c.awarded < 0) {
            EXPECT_EQ(word(kFundsWord), c.funds);
            for (uint32_t m = 0; m < 6; ++m) EXPECT_EQ(mask(m), 0u);
            EXPECT_EQ(byte(kCountByte), 9);
        } else {
            EXPECT_EQ(word(kFundsWord), c.funds - kAwardPrice);
            const uint32_t p = static_cast<uint32_t>(c.awarded);
            EXPECT_EQ(mask(p / 14), 1u << (p % 14));
            EXPECT_EQ(byte(kRankByte), 0);
            EXPECT_EQ(byte(kCountByte), 10);
            EXPECT_EQ(renders.back().y, 0x1F0u);  // the funds redrawn on the number line
        }
    }
}

TEST_F(AwardMenuScreen, AllHeldGivesTextTwoBAndChangesNothing) {
    hold_all_but({0x46});
    set_word(kFundsWord, 0x5000);
    set_byte(kRankByte, 0x77);
    set_byte(kCountByte, 0x66);
    std::vector<uint16_t> before;
    for (uint32_t m = 0; m < 6; ++m) before.push_back(mask(m));
    to_choice();
    draws = {0};
    frame(kPressConfirm);
    EXPECT_EQ(byte(kFirstHeader), 0x2B);
    EXPECT_EQ(word(kFundsWord), 0x5000u);
    for (uint32_t m = 0; m < 6; ++m) EXPECT_EQ(mask(m), before[m]) << m;
    EXPECT_EQ(byte(kRankByte), 0x77);
    EXPECT_EQ(byte(kCountByte), 0x66);
    EXPECT_EQ(word(kSubStateWord), 3u);  // it still advances
}

TEST_F(AwardMenuScreen, TheAwardVisitsEveryItemOnceFromEitherStart) {
    for (uint32_t draw : {0u, 1u})
        for (uint32_t f : {0u, 1u, 0x20u, 0x44u, 0x45u, 0x47u, 0x48u, 0x49u}) {
            hold_all_but({f});
            set_mask(5, static_cast<uint16_t>(mask(5) | 0xC000u));  // bits 14 and 15 are no items
            set_word(kFundsWord, kAwardPrice);
            set_byte(kCountByte, 3);
            draws = {draw};
            call_routine(kAward, kGameBlock);
            EXPECT_EQ((mask(f / 14) >> (f % 14)) & 1u, 1u) << draw << " " << std::hex << f;
            EXPECT_EQ(byte(kRankByte), held_below(f)) << std::hex << f;
            EXPECT_EQ(word(kFundsWord), 0u);
            EXPECT_EQ(byte(kCountByte), 4);
            EXPECT_EQ(byte(kFirstHeader), 0x2A);
        }
    // Item 0x46 and the items past 0x49 are never awarded.
    hold_all_but({0x46});
    set_mask(5, static_cast<uint16_t>(mask(5) & 0x000F));
    set_word(kFundsWord, kAwardPrice);
    draws = {1};
    call_routine(kAward, kGameBlock);
    EXPECT_EQ(byte(kFirstHeader), 0x2B);
    EXPECT_EQ(mask(5), 0x000Eu);
    EXPECT_EQ(word(kFundsWord), kAwardPrice);
}

TEST_F(AwardMenuScreen, ItemOneDeclinesAndRecordThreeBlinksAnOddNumberOfTimes) {
    set_word(kFundsWord, 0x9999);
    to_choice();
    frame(kPressBack);  // back chooses item 1
    EXPECT_EQ(byte(kFirstHeader), 0x29);
    EXPECT_EQ(byte(kHeaderCount), 1);
    EXPECT_EQ(word(kFundsWord), 0x9999u);
    EXPECT_EQ(frames_while_at(kCounterStep, 3), 0x23);
    for (uint32_t node : {part_node(kRecord3), part_node(kRecord3) + 0x80}) EXPECT_EQ(word(node + 0x68), 0x80001234u);
    EXPECT_EQ(frames_until_the_mode_moves(kCounterStep), 15);
    EXPECT_EQ(word(kSubStateWord), 4u);
}

TEST_F(AwardMenuScreen, InterruptAtEveryCheckChangesNothing) {
    auto visit = [&](bool sw) {
        prepare();
        hold_all_but({0x10, 0x33});
        set_word(kFundsWord, 0x3000);
        draws = {2};
        return scripted_visit(sw, kCounterStep, {{2, {0, kPressConfirm}}}, 80,
                              {kModeStateWord, kFundsWord, kMaskHalves + 4, kMaskHalves + 6, kRankByte & ~3u,
                               part_node(kRecord3) + 0x68});
    };
    const std::vector<uint32_t> plain = visit(false);
    EXPECT_EQ((mask(0x33 / 14) >> (0x33 % 14)) & 1u, 1u);
    EXPECT_EQ(plain, visit(true));
    EXPECT_GT(switches, 300u);
}

// ---- Six-step menu and the draw -----------------------------------------------------

class SixStepMenu : public ShopMachine {
protected:
    void SetUp() override {
        ShopMachine::SetUp();
        name_texts({0x22, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34}, {0xA, 0xB, 0xC, 0xD});
        set_word(kWorkArea + 0x28, 0x3000);
        prepare(3);
    }
    void prepare(uint32_t limit) {
        reset_screen();
        set_word(kModeStateWord, 10);
        set_word(kFundsWord, 4321);
        set_half(kFundsWord + 4, static_cast<uint16_t>(0xFFFC | limit));
        set_byte(kSideTypes, 6);  // side entry 0's type
        for (uint32_t k = 1; k <= 3; ++k) set_byte(kSideTypes + 24 * k, 0xEE);
    }
    void frame(uint32_t pad = 0) { screen_frame(kDrawStep, pad); }
};

TEST_F(SixStepMenu, TheLimitDecidesWhichItemsAreTaken) {
    for (uint32_t limit = 0; limit < 4; ++limit)
        for (uint32_t c = 0; c < 4; ++c) {
            prepare(limit);
            frame();
            EXPECT_EQ(byte(kSelection), std::min(limit, 2u)) << limit;
            EXPECT_EQ(byte(kFirstHeader), 0x2D);
            EXPECT_EQ(byte(kItemCount), 4);
            set_word(kSubStateWord, 2);
            set_byte(kSelection, static_cast<uint8_t>(c));
            motions.clear();
            frame(kPressConfirm);
            const bool taken = c == 3 || c <= limit;
            EXPECT_EQ(word(kSubStateWord), taken ? 3u : 2u) << limit << " " << c;
            EXPECT_EQ(byte(kFirstHeader), c == 3 ? 0x33 : taken ? 0x31 : 0x2F) << limit << " " << c;
            EXPECT_EQ(byte(kSelection), c);
            EXPECT_EQ(motions, (taken ? std::vector<Motion>{{kRecord1, 2}} : std::vector<Motion>{}));
        }
    // A refused item: the next direction press puts the header back, not
    // while header 0x22 stands.
    set_word(kSubStateWord, 2);
    set_byte(kFirstHeader, 0x2F);
    frame(kPressDown);
    EXPECT_EQ(byte(kFirstHeader), 0x2D);
    set_byte(kFirstHeader, 0x22);
    frame(kPressUp);
    EXPECT_EQ(byte(kFirstHeader), 0x22);
}

TEST_F(SixStepMenu, TheMotionSoundsAtTwoFramesAndItsEndMovesOnInTheSameCall) {
    const struct {
        uint16_t frame;
        bool end;
        bool sound;
        uint32_t after;
    } cases[] = {{0x12, false, true, 3}, {0x1A, true, true, 4}, {0x13, false, false, 3}, {0, true, false, 4}};
    for (const auto& c : cases) {
        audio.clear();
        set_word(kSubStateWord, 3);
        set_half(part_node(kRecord1) + 0x3C, c.frame);
        set_half(part_node(kRecord1) + 0x4A, c.end ? 0x2000 : 0);
        call_routine(kSixStep, kGameBlock, kScreenRecord);
        EXPECT_EQ(audio, c.sound ? std::vector<uint32_t>{0x10E9} : std::vector<uint32_t>{}) << c.frame;
        EXPECT_EQ(word(kSubStateWord), c.after) << c.frame;
    }
}

TEST_F(SixStepMenu, TheDrawSetsFourDistinctTypesAndStartsTheTask) {
    frame();
    EXPECT_EQ(frames_while_at(kDrawStep, 1), 15);
    frame(kPressUp | kPressConfirm);  // item 1
    ASSERT_EQ(word(kSubStateWord), 3u);
    EXPECT_EQ(byte(kFirstHeader), 0x31);
    frames_while_at(kDrawStep, 3);
    frames_while_at(kDrawStep, 4);
    ASSERT_EQ(word(kSubStateWord), 5u);
    // The type draws of the closing's last frame: play kind 1 (the choice)
    // takes one number each, from the free types in order.
    draws = {0, 0, 20};
    EXPECT_EQ(frames_until_the_mode_moves(kDrawStep), 15);
    EXPECT_EQ(word(kModeStateWord), 11u);
    EXPECT_EQ(word(kSubStateWord), 0u);
    EXPECT_EQ(word(kSubDoneWord), 0u);
    EXPECT_EQ(byte(kGameBlock + 0x1C4C), 1);  // the choice kept
    EXPECT_EQ(byte(kGameBlock + 0x39), 4);
    EXPECT_EQ(word(kGameBlock + 0x4C), 0u);
    EXPECT_EQ(word(kScreenRecord + 0x70), kWorkArea + 0x3000);
    const uint16_t taken = half(kGameBlock + 0x1C68);
    EXPECT_EQ(std::popcount(taken), 4);
    std::vector<uint32_t> types = {byte(kSideTypes)};
    for (uint32_t k = 1; k <= 3; ++k) types.push_back(byte(kSideTypes + 24 * k));
    EXPECT_EQ(types, (std::vector<uint32_t>{6, 0, 1, 12}));  // 20 mod 11 free types: the tenth, 12
    for (uint32_t t : types) EXPECT_TRUE(taken & (1u << t)) << t;
    EXPECT_EQ(std::vector<uint32_t>(audio.end() - 2, audio.end()), (std::vector<uint32_t>{0x10EC, 0x35}));
    EXPECT_EQ(task_starts, std::vector<uint32_t>{0x80024274u});
    EXPECT_EQ(half(0x800DB0CAu), 5u);
}

TEST_F(SixStepMenu, ATaskIndexOfMinusOneIsKeptAndAFrameNotDoneChangesNothingElse) {
    task_index = 0xFFFFFFFFu;
    set_word(kSubStateWord, 5);
    set_node(0, 0);  // closed: the closing finishes at once
    set_half(0x800DB0CAu, 3);
    set_byte(kSelection, 0);
    draws = {4, 4, 4};
    frame();
    EXPECT_EQ(half(0x800DB0CAu), 0xFFFFu);
    EXPECT_EQ(word(kModeStateWord), 11u);
    // Not done: only the menu's own step.
    prepare(3);
    set_word(kSubStateWord, 4);
    set_half(part_node(kRecord1) + 0x4A, 0);
    set_half(kGameBlock + 0x1C68, 0x0101);
    frame();
    EXPECT_EQ(word(kSubStateWord), 4u);
    EXPECT_EQ(word(kModeStateWord), 10u);
    EXPECT_EQ(half(kGameBlock + 0x1C68), 0x0101u);
    EXPECT_TRUE(task_starts.empty());
}

TEST_F(SixStepMenu, InterruptAtEveryCheckChangesNothing) {
    auto visit = [&](bool sw) {
        prepare(1);
        draws = {3, 8, 1};
        return scripted_visit(sw, kDrawStep, {{2, {0, kPressUp, kPressConfirm}}},
                              80, {kModeStateWord, kGameBlock + 0x1C68, kSideTypes + 24, kSideTypes + 48,
                                   kSideTypes + 72, kGameBlock + 0x1C4C, 0x800DB0C8u});
    };
    const std::vector<uint32_t> plain = visit(false);
    EXPECT_EQ(word(kModeStateWord), 11u);
    EXPECT_EQ(plain, visit(true));
    EXPECT_GT(switches, 300u);
}

// ---- Random bytes ---------------------------------------------------------------------

class CounterMenusRandom : public ShopMachine {};

TEST_F(CounterMenusRandom, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(6150);
    set_word(kSubScreens, kSubScreen);
    stub(kSubScreen, [&rng](CPUState& c) { c.gpr[PSX_REG_V0] = rng() % 3 - 1; });
    const uint32_t routines[] = {kItemShop, kShopScreen, kSixStep, kPanelMenu, kAwardMenu, kDrawStep, kCounterStep};
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = kWorkArea; a < kWorkArea + 0x2000; a += 4) set_word(a, rng());
        set_word(kWorkArea + 0x34, 0x100 + rng() % 0x400);
        set_word(kWorkArea + 0x38, 0x600 + rng() % 0x400);
        set_word(kWorkArea + 0x40, rng() % 0x1800);
        for (uint32_t a = kGameBlock + 0x1C6C; a < kGameBlock + 0x1C84; a += 4) set_word(a, rng());
        for (uint32_t k = 1; k <= 3; ++k) {
            const uint32_t node = part_node(kScreenRecord + 0x80 * k);
            set_word(node + 0x3C, rng());
            set_word(node + 0x48, rng());
            set_word(node + 0x68, rng());
        }
        set_byte(kSideTypes, static_cast<uint8_t>(rng()));
        set_word(kPadPressed, rng());
        set_word(kHeldWord, rng());
        set_word(kFrameWord, rng());
        set_word(0x800DB1E0u, round % 3 ? rng() % 90 : rng());
        set_lists(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() % 4), static_cast<uint8_t>(rng() % 5),
                  static_cast<uint8_t>(rng()));
        set_node(static_cast<int8_t>(rng() % 5), static_cast<int16_t>(rng() % 13));
        set_half(kPanelNode + 0x52, static_cast<uint16_t>(rng()));
        set_word(kScreenRecord + 0x74, rng() % 6 - 1);
        set_word(kScreenRecord + 0x78, 0);
        set_word(kSubDoneWord, rng() % 2);
        for (uint32_t routine : routines) {
            set_word(kSubStateWord, rng() % 12);
            for (int k = 0; k < 8; ++k) draws.push_back(static_cast<uint32_t>(rng()));
            start_frame(round & 1);
            call_routine(routine, kGameBlock, kScreenRecord);
            draws.clear();
        }
        draws = {static_cast<uint32_t>(rng())};
        call_routine(kAward, kGameBlock);
        draws.clear();
    }
}

}  // namespace
}  // namespace Tamarind::test
