// The free-type pick over a mask and the taken-type mask, the type
// assignment's item code pair, flags and skill by play kind and stage, the
// step that gives every undecided player a type; the type selection of all
// players (steps over the skip flags, the roll, the value bars, the
// confirm's flash and hold) and of player 0 with its confirm state and
// item code pair; the searches the game leaves endless made to end; every
// check resumed; random bytes.
#include <gtest/gtest.h>

#include <random>

#include "menus_machine.h"

namespace Tamarind::test {
namespace {

class FreeTypePick : public MenusMachine {};

TEST_F(FreeTypePick, ARandomClearBitOfTheLowFourteen) {
    struct Case {
        uint32_t mask, draw, type;
    } cases[] = {{0x3FFE, 12345, 0}, {0, 17, 3}, {0xC000, 17, 3}, {0xFFFFC000u, 13, 13},
                 {0x2AAA, 3, 6},     {0x1555, 0x7FFF, 1}, {0x1555, 6, 13}, {0x3FFF, 20, 6}};
    for (const Case& k : cases) {
        draws = {k.draw};
        EXPECT_EQ(call_routine(kFreeType, k.mask), k.type) << std::hex << k.mask;
        EXPECT_TRUE(draws.empty());
    }
}

TEST_F(FreeTypePick, SuccessivePicksOverTheTakenMaskDiffer) {
    set_half(kPlay + 0x1C68, 0x3FF0);  // types 0..3 free
    set_byte(kRule, 1);
    draws = {2, 2, 2, 2};
    std::vector<int> got;
    for (uint32_t i = 0; i < 4; ++i) {
        call_routine(kPickAssign, kPlay, i);
        got.push_back(type_of(i));
    }
    EXPECT_EQ(got, (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(half(kPlay + 0x1C68), 0x3FFFu);
}

class ComputerTypeAssign : public MenusMachine {};

TEST_F(ComputerTypeAssign, ItemCodePairFlagsAndSkillFollowKindAndStage) {
    struct Case {
        uint8_t kind, stage;
        uint16_t level;
        std::vector<uint32_t> draw;
        uint32_t column, flags, skill;
    } cases[] = {
        {0, 0, 0, {}, 0, 0xF8, 0},   {0, 3, 0, {}, 0, 0xC8, 24},  {0, 4, 0, {}, 0, 0xC0, 32},
        {0, 5, 1, {}, 1, 0xC0, 88},  {1, 0, 1, {}, 1, 0xC8, 80},  {1, 1, 0, {}, 1, 0x88, 40},
        {1, 5, 2, {}, 2, 0, 168},    {2, 3, 1, {7}, 3, 0, 168},   {2, 30, 3, {5}, 4, 0, 255},
        {2, 0, 0, {9}, 2, 0, 96},    {0x80, 0, 0, {0}, 2, 0, 255},
    };
    for (const Case& k : cases) {
        set_byte(kRule, k.kind);
        set_byte(kStage, k.stage);
        set_half(kSettings + 0x70, k.level);
        set_half(kPlay + 0x1C68, 0x0001);
        set_byte(control(2) + 5, 0xFF);
        draws.assign(k.draw.begin(), k.draw.end());
        call_routine(kAssign, kPlay, 2, 7);
        EXPECT_EQ(type_of(2), 7);
        EXPECT_EQ(half(kPlay + 0x1C68), 0x0081u);
        EXPECT_EQ(byte(side(2) + 0x16), byte(kDefaultItems + 7));
        EXPECT_EQ(byte(side(2) + 0x17), k.column) << int(k.kind) << " " << int(k.stage);
        EXPECT_EQ(byte(control(2) + 5), k.flags) << int(k.kind) << " " << int(k.stage);
        EXPECT_EQ(byte(control(2) + 4), k.skill) << int(k.kind) << " " << int(k.stage);
        EXPECT_TRUE(draws.empty());
    }
}

class UndecidedTypes : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        set_word(kStateWord, 4);
        set_half(kPlay + 0x1C68, 0);
    }
};

TEST_F(UndecidedTypes, StageTypeTenWhileSideZeroIsNotTen) {
    struct Case {
        int8_t t0;
        std::vector<uint32_t> draw;
        std::vector<int> types;
        std::vector<uint32_t> listed;
    } cases[] = {
        {-1, {1, 1}, {10, 1, 2}, {10, 1, 2}},
        {3, {}, {3, 10, 10}, {10, 10}},
        {10, {4, 4}, {10, 4, 5}, {4, 5}},
    };
    for (const Case& k : cases) {
        set_half(kPlay + 0x1C68, k.t0 == 10 ? 0x400 : 0);
        set_byte(kRule, 0);
        set_byte(kStage, 5);
        set_byte(kCount, 3);
        set_byte(side(0) + 0x15, static_cast<uint8_t>(k.t0));
        set_byte(side(1) + 0x15, 0xFE);
        set_byte(side(2) + 0x15, 0x80);
        for (uint32_t w = 0; w < 4; ++w) set_word(selection(w), 0x55);
        draws.assign(k.draw.begin(), k.draw.end());
        set_word(kStateWord, 4);
        call_routine(kTypeStep, kPlay, kWork);
        EXPECT_EQ((std::vector<int>{type_of(0), type_of(1), type_of(2)}), k.types) << int(k.t0);
        for (size_t n = 0; n < 4; ++n)
            EXPECT_EQ(word(selection(static_cast<uint32_t>(n))), n < k.listed.size() ? k.listed[n] : 0x55u);
        EXPECT_EQ(half(kWork + 0x50), 0xA0u);
        EXPECT_EQ(word(kStateWord), 5u);
    }
}

TEST_F(UndecidedTypes, OnlyUndecidedPlayersAreGivenAndListed) {
    set_byte(kRule, 1);
    set_byte(kCount, 3);
    set_byte(side(0) + 0x15, 2);
    set_byte(side(1) + 0x15, 0xFF);
    set_byte(side(2) + 0x15, 0xF0);
    set_half(kPlay + 0x1C68, 0x0004);
    draws = {0, 0};
    call_routine(kTypeStep, kPlay, kWork);
    EXPECT_EQ(type_of(0), 2);
    EXPECT_EQ(word(selection(0)), 0u);
    EXPECT_EQ(word(selection(1)), 1u);
    set_byte(kCount, 0);
    call_routine(kTypeStep, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 6u) << "a count of 0 gives nothing and moves on";
}

// ---- Type selection, all players ------------------------------------------------

class TypeChoiceColumns : public MenusMachine {
protected:
    uint32_t column(uint32_t i, uint32_t held = 0, uint32_t pressed = 0) {
        set_word(pad_held(byte(kPorts + i)), held);
        set_word(pad_new(byte(kPorts + i)), pressed);
        return call_routine(kTypeColumn, kPlay, i);
    }
    uint32_t image_shade() const { return of(kTypeImage).back().s16; }
    void SetUp() override {
        MenusMachine::SetUp();
        for (uint32_t i = 0; i < 4; ++i) set_byte(kPorts + i, static_cast<uint8_t>(i + 4));
    }
};

// A confirm flashes the column from 0xF8 down to 0x80, holds it, and
// reports the player finished first 28 frames after the confirming one.
TEST_F(TypeChoiceColumns, CrossConfirmsThenFlashesHoldsAndFinishes) {
    set_byte(side(1) + 0x15, static_cast<uint8_t>(~3));
    EXPECT_EQ(column(1, 0x1000, 0x40), 0u);
    EXPECT_EQ(type_of(1), 3) << "cross before the directions";
    EXPECT_EQ(byte(coll(1) + 0x12), 3u);
    EXPECT_EQ(audio(), std::vector<uint32_t>{0x1003});
    EXPECT_EQ(word(rec(1) + 0x78), 3u);
    std::vector<uint32_t> shades;
    int finished_at = 0;
    for (int f = 1; f <= 30 && !finished_at; ++f) {
        if (column(1, 0x4000, 0x40)) finished_at = f;
        shades.push_back(image_shade());
    }
    EXPECT_EQ(finished_at, 28);
    EXPECT_EQ(shades[0], 0xF8u);
    EXPECT_EQ(shades[1], 0xF0u);
    EXPECT_EQ(shades[15], 0x80u);
    EXPECT_EQ(shades[16], 0x80u);
    EXPECT_EQ(audio(), std::vector<uint32_t>{0x1003}) << "no input once confirmed";
    EXPECT_EQ(of(kTypeLabel).back().a0, 0x1Eu + 65);
    EXPECT_EQ(of(kTypeLabel).back().a1, 0xB8u);
    EXPECT_EQ(of(kTypeImage).back().a2, 1u);
}

TEST_F(TypeChoiceColumns, StepsPassTheSkipFlagsAndRoll) {
    struct Case {
        uint32_t held, from, flags, to;
        int32_t roll;
    } cases[] = {{0x4000, 0, 0, 13, -7},         {0x1000, 13, 0, 0, 7},
                 {0x4000, 0, 1u << 13 | 1u << 12, 11, -7}, {0x1000, 13, 0x7, 3, 7},
                 {0x4000 | 0x1000, 5, 0, 4, -7}, {0x1000, 5, 0x3FFF & ~(1u << 2), 2, 7}};
    for (const Case& k : cases) {
        calls.clear();
        set_byte(side(2) + 0x15, static_cast<uint8_t>(~k.from));
        set_word(coll(2) + 4, k.flags << 2 | 3);
        column(2, k.held);
        EXPECT_EQ(type_of(2), static_cast<int8_t>(~k.to)) << k.from << " " << std::hex << k.flags;
        EXPECT_EQ(static_cast<int32_t>(word(rec(2) + 0x7C)), k.roll);
        EXPECT_EQ(audio(), std::vector<uint32_t>{0x1002});
        EXPECT_EQ(image_shade(), 0x40u);
    }
}

// The game would search for ever with every type skipped: the step ends
// after one pass on the type it started from.
TEST_F(TypeChoiceColumns, EveryTypeSkippedKeepsTheType) {
    for (uint32_t held : {0x4000u, 0x1000u}) {
        set_byte(side(0) + 0x15, static_cast<uint8_t>(~6));
        set_word(coll(0) + 4, 0x3FFFu << 2);
        column(0, held);
        EXPECT_EQ(type_of(0), ~6);
    }
}

TEST_F(TypeChoiceColumns, ShouldersShowTheValueBarsAndARollBlocksInput) {
    set_byte(side(3) + 0x15, static_cast<uint8_t>(~9));
    column(3, 0x4 | 0x4000);
    EXPECT_EQ(of(kValueBars).size(), 1u);
    EXPECT_EQ(of(kValueBars)[0].a0, 9u);
    EXPECT_EQ(of(kValueBars)[0].a1, 0x24u + 65 * 3);
    EXPECT_EQ(of(kValueBars)[0].a2, 0x48u);
    EXPECT_EQ(image_shade(), 0x30u);
    calls.clear();
    image_still = true;
    column(3, 0x4000, 0x40);
    EXPECT_TRUE(audio().empty());
    EXPECT_EQ(type_of(3), static_cast<int8_t>(~8));
    set_byte(side(3) + 0x15, 14);
    calls.clear();
    EXPECT_EQ(column(3, 0x4000, 0x40), 1u);
    EXPECT_TRUE(calls.empty()) << "a type of 14 draws nothing";
}

TEST_F(TypeChoiceColumns, TheScreenEndsWhenEveryPlayerIsFinished) {
    set_word(kStateWord, 3);
    set_byte(kCount, 2);
    set_byte(side(0) + 0x15, 14);
    set_byte(side(1) + 0x15, 5);
    set_word(rec(1) + 0x70, 3);
    set_half(control(0) + 6, 0);
    set_half(control(2) + 6, 0);
    set_byte(kPlay + 0x1C6B, 0x10);
    set_half(kWork + 0x42, 7);
    for (uint32_t i = 0; i < 4; ++i) set_word(rec(i) + 0x7C, 0x11);
    set_word(rec(1) + 0x70, 3);
    call_routine(kTypeScreen, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 4u);
    EXPECT_EQ(byte(kPlay + 0x1C6B), 0x15u);
    EXPECT_EQ(half(kWork + 0x42), 0u);
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t o = 0x70; o < 0x80; o += 4) EXPECT_EQ(word(rec(i) + o), 0u) << i;
    EXPECT_EQ(of(kSpritesFn)[0].a0, 0x8007978Cu);
    EXPECT_EQ(of(kSpritesFn)[0].a1, 6u);
    set_byte(side(1) + 0x15, static_cast<uint8_t>(~5));
    calls.clear();
    call_routine(kTypeScreen, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 4u) << "player 1 still choosing";
    set_byte(kCount, 0);
    call_routine(kTypeScreen, kPlay, kWork);
    EXPECT_EQ(word(kStateWord), 5u) << "no player: ends at once";
}

// ---- Type selection, player 0 ---------------------------------------------------

class PlayerZeroType : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        set_byte(kPorts, 1);
        set_word(kStateWord, 6);
    }
    void choose(uint32_t held, uint32_t pressed) {
        set_word(pad_held(1), held);
        set_word(pad_new(1), pressed);
        call_routine(kPlayer0Type, kPlay, kWork);
    }
};

