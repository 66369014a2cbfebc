// The counter screens' state machines through the game's jump tables: the
// heads (a step at or past the count reads no table), the cases entered
// through the dispatcher into the shared bodies and resumed there after
// their callees, and the two shops' visits through the counter step, on the
// shop machine (toolkit, list routines and packet routines real).
#include <random>

#include "shop_machine.h"

extern "C" {
void psx_alias_body_8005007C(CPUState* ctx, uint32_t entry);
void psx_alias_body_800502D8(CPUState* ctx, uint32_t entry);
void psx_alias_body_80050538(CPUState* ctx, uint32_t entry);
void psx_alias_body_8005076C(CPUState* ctx, uint32_t entry);
void psx_alias_body_80050940(CPUState* ctx, uint32_t entry);
}

namespace Tamarind::test {
namespace {

using Body = void (*)(CPUState*, uint32_t);
constexpr Body kBodies[5] = {psx_alias_body_8005007C, psx_alias_body_800502D8, psx_alias_body_80050538,
                             psx_alias_body_8005076C, psx_alias_body_80050940};
constexpr uint32_t kTrap = 0x80FE4000u;

class ScreenMachineHeads : public ShopMachine {
protected:
    void SetUp() override {
        ShopMachine::SetUp();
        stub(kTrap, [this](CPUState&) { ++trapped; });
    }
    int trapped = 0;
};

TEST_F(ScreenMachineHeads, AStepAtOrPastTheCountReadsNoTable) {
    for (const ScreenMachineInfo& m : kScreenMachines) {
        const uint32_t count = static_cast<uint32_t>(m.cases.size());
        // The words a head without its bound would read: past the end, before
        // the start (step -1) and entry 0 (4 x 0x80000000 wraps to 0).
        const uint32_t watched[3] = {m.table - 4, m.table, m.table + 4 * count};
        uint32_t kept[3];
        for (uint32_t k = 0; k < 3; ++k) {
            kept[k] = word(watched[k]);
            set_word(watched[k], kTrap);
        }
        for (bool switching : {false, true})
            for (uint32_t step : {count, count + 1, 0xFFFFFFFFu, 0x80000000u}) {
                trapped = 0;
                audio.clear();
                renders.clear();
                motions.clear();
                set_word(kSubStateWord, step);
                set_word(kSubDoneWord, 0);
                start_frame(0);
                const uint32_t sp = ctx.gpr[PSX_REG_SP];
                run_as(switching, m.entry, kGameBlock, kScreenRecord);
                EXPECT_EQ(trapped, 0) << std::hex << m.entry << " " << step;
                EXPECT_EQ(word(kSubStateWord), step);
                EXPECT_EQ(word(kSubDoneWord), 0u);
                EXPECT_TRUE(audio.empty() && renders.empty() && motions.empty()) << std::hex << m.entry;
                EXPECT_EQ(packets_built(), 0u);
                EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
            }
        for (uint32_t k = 0; k < 3; ++k) set_word(watched[k], kept[k]);
    }
}

TEST_F(ScreenMachineHeads, EachCaseEntryRunsItsStepThroughTheDispatcher) {
    // The closing step of every machine: one call of its closing routine,
    // here finished at once, then the done flag.
    const uint32_t last_calls[5] = {kClosePanels, kClosePanels, kClosePanels, 0x80052A44u, kClosePanels};
    const uint32_t closing_steps[5] = {5, 5, 5, 4, 4};
    for (size_t i = 0; i < 5; ++i) {
        const ScreenMachineInfo& m = kScreenMachines[i];
        int closes = 0;
        const uint32_t last = last_calls[i];
        stub(last, [&closes](CPUState& c) {
            ++closes;
            c.gpr[PSX_REG_V0] = 1;
        });
        set_word(kSubStateWord, closing_steps[i]);
        set_word(kSubDoneWord, 0);
        for (bool switching : {false, true}) run_as(switching, m.entry, kGameBlock, kScreenRecord);
        EXPECT_EQ(closes, 2) << std::hex << m.entry;
        EXPECT_EQ(word(kSubDoneWord), 1u);
        EXPECT_EQ(word(kSubStateWord), closing_steps[i]);  // the step stays
        unstub(last);
    }
}

TEST_F(ScreenMachineHeads, ACaseEntryResumesInTheSharedBodyAfterItsCallees) {
    // The item shop's sub-state 1 resumed after its motion call, as an interrupt
    // taken at that call's return leaves it: the rest of the step runs in
    // the shared body, nothing before it.
    set_word(kSubStateWord, 1);
    ctx.gpr[16] = kPanelNode;
    ctx.gpr[17] = kGameBlock;
    ctx.gpr[18] = kRecord2;
    ctx.gpr[PSX_REG_SP] -= 0x20;
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    set_word(sp + 0x10, 0x11111111u);
    set_word(sp + 0x14, 0x22222222u);
    set_word(sp + 0x18, 0x33333333u);
    set_word(sp + 0x1C, kSentinel);
    Outcome o = resume(0x80050100u);
    EXPECT_TRUE(o.returned) << o.fatal;
    EXPECT_TRUE(motions.empty());
    EXPECT_EQ(word(kSubStateWord), 2u);
    EXPECT_EQ(ctx.gpr[16], 0x11111111u);  // the exit block restored the frame
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp + 0x20);
    // The shop's dispatch block, resumed with the step in v1 and the frame
    // open: it jumps through the table to sub-state 2 (the panel opening).
    set_word(kSubStateWord, 2);
    set_node(0, 0);
    ctx.gpr[16] = kPanelNode;
    ctx.gpr[17] = kGameBlock;
    ctx.gpr[18] = kRecord1;
    ctx.gpr[3] = 2;
    ctx.gpr[PSX_REG_SP] -= 0x20;
    set_word(ctx.gpr[PSX_REG_SP] + 0x1C, kSentinel);
    o = resume(0x8005030Cu);
    EXPECT_TRUE(o.returned) << o.fatal;
    EXPECT_EQ(audio, std::vector<uint32_t>{0x10ED});  // the panel started to open
    EXPECT_EQ(word(kSubStateWord), 2u);
}

TEST_F(ScreenMachineHeads, ABodyEnteredElsewhereEndsTheRunNamingTheAddress) {
    constexpr uint32_t kEnter = 0x80FE3000u;
    for (size_t i = 0; i < 5; ++i) {
        const uint32_t stray = kScreenMachines[i].cases[1] + 8;  // inside sub-state 1, no resume point
        const Body body = kBodies[i];
        psx_fatal_reset_for_test();
        stub(kEnter, [body, stray](CPUState& c) {
            c.pc = 0;
            body(&c, stray);
        });
        set_word(kSubStateWord, 1);
        const Outcome o = call(kEnter);
        EXPECT_FALSE(o.returned);
        char name[16];
        std::snprintf(name, sizeof name, "0x%08X", stray);
        EXPECT_NE(o.fatal.find(name), std::string::npos) << o.fatal;
        EXPECT_TRUE(audio.empty() && motions.empty() && renders.empty());
        EXPECT_EQ(word(kSubStateWord), 1u);
    }
}

// ---- Item shop ----------------------------------------------------------------------

class ItemShopScreen : public ShopMachine {
protected:
    void SetUp() override {
        ShopMachine::SetUp();
        prepare();
    }
    void prepare() {
        reset_screen();
        name_texts({0x10, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x35}, {2, 3, 4, 5});
        for (uint32_t p = 0; p < 42; ++p) set_price_half(p, static_cast<uint16_t>(100 * p));
        set_word(kScreenRecord + 0x74, 0);  // counter zone 0
        set_word(kModeStateWord, 4);
        set_word(kFundsWord, 1000);
        set_node(5, 7);  // a panel left over from another screen
    }
    void frame(uint32_t pad = 0) { screen_frame(kCounterStep, pad); }
};

TEST_F(ItemShopScreen, AVisitBuysAnItemAndLeaves) {
    frame();  // sub-state 0: greeting, motion 1, the panel from closed
    EXPECT_EQ(word(kSubStateWord), 1u);
    EXPECT_EQ(byte(kFirstHeader), 0x15);
    EXPECT_EQ(byte(kItemCount), 2);
    EXPECT_EQ(node_done(), 0);
    EXPECT_EQ(node_size(), 0);
    EXPECT_EQ(motions, (std::vector<Motion>{{kRecord2, 1}}));
    EXPECT_EQ(frames_while_at(kCounterStep, 1), kMotionFrames);
    EXPECT_EQ(motions.back(), (Motion{kRecord2, 0}));
    EXPECT_EQ(frames_while_at(kCounterStep, 2), 15);  // the panels open
    ASSERT_EQ(word(kSubStateWord), 3u);
    frame();  // no choice: the menu stays, drawn
    EXPECT_EQ(word(kSubStateWord), 3u);
    frame(kPressConfirm);  // item 0: the list
    EXPECT_EQ(word(kSubStateWord), 6u);
    EXPECT_EQ(byte(kFirstHeader), 0x16);
    EXPECT_EQ(byte(kSelection), 0);
    set_half(kPanelNode + 0x52, 9);
    EXPECT_EQ(frames_while_at(kCounterStep, 6), 10);  // the list panel swaps in
    EXPECT_EQ(half(kPanelNode + 0x52), 0u);
    frame(kPressDown);
    frame(kPressDown);
    ASSERT_EQ(byte(kSelection), 2);
    frame(kPressConfirm);  // item 2 (price 200): the question
    EXPECT_EQ(word(kSubStateWord), 9u);
    EXPECT_EQ(byte(kFirstHeader), 0x35);
    frame();
    EXPECT_EQ(word(kSubStateWord), 9u);
    frame(kPressConfirm);  // yes
    EXPECT_EQ(word(kSubStateWord), 7u);
    EXPECT_EQ(word(kFundsWord), 800u);
    EXPECT_EQ(mask(0), 1u << 2);
    EXPECT_EQ(byte(kCountByte), 1);
    frame(kPressBack);  // back: the greeting and the menu come back
    EXPECT_EQ(word(kSubStateWord), 8u);
    EXPECT_EQ(byte(kFirstHeader), 0x15);
    EXPECT_EQ(byte(kSelection), 0);
    EXPECT_EQ(frames_while_at(kCounterStep, 8), 10);
    ASSERT_EQ(word(kSubStateWord), 3u);
    motions.clear();
    frame(kPressBack);  // back chooses the last item, 1: the farewell
    EXPECT_EQ(word(kSubStateWord), 4u);
    EXPECT_EQ(byte(kFirstHeader), 0x1A);
    EXPECT_EQ(byte(kHeaderCount), 2);
    EXPECT_EQ(motions, (std::vector<Motion>{{kRecord2, 1}}));
    EXPECT_EQ(frames_while_at(kCounterStep, 4), kMotionFrames);
    ASSERT_EQ(word(kSubStateWord), 5u);
    EXPECT_EQ(node_done(), 2);  // the list's swap back leaves 2/10
    EXPECT_EQ(node_size(), 10);
    EXPECT_EQ(frames_until_the_mode_moves(kCounterStep), 15);
    EXPECT_EQ(word(kSubDoneWord), 1u);
    EXPECT_EQ(word(kModeStateWord), 5u);
    EXPECT_EQ(word(kSubStateWord), 5u);
    // Called again, the last step raises the flag again.
    set_word(kSubDoneWord, 0);
    call_routine(kItemShop, kGameBlock, kScreenRecord);
    EXPECT_EQ(word(kSubDoneWord), 1u);
}

// A confirmed purchase and back in one frame of the list: the confirmation
// is kept, as confirm beats back in the selection and the prompt.
TEST_F(ItemShopScreen, ConfirmAndBackInOneFrameKeepTheConfirmation) {
    set_word(kSubStateWord, 7);
    set_node(3, 10);
    set_byte(kSelection, 4);
    set_lists(0x16, 2, 2, 4);
    set_byte(kSelection, 4);
    frame(kPressConfirm | kPressBack);
    EXPECT_EQ(word(kSubStateWord), 9u);
    EXPECT_EQ(byte(kSelection), 4);
    EXPECT_EQ(byte(kFirstHeader), 0x35);
    frame(kPressConfirm);
    EXPECT_EQ(word(kSubStateWord), 7u);
    EXPECT_EQ(mask(0), 1u << 4);
    EXPECT_EQ(word(kFundsWord), 600u);
    // Back alone still leaves the list.
    frame(kPressBack);
    EXPECT_EQ(word(kSubStateWord), 8u);
}

// ---- Shop ---------------------------------------------------------------------------

class ShopScreen : public ShopMachine {
protected:
    void SetUp() override {
        ShopMachine::SetUp();
        prepare();
    }
    void prepare() {
        reset_screen();
        name_texts({0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x35}, {2, 3, 4, 5, 6, 7});
        for (uint32_t p = 0; p < 84; ++p) set_price_half(p, static_cast<uint16_t>(10 * p));  // each price 140
        set_word(kScreenRecord + 0x74, 1);
        set_word(kModeStateWord, 4);
        set_word(kFundsWord, 500);
        set_mask(0, 0x0003);  // items 0 and 1
        set_mask(3, 0x2000);  // item 55
    }
    void frame(uint32_t pad = 0) { screen_frame(kCounterStep, pad); }
    // From the start to the open menu.
    void to_menu() {
        frame();
        frames_while_at(kCounterStep, 1);
        frames_while_at(kCounterStep, 2);
        ASSERT_EQ(word(kSubStateWord), 3u);
    }
};

TEST_F(ShopScreen, TheFarewellLineFollowsBitZeroOfTheDraw) {
    for (uint32_t draw : {0x7FFFFFFEu, 0x00000001u}) {
        prepare();
        frame();
        EXPECT_EQ(byte(kFirstHeader), 0x1F);
        EXPECT_EQ(byte(kHeaderCount), 2);
        EXPECT_EQ(byte(kItemCount), 2);
        to_menu();
        draws = {draw};
        frame(kPressDown | kPressConfirm);  // item 1: leave
        EXPECT_EQ(word(kSubStateWord), 4u);
        EXPECT_EQ(byte(kFirstHeader), (draw & 1) ? 0x1B : 0x1A);
        EXPECT_EQ(byte(kHeaderCount), 1);
        EXPECT_EQ(motions.back(), (Motion{kRecord1, 1}));
    }
}

TEST_F(ShopScreen, AVisitBuysThroughTheListAndItsConfirmation) {
    to_menu();
    frame(kPressConfirm);  // item 0: the list
    EXPECT_EQ(word(kSubStateWord), 6u);
    EXPECT_EQ(byte(kFirstHeader), 0x21);
    EXPECT_EQ(frames_while_at(kCounterStep, 6), 10);
    EXPECT_EQ(byte(kCountByte), 3);  // items 0, 1 and 55 listed
    frame(kPressDown);
    ASSERT_EQ(byte(kSelection), 1);
    renders.clear();
    frame(kPressConfirm);  // item 1 (price 140)
    EXPECT_EQ(word(kSubStateWord), 9u);
    EXPECT_EQ(word(0x800DB1E0u), 1u);
    EXPECT_EQ(byte(kFirstHeader), 0x35);
    // The chosen item's line: item 1 + 14's name with the number 0.
    const std::vector<Render> line(renders.end() - 2, renders.end());
    EXPECT_EQ(line, (std::vector<Render>{{"ITEM15", 0x380, 0x1E0}, {"FREE", 0x3A8, 0x1E0}}));
    frame(kPressConfirm);  // yes
    EXPECT_EQ(word(kSubStateWord), 7u);
    EXPECT_EQ(word(kFundsWord), 360u);
    EXPECT_EQ(mask(0), 0x0001u);
    EXPECT_EQ(mask(1), 0x0002u);  // the bit moved to the next mask
    EXPECT_EQ(byte(kRankByte), 1);
    EXPECT_EQ(byte(kCountByte), 3);
    EXPECT_EQ(byte(kFirstHeader), 0x18);
    frame(kPressBack);
    EXPECT_EQ(word(kSubStateWord), 8u);
    EXPECT_EQ(byte(kFirstHeader), 0x1F);
    EXPECT_EQ(frames_while_at(kCounterStep, 8), 10);
    EXPECT_EQ(word(kSubStateWord), 3u);
}

TEST_F(ShopScreen, ConfirmAndBackInOneFrameKeepTheConfirmation) {
    set_word(kSubStateWord, 7);
    set_node(3, 10);
    call_routine(0x800522DCu, 0);
    set_lists(0x21, 2, 2, 2);
    frame(kPressConfirm | kPressBack);  // entry 2: item 55
    EXPECT_EQ(word(kSubStateWord), 9u);
    EXPECT_EQ(word(0x800DB1E0u), 55u);
    EXPECT_EQ(byte(kSelection), 2);
}

TEST_F(ShopScreen, InterruptAtEveryCheckChangesNothing) {
    auto visit = [&](bool sw) {
        prepare();
        draws = {3};
        // The list, entry 2 (item 55) bought, back to the menu, leave.
        return scripted_visit(sw, kCounterStep,
                              {{3, {kPressConfirm, 0, kPressBack}},
                               {7, {kPressDown, kPressDown, kPressConfirm, kPressBack}},
                               {9, {0, kPressConfirm}}},
                              90, {kFundsWord, kMaskHalves + 4, kMaskHalves + 8, kModeStateWord, kSubDoneWord,
                                   kFirstHeader & ~3u, kSelection & ~3u, kCountByte & ~3u});
    };
    const std::vector<uint32_t> plain = visit(false);
    EXPECT_EQ(word(kFundsWord), 500u - 140u);
    EXPECT_EQ(mask(4), 1u << 13);  // item 55's bit moved up, out of the list
    EXPECT_EQ(word(kModeStateWord), 5u);
    const std::vector<uint32_t> switched = visit(true);
    EXPECT_EQ(plain, switched);
    EXPECT_GT(switches, 500u);
}

TEST_F(ItemShopScreen, InterruptAtEveryCheckChangesNothing) {
    auto visit = [&](bool sw) {
        prepare();
        // The list, item 8 bought, back to the menu, leave.
        return scripted_visit(sw, kCounterStep,
                              {{3, {kPressConfirm, 0, kPressBack}},
                               {7, {kPressDown, kPressPageForward, kPressConfirm, kPressBack}},
                               {9, {0, kPressConfirm}}},
                              90, {kFundsWord, kMaskHalves, kModeStateWord, kSubDoneWord, kFirstHeader & ~3u,
                                   kSelection & ~3u, kCountByte & ~3u});
    };
    const std::vector<uint32_t> plain = visit(false);
    EXPECT_EQ(word(kFundsWord), 1000u - 800u);
    EXPECT_EQ(mask(0), 1u << 8);
    EXPECT_EQ(word(kModeStateWord), 5u);
    const std::vector<uint32_t> switched = visit(true);
    EXPECT_EQ(plain, switched);
    EXPECT_GT(switches, 500u);
}

}  // namespace
}  // namespace Tamarind::test
