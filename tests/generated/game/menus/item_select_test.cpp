// The item selection panel (auto-repeat, moves over the owned items and
// their pages, the confirm and its code pair, the blinking countdown, the
// black bar through the real packet routines); the item selection screens'
// set-up of humans and computers and their hand-over; the button rows and
// the hook site with and without a mod; every check resumed; random bytes.
#include <gtest/gtest.h>

#include <random>

#include "menus_machine.h"
#include "runtime/dynamic/dynamic_services.h"

namespace Tamarind::test {
namespace {

class ItemChoicePanel : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        fake(kItemBar);
        set_byte(kPorts + 1, 5);
        set_byte(side(1) + 0x15, 3);
    }
    uint32_t panel(uint32_t pressed = 0, uint32_t held = 0) {
        set_word(pad_new(5), pressed);
        set_word(pad_held(5), held);
        return call_routine(kItemPanel, kPlay, kWork, 1);
    }
    void many(uint32_t n) {
        std::vector<uint32_t> items;
        for (uint32_t k = 0; k < n; ++k) items.push_back(3 * k);
        for (uint32_t c = 0; c < 6; ++c) set_half(coll(1) + 6 + 2 * c, 0);
        for (uint32_t item : items) set_half(coll(1) + 6 + 2 * (item / 14), half(coll(1) + 6 + 2 * (item / 14)) | (1u << (item % 14)));
        set_byte(coll(1) + 0x14, static_cast<uint8_t>(n));
    }
    int32_t sel() const { return static_cast<int32_t>(word(selection(1))); }
};

TEST_F(ItemChoicePanel, ASingleOwnedItemIsConfirmedAtOnce) {
    own(1, {5});
    set_word(selection(1), 0);
    EXPECT_EQ(panel(), 0u);
    EXPECT_EQ(audio(), std::vector<uint32_t>{0x1003});
    EXPECT_EQ(byte(side(1) + 0x16), 0x15u);
    EXPECT_EQ(byte(side(1) + 0x17), 0u);
    EXPECT_EQ(sel(), -1);
    EXPECT_EQ(of(kOwnedList)[0].a0, 65u + 0x1F);
    EXPECT_EQ(of(kOwnedList)[0].a1, 0x40u);
    EXPECT_EQ(of(kSpriteFn)[0].a2, 0x3Eu);
    EXPECT_EQ(of(kItemBar)[0].a0, 65u + 0x1E);
}

TEST_F(ItemChoicePanel, MovesOverTheOwnedItemsAndPages) {
    struct Case {
        uint32_t owned;
        int32_t from;
        uint32_t pressed;
        int32_t to;
    } cases[] = {{3, 2, 0x4000, 2},  {3, 0, 0x1000, 0},  {3, 1, 0x4000, 2},   {3, 1, 0x1000, 0},
                 {20, 10, 0x2000, 19}, {20, 19, 0x2000, 19}, {20, 19, 0x8000, 5}, {20, 5, 0x2000, 19},
                 {20, 13, 0x8000, 13}, {30, 3, 0x2000, 17}, {20, 4, 0x4000 | 0x2000, 5}, {20, 19, 0x4000 | 0x2000, 19},
                 {5, 9, 0x4000, 9},    {5, 9, 0x1000, 8}};
    for (const Case& k : cases) {
        calls.clear();
        many(k.owned);
        set_word(selection(1), static_cast<uint32_t>(k.from));
        panel(k.pressed);
        EXPECT_EQ(sel(), k.to) << k.owned << " " << k.from << " " << std::hex << k.pressed;
        EXPECT_EQ(audio(), std::vector<uint32_t>{0x1002});
        EXPECT_EQ(byte(coll(1) + 0x13), 0u) << "no confirm";
    }
}

// One step on the new press, none for 20 frames, then one a frame; held
// left or right only sound.
TEST_F(ItemChoicePanel, HeldDirectionsRepeatAfterTwentyOneFrames) {
    many(40);
    set_word(selection(1), 0);
    panel(0x4000, 0x4000);
    EXPECT_EQ(sel(), 1);
    for (int f = 0; f < 20; ++f) panel(0, 0x4000);
    EXPECT_EQ(sel(), 1);
    panel(0, 0x4000);
    panel(0, 0x4000);
    EXPECT_EQ(sel(), 3);
    calls.clear();
    panel(0, 0x2000);
    EXPECT_EQ(sel(), 3);
    EXPECT_EQ(audio(), std::vector<uint32_t>{0x1002});
}