TEST_F(PlayerZeroType, CrossConfirmsAndSelectWins) {
    set_byte(side(0) + 0x15, static_cast<uint8_t>(~4));
    set_word(kSubWord, 9);
    choose(0x4000, 0x40 | 0x100);
    EXPECT_EQ(type_of(0), 4);
    EXPECT_EQ(byte(coll(0) + 0x12), 4u);
    EXPECT_EQ(word(kCountdown), 0xF8u);
    EXPECT_EQ(word(kStateWord), 10u) << "select after the confirm";
    EXPECT_EQ(audio(), std::vector<uint32_t>{0x1003});
    set_word(kStateWord, 6);
    set_byte(side(0) + 0x15, static_cast<uint8_t>(~4));
    choose(0, 0x40);
    EXPECT_EQ(word(kStateWord), 7u);
    EXPECT_EQ(word(kSubWord), 0u);
}

TEST_F(PlayerZeroType, SelectIsHonouredWhileRolling) {
    image_still = true;
    set_byte(side(0) + 0x15, static_cast<uint8_t>(~4));
    set_word(selection(0), 3);
    choose(0x4000 | 0x1, 0x40 | 0x100);
    EXPECT_EQ(type_of(0), ~4);
    EXPECT_EQ(word(kStateWord), 10u);
    EXPECT_EQ(word(selection(0)), 0u);
    EXPECT_EQ(of(kValueBars)[0].a1, 0x40u);
    EXPECT_EQ(of(kTypeImage)[0].s16, 0x30u);
    EXPECT_EQ(of(0x80018D84u)[0].a0, 0x8007A040u);
    image_still = false;
    set_word(coll(0) + 4, (0x3FFFu & ~(1u << 9)) << 2);
    choose(0x1000, 0);
    EXPECT_EQ(type_of(0), ~9);
    EXPECT_EQ(word(rec(0) + 0x7C), 7u);
    set_word(coll(0) + 4, 0x3FFFu << 2);
    choose(0x4000, 0);
    EXPECT_EQ(type_of(0), ~9) << "every type skipped: the step keeps the type";
}

