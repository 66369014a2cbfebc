// The card screens and the card menu's save states on the scripted card of
// cards_machine.h: the load sequence's steps with their retries and error
// codes, the five messages and their box, the multi-player and
// single-player load screens, the save states from the card check to the
// written file (and that file read back by the load sequence), every
// interrupt check switching away and back, and random bytes in the card's
// file and the records.
#include <random>

#include "cards_machine.h"

namespace Tamarind::test {
namespace {

class CardLoad : public CardsMachine {};
class CardSave : public CardsMachine {};

// ---- Load sequence ---------------------------------------------------------------

// The card check: up to three tries, stopping at a ready card (1, or 2 for
// a new one); three failures raise the box with the third try's code.
TEST_F(CardLoad, CardCheckRetriesAndTakesTheThirdCode) {
    struct Case {
        std::vector<uint32_t> results;
        size_t checks;
        uint16_t sub;
        uint32_t first_count;  // the message's first count (0: none)
    };
    const Case cases[] = {
        {{1}, 1, 1, 0},
        {{2}, 1, 1, 0},
        {{0xFFFFFFFFu, 0xFFFFFFFDu, 1}, 3, 1, 0},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 3, 0xFFFF, 14},  // code -1: the last case
        {{0xFFFFFFFFu, 0xFFFFFFFDu, 0xFFFFFFFEu}, 3, 0xFFFF, 0xFFFFFFF4u},  // code -2
        {{0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFDu}, 3, 0xFFFF, 16},  // code -3
    };
    for (const Case& k : cases) {
        calls.clear();
        card.checks.assign(k.results.begin(), k.results.end());
        card.check = 0xFFFFFFFFu;
        start_sequence(2, 6);  // port 1, slot 2
        set_word(kWork + 0x5C, 0x11111111u);
        set_word(kWork + 0x60, 0x22222222u);
        set_word(kWork + 0x64, 0x33333333u);
        EXPECT_EQ(sequence_step(), 0u);
        const auto checks = of(kCardCheck);
        ASSERT_EQ(checks.size(), k.checks);
        for (const Call& c : checks) EXPECT_EQ(std::make_pair(c.a0, c.a1), std::make_pair(1u, 2u));
        EXPECT_EQ(half(kWork + 0x42), k.sub);
        EXPECT_EQ(word(kWork + 0x5C), k.first_count);
        EXPECT_EQ(word(kWork + 0x64), 0u);
    }
}

// The file search writes the port and slot digits before the directory is
// read; a card without the file raises the box with code -4.
TEST_F(CardLoad, FileSearchNamesThePortAndSlot) {
    start_sequence(1, 5);  // port 1, slot 1
    set_half(kWork + 0x42, 1);
    card.has_file = true;
    EXPECT_EQ(sequence_step(), 0u);
    EXPECT_EQ(card.name_digits, (std::vector<uint32_t>{0x3131u}));
    EXPECT_EQ(half(kWork + 0x42), 2u);
    card.has_file = false;
    set_half(kWork + 0x42, 1);
    EXPECT_EQ(sequence_step(), 0u);
    EXPECT_EQ(half(kWork + 0x42), 0xFFFFu);
    EXPECT_EQ(word(kWork + 0x5C), 14u);  // code -4: the fourth case
    EXPECT_EQ(word(kWork + 0x60), 6u);
}

// The read: a good file gives 1 and the collection entry, the sub-state
// stays 2; a changed byte or a failed read gives code -5 and leaves the
// entry untouched; a short read counts as read, its check byte decides.
TEST_F(CardLoad, ReadChecksTheCheckByte) {
    std::vector<uint8_t> entry(24);
    for (uint32_t k = 0; k < 24; ++k) entry[k] = static_cast<uint8_t>(0xA0 + k);
    const std::vector<uint8_t> before(24, 0x5E);
    struct Case {
        int flip;  // byte changed after the check byte was made, -1 for none
        bool read_fails;
        size_t size;
        uint32_t result;
    };
    for (const Case& k : {Case{-1, false, 512, 1}, Case{0x10, false, 512, 0}, Case{0x1FF, false, 512, 0},
                          Case{0x194, false, 512, 0}, Case{-1, true, 512, 0}, Case{-1, false, 300, 0}}) {
        card.has_file = true;
        card.read_fails = k.read_fails;
        card.file = save_file(entry);
        if (k.flip >= 0) card.file[static_cast<size_t>(k.flip)] ^= 0x01;
        card.file.resize(k.size);
        for (uint32_t a = kLoadBlock; a < kLoadBlock + 512; ++a) set_byte(a, 0);
        set_bytes(entry_of(3), before);
        start_sequence(3, 0);
        set_half(kWork + 0x42, 2);
        EXPECT_EQ(sequence_step(), k.result) << k.flip;
        if (k.result == 1) {
            EXPECT_EQ(bytes(entry_of(3), 24), entry);
            EXPECT_EQ(half(kWork + 0x42), 2u);
        } else {
            EXPECT_EQ(bytes(entry_of(3), 24), before) << k.flip;
            EXPECT_EQ(half(kWork + 0x42), 0xFFFFu);
            EXPECT_EQ(word(kWork + 0x5C), 15u);  // code -5: the first case
        }
    }
}

// Sub-states outside 0, 1, 2 and -1 give 0 and touch no card.
TEST_F(CardLoad, OtherSubStatesDoNothing) {
    for (uint16_t sub : {uint16_t{3}, uint16_t{0xFFFE}, uint16_t{0x8000}}) {
        start_sequence(0, 0);
        set_half(kWork + 0x42, sub);
        EXPECT_EQ(sequence_step(), 0u);
        EXPECT_EQ(half(kWork + 0x42), sub);
    }
    EXPECT_TRUE(calls.empty());
}

// ---- Messages and the box -----------------------------------------------------------

// Each code's case draws its lines into rows 0, 1 (2) and stores its
// counts; codes outside -5..-1 draw and store nothing.
TEST_F(CardLoad, MessagesByCode) {
    struct Case {
        uint32_t code;
        std::vector<uint32_t> lines;
        uint32_t first, second;
    };
    const Case cases[] = {
        {0xFFFFFFFBu, {0x80010AE0u, 0x80010AF0u}, 15, 10},
        {0xFFFFFFFCu, {0x80010AFCu, 0x8009DD90u}, 14, 6},
        {0xFFFFFFFDu, {0x80010B0Cu, 0x80010B20u}, 16, 16},
        {0xFFFFFFFEu, {0x80010B34u, 0x80010B44u, 0x80010B54u}, 0xFFFFFFF4u, 12},
        {0xFFFFFFFFu, {0x80010B64u, 0x8009DD98u}, 14, 5},
        {0, {}, 0xAAAAAAAAu, 0xBBBBBBBBu},
        {1, {}, 0xAAAAAAAAu, 0xBBBBBBBBu},
        {0xFFFFFFFAu, {}, 0xAAAAAAAAu, 0xBBBBBBBBu},
        {0x80000000u, {}, 0xAAAAAAAAu, 0xBBBBBBBBu},
    };
    for (const Case& k : cases) {
        calls.clear();
        set_word(kWork + 0x5C, 0xAAAAAAAAu);
        set_word(kWork + 0x60, 0xBBBBBBBBu);
        call_routine(kMessageText, k.code, kWork + 0x5C);
        const auto drawn = of(kTextRender);
        ASSERT_EQ(drawn.size(), k.lines.size()) << std::hex << k.code;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].a0, k.lines[i]);
            EXPECT_EQ(drawn[i].a1, 0x380u);
            EXPECT_EQ(drawn[i].a2, 0x100u + 0x10u * i);
        }
        EXPECT_EQ(word(kWork + 0x5C), k.first) << std::hex << k.code;
        EXPECT_EQ(word(kWork + 0x60), k.second);
    }
}