// The confirmed item is the one under the cursor before the move, the
// remembered cursor the moved one; the name blinks to -15 and stays; the
// panel reports finished from the 30th call after the confirm.
TEST_F(ItemChoicePanel, TheConfirmCountsDownWithTheNameBlinking) {
    own(1, {2, 20, 75});
    set_word(selection(1), 2);
    panel(0x40 | 0x1000);
    EXPECT_EQ(byte(side(1) + 0x16), 75u - 31);
    EXPECT_EQ(byte(side(1) + 0x17), 0u);
    EXPECT_EQ(byte(coll(1) + 0x13), 1u);
    std::vector<bool> named;
    int finished = 0;
    for (int call = 1; call <= 31 && !finished; ++call) {
        calls.clear();
        if (panel(0x40 | 0x4000)) finished = call;
        named.push_back(!of(kTextFont).empty());
        if (!of(kTextFont).empty()) {
            EXPECT_EQ(of(kTextFont)[0].a0, 0x8007A0F0u + 12 * 75) << "the code pair decodes back";
        }
        EXPECT_EQ(of(kSpriteFn).size(), 1u);
        EXPECT_EQ(of(kSpriteFn)[0].a2, 0x72u);
    }
    EXPECT_EQ(finished, 30);
    EXPECT_EQ(named[0], true);
    EXPECT_EQ(named[1], false);
    EXPECT_EQ(named[14], true);
    EXPECT_EQ(named[13], false);
    for (size_t n = 15; n < named.size(); ++n) EXPECT_TRUE(named[n]) << n;
    EXPECT_EQ(sel(), -30);
}

TEST_F(ItemChoicePanel, CodePairsOfEachColumnAndPastTheOwnedItems) {
    struct Case {
        std::vector<uint32_t> items;
        int32_t cursor;
        uint32_t code, column;
    } cases[] = {{{69, 80}, 0, 0x10 + 13, 4}, {{14, 80}, 0, 0x10, 1}, {{70, 80}, 0, 70 - 31, 0},
                 {{83, 84 - 1}, 0, 83 - 31, 0}, {{3, 4}, 5, 0xE0, 0}};
    for (const Case& k : cases) {
        for (uint32_t c = 0; c < 6; ++c) set_half(coll(1) + 6 + 2 * c, 0);
        for (uint32_t item : k.items) set_half(coll(1) + 6 + 2 * (item / 14), half(coll(1) + 6 + 2 * (item / 14)) | (1u << (item % 14)));
        set_byte(coll(1) + 0x14, 2);
        set_word(selection(1), static_cast<uint32_t>(k.cursor));
        panel(0x40);
        EXPECT_EQ(byte(side(1) + 0x16), k.code) << k.items[0];
        EXPECT_EQ(byte(side(1) + 0x17), k.column) << k.items[0];
    }
    set_byte(side(1) + 0x15, 14);
    calls.clear();
    EXPECT_EQ(panel(0x40), 1u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ItemChoicePanel, TheBarIsABlackRectangleInEntryOneOfTableA) {
    unstub(kItemBar);
    set_word(kBufferIndex, 0);
    set_word(kOtA + 4, 0x00ABCDEFu);
    set_word(kFreePacket, 0x800D0000u);
    call_routine(kItemBar, 0x5F, 0x4E);
    EXPECT_EQ(word(kFreePacket), 0x800D0010u);
    EXPECT_EQ(word(0x800D0000u), 0x03ABCDEFu);
    EXPECT_EQ(word(kOtA + 4) & 0xFFFFFFu, 0x0D0000u);
    EXPECT_EQ(word(0x800D0004u), 0x60000000u);
    EXPECT_EQ(word(0x800D0008u), 0x004E005Fu);
    EXPECT_EQ(word(0x800D000Cu), 0x000A003Fu);
}

// ---- Item selection screens ----------------------------------------------------------

class ItemChoiceScreens : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        fake(kItemPanel, [this](CPUState& c) { c.gpr[PSX_REG_V0] = finished & (1u << c.gpr[PSX_REG_A2]) ? 1 : 0; });
        fake(kButtonRows);
        set_word(kStateWord, 5);
        set_half(kTaskIndex, 0);
        set_half(kTaskStatus, 0x11);
    }
    uint32_t finished = 0;
};