struct Confirmed {
    std::vector<uint32_t> items;
    uint8_t cursor;
    uint32_t code, column, owned, mask1, cursor_after;
};

// Flash (15 frames from 0xF8), one frame at 0x80, a 30-frame hold, then the
// wait for the task and the item code pair.
TEST_F(PlayerZeroType, TheConfirmStateFlashesHoldsWaitsAndSetsTheItemCodePair) {
    set_byte(side(0) + 0x15, 6);
    set_word(kCountdown, 0xF8);
    set_word(kSubWord, 0);
    set_half(kTaskIndex, 1);
    set_half(kTaskStatus + 2, 1);
    own(0, {0, 20, 75});
    set_byte(coll(0) + 0x13, 2);
    std::vector<uint32_t> shades;
    for (int f = 0; f < 60; ++f) {
        call_routine(kPlayer0Confirm, kPlay);
        shades.push_back(of(kTypeImage).back().s16);
    }
    EXPECT_EQ(shades[0], 0xF8u);
    EXPECT_EQ(shades[14], 0x88u);
    EXPECT_EQ(shades[15], 0x80u);
    EXPECT_EQ(word(kSubWord), 1u);
    EXPECT_EQ(word(kStateWord), 6u) << "waiting for the task";
    set_half(kTaskStatus + 2, 0x11);
    call_routine(kPlayer0Confirm, kPlay);
    EXPECT_EQ(word(kStateWord), 7u);
    EXPECT_EQ(byte(side(0) + 0x17), 5u);
    EXPECT_EQ(byte(side(0) + 0x16), 75u - 70 + 0x27);
}