// The box: the title with the player's digit, the lines (the third only
// for a negative first count), the prompts; any pad's 0x10 answers.
TEST_F(CardLoad, ErrorBoxDrawsAndAnswers) {
    set_word(kWork + 0x58, 3);
    set_word(kWork + 0x5C, 0xFFFFFFF4u);
    set_word(kWork + 0x60, 12);
    uint32_t title = 0;
    stub(kBigFont, [&](CPUState& c) {
        const uint32_t sp = c.gpr[PSX_REG_SP];
        EXPECT_EQ(c.gpr[PSX_REG_A0], 0x10u);
        EXPECT_EQ(c.gpr[PSX_REG_A1], 0x50u);
        EXPECT_EQ(c.gpr[PSX_REG_A2], 2u);
        EXPECT_EQ(c.gpr[PSX_REG_A3], 0x80u);
        title = word(sp + 16);
        EXPECT_EQ(bytes(title, 10), (std::vector<uint8_t>{'P', 'L', 'A', 'Y', 'E', 'R', '4', '?', ' ', 0}));
    });
    set_half(kWork + 0x42, 0xFFFF);
    EXPECT_EQ(sequence_step(), 0xFFFFFFFFu);
    EXPECT_NE(title, 0u);
    const auto rows = of(kTextDraw);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ((std::vector<uint32_t>{rows[0].a0, rows[0].a2, rows[0].a3}), (std::vector<uint32_t>{12, 0x64, 0}));
    EXPECT_EQ((std::vector<uint32_t>{rows[1].a0, rows[1].a2, rows[1].a3}), (std::vector<uint32_t>{12, 0x78, 0x10}));
    EXPECT_EQ((std::vector<uint32_t>{rows[2].a0, rows[2].a2, rows[2].a3}), (std::vector<uint32_t>{12, 0x8C, 0x20}));
    const auto prompts = of(kTextPart);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ((std::vector<uint32_t>{prompts[0].a0, prompts[0].a1, prompts[0].a2, prompts[0].s16}),
              (std::vector<uint32_t>{16, 8, 0xD0, 0x70}));
    EXPECT_EQ((std::vector<uint32_t>{prompts[1].a0, prompts[1].a1, prompts[1].a2, prompts[1].s16}),
              (std::vector<uint32_t>{3, 0x108, 0xD0, 0x80}));
    set_word(pad_new(7), 0x40);
    EXPECT_EQ(sequence_step(), 0xFFFFFFFFu);
    set_word(pad_new(7), 0x10);
    EXPECT_EQ(sequence_step(), 0xFFFFFFFEu);
    // A two-line message shows no third row.
    calls.clear();
    set_word(kWork + 0x5C, 14);
    sequence_step();
    EXPECT_EQ(of(kTextDraw).size(), 2u);
}

