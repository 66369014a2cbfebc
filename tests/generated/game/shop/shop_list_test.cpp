// The shop's item list over tally entry 0's first four masks: the page on
// the screen, the page texts with the list's length, the item line, the
// price, the list input and the purchase's confirmation, on the shop
// machine (the toolkit's bar, key repeat, prompt and number line real).
#include <random>

#include "shop_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kShopPage = 0x8005250Cu, kShopTexts = 0x800522DCu, kShopLine = 0x80051E88u;
constexpr uint32_t kShopPrice = 0x800524E4u, kShopInput = 0x80050E00u, kShopConfirm = 0x800510C4u;
constexpr uint32_t kChosenItem = 0x800DB1E0u;

class ShopList : public ShopMachine {
protected:
    void SetUp() override {
        ShopMachine::SetUp();
        for (uint32_t e : {0x18u, 0x19u, 0x1Cu, 0x1Du, 0x21u, 0x22u, 0x23u, 0x24u, 0x35u}) set_header(e, "T" + std::to_string(e));
        set_item(2, "YES");
        set_item(3, "NO");
        // Price of item p = halfword p + 14 - halfword p: 25 x (p + 1).
        for (uint32_t p = 0; p < 98; ++p) set_price_half(p, price_base(p));
        set_word(kFundsWord, 1000);
        set_node(3, 10);
    }
    // Halfwords whose differences 14 apart are 25 x (p + 1).
    static uint16_t price_base(uint32_t p) {
        uint32_t v = 0;
        for (uint32_t q = p % 14; q < p; q += 14) v += 25 * (q + 1);
        return static_cast<uint16_t>(v);
    }
    // A list of the first n items of masks 0..3 (every bit set in turn).
    void list_of(uint32_t n) {
        for (uint32_t m = 0; m < 6; ++m) set_mask(m, 0);
        for (uint32_t p = 0; p < n; ++p) set_mask(p / 14, static_cast<uint16_t>(mask(p / 14) | 1u << (p % 14)));
        set_byte(kCountByte, static_cast<uint8_t>(n));
    }
    uint32_t page_frame(uint8_t selection, uint32_t frame = 8) {
        boxes.clear();
        strips.clear();
        start_frame(0);
        set_byte(kSelection, selection);
        set_word(kFrameWord, frame);
        return call_routine(kShopPage, kGameBlock, kPanelNode);
    }
    void input_frame(uint32_t pad, uint8_t selection) {
        set_word(kPadPressed, pad);
        set_byte(kSelection, selection);
        start_frame(0);
        call_routine(kShopInput, kGameBlock, kPanelNode);
    }
    bool has_box(uint32_t x, uint32_t u) const {
        for (const Box& b : boxes)
            if (b.x == x && b.u == u && b.y == 0xB0) return true;
        return false;
    }
};

TEST_F(ShopList, PricesAreDifferencesFourteenApart) {
    for (uint32_t p : {0u, 13u, 14u, 55u}) EXPECT_EQ(call_routine(kShopPrice, p), 25 * (p + 1)) << p;
    set_price_half(3, 500);
    set_price_half(17, 200);
    EXPECT_EQ(call_routine(kShopPrice, 3), static_cast<uint32_t>(-300));  // signed difference
}