TEST_F(PlayerZeroType, ItemCodePairsOfTheConfirmState) {
    const Confirmed cases[] = {
        {{15}, 0, byte(kDefaultItems + 6), 1, 1, 1u << ((6 * 5) % 14), 0},  // a single column-1 item taken back
        {{3, 16}, 1, 0x10 + 2, 1, 2, 1u << 2, 1},
        {{3, 16}, 5, byte(kDefaultItems + 6), 1, 1, (1u << 2) | (1u << ((6 * 5) % 14)), 0},
        {{3}, 0, 0x10 + 3, 0, 1, 0, 0},
    };
    for (const Confirmed& k : cases) {
        set_word(kStateWord, 6);
        set_byte(side(0) + 0x15, 6);
        set_word(kCountdown, 0);
        set_word(kSubWord, 1);
        set_half(kTaskIndex, 0);
        set_half(kTaskStatus, 0x11);
        for (uint32_t c = 0; c < 6; ++c) set_half(coll(0) + 6 + 2 * c, 0);
        for (uint32_t item : k.items) set_half(coll(0) + 6 + 2 * (item / 14), half(coll(0) + 6 + 2 * (item / 14)) | (1u << (item % 14)));
        set_byte(coll(0) + 0x14, static_cast<uint8_t>(k.items.size()));
        set_byte(coll(0) + 0x13, k.cursor);
        call_routine(kPlayer0Confirm, kPlay);
        EXPECT_EQ(byte(side(0) + 0x16), k.code) << k.items.size() << " " << int(k.cursor);
        EXPECT_EQ(byte(side(0) + 0x17), k.column);
        EXPECT_EQ(byte(coll(0) + 0x14), k.owned);
        EXPECT_EQ(half(coll(0) + 8), k.mask1);
        EXPECT_EQ(byte(coll(0) + 0x13), k.cursor_after);
        EXPECT_EQ(word(kStateWord), 7u);
    }
}