// ---- Load screens ---------------------------------------------------------------------

class CardScreens : public CardsMachine {
protected:
    void SetUp() override {
        CardsMachine::SetUp();
        card.has_file = true;
        card.file = save_file(std::vector<uint8_t>(24, 0x00));
        for (uint32_t k = 0; k < 24; ++k) set_byte(kTemplate + k, static_cast<uint8_t>(0xC0 + k));
        for (uint32_t i = 0; i < 4; ++i) {
            set_half(kControls + 20 * i + 6, 0xFFFF);
            set_byte(kPorts + i, static_cast<uint8_t>(i));
            set_bytes(entry_of(i), std::vector<uint8_t>(24, static_cast<uint8_t>(0x10 * i)));
        }
        set_word(kStepWord, 0);
        set_word(kStateWord, 3);
    }
    // A card entry whose remembered type byte is t.
    void card_type(uint8_t t) {
        std::vector<uint8_t> e(24, 0x77);
        e[0x12] = t;
        card.file = save_file(e);
    }
    uint32_t multi_frame() {
        calls.clear();
        return call_routine(kMultiLoad, kPlay, kWork);
    }
};

// No chosen player (count 0, or no human with its bit): the banner, the
// collection task and the next handler in the first frame.
TEST_F(CardScreens, NoChosenPlayerGoesOnAtOnce) {
    for (uint32_t count : {0u, 3u}) {
        set_byte(kCount, static_cast<uint8_t>(count));
        set_byte(kCardMask, count ? 0x0B : 0x0F);
        set_half(kControls + 20 * 0 + 6, 0);
        set_half(kControls + 20 * 1 + 6, 0);
        set_half(kControls + 20 * 3 + 6, 0);
        set_word(kStateWord, 3);
        multi_frame();
        EXPECT_EQ(word(kStateWord), 4u);
        EXPECT_EQ(word(kStepWord), 0u);
        ASSERT_EQ(of(kTaskParams).size(), 1u);
        EXPECT_EQ(of(kTaskParams)[0].a0, 0x80023C54u);
        ASSERT_EQ(of(kTextRender).size(), 1u);
        EXPECT_EQ(of(kTextRender)[0].a0, 0x80079FA4u);
        EXPECT_EQ(of(kPanels).size(), 1u);
        if (count) {
            EXPECT_EQ(byte(kCardMask), 0x08u);  // player 3's bit is beyond the count
            EXPECT_EQ(bytes(entry_of(0), 24), bytes(kTemplate, 24));
            EXPECT_EQ(bytes(entry_of(1), 24), bytes(kTemplate, 24));
            EXPECT_EQ(bytes(entry_of(3), 24), std::vector<uint8_t>(24, 0x30));
        }
    }
}

