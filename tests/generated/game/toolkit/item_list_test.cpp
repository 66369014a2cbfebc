// The item shop's list of 42 items: the page texts, the list's frame, the
// key repeat, the list's input and the purchase's confirmation, on the menu
// machine (the toolkit's own routines, the panel builder, the bit rank and
// the packet routines real; the text-page routines fakes; audio recorded).
#include <random>

#include "menu_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPageTexts = 0x80051F90u, kListFrame = 0x80052128u, kKeyRepeat = 0x80052284u;
constexpr uint32_t kListInput = 0x80050ABCu, kConfirmPurchase = 0x80050CF4u;
constexpr uint32_t kItemNames = 0x8007A0F0u, kPriceTemplate = 0x8009DDA4u, kZeroPrice = 0x8009DDACu;
constexpr uint32_t kHeld = 0x800CE530u, kSubState = 0x800CE63Cu;
constexpr uint32_t kFunds = kStateRecord + 0x1C6C, kMasks = kStateRecord + 0x1C72;
constexpr uint32_t kRank = kStateRecord + 0x1C7F, kCount = kStateRecord + 0x1C80;
constexpr uint32_t kPricesAt = 0x800u;
constexpr uint32_t kUp = 0x1000, kDown = 0x4000, kPageBack = 0x8000, kPageForward = 0x2000, kConfirm = 0x40;

class ItemList : public MenuMachine {
protected:
    void SetUp() override {
        MenuMachine::SetUp();
        for (uint32_t p = 0; p < 42; ++p) {
            put_string(kItemNames + 12 * p, "ITEM" + std::to_string(p / 10) + std::to_string(p % 10));
            set_half(kWorkArea + kPricesAt + 2 * p, price(p));
        }
        set_word(kWorkArea + 0x40, kPricesAt);
        put_string(kPriceTemplate, "------");
        put_string(kZeroPrice, "FREE");
        for (uint32_t e : {0x10u, 0x11u, 0x16u, 0x17u, 0x18u, 0x19u, 0x1Cu, 0x1Du, 0x1Eu, 0x35u})
            set_header(e, "TEXT" + std::to_string(e));
        set_item(2, "YES");
        set_item(3, "NO");
        set_word(kFunds, 1000);
    }
    static uint16_t price(uint32_t p) { return p == 0 ? 0 : p == 41 ? 65535 : static_cast<uint16_t>(37 * p); }
    void set_mask(uint32_t m, uint16_t v) { set_half(kMasks + 2 * m, v); }
    std::vector<std::string> rendered_texts() const {
        std::vector<std::string> out;
        for (const Render& r : renders) out.push_back(r.text);
        return out;
    }
    // One frame of the list with the buttons newly pressed.
    void list_frame(uint32_t pad, uint8_t selection) {
        set_word(kPadPressed, pad);
        set_byte(kSelection, selection);
        start_frame(0);
        call_routine(kListInput, kStateRecord, kPanelNode);
    }
};

TEST_F(ItemList, KeyRepeatWaitsTwentyCallsThenEverySecond) {
    set_word(kHeld, 0x4000);
    set_word(kPadPressed, 0x4040);
    EXPECT_EQ(call_routine(kKeyRepeat, kPanelNode), 0x4040u);
    set_word(kPadPressed, 0);
    std::vector<int> repeats;
    for (int call = 1; call <= 26; ++call)
        if (call_routine(kKeyRepeat, kPanelNode) == 0x4000u) repeats.push_back(call);
    EXPECT_EQ(repeats, (std::vector<int>{21, 23, 25}));
    set_word(kPadPressed, 0x1000);
    EXPECT_EQ(call_routine(kKeyRepeat, kPanelNode), 0x1000u);  // a new press resets the counter
    EXPECT_EQ(half(kPanelNode + 0x52), 0u);
    set_word(kPadPressed, 0);
    set_half(kPanelNode + 0x52, 0xFFFF);  // wraps to 0: the wait starts again
    EXPECT_EQ(call_routine(kKeyRepeat, kPanelNode), 0u);
    EXPECT_EQ(half(kPanelNode + 0x52), 0u);
}