// A default item code the row table does not hold: the game would search
// on past the table; the search ends with row 14, a bit no item counts.
TEST_F(PlayerZeroType, AMissingDefaultCodeEndsTheSearchAtRowFourteen) {
    set_byte(side(0) + 0x15, 6);
    set_byte(kDefaultItems + 6, 0x77);
    set_word(kCountdown, 0);
    set_word(kSubWord, 1);
    set_half(kTaskStatus, 0x11);
    set_half(kTaskIndex, 0);
    own(0, {});
    set_byte(kRowCodes + 14, 0x77);  // just past the table: not to be found there
    call_routine(kPlayer0Confirm, kPlay);
    EXPECT_EQ(half(coll(0) + 8), 1u << 14);
    EXPECT_EQ(byte(side(0) + 0x16), 0x77u);
    EXPECT_EQ(word(kStateWord), 7u);
}

// ---- Every check resumed, random bytes --------------------------------------------

class TypeSelectChecks : public MenusMachine {};

TEST_F(TypeSelectChecks, EveryCheckResumes) {
    const uint32_t routines[] = {kFreeType, kPickAssign, kAssign, kTypeStep, kTypeScreen, kTypeColumn, kPlayer0Type, kPlayer0Confirm};
    for (uint32_t r : routines) {
        std::vector<uint8_t> after[2];
        std::vector<uint32_t> seen[2];
        uint32_t v0[2] = {};
        for (int switching = 0; switching < 2; ++switching) {
            std::mt19937 rng(r);
            for (uint32_t o = 0; o < 0x1D00; ++o) set_byte(kPlay + o, static_cast<uint8_t>(rng() & 0x83));
            for (uint32_t k = 0; k < 8; ++k) {
                set_word(pad_new(k), rng() & 0x5140);
                set_word(pad_held(k), rng() & 0x5005);
            }
            set_byte(kCount, 3);
            set_byte(kRule, 2);
            set_half(kTaskIndex, 0);
            set_half(kTaskStatus, 0x11);
            set_word(kStateWord, 2);
            set_word(kSubWord, r == kPlayer0Confirm ? 1 : 0);
            set_word(kCountdown, 0);
            draws = {3, 4, 5, 6, 7, 8, 9, 10};
            calls.clear();
            const uint32_t a1 = r == kTypeColumn || r == kPickAssign || r == kAssign ? 1 : kWork;
            if (switching) {
                const SwitchedCall s = switching_call(r, r == kFreeType ? 0x1234 : kPlay, a1, 5);
                EXPECT_TRUE(s.returned) << std::hex << r << " " << s.fatal;
                EXPECT_FALSE(s.switches.empty()) << std::hex << r;
            } else {
                call_routine(r, r == kFreeType ? 0x1234 : kPlay, a1, 5);
            }
            v0[switching] = ctx.gpr[PSX_REG_V0];
            draws.clear();
            for (uint32_t a = 0x800DB090u; a < 0x800DCDA0u; ++a) after[switching].push_back(byte(a));
            for (uint32_t a = kWork; a < kWork + 0x70; ++a) after[switching].push_back(byte(a));
            after[switching].push_back(static_cast<uint8_t>(word(kStateWord)));
            seen[switching] = targets();
        }
        EXPECT_TRUE(after[0] == after[1]) << std::hex << r;
        EXPECT_EQ(seen[0], seen[1]) << std::hex << r;
        EXPECT_EQ(v0[0], v0[1]) << std::hex << r;
    }
}