// Players 3 and 1 chosen: set-up and two label frames, then player 3's
// card, then player 1's; player 2 gets the template; the types come from
// the cards; the collection task and the next handler at the end.
TEST_F(CardScreens, ChosenPlayersLoadFromTheHighest) {
    set_byte(kCount, 4);
    set_byte(kCardMask, 0x0A);
    set_half(kControls + 20 * 0 + 6, 0);
    card_type(5);
    multi_frame();
    EXPECT_EQ(word(kWork + 0x58), 3u);
    EXPECT_EQ(word(kStepWord), 1u);
    EXPECT_EQ(bytes(entry_of(2), 24), bytes(kTemplate, 24));
    EXPECT_EQ(byte(kCardMask), 0x0Au);
    for (uint32_t step : {2u, 3u}) {
        multi_frame();
        EXPECT_EQ(word(kStepWord), step);
        EXPECT_EQ(of(kSmallFont).size(), 1u);
        EXPECT_TRUE(of(kCardCheck).empty());
    }
    for (int f = 0; f < 3; ++f) multi_frame();  // check, search, read of player 3
    EXPECT_EQ(byte(kSides + 24 * 3 + 0x15), 0xFAu);  // ~5
    EXPECT_EQ(word(kWork + 0x58), 1u);
    EXPECT_EQ(half(kWork + 0x42), 0u);
    card_type(9);
    multi_frame();
    ASSERT_EQ(of(kCardCheck).size(), 1u);
    EXPECT_EQ(of(kCardCheck)[0].a1, 1u);  // player 1's pad index byte: slot 1
    multi_frame();
    multi_frame();
    EXPECT_EQ(byte(kSides + 24 * 1 + 0x15), 0xF6u);
    EXPECT_EQ(word(kStateWord), 4u);
    EXPECT_EQ(of(kTaskParams).size(), 1u);
    std::vector<uint8_t> loaded(24, 0x77);
    loaded[0x12] = 9;
    EXPECT_EQ(bytes(entry_of(1), 24), loaded);
}

// An error: the box without the panels while it waits, the banner, player
// index 4 and handler 2 on the acknowledgement (with the panels).
TEST_F(CardScreens, AcknowledgedErrorGoesToHandler2) {
    set_byte(kCount, 2);
    set_byte(kCardMask, 0x01);
    card.check = 0xFFFFFFFFu;
    set_word(kStepWord, 3);
    start_sequence(0, 0);
    multi_frame();  // three failed checks: the box is prepared
    EXPECT_EQ(of(kPanels).size(), 1u);
    multi_frame();
    EXPECT_TRUE(of(kPanels).empty());
    EXPECT_EQ(of(kBigFont).size(), 1u);
    set_word(pad_new(2), 0x10);
    multi_frame();
    EXPECT_EQ(of(kPanels).size(), 1u);
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_EQ(word(kWork + 0x58), 4u);
    EXPECT_EQ(of(kTextRender).back().a0, 0x80079FA4u);
    EXPECT_TRUE(of(kTaskParams).empty());
}