TEST_F(ItemList, PageTextsRenderNamesAndRightAlignedPrices) {
    call_routine(kPageTexts, 3);  // page 0
    ASSERT_EQ(renders.size(), 14u);
    EXPECT_EQ(renders[0], (Render{"ITEM00", 0x380, 0x140}));
    EXPECT_EQ(renders[1], (Render{"FREE", 0x3A8, 0x140}));  // a price of 0
    EXPECT_EQ(renders[3], (Render{"----37", 0x3A8, 0x150}));
    EXPECT_EQ(renders[13], (Render{"---222", 0x3A8, 0x1A0}));
    renders.clear();
    call_routine(kPageTexts, 41);  // page 5
    ASSERT_EQ(renders.size(), 14u);
    EXPECT_EQ(renders[0], (Render{"ITEM35", 0x380, 0x140}));
    EXPECT_EQ(renders[12], (Render{"ITEM41", 0x380, 0x1A0}));
    EXPECT_EQ(renders[13], (Render{"-65535", 0x3A8, 0x1A0}));
    EXPECT_EQ(guest_string(kPriceTemplate), "------");
}

TEST_F(ItemList, ListFrameDrawsRowsBarAndBlinkingArrows) {
    const struct {
        uint8_t selection;
        uint32_t frame;
        bool back, forward;
    } cases[] = {{0, 8, false, true}, {6, 8, false, true}, {7, 8, true, true},  {34, 8, true, true},
                 {35, 8, true, false}, {41, 15, true, false}, {10, 7, false, false}, {10, 16, false, false}};
    for (const auto& c : cases) {
        strips.clear();
        boxes.clear();
        start_frame(0);
        set_byte(kSelection, c.selection);
        set_word(kFrameWord, c.frame);
        call_routine(kListFrame, kStateRecord);
        ASSERT_EQ(strips.size(), 7u);
        for (uint32_t r = 0; r < 7; ++r) {
            EXPECT_EQ(strips[r], (Strip{0x10, 0x26, 0x40 + 16 * r, 0x140 + 16 * r}));
            EXPECT_EQ(boxes[r], (Box{3, 0x126, 0x40 + 16 * r, 0x70, 0x1F0, 0x50, 0x50, 0x50}));
        }
        std::vector<Box> tail = {{0xB, 0x26, 0xB0, 0, 0x1B0, 0, 0, 0}};
        if (c.back) tail.push_back({1, 0x126, 0xB0, 0xB0, 0x1B0, 0x50, 0x50, 0x50});
        if (c.forward) tail.push_back({1, 0x146, 0xB0, 0xC0, 0x1B0, 0x50, 0x50, 0x50});
        EXPECT_EQ(std::vector<Box>(boxes.begin() + 7, boxes.end()), tail) << int(c.selection) << " " << c.frame;
        EXPECT_EQ(entry_packets(entry_a(0)).size(), 15u + tail.size() - 1);
    }
}

TEST_F(ItemList, ListInputMovesInOrderAndFallsThrough) {
    const struct {
        uint32_t pad;
        uint8_t before, after;
    } cases[] = {
        {kDown, 40, 41},          {kDown, 41, 41},          {kDown | kUp, 41, 40},  {kUp, 0, 0},
        {kUp | kPageForward, 0, 7}, {kPageForward, 35, 35}, {kPageForward, 34, 41}, {kPageBack, 6, 6},
        {kPageBack, 7, 0},        {kDown | kPageBack, 41, 34}, {kDown | kUp, 5, 6}, {0, 12, 12},
    };
    for (const auto& c : cases) {
        audio.clear();
        list_frame(c.pad, c.before);
        EXPECT_EQ(ram[off(kSelection)], c.after) << std::hex << c.pad << " " << int(c.before);
        EXPECT_EQ(audio, c.pad ? std::vector<uint32_t>{0x1002} : std::vector<uint32_t>{}) << std::hex << c.pad;
    }
}

TEST_F(ItemList, OnlyAPageChangeRendersThePageAndTheBarShowsOwnership) {
    set_mask(0, 1u << 6);
    list_frame(kDown, 5);  // to item 6, same page: the bar only
    EXPECT_EQ(rendered_texts(), (std::vector<std::string>{"TEXT22", "TEXT23"}));  // the help lines only
    std::vector<Packet> bar = entry_packets(entry_a(1));
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].word(0), 0x620000FFu);  // red: owned
    EXPECT_EQ(bar[0].word(1), 0x00A00026u);
    renders.clear();
    list_frame(kDown, 6);  // to item 7: page 1's texts
    std::vector<std::string> names;
    for (const Render& r : renders)
        if (r.x == 0x380 && r.y >= 0x140 && r.y < 0x1B0) names.push_back(r.text);
    EXPECT_EQ(names.front(), "ITEM07");
    EXPECT_EQ(names.size(), 7u);
    bar = entry_packets(entry_a(1));
    EXPECT_EQ(bar[0].word(0), 0x62FF0000u);  // blue
    EXPECT_EQ(bar[0].word(1), 0x00400026u);
}