TEST_F(ShopList, PageRowsArrowsAndTheHighlightedItem) {
    const struct {
        uint32_t entries;
        uint8_t selection;
        uint32_t rows;
        int32_t item;
        bool back, forward;
    } cases[] = {
        {14, 7, 7, 7, true, true},    // last page, 14 / 7 = 2 > 1
        {13, 7, 6, 7, true, false},   // 13 / 7 = 1
        {10, 3, 7, 3, false, true},   {10, 9, 3, 9, true, false},
        {10, 10, 3, -1, true, false}, {10, 20, 0, -1, true, false},  // past the end
        {0, 0, 0, -1, false, false},
    };
    for (const auto& c : cases) {
        list_of(c.entries);
        const int32_t item = static_cast<int32_t>(page_frame(c.selection));
        EXPECT_EQ(item, c.item) << c.entries << " " << int(c.selection);
        EXPECT_EQ(strips.size(), c.rows) << c.entries << " " << int(c.selection);
        EXPECT_EQ(has_box(0x126, 0xB0), c.back) << c.entries << " " << int(c.selection);
        EXPECT_EQ(has_box(0x146, 0xC0), c.forward) << c.entries << " " << int(c.selection);
        EXPECT_EQ(boxes[c.rows], (Box{0xB, 0x26, 0xB0, 0, 0, 0, 0, 0}));  // the bar after the rows' boxes
    }
    // The arrows are off in the other half of the blink; rows show their
    // own strips.
    list_of(20);
    page_frame(9, 7);
    EXPECT_FALSE(has_box(0x126, 0xB0) || has_box(0x146, 0xC0));
    ASSERT_EQ(strips.size(), 7u);
    EXPECT_EQ(strips[2], (Strip{0x10, 0x26, 0x60, 0x160}));
    // Items by their bits: the third entry of masks {bit 3, bit 9, mask 3
    // bit 0} is item 42.
    list_of(0);
    set_mask(0, (1u << 3) | (1u << 9));
    set_mask(3, 1u);
    set_mask(4, 1u);  // beyond the list
    EXPECT_EQ(page_frame(2), 42u);
    EXPECT_EQ(page_frame(3), 0xFFFFFFFFu);
}

TEST_F(ShopList, PageTextsRenderTheHeldItemsAndStoreTheListLength) {
    list_of(0);
    set_mask(0, 0x0007);  // items 0, 1, 2
    set_mask(2, 0x0100);  // item 36
    set_mask(4, 0x3FFF);  // not counted
    set_price_half(1, 0);
    set_price_half(15, 0);  // item 1: 0
    set_price_half(2, 900);
    set_price_half(16, 100);  // item 2: negative, no number
    set_byte(kCountByte, 77);
    call_routine(kShopTexts, 3);
    EXPECT_EQ(byte(kCountByte), 4);
    EXPECT_EQ(renders, (std::vector<Render>{{"ITEM00", 0x380, 0x140},
                                            {"----25", 0x3A8, 0x140},
                                            {"ITEM01", 0x380, 0x150},
                                            {"FREE", 0x3A8, 0x150},
                                            {"ITEM02", 0x380, 0x160},
                                            {"ITEM36", 0x380, 0x170},
                                            {"---925", 0x3A8, 0x170}}));
    renders.clear();
    call_routine(kShopTexts, 7);  // page 1: no entries
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(byte(kCountByte), 4);
    // An item line: the number's six low digits, 0 as the zero-price
    // string, a negative one not at all; the template is never changed.
    const struct {
        int32_t n;
        std::vector<Render> out;
    } lines[] = {{1234567, {{"ITEM09", 0x380, 0x1E0}, {"234567", 0x3A8, 0x1E0}}},
                 {7, {{"ITEM09", 0x380, 0x1E0}, {"-----7", 0x3A8, 0x1E0}}},
                 {0, {{"ITEM09", 0x380, 0x1E0}, {"FREE", 0x3A8, 0x1E0}}},
                 {-5, {{"ITEM09", 0x380, 0x1E0}}}};
    for (const auto& l : lines) {
        renders.clear();
        call_routine(kShopLine, 9, 0x1E0, static_cast<uint32_t>(l.n));
        EXPECT_EQ(renders, l.out) << l.n;
    }
    EXPECT_EQ(guest_string(kShopTemplate), "------");
}