TEST_F(ItemChoiceScreens, AHumanWithNothingGetsFourteenItemsAndTheCursorKeepsItsItem) {
    set_byte(kCount, 3);
    set_half(control(1), 0);
    set_half(control(1) + 6, 0);
    set_byte(side(0) + 0x15, 6);
    set_byte(side(1) + 0x15, 4);
    set_byte(side(2) + 0x15, 6);
    own(0, {});
    own(2, {15, 16});
    set_byte(coll(2) + 0x13, 1);
    for (uint32_t o = 6; o <= 0x10; o += 2) set_half(kTemplate + o, 0);
    set_byte(kPlay + 0x1C6A, 0x4);  // player 2's collection came from its card
    set_half(kWork + 0x42, 0);
    call_routine(kItemScreen, kPlay, kWork);
    EXPECT_EQ(half(coll(0) + 6), 0x3FFFu & ~(1u << 2));
    EXPECT_EQ(half(coll(0) + 8), 1u << 2);
    EXPECT_EQ(word(selection(0)), 13u);
    EXPECT_EQ(owned_at(0, 13), 16u);
    EXPECT_EQ(word(selection(1)), 0xFFFFFFFFu);
    EXPECT_EQ(byte(side(1) + 0x17), 1u);
    EXPECT_EQ(byte(side(1) + 0x16), byte(kDefaultItems + 4));
    EXPECT_EQ(word(selection(2)), 13u);
    EXPECT_EQ(owned_at(2, 13), 16u) << "the same item under the cursor";
    EXPECT_EQ(word(selection(3)), 0xFFFFFFFFu);
    EXPECT_EQ(half(kWork + 0x42), 1u);
    EXPECT_EQ(of(kColumns).size(), 1u);
    EXPECT_EQ(of(kStripFn).size(), 1u);
}

TEST_F(ItemChoiceScreens, CoveredRowsAddNothingAndColumnFiveDoesNotCover) {
    set_byte(kCount, 1);
    set_byte(kPlay + 0x1C6A, 1);
    own(0, {70, 71});
    set_half(coll(0) + 0xA, 0x3FFF);
    set_byte(coll(0) + 0x13, 9);
    call_routine(kItemScreen, kPlay, kWork);
    EXPECT_EQ(half(coll(0) + 6), 0u);
    EXPECT_EQ(word(selection(0)), 9u);
    EXPECT_EQ(half(coll(0) + 0x10), 3u);
}

TEST_F(ItemChoiceScreens, EveryoneFinishedAndTheTaskEndedMovesOn) {
    set_byte(kCount, 2);
    set_half(kWork + 0x42, 1);
    finished = 1;
    call_routine(kItemScreen, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 5u);
    finished = 3;
    set_half(kTaskStatus, 1);
    call_routine(kItemScreen, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 5u) << "the last task still runs";
    set_half(kTaskStatus, 0x11);
    set_word(kCountdown, 9);
    call_routine(kItemScreen, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 6u);
    EXPECT_EQ(started.back(), 0x80023F7Cu);
    EXPECT_EQ(word(kCountdown), 0u);
    EXPECT_EQ(half(kWork + 0x42), 0u);
    EXPECT_EQ(of(kItemPanel).size(), 6u);
    set_byte(kCount, 0);
    set_half(kWork + 0x42, 0);
    call_routine(kItemScreen, kPlay, kWork);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(word(selection(i)), 0xFFFFFFFFu);
    close_all();
    call_routine(kItemScreen, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 7u) << "a count of 0 moves on once the task has ended";
}

TEST_F(ItemChoiceScreens, PlayerZeroAloneEndsThroughTheButtonRows) {
    set_word(kSubWord, 0);
    set_byte(kCount, 3);
    own(0, {});
    set_byte(side(0) + 0x15, 6);
    set_byte(side(1) + 0x16, 0x33);
    set_byte(kPlay + 0x1C6B, 0);
    call_routine(kItemScreen0, kPlay);
    EXPECT_EQ(word(selection(0)), 0xFFFFFFFFu);
    EXPECT_EQ(byte(side(0) + 0x17), 1u);
    EXPECT_EQ(byte(side(0) + 0x16), byte(kDefaultItems + 6));
    EXPECT_EQ(word(selection(1)), 0xFFFFFFFFu);
    EXPECT_EQ(half(control(2) + 6), 0u);
    EXPECT_EQ(half(control(3) + 6), 0xFFFFu);
    EXPECT_EQ(byte(kPlay + 0x1C6B), 0x6u);
    EXPECT_EQ(byte(side(1) + 0x16), 0x33u);
    EXPECT_EQ(started.back(), 0x80023FC0u);
    EXPECT_EQ(word(kSubWord), 1u);
    calls.clear();
    call_routine(kItemScreen0, kPlay);
    EXPECT_TRUE(of(kButtonRows).empty());
    finished = 1;
    set_half(kTaskStatus + 2 * half(kTaskIndex), 0x11);
    calls.clear();
    call_routine(kItemScreen0, kPlay);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x80019398u, kStripFn, kItemPanel, kItemPanel, kItemPanel, kAudio, kButtonRows, kColumns}));
    EXPECT_EQ(of(kItemPanel)[2].a2, 0u);
    EXPECT_EQ(audio(), std::vector<uint32_t>{8});
    EXPECT_EQ(of(kButtonRows)[0].a1, kWork);
}