// The single-player screen: two label frames, the sequence, handler 8 on
// success (type from the card) and on an acknowledged error; player 0's
// panel and image but while the box waits.
TEST_F(CardScreens, SinglePlayerScreen) {
    card_type(2);
    start_sequence(0, 4);
    const auto frame = [&] {
        calls.clear();
        call_routine(kSingleLoad, kPlay, kWork);
    };
    frame();
    frame();
    EXPECT_EQ(word(kStepWord), 2u);
    EXPECT_TRUE(of(kCardCheck).empty());
    EXPECT_EQ(of(kSmallFont).size(), 1u);
    EXPECT_EQ(of(kSmallFont)[0].a0, 0x80010AC0u);
    ASSERT_EQ(of(kTypeImage).size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{of(kTypeImage)[0].a0, of(kTypeImage)[0].a3, of(kTypeImage)[0].s16}),
              (std::vector<uint32_t>{0x38, 5, 0x80}));
    frame();
    frame();
    frame();
    EXPECT_EQ(word(kStateWord), 8u);
    EXPECT_EQ(byte(kSides + 0x15), 0xFDu);
    EXPECT_EQ(of(kTextRender).back().a0, 0x80079FE4u);
    // An error: the box without the panel, then handler 8.
    set_word(kStateWord, 3);
    set_word(kStepWord, 2);
    start_sequence(0, 4);
    card.has_file = false;
    frame();
    frame();
    frame();
    EXPECT_TRUE(of(kPanel0).empty());
    set_word(pad_new(0), 0x10);
    frame();
    EXPECT_EQ(word(kStateWord), 8u);
    EXPECT_EQ(of(kPanel0).size(), 1u);
}

// ---- Save states -------------------------------------------------------------------

// A card with the file: check, scan, overwrite question accepted, two
// frames, the write, the acknowledgement: result 1 with one card check; the
// file holds the settings block, collection entry 0 and a good check byte.
TEST_F(CardSave, OverwriteAndWrite) {
    card.has_file = true;
    card.file.assign(8192, 0xEE);
    for (uint32_t k = 0; k < 148; ++k) set_byte(kSettings + k, static_cast<uint8_t>(k + 1));
    for (uint32_t k = 0; k < 24; ++k) set_byte(entry_of(0) + k, static_cast<uint8_t>(0x90 + k));
    for (uint32_t k = 0; k < 256; ++k) set_byte(kSaveImage + k, static_cast<uint8_t>(k ^ 0x5A));
    set_byte(kSaveName + 2, '7');
    set_byte(kSaveName + 3, '9');
    answers = {0xFFFFFFFFu, 0, 0};
    EXPECT_EQ(run_save(1), 1u);
    EXPECT_EQ(of(kCardCheck).size(), 1u);
    EXPECT_EQ(card.name_digits, (std::vector<uint32_t>{0x3030u}));
    EXPECT_EQ(messages(), (std::vector<uint32_t>{0x10, 0x37, 0x36}));
    EXPECT_EQ(byte(kCursor), 0u);
    ASSERT_GE(card.file.size(), 512u);
    EXPECT_EQ(std::vector<uint8_t>(card.file.begin() + 0x100, card.file.begin() + 0x194), bytes(kSettings, 148));
    EXPECT_EQ(std::vector<uint8_t>(card.file.begin() + 0x194, card.file.begin() + 0x1AC), bytes(entry_of(0), 24));
    uint32_t sum = 0;
    for (uint32_t k = 0; k < 0x1FF; ++k) sum += card.file[k];
    EXPECT_EQ(card.file[0x1FF], static_cast<uint8_t>(sum));
    EXPECT_EQ(card.file[0], 0x5Au);
    EXPECT_EQ(card.file[0x200], 0xEEu);  // nothing past the 512 bytes
}

// Save, then load player 0's card: collection entry 0 comes back.
TEST_F(CardSave, SaveThenLoadRestoresEntry0) {
    std::vector<uint8_t> entry(24);
    for (uint32_t k = 0; k < 24; ++k) entry[k] = static_cast<uint8_t>(k * 11 + 1);
    set_bytes(entry_of(0), entry);
    card.has_file = false;
    card.files = 2;
    card.free_blocks = 1;  // exactly one free block: created
    answers = {0};
    EXPECT_EQ(run_save(1), 1u);
    EXPECT_EQ(messages(), (std::vector<uint32_t>{0x37, 0x36}));
    set_bytes(entry_of(0), std::vector<uint8_t>(24, 0));
    start_sequence(0, 0);
    uint32_t r = 0;
    for (int k = 0; k < 3 && r == 0; ++k) r = sequence_step();
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(bytes(entry_of(0), 24), entry);
    // One changed byte of the saved file: code -5, the entry untouched.
    card.file[0x42] ^= 0x80;
    set_bytes(entry_of(0), std::vector<uint8_t>(24, 0x33));
    start_sequence(0, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sequence_step(), 0u);
    EXPECT_EQ(half(kWork + 0x42), 0xFFFFu);
    EXPECT_EQ(word(kWork + 0x5C), 15u);
    EXPECT_EQ(bytes(entry_of(0), 24), std::vector<uint8_t>(24, 0x33));
}