TEST_F(ShopList, InputMovesWithinTheListLength) {
    const struct {
        uint32_t entries, pad;
        uint8_t before, after;
    } cases[] = {
        {10, kPressPageForward, 5, 9},  // to the last entry
        {10, kPressPageForward, 8, 8},  // already on the last page
        {20, kPressPageForward, 5, 12},
        {20, kPressPageForward, 13, 19},
        {10, kPressDown, 9, 9},
        {10, kPressDown, 3, 4},
        {10, kPressUp | kPressDown, 0, 1},  // up cannot move, down gets its turn
        {10, kPressUp | kPressDown, 4, 3},
        {10, kPressPageBack, 6, 6},
        {10, kPressPageBack, 9, 2},
        {10, kPressPageBack | kPressDown, 6, 7},
        {1, kPressDown | kPressPageForward, 0, 0},
    };
    for (const auto& c : cases) {
        list_of(c.entries);
        audio.clear();
        input_frame(c.pad, c.before);
        EXPECT_EQ(byte(kSelection), c.after) << c.entries << " " << std::hex << c.pad << " " << int(c.before);
        EXPECT_EQ(audio, std::vector<uint32_t>{0x1002});  // also when nothing moved
    }
    // Only a change of page renders the page texts.
    list_of(20);
    renders.clear();
    input_frame(kPressDown, 5);
    size_t names = 0;
    for (const Render& r : renders) names += r.x == 0x380 && r.y >= 0x140 && r.y < 0x1B0;
    EXPECT_EQ(names, 0u);
    input_frame(kPressDown, 6);
    names = 0;
    for (const Render& r : renders) names += r.x == 0x380 && r.y >= 0x140 && r.y < 0x1B0;
    EXPECT_EQ(names, 7u);
    // No entry under the highlight: no bar, no input.
    audio.clear();
    input_frame(kPressDown, 20);
    EXPECT_TRUE(audio.empty());
    EXPECT_EQ(byte(kSelection), 20);
    EXPECT_TRUE(entry_packets(entry_a(1)).empty());
}

TEST_F(ShopList, ConfirmChecksTheBlockAndTheFunds) {
    list_of(20);
    set_mask(1, static_cast<uint16_t>(mask(1) | 1u << 13));  // item 13's bit above it: blocked
    const struct {
        uint8_t selection;
        uint32_t funds;
        uint8_t first;
        uint32_t step;
    } cases[] = {
        {13, 100000, 0x23, 7},   // blocked
        {8, 224, 0x1C, 7},       // price 225
        {8, 225, 0x35, 9},       // funds equal to the price
        {15, 400, 0x35, 9},
    };
    for (const auto& c : cases) {
        set_word(kFundsWord, c.funds);
        set_word(kSubStateWord, 7);
        set_word(kChosenItem, 0xEEEE);
        audio.clear();
        renders.clear();
        input_frame(kPressConfirm | kPressDown, c.selection);
        EXPECT_EQ(byte(kFirstHeader), c.first) << int(c.selection);
        EXPECT_EQ(word(kSubStateWord), c.step) << int(c.selection);
        EXPECT_EQ(byte(kSelection), c.selection);  // no move in a frame with confirm
        EXPECT_EQ(audio, (std::vector<uint32_t>{0x1002, 0x10E9}));
        EXPECT_EQ(word(kChosenItem), c.step == 9 ? c.selection : 0xEEEEu);
        if (c.step == 9) {
            EXPECT_EQ(renders.back(), (Render{"FREE", 0x3A8, 0x1E0}));
            EXPECT_EQ(renders[renders.size() - 2].text, "ITEM" + std::to_string((c.selection + 14) / 10) +
                                                           std::to_string((c.selection + 14) % 10));
        }
        EXPECT_EQ(word(kFundsWord), c.funds);
    }
    // Any press puts the help lines back, unless the last list began at 0x18.
    set_byte(kFirstHeader, 0x1C);
    input_frame(kPressUp, 3);
    EXPECT_EQ(byte(kFirstHeader), 0x21);
    set_byte(kFirstHeader, 0x18);
    input_frame(kPressUp, 3);
    EXPECT_EQ(byte(kFirstHeader), 0x18);
}