// ---- Button rows and hook site ------------------------------------------------------

uint32_t g_row_hook_a0 = 0, g_row_redirect = 0;
std::vector<uint32_t> g_row_hook_pcs;
void row_hook(CPUState* c, uint32_t pc, uint32_t word) {
    g_row_hook_pcs.push_back(pc);
    EXPECT_EQ(word, 0xA0801CDFu);
    if (g_row_hook_a0) c->gpr[PSX_REG_A0] = g_row_hook_a0;
}
uint32_t row_redirect(CPUState*, uint32_t pc, uint32_t, uint32_t address) {
    EXPECT_EQ(pc, 0x8004B21Cu);
    return g_row_redirect ? g_row_redirect : address;
}

class PlayButtonRows : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        for (uint32_t h = 0; h < 0x70; h += 2) set_half(kSettings + h, static_cast<uint16_t>(0x1000 + h));
        for (uint32_t n = 0; n < 7; ++n) set_half(0x80078124u + 2 * n, static_cast<uint16_t>(0xC0 + n));
        set_half(control(1) + 6, 0);
        set_byte(kPlay + 0x1C6B, 0x2 | 0x4);
        set_byte(kCount, 1);
        set_byte(0x800DB056u, 0xC5);
        set_byte(kRound, 3);
        set_half(kPlay + 0x3C, 9);
        set_half(kPlay + 0x40, 9);
        g_row_hook_a0 = g_row_redirect = 0;
        g_row_hook_pcs.clear();
    }
    void TearDown() override {
        psx_dynamic_set_host_services(nullptr);
        MenusMachine::TearDown();
    }
};

TEST_F(PlayButtonRows, EveryPlayerGetsRowsAndTheModeEnds) {
    call_routine(kButtonRows, kPlay, kWork);
    const uint32_t fixed_row_of[7] = {0, 1, 2, 3, 5, 4, 6};
    for (uint32_t n = 0; n < 7; ++n) EXPECT_EQ(half(kPlay + 8 * fixed_row_of[n] + 2), 0xC0u + n) << n;
    for (uint32_t j = 0; j < 7; ++j) {
        EXPECT_EQ(half(kPlay + 8 * j + 0), 0x1000u + 0x38 + 8 * j) << "bit clear: bank 1";
        EXPECT_EQ(half(kPlay + 8 * j + 4), 0x1000u + 8 * j + 4) << "bit set: bank 0";
        EXPECT_EQ(half(kPlay + 8 * j + 6), 0x1000u + 0x38 + 8 * j + 6) << "past the count, still rows";
    }
    EXPECT_EQ(byte(kRound), 0u);
    EXPECT_EQ(byte(kPlay + 0x1CDC), 0x45u);
    EXPECT_EQ(half(kPlay + 0x3C), 0u);
    EXPECT_EQ(half(kPlay + 0x40), 0u);
    EXPECT_EQ(word(kModeDone), 1u);
    EXPECT_EQ(targets(), std::vector<uint32_t>{0x800141A4u});
}

TEST_F(PlayButtonRows, TheHookSiteRunsTheModAndStoresWhereItSays) {
    PsxDynamicHostServices s{};
    s.mod_instruction = row_hook;
    s.mod_memory_address = row_redirect;
    psx_dynamic_set_host_services(&s);
    g_row_redirect = 0x80171003u;
    call_routine(kButtonRows, kPlay, kWork);
    EXPECT_EQ(g_row_hook_pcs, std::vector<uint32_t>{0x8004B21Cu});
    EXPECT_EQ(byte(kRound), 3u);
    EXPECT_EQ(byte(0x80171003u), 0u);
    set_byte(0x80171003u, 7);
    g_row_redirect = 0;
    g_row_hook_a0 = 0x80172000u;
    set_byte(0x80172000u + 0x1CDF, 5);
    set_half(0x80172000u + 0x3C, 5);
    call_routine(kButtonRows, kPlay, kWork);
    EXPECT_EQ(byte(0x80172000u + 0x1CDF), 0u) << "a0 read again after the hook";
    EXPECT_EQ(half(0x80172000u + 0x3C), 0u);
    EXPECT_EQ(byte(kRound), 3u);
}