// Failures and their answers: each path's messages, card checks and result.
TEST_F(CardSave, FailurePaths) {
    struct Case {
        const char* name;
        std::vector<uint32_t> checks;
        bool has_file;
        int32_t free_blocks;
        uint32_t write_result, format_result;
        std::vector<uint32_t> answers;
        uint32_t result;
        std::vector<uint32_t> messages;
        size_t card_checks;
    };
    const uint32_t m1 = 0xFFFFFFFFu;
    const Case cases[] = {
        {"no card", {m1, m1, m1}, false, 14, 0, 1, {0}, m1, {3}, 3},
        {"card error", {m1, m1, 0xFFFFFFFDu}, false, 14, 0, 1, {m1, 0}, m1, {9}, 3},
        {"no space", {1}, false, 0, 0, 1, {0, 0}, m1, {0x0B, 0x0D}, 1},
        {"overwrite declined", {1}, true, 0, 0, 1, {1}, m1, {0x10}, 1},
        {"write failed, give up", {1}, true, 0, 5, 1, {0, 1}, 1, {0x10, 0x37, 0x13}, 1},
        {"write failed, again", {1}, true, 0, 5, 1, {0, 0}, 0, {0x10, 0x37, 0x13, 2}, 1},
        {"create failed", {1}, false, 14, 0, 1, {1}, 1, {0x13}, 1},
        {"new card, format declined", {m1, m1, 0xFFFFFFFEu}, false, 14, 0, 1, {1}, m1, {6}, 3},
        {"new card, format failed", {0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu}, false, 14, 0, 0xFFFFFFFDu, {0, 0},
         m1, {6, 9}, 3},
        {"new card, formatted", {0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu}, false, 0, 0, 1, {0, 0}, 1,
         {6, 0x37, 0x36}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        card = Card{};
        card.checks.assign(k.checks.begin(), k.checks.end());
        card.has_file = k.has_file;
        card.free_blocks = k.free_blocks;
        card.write_result = k.write_result;
        card.format_result = k.format_result;
        card.create_fails = std::string(k.name) == "create failed";
        answers.assign(k.answers.begin(), k.answers.end());
        set_byte(kCursor, 7);
        EXPECT_EQ(run_save(1), k.result);
        EXPECT_EQ(messages(), k.messages);
        EXPECT_EQ(of(kCardCheck).size(), k.card_checks);
        if (k.messages[0] == 6) {
            EXPECT_EQ(byte(kCursor), 1u);
        }
    }
}

// A format ending with another result keeps the question up; states 1, 11
// and 12 only step; 7's try again sets 0, not 1.
TEST_F(CardSave, StepsAndKeptQuestion) {
    card.format_result = 0xFFFFFFFEu;
    set_word(kMenu + 0x78, 8);
    answers = {0};
    EXPECT_EQ(save_frame(), 0u);
    EXPECT_EQ(word(kMenu + 0x78), 8u);
    EXPECT_TRUE(messages().empty());
    for (auto [from, to] : {std::pair{1u, 2u}, {11u, 12u}, {12u, 6u}}) {
        set_word(kMenu + 0x78, from);
        EXPECT_EQ(save_frame(), 0u);
        EXPECT_EQ(word(kMenu + 0x78), to);
    }
    set_word(kMenu + 0x78, 7);
    answers = {0};
    EXPECT_EQ(save_frame(), 0u);
    EXPECT_EQ(word(kMenu + 0x78), 0u);
    // Nothing chosen: every question stays.
    for (uint32_t s : {4u, 7u, 8u, 9u, 10u}) {
        set_word(kMenu + 0x78, s);
        EXPECT_EQ(save_frame(), 0u);
        EXPECT_EQ(word(kMenu + 0x78), s);
    }
}

// ---- Switching and random bytes ---------------------------------------------------------

// Every routine with every interrupt check switching away and back leaves
// what a plain run leaves.
TEST_F(CardLoad, SwitchingMatchesPlain) {
    struct Run {
        uint32_t routine, a0, a1;
        uint16_t sub;
        uint32_t step;
    };
    const Run runs[] = {
        {kSequence, kWork, 0, 0, 0},      {kSequence, kWork, 0, 1, 0},     {kSequence, kWork, 0, 2, 0},
        {kSequence, kWork, 0, 0xFFFF, 0}, {kMultiLoad, kPlay, kWork, 0, 0}, {kMultiLoad, kPlay, kWork, 2, 3},
        {kSingleLoad, kPlay, kWork, 2, 2}, {kSingleLoad, kPlay, kWork, 0, 0},
        {0x8004C29Cu, kPlay, kMenu, 0, 0}, {0x8004BFD0u, kPlay, kMenu, 0, 0}, {0x8004C0DCu, kPlay, kMenu, 0, 0},
        {0x8004C3D8u, kPlay, kMenu, 0, 0}, {0x8004C498u, kPlay, kMenu, 0, 0},
    };
    for (const Run& r : runs) {
        const auto prepare = [&] {
            calls.clear();
            card = Card{};
            card.checks = {0xFFFFFFFFu, 0xFFFFFFFEu, 1};
            card.has_file = true;
            card.file = save_file(std::vector<uint8_t>(24, 0x44));
            answers = {0};
            set_byte(kCount, 4);
            set_byte(kCardMask, 0x05);
            for (uint32_t i = 0; i < 4; ++i) set_half(kControls + 20 * i + 6, 0xFFFF);
            set_byte(kMessageShown, 0x0B);
            start_sequence(2, 9);
            set_half(kWork + 0x42, r.sub);
            set_word(kWork + 0x5C, 0xFFFFFFF4u);
            set_word(kStepWord, r.step);
            set_word(kMenu + 0x78, 3);
            // The logs read stack arguments of calls that take none: the
            // same frames and stack below them for both runs.
            for (int reg = PSX_REG_S0; reg < PSX_REG_S0 + 8; ++reg) ctx.gpr[reg] = 0;
            for (uint32_t a = ctx.gpr[PSX_REG_SP] - 0x400u; a < ctx.gpr[PSX_REG_SP]; a += 4) set_word(a, 0);
        };
        prepare();
        const uint32_t plain = call_routine(r.routine, r.a0, r.a1);
        const std::vector<uint8_t> after(ram + 0x70000, ram + 0x170000);
        const auto plain_calls = calls;
        prepare();
        const SwitchedCall s = switching_call(r.routine, r.a0, r.a1);
        EXPECT_TRUE(s.returned) << std::hex << r.routine << " " << s.fatal;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], plain) << std::hex << r.routine;
        EXPECT_EQ(calls, plain_calls) << std::hex << r.routine;
        EXPECT_TRUE(std::equal(after.begin(), after.end(), ram + 0x70000)) << std::hex << r.routine;
        EXPECT_FALSE(s.switches.empty());
    }
}