TEST_F(ShopList, PurchaseMovesTheBitAndKeepsTheHighlightOnAnEntry) {
    const struct {
        uint32_t entries, item;
        uint8_t selection, after, count;
    } cases[] = {
        {20, 7, 7, 7, 20},     // mask 0: still listed, as item 21
        {45, 44, 44, 43, 44},  // mask 3, the last entry: the highlight moves up
        {45, 43, 43, 43, 44},  // mask 3, not the last entry
    };
    for (const auto& c : cases) {
        list_of(c.entries);
        set_word(kFundsWord, 5000);
        set_word(kSubStateWord, 9);
        set_word(kChosenItem, c.item);
        set_word(kPadPressed, kPressConfirm);
        set_byte(kSelection, c.selection);
        call_routine(kShopConfirm, kGameBlock, kPanelNode);
        const uint32_t m = c.item / 14, b = c.item % 14;
        EXPECT_EQ((mask(m) >> b) & 1u, 0u) << c.item;
        EXPECT_EQ((mask(m + 1) >> b) & 1u, 1u) << c.item;
        EXPECT_EQ(word(kFundsWord), 5000 - 25 * (c.item + 1));
        EXPECT_EQ(byte(kRankByte), std::min(c.entries, c.item + 14) - 1) << c.item;  // set bits below the new one
        EXPECT_EQ(byte(kSelection), c.after) << c.item;
        EXPECT_EQ(byte(kCountByte), c.count) << c.item;
        EXPECT_EQ(word(kSubStateWord), 7u);
        EXPECT_EQ(byte(kFirstHeader), 0x18);
    }
    // The only entry bought: the highlight becomes 0xFF and the list draws
    // nothing for it.
    list_of(0);
    set_mask(3, 1u << 2);
    set_byte(kCountByte, 1);
    set_word(kChosenItem, 44);
    set_word(kPadPressed, kPressConfirm);
    set_byte(kSelection, 0);
    call_routine(kShopConfirm, kGameBlock, kPanelNode);
    EXPECT_EQ(byte(kSelection), 0xFF);
    EXPECT_EQ(byte(kCountByte), 0);
    EXPECT_EQ(page_frame(0xFF), 0xFFFFFFFFu);
    // No: only the message and the step.
    list_of(20);
    set_word(kFundsWord, 5000);
    set_word(kChosenItem, 5);
    set_byte(kSelection, 0x80 | 5);
    set_word(kPadPressed, kPressConfirm);
    set_word(kSubStateWord, 9);
    call_routine(kShopConfirm, kGameBlock, kPanelNode);
    EXPECT_EQ(word(kFundsWord), 5000u);
    EXPECT_EQ(mask(0), 0x3FFFu);
    EXPECT_EQ(word(kSubStateWord), 7u);
    EXPECT_EQ(byte(kFirstHeader), 0x18);
    // No answer yet: the box and the line are drawn, the step stays.
    boxes.clear();
    strips.clear();
    set_word(kPadPressed, 0);
    set_word(kSubStateWord, 9);
    call_routine(kShopConfirm, kGameBlock, kPanelNode);
    EXPECT_EQ(word(kSubStateWord), 9u);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), Box{1, 0x26, 0x68, 0xA0, 0x1E0, 0x50, 0x50, 0x50}), boxes.end());
    EXPECT_NE(std::find(strips.begin(), strips.end(), Strip{0xA, 0x36, 0x68, 0x1E0}), strips.end());
}