TEST_F(ItemList, ConfirmChecksOwnershipAndFunds) {
    set_mask(1, 1u << 2);  // item 16 owned
    const struct {
        uint8_t selection;
        uint32_t funds;
        uint8_t first, lines, items;
        uint32_t sub_state;
    } cases[] = {
        {16, 100000, 0x1E, 1, 0, 0},  // owned
        {20, 739, 0x1C, 2, 0, 0},     // price 740: short
        {20, 740, 0x35, 1, 2, 9},     // funds equal to the price
        {0, 0, 0x35, 1, 2, 9},        // a free item
    };
    for (const auto& c : cases) {
        set_word(kFunds, c.funds);
        set_word(kSubState, 0);
        set_byte(kItemCount, 0);
        list_frame(kConfirm, c.selection);
        EXPECT_EQ(ram[off(kFirstHeader)], c.first) << int(c.selection);
        EXPECT_EQ(ram[off(kHeaderCount)], c.lines) << int(c.selection);
        EXPECT_EQ(ram[off(kItemCount)], c.items) << int(c.selection);
        EXPECT_EQ(word(kSubState), c.sub_state) << int(c.selection);
        EXPECT_EQ(word(kFunds), c.funds);
    }
    // The help lines come back on a press, unless the last list began at 0x10.
    set_byte(kFirstHeader, 0x1C);
    list_frame(kDown, 3);
    EXPECT_EQ(ram[off(kFirstHeader)], 0x16);
    set_byte(kFirstHeader, 0x10);
    list_frame(kDown, 3);
    EXPECT_EQ(ram[off(kFirstHeader)], 0x10);
}

TEST_F(ItemList, PurchasePaysSetsTheBitAndRaisesTheCount) {
    set_mask(0, 0x0005);  // items 0 and 2 owned
    set_mask(1, 0x0001);  // item 14
    set_byte(kCount, 3);
    set_node(2, 10);
    set_word(kSubState, 9);
    set_word(kFunds, 1000);
    // No answer yet: nothing changes, the step stays.
    set_word(kPadPressed, 0);
    set_byte(kSelection, 20);
    call_routine(kConfirmPurchase, kStateRecord, kPanelNode);
    EXPECT_EQ(word(kSubState), 9u);
    EXPECT_EQ(word(kFunds), 1000u);
    // Yes on item 20 (price 740).
    renders.clear();
    set_word(kPadPressed, kConfirm);
    call_routine(kConfirmPurchase, kStateRecord, kPanelNode);
    EXPECT_EQ(half(kMasks + 2), 0x0041u);
    EXPECT_EQ(word(kFunds), 260u);
    EXPECT_EQ(ram[off(kRank)], 3);  // items 0, 2 and 14 before it
    EXPECT_EQ(ram[off(kCount)], 4);
    EXPECT_EQ(word(kSubState), 7u);
    EXPECT_EQ(ram[off(kFirstHeader)], 0x18);
    ASSERT_FALSE(renders.empty());
    EXPECT_EQ(renders[0], (Render{"#---260 pt", 0x380, 0x1F0}));
    // No (the second option, then confirm): only the texts and the step.
    set_word(kSubState, 9);
    set_byte(kSelection, 0x80 | 21);
    call_routine(kConfirmPurchase, kStateRecord, kPanelNode);
    EXPECT_EQ(half(kMasks + 2), 0x0041u);
    EXPECT_EQ(word(kFunds), 260u);
    EXPECT_EQ(ram[off(kCount)], 4);
    EXPECT_EQ(word(kSubState), 7u);
    EXPECT_EQ(ram[off(kSelection)], 21);
}