TEST_F(TypeSelectChecks, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(0x7171);
    const uint32_t routines[] = {kFreeType, kPickAssign, kAssign, kTypeStep, kTypeScreen, kTypeColumn, kPlayer0Type, kPlayer0Confirm};
    for (int round = 0; round < 30; ++round) {
        for (uint32_t o = 0; o < 0x1D00; ++o) set_byte(kPlay + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(kWork + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0xA0; ++o) set_byte(0x800CE530u + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x20; ++o) set_byte(kRowCodes + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x20; ++o) set_byte(kDefaultItems + o, static_cast<uint8_t>(rng()));
        set_word(kSubWord, rng() % 3);
        image_still = (rng() & 1) != 0;
        for (uint32_t r : routines) {
            for (int k = 0; k < 600; ++k) draws.push_back(rng());
            const Outcome o = [&] {
                ctx.gpr[PSX_REG_A0] = r == kFreeType ? rng() : kPlay;
                ctx.gpr[PSX_REG_A1] = r == kTypeColumn || r == kPickAssign || r == kAssign ? rng() & 3 : kWork;
                ctx.gpr[PSX_REG_A2] = rng();
                return call(r);
            }();
            EXPECT_TRUE(o.returned) << std::hex << r << " " << o.fatal;
            draws.clear();
        }
    }
}

}  // namespace
}  // namespace Tamarind::test