TEST_F(ShopList, InterruptAtEveryCheckChangesNothing) {
    auto scenario = [&](bool sw) {
        reset_screen();
        list_of(20);
        set_word(kFundsWord, 3000);
        set_node(3, 10);
        start_frame(0);
        set_word(kFrameWord, 8);
        std::vector<uint32_t> out;
        out.push_back(run_as(sw, kShopPrice, 30));
        out.push_back(run_as(sw, kShopLine, 5, 0x1E0, 123));
        out.push_back(run_as(sw, kShopTexts, 8));
        set_byte(kSelection, 6);
        out.push_back(run_as(sw, kShopPage, kGameBlock, kPanelNode));
        for (uint32_t pad : {kPressDown, kPressPageForward, kPressConfirm}) {
            set_word(kPadPressed, pad);
            out.push_back(run_as(sw, kShopInput, kGameBlock, kPanelNode));
        }
        out.push_back(run_as(sw, kShopConfirm, kGameBlock, kPanelNode));
        for (uint32_t a : {kFundsWord, kMaskHalves, kMaskHalves + 4, kSubStateWord, kFreePacketWord, kRankByte & ~3u,
                           kSelection & ~3u})
            out.push_back(word(a));
        for (const Render& r : renders) out.push_back(static_cast<uint32_t>(std::hash<std::string>{}(r.text)) ^ r.y);
        out.insert(out.end(), audio.begin(), audio.end());
        return out;
    };
    const std::vector<uint32_t> plain = scenario(false);
    EXPECT_EQ(mask(1), 0x3Eu);  // item 14 (entry 14) bought: its bit moved up
    EXPECT_EQ(mask(2), 0x01u);
    const std::vector<uint32_t> switched = scenario(true);
    EXPECT_EQ(plain, switched);
    EXPECT_GT(switches, 200u);
}

TEST_F(ShopList, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(6141);
    for (int round = 0; round < 24; ++round) {
        for (uint32_t a = kWorkArea; a < kWorkArea + 0x2000; a += 4) set_word(a, rng());
        if (round % 2) set_word(kWorkArea + 0x40, rng() % 0x1800);
        for (uint32_t a = kGameBlock + 0x1C6C; a < kGameBlock + 0x1C84; a += 4) set_word(a, rng());
        set_word(kPadPressed, rng());
        set_word(kHeldWord, rng());
        set_word(kFrameWord, rng());
        set_word(kChosenItem, round % 3 ? rng() % 90 : rng());
        set_lists(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() % 4), static_cast<uint8_t>(rng() % 4),
                  static_cast<uint8_t>(rng()));
        set_node(static_cast<int8_t>(rng()), static_cast<int16_t>(rng()));
        set_half(kPanelNode + 0x52, static_cast<uint16_t>(rng()));
        start_frame(round & 1);
        call_routine(kShopPrice, rng());
        call_routine(kShopLine, rng() % 200, rng() % 0x200, rng());
        call_routine(kShopTexts, rng());
        call_routine(kShopPage, kGameBlock, kPanelNode);
        call_routine(kShopInput, kGameBlock, kPanelNode);
        start_frame(round & 1);
        call_routine(kShopConfirm, kGameBlock, kPanelNode);
    }
}

// The shop's list on page 1 with entry 9 highlighted, its texts rendered
// when the list opened and the funds line, as sub-state 7 draws it.
TEST_F(ShopList, PictureOfTheShopPage) {
    prepare_menu_vram();
    list_of(0);
    set_mask(0, 0x2E5B);
    set_mask(1, 0x0E17);
    set_mask(2, 0x0003);
    set_word(kFundsWord, 4321);
    call_routine(kTextLists, 0x21, 2, 0, 0);
    call_routine(kNumberLine, 4321);
    call_routine(kShopTexts, 9);
    put_string(0x801E5000u, "=BOTTOM-BAR<>");
    call_routine(kRenderText, 0x801E5000u, 0x380, 0x1B0);
    set_node(3, 10);
    set_word(kSubStateWord, 7);
    set_word(kScreenRecord + 0x74, 1);
    set_byte(kSelection, 9);
    set_word(kFrameWord, 8);
    set_word(kPadPressed, 0);
    start_frame(0);
    call_routine(kShopScreen, kGameBlock, kScreenRecord);
    EXPECT_EQ(word(kSubStateWord), 7u);
    constexpr uint32_t kRect = 0x801E4100u;
    set_halves(kRect, {0, 0, 320, 240});
    call_routine(0x80059E84u, kRect, 0x18, 0x20, 0x28);
    call_routine(0x80059CF0u, 0);
    const std::vector<uint32_t> drawn = draw_frame();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/shop_page.png", 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