TEST_F(ItemList, InterruptAtEveryCheckChangesNothing) {
    auto scenario = [&](bool sw) {
        renders.clear();
        boxes.clear();
        strips.clear();
        audio.clear();
        set_mask(0, 0);
        set_mask(1, 0);
        set_word(kFunds, 5000);
        set_byte(kCount, 0);
        set_node(2, 10);
        start_frame(0);
        std::vector<uint32_t> out;
        set_word(kFrameWord, 8);
        set_byte(kSelection, 6);
        out.push_back(run_as(sw, kPageTexts, 6));
        out.push_back(run_as(sw, kListFrame, kStateRecord));
        for (uint32_t pad : {kDown, kPageForward, kConfirm}) {
            set_word(kPadPressed, pad);
            out.push_back(run_as(sw, kListInput, kStateRecord, kPanelNode));
        }
        out.push_back(run_as(sw, kConfirmPurchase, kStateRecord, kPanelNode));
        out.push_back(run_as(sw, kKeyRepeat, kPanelNode));
        for (uint32_t a : {kFunds, kMasks, kSubState, kFreePacketWord, kFirstHeader & ~3u, kSelection & ~3u})
            out.push_back(word(a));
        out.push_back(static_cast<uint32_t>(renders.size() + 100 * boxes.size() + 10000 * strips.size()));
        for (const Render& r : renders) out.push_back(static_cast<uint32_t>(std::hash<std::string>{}(r.text)) ^ r.y);
        out.insert(out.end(), audio.begin(), audio.end());
        return out;
    };
    const std::vector<uint32_t> plain = scenario(false);
    const std::vector<uint32_t> switched = scenario(true);
    EXPECT_EQ(plain, switched);
    EXPECT_EQ(plain[7], 5000u - price(14));  // item 14 was bought
    EXPECT_GT(switches, 100u);
}

TEST_F(ItemList, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(6132);
    for (int round = 0; round < 24; ++round) {
        for (uint32_t a = kWorkArea; a < kWorkArea + 0x2000; a += 4) set_word(a, rng());
        if (round % 2) set_word(kWorkArea + 0x40, rng() % 0x1800);
        for (uint32_t a = kStateRecord + 0x1C6C; a < kStateRecord + 0x1C84; a += 4) set_word(a, rng());
        set_word(kPadPressed, rng());
        set_word(kHeld, rng());
        set_word(kFrameWord, rng());
        set_byte(kSelection, static_cast<uint8_t>(rng()));
        set_byte(kHeaderCount, static_cast<uint8_t>(rng() % 4));
        set_node(static_cast<int8_t>(rng()), static_cast<int16_t>(rng()));
        set_half(kPanelNode + 0x52, static_cast<uint16_t>(rng()));
        start_frame(round & 1);
        call_routine(kPageTexts, rng());
        call_routine(kListFrame, kStateRecord);
        call_routine(kKeyRepeat, kPanelNode);
        call_routine(kListInput, kStateRecord, kPanelNode);
        start_frame(round & 1);
        call_routine(kConfirmPurchase, kStateRecord, kPanelNode);
    }
}

// Page 1 of the list with the cursor on item 10, the arrows on, the funds
// line and item 9 owned.
TEST_F(ItemList, PictureOfTheListWithArrows) {
    prepare_menu_vram();
    set_mask(0, 1u << 9);
    call_routine(kTextLists, 0x16, 2, 0, 0);
    call_routine(kNumberLine, 1000);
    call_routine(kPageTexts, 10);
    // The bottom bar's cells 0..10 and the arrows' cells 11 and 12 of row
    // 0x1B0, as the screen's set-up leaves them.
    put_string(0x801E5000u, "=BOTTOM-BAR<>");
    call_routine(kRenderText, 0x801E5000u, 0x380, 0x1B0);
    start_frame(0);
    set_word(kFrameWord, 8);
    set_node(2, 10);
    set_byte(kSelection, 10);
    call_routine(kSwapIn, kPanelNode);
    call_routine(kListFrame, kStateRecord);
    call_routine(kRowBar, 10, 1);
    constexpr uint32_t kRect = 0x801E4100u;
    set_halves(kRect, {0, 0, 320, 240});
    call_routine(0x80059E84u, kRect, 0x18, 0x20, 0x28);
    call_routine(0x80059CF0u, 0);
    const std::vector<uint32_t> drawn = draw_frame();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/item_list_arrows.png", 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