// ---- Every check resumed, random bytes ----------------------------------------------

class ItemSelectChecks : public MenusMachine {};

TEST_F(ItemSelectChecks, EveryCheckResumes) {
    const uint32_t routines[] = {kItemPanel, kItemBar, kItemScreen, kItemScreen0, kButtonRows};
    for (uint32_t r : routines) {
        std::vector<uint8_t> after[2];
        std::vector<uint32_t> seen[2];
        uint32_t v0[2] = {};
        for (int switching = 0; switching < 2; ++switching) {
            close_all();
            std::mt19937 rng(r);
            for (uint32_t o = 0; o < 0x1D00; ++o) set_byte(kPlay + o, static_cast<uint8_t>(rng() & 0x7));
            for (uint32_t o = 0; o < 0x70; o += 4) set_word(kWork + o, 0);
            for (uint32_t o = 0; o < 0x10; o += 4) set_word(0x800D0000u + o, 0);
            for (uint32_t o = 0; o < 8; o += 4) set_word(kOtA + o, 0x00FFFFFFu);
            for (uint32_t k = 0; k < 8; ++k) set_word(pad_held(k), 0);
            for (uint32_t k = 0; k < 8; ++k) set_word(pad_new(k), rng() & 0xF040);
            set_byte(kCount, 3);
            set_word(kResultNodeWord, kWork);
            set_word(selection(0), 1);
            set_word(selection(1), 0xFFFFFFF0u);
            set_half(kWork + 0x42, static_cast<uint16_t>(rng() & 1));
            set_word(kSubWord, rng() & 1);
            set_half(kTaskIndex, 0);
            set_half(kTaskStatus, 0x11);
            set_word(kStateWord, 2);
            set_word(kFreePacket, 0x800D0000u);
            calls.clear();
            if (switching) {
                const SwitchedCall s = switching_call(r, r == kItemBar ? 0x40 : kPlay, r == kItemBar ? 0x50 : kWork, 1);
                EXPECT_TRUE(s.returned) << std::hex << r << " " << s.fatal;
                EXPECT_FALSE(s.switches.empty()) << std::hex << r;
            } else {
                call_routine(r, r == kItemBar ? 0x40 : kPlay, r == kItemBar ? 0x50 : kWork, 1);
            }
            v0[switching] = ctx.gpr[PSX_REG_V0];
            for (uint32_t a = 0x800DB090u; a < 0x800DCDA0u; ++a) after[switching].push_back(byte(a));
            for (uint32_t a = kWork; a < kWork + 0x70; ++a) after[switching].push_back(byte(a));
            for (uint32_t a = 0x800D0000u; a < 0x800D0010u; ++a) after[switching].push_back(byte(a));
            after[switching].push_back(static_cast<uint8_t>(word(kStateWord)));
            seen[switching] = targets();
        }
        EXPECT_TRUE(after[0] == after[1]) << std::hex << r;
        EXPECT_EQ(seen[0], seen[1]) << std::hex << r;
        EXPECT_EQ(v0[0], v0[1]) << std::hex << r;
    }
}

TEST_F(ItemSelectChecks, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(0x8282);
    const uint32_t routines[] = {kItemPanel, kItemScreen, kItemScreen0, kButtonRows};
    for (int round = 0; round < 30; ++round) {
        for (uint32_t o = 0; o < 0x1D00; ++o) set_byte(kPlay + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(kWork + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0xA0; ++o) set_byte(0x800CE530u + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x20; ++o) set_byte(kRowCodes + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x100; ++o) set_byte(kDefaultItems + o, static_cast<uint8_t>(rng()));
        set_word(kResultNodeWord, kWork);
        set_word(kSubWord, rng() % 3);
        set_half(kTaskIndex, static_cast<uint16_t>(rng() & 3));
        for (uint32_t r : routines) {
            set_word(kFreePacket, 0x800D0000u);
            ctx.gpr[PSX_REG_A0] = kPlay;
            ctx.gpr[PSX_REG_A1] = kWork;
            ctx.gpr[PSX_REG_A2] = rng() & 3;
            const Outcome o = call(r);
            EXPECT_TRUE(o.returned) << std::hex << r << " " << o.fatal;
        }
        close_all();
    }
}

}  // namespace
}  // namespace Tamarind::test