// Random bytes in the card's file, the records the screens read and the
// message table never fault the host; the guest returns every time.
TEST_F(CardLoad, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(6060);
    for (int round = 0; round < 40; ++round) {
        card = Card{};
        card.has_file = true;
        card.file.resize(rng() % 600);
        for (uint8_t& b : card.file) b = static_cast<uint8_t>(rng());
        card.check = rng() % 2 ? 1 : 0xFFFFFFFDu;
        for (uint32_t a = kWork + 0x44; a < kWork + 0x58; ++a) set_byte(a, static_cast<uint8_t>(rng()));
        set_word(kWork + 0x5C, rng());
        set_word(kWork + 0x60, rng() % 64);
        for (uint32_t i = 0; i < 4; ++i) set_byte(kPorts + i, static_cast<uint8_t>(rng()));
        set_byte(kCount, static_cast<uint8_t>(rng() % 5));
        set_byte(kCardMask, static_cast<uint8_t>(rng()));
        set_word(kStepWord, rng() % 5);
        set_word(kWork + 0x58, rng() % 4);
        set_half(kWork + 0x42, static_cast<uint16_t>(rng() % 4));
        set_word(pad_new(rng() % 8), rng());
        for (int f = 0; f < 6; ++f) {
            call_routine(rng() % 2 ? kMultiLoad : kSingleLoad, kPlay, kWork);
            set_word(kStateWord, 3);
        }
        EXPECT_LT(word(kWork + 0x58), 5u);
    }
}

}  // namespace
}  // namespace Tamarind::test
