// The settings menu (game mode entry 0x80012170): the handler's states and
// the drawing after each; the start-up step; the players' input (the one
// direction that acts, the cursors' wraps, each row's values and limits
// through the ten case stubs, the controller map); the confirm and the
// hand-over; the drawing of cursors, boxes and highlighted choices, and by
// the software rasteriser; the card load's text, scan, applied settings,
// failure message and return; every check resumed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "pages_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHandler = 0x80021E64u, kEntry = 0x80012170u, kStart = 0x80021EC4u, kInput = 0x80021F34u;
constexpr uint32_t kDraw = 0x80022328u, kCardLoad = 0x80022718u, kSettings = 0x800DAFE4u;
constexpr uint32_t kTextRender = 0x80018D84u, kStrip = 0x80018EBCu, kDemoScene = 0x8004B888u;
constexpr uint32_t kEffect = 0x80055EB8u, kBar = 0x80045E2Cu, kRowStrip = 0x80045F40u, kBox = 0x80046070u;
constexpr uint32_t kScan = 0x800131F4u, kFailure = 0x8004BC0Cu, kTextDraw = 0x80019084u, kTextBox = 0x80019224u;
constexpr uint32_t kWidthFn = 0x80012F08u, kPadKind = 0x80140000u;
constexpr uint32_t kIncrease[5] = {0x800220ACu, 0x800220D4u, 0x800220E4u, 0x80022104u, 0x8002212Cu};
constexpr uint32_t kDecrease[5] = {0x8002217Cu, 0x800221A0u, 0x800221BCu, 0x800221DCu, 0x80022200u};

uint32_t cursor(uint32_t i) { return rec(i) + 0x70; }

class Settings : public PagesMachine {
protected:
    void SetUp() override {
        PagesMachine::SetUp();
        for (uint32_t r = 0; r < 5; ++r) {
            set_word(0x800100F8u + 4 * r, kIncrease[r]);
            set_word(0x80010110u + 4 * r, kDecrease[r]);
        }
        for (uint32_t t : {kStrip, kDemoScene, kEffect, kBar, kRowStrip, kBox, kFailure, kTextBox}) fake(t);
        fake(kScan, [this](CPUState& c) {
            if (scan_result == 1)
                for (uint32_t k = 0; k < 37; ++k) set_word(c.gpr[PSX_REG_A0] + 4 * k, card[k]);
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(scan_result);
        });
        set_word(0x800CE5D8u, kPadKind);
        set_byte(kPadKind + 1, 0x41);
        set_word(kGameMode, 4);
        set_word(kStateWord, 1);
        for (uint32_t i = 0; i < 4; ++i) set_word(cursor(i), i == 0 ? 0 : 4);
    }
    // One frame through the mode entry, its packets from the start of the
    // packet area.
    void frame() {
        set_word(kFreePacket, 0x800CEF8Cu);
        task_frame([this] { call_routine(kEntry); });
    }
    // Player i's buttons (through the controller map: records 0, 4, 5, 6).
    void press(uint32_t i, uint32_t bits) { set_word(pad_new(i == 0 ? 0 : 3 + i), bits); }
    void release_all() {
        for (uint32_t k = 0; k < 8; ++k) set_word(pad_new(k), 0);
    }
    int32_t scan_result = 1;
    uint32_t card[37] = {};
};

TEST_F(Settings, TheHandlerRunsTheStatesRoutineThenDraws) {
    for (uint32_t f : {kStart, kInput, kCardLoad, kDraw}) fake(f);
    const std::pair<uint32_t, uint32_t> cases[] = {{0, kStart}, {1, kInput}, {2, kCardLoad}, {3, kCardLoad},
                                                   {0xFFFFFFFFu, kCardLoad}};
    for (auto [state, routine] : cases) {
        calls.clear();
        set_word(kStateWord, state);
        call_routine(kHandler);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{routine, kDraw})) << state;
    }
}

TEST_F(Settings, TheStartUpPutsTheCursorsAndTheCaption) {
    fake(kDraw);
    for (uint32_t i = 0; i < 4; ++i) set_word(cursor(i), 9);
    set_word(kStateWord, 0);
    frame();
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(word(cursor(i)), i == 0 ? 0u : 4u);
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(of(kTextRender), (std::vector<Call>{{kTextRender, 0x8007A084u, 0x380, 0x100, of(kTextRender)[0].a3,
                                                   of(kTextRender)[0].s16, of(kTextRender)[0].s20}}));
    EXPECT_EQ(targets().back(), kDraw);
}

struct Direction {
    uint32_t player, bits;
    int32_t row, row_after;
};

// One direction acts, by the priority down, up, right, left; the audio
// request 0x1002 once a player and frame whatever acts.
TEST_F(Settings, OneDirectionActsAndTheCursorsWrap) {
    fake(kDraw);
    const Direction cases[] = {
        {0, 0x4000 | 0x1000 | 0x2000 | 0x8000, 1, 2}, {0, 0x1000 | 0x2000 | 0x8000, 1, 0},
        {0, 0x2000 | 0x8000, 0, 0},                   {0, 0x4000, 4, 0},
        {0, 0x1000, 0, 4},                            {1, 0x4000, 4, 4},
        {2, 0x1000, 4, 4},                            {3, 0x1000, 3, 5},
        {1, 0x4000, -3, -2},                          {0, 0x4000, 7, 0},
        {2, 0x4000, 7, 4},                            {0, 0x0800, 2, 2},
    };
    for (const Direction& d : cases) {
        calls.clear();
        release_all();
        set_word(cursor(d.player), static_cast<uint32_t>(d.row));
        set_byte(kSettings + 0x75, 1);
        press(d.player, d.bits);
        call_routine(kInput);
        EXPECT_EQ(static_cast<int32_t>(word(cursor(d.player))), d.row_after)
            << d.player << " " << std::hex << d.bits << " " << std::dec << d.row;
        EXPECT_EQ(audio(), (d.bits & 0xF000) ? std::vector<uint32_t>{0x1002} : std::vector<uint32_t>{});
        EXPECT_EQ(byte(kSettings + 0x75), d.bits == (0x2000 | 0x8000) ? 2u : 1u) << "right acted, not left";
    }
}

struct Value {
    uint32_t row, bits;
    uint32_t offset;  // settings field (+0x78 + player for row 4)
    uint32_t before, after;
    bool half;
    uint32_t audio;  // besides 0x1002
};

// Each row's value through its case: limits kept, the flag's two cases
// with their sound, row 2 keeping the flag bit; a row of 5 changes nothing.
TEST_F(Settings, EachRowsValueMovesWithinItsLimits) {
    const Value cases[] = {
        {0, 0x2000, 0x75, 3, 4, false, 0},      {0, 0x2000, 0x75, 4, 4, false, 0},
        {0, 0x8000, 0x75, 0, 0, false, 0},      {0, 0x8000, 0x75, 4, 3, false, 0},
        {1, 0x2000, 0x72, 0x02, 0x82, false, 4}, {1, 0x2000, 0x82, 0x82, 0x82, false, 4},
        {1, 0x8000, 0x72, 0x83, 0x03, false, 5}, {1, 0x8000, 0x72, 0x03, 0x03, false, 5},
        {2, 0x2000, 0x72, 0x82, 0x83, false, 0}, {2, 0x2000, 0x72, 0x83, 0x83, false, 0},
        {2, 0x2000, 0x72, 0x80, 0x81, false, 0}, {2, 0x8000, 0x72, 0x81, 0x81, false, 0},
        {2, 0x8000, 0x72, 0x03, 0x02, false, 0}, {3, 0x2000, 0x70, 1, 2, true, 0},
        {3, 0x2000, 0x70, 2, 2, true, 0},       {3, 0x8000, 0x70, 0, 0, true, 0},
        {4, 0x2000, 0x78, 1, 2, false, 0},      {4, 0x8000, 0x78, 0, 0, false, 0},
        {4, 0x8000, 0x78, 2, 1, false, 0},
    };
    for (const Value& v : cases) {
        calls.clear();
        release_all();
        const uint32_t field = v.offset == 0x82 ? 0x72 : v.offset;
        set_word(cursor(0), v.row);
        if (v.half) set_half(kSettings + field, static_cast<uint16_t>(v.before));
        else set_byte(kSettings + field, static_cast<uint8_t>(v.before));
        press(0, v.bits);
        call_routine(kInput);
        const uint32_t now = v.half ? half(kSettings + field) : byte(kSettings + field);
        EXPECT_EQ(now, v.after) << "row " << v.row << " " << std::hex << v.bits << " from " << v.before;
        std::vector<uint32_t> want = {0x1002};
        if (v.audio) want.push_back(v.audio);
        EXPECT_EQ(audio(), want) << "row " << v.row;
        EXPECT_EQ(word(cursor(0)), v.row);
    }
    // Player 3's own row-4 value; a cursor of 5 changes nothing.
    release_all();
    set_word(cursor(2), 4);
    set_byte(kSettings + 0x7A, 0);
    press(2, 0x2000);
    call_routine(kInput);
    EXPECT_EQ(byte(kSettings + 0x7A), 1u);
    release_all();
    set_word(cursor(2), 5);
    press(2, 0x2000);
    const std::vector<uint8_t> before(ram + (kSettings & 0x1FFFFF), ram + (kSettings & 0x1FFFFF) + 148);
    call_routine(kInput);
    EXPECT_EQ(std::vector<uint8_t>(ram + (kSettings & 0x1FFFFF), ram + (kSettings & 0x1FFFFF) + 148), before);
}

TEST_F(Settings, TheControllerMapFollowsThePortsKind) {
    for (auto [kind, first] : {std::pair<uint8_t, uint8_t>{0x80, 1}, {0x8F, 1}, {0x41, 4}, {0x70, 4}}) {
        set_byte(kPadKind + 1, kind);
        call_routine(kInput);
        EXPECT_EQ(byte(kPlay + 0x1C44), 0u);
        for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(byte(kPlay + 0x1C44 + i), first + i - 1) << std::hex << int(kind);
    }
    // The caption strip is drawn from the caption's glyph count.
    glyphs = 9;
    calls.clear();
    call_routine(kInput);
    EXPECT_EQ(of(kStrip).at(0).a0, 9u);
    EXPECT_EQ(of(0x80019398u).at(0).a0, 0x8007A084u);
}

// Confirm: audio 0x1003, the byte copied, mode 3; outcome 0 clears the
// result node's halfword, renders its text, sets the scene, state 1;
// another outcome renders the other text, state 2. Button 0x100 renders
// the card text at row 0x170, state 2, counter 0; with 0x10 only confirm.
TEST_F(Settings, ConfirmAndTheHandOver) {
    constexpr uint32_t kNode = 0x80141000u;
    for (uint8_t outcome : {uint8_t{0}, uint8_t{1}}) {
        calls.clear();
        set_word(kGameMode, 4);
        set_word(kStateWord, 1);
        set_word(kStepWord, 7);
        set_byte(kPlay + 0x1CE4, outcome);
        set_word(0x800DCCD8u, kNode);
        set_half(kNode + 0x42, 0x5555);
        set_byte(kSettings + 0x77, 0x3C);
        press(0, 0x10 | 0x100);
        call_routine(kInput);
        EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1003}));
        EXPECT_EQ(byte(0x800DCCFBu), 0x3Cu);
        EXPECT_EQ(word(kGameMode), 3u);
        EXPECT_EQ(word(kStepWord), 0u);
        const std::vector<Call> texts = of(kTextRender);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].a0, outcome ? 0x80079FE4u : 0x80079FA4u);
        EXPECT_EQ(texts[0].a2, 0x100u);
        EXPECT_EQ(word(kStateWord), outcome ? 2u : 1u);
        EXPECT_EQ(half(kNode + 0x42), outcome ? 0x5555u : 0u);
        EXPECT_EQ(of(kDemoScene).size(), outcome ? 0u : 1u);
    }
    calls.clear();
    set_word(kStateWord, 1);
    set_word(kStepWord, 7);
    press(0, 0x100);
    press(1, 0x10);
    call_routine(kInput);
    EXPECT_EQ(of(kTextRender).at(0).a0, 0x8007A040u);
    EXPECT_EQ(of(kTextRender).at(0).a2, 0x170u);
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_EQ(word(kStepWord), 0u);
    EXPECT_TRUE(audio().empty()) << "player 2's 0x10 confirms nothing";
}

// ---- Drawing ------------------------------------------------------------------------------

TEST_F(Settings, TheDrawingHighlightsTheValuesAndPlacesTheCursors) {
    set_byte(kSettings + 0x75, 2);
    set_half(kSettings + 0x70, 1);
    set_byte(kSettings + 0x72, 0x83);
    for (uint32_t i = 0; i < 4; ++i) set_byte(kSettings + 0x78 + i, static_cast<uint8_t>(i));
    set_word(cursor(0), 1);
    set_word(cursor(1), 4);
    set_word(cursor(2), 5);
    set_word(cursor(3), static_cast<uint32_t>(-1));
    call_routine(kDraw);
    EXPECT_EQ(targets().at(0), kEffect);
    EXPECT_EQ(of(kBar).at(0), (Call{kBar, 0, 200, 320, of(kBar)[0].a3, of(kBar)[0].s16, of(kBar)[0].s20}));
    EXPECT_EQ(of(kSpritesFn).at(0).a0, 0x80079AB0u);
    EXPECT_EQ(of(kSpritesFn).at(0).a1, 13u);
    EXPECT_EQ(of(kSpritesFn).at(0).a2, kOtB);
    std::vector<std::array<uint32_t, 5>> boxes;
    for (const Call& c : of(kBox)) boxes.push_back({c.a0, c.a1, c.a2, c.a3, c.s16});
    const std::vector<std::array<uint32_t, 5>> want_boxes = {
        {128, 80, 144, 16, 0xC0}, {160, 176, 48, 16, 0xC0}, {208, 192, 48, 16, 0xC0}, {128, 48, 144, 16, 0xC0},
        {48, 64, 72, 16, 0x80},   {128, 64, 144, 16, 0x80}, {48, 80, 72, 16, 0x80},   {128, 80, 144, 16, 0x80},
        {48, 96, 72, 16, 0x80},   {128, 96, 144, 16, 0x80}, {48, 112, 72, 16, 0x80},  {128, 112, 144, 16, 0x80},
        {24, 176, 80, 16, 0x80},  {112, 176, 192, 16, 0x80}};
    EXPECT_EQ(boxes, want_boxes);
    std::vector<std::pair<uint32_t, uint32_t>> strips;
    for (const Call& c : of(kRowStrip)) strips.emplace_back(c.a0, c.a1);
    EXPECT_EQ(strips, (std::vector<std::pair<uint32_t, uint32_t>>{
                          {1, 40}, {1, 144}, {0, 64}, {0, 80}, {0, 96}, {0, 112}, {0, 176}}));
    const std::vector<Sprite> s = sprites();
    ASSERT_EQ(s.size(), 2u + 5 + 3 + 2 + 3 + 12);
    EXPECT_EQ(s[0], (Sprite{0x80079E84u, 160, 176, 0, 0x80}));
    EXPECT_EQ(s[1], (Sprite{0x80079E84u, 208, 192, 0, 0x80}));
    std::vector<uint32_t> lit;
    for (size_t k = 2; k < s.size(); ++k) {
        if (s[k].palette == 0x3E5E) {
            lit.push_back(static_cast<uint32_t>(k));
        } else {
            EXPECT_EQ(s[k].palette, 0u);
        }
    }
    // Row 0's third, row 3's second, row 1's "on", row 2's third, and each
    // player's own value in row 4.
    EXPECT_EQ(lit, (std::vector<uint32_t>{4, 8, 11, 14, 15, 19, 23}));
    EXPECT_EQ(s[8], (Sprite{0x80079E2Cu, 192, 112, 0x3E5E, 0x80}));
    EXPECT_EQ(s[11], (Sprite{0x80079E54u, 200, 80, 0x3E5E, 0x80}));
    EXPECT_EQ(s[23], (Sprite{0x80079E34u, 112 + 96 + 32, 176, 0x3E5E, 0x80}));
    // State 2 with counter 3 or more: only the effect and the bar.
    for (auto [state, counter, full] : {std::tuple{2u, 2u, true}, {2u, 3u, false}, {2u, 0xFFFFFFFFu, true},
                                        {1u, 9u, true}}) {
        calls.clear();
        set_word(kStateWord, state);
        set_word(kStepWord, counter);
        call_routine(kDraw);
        EXPECT_EQ(calls.size(), full ? 2u + 1 + 7 + 14 + 27 : 2u) << state << " " << counter;
    }
}

TEST_F(Settings, TheMenusChoicesMatchTheirPicture) {
    use_sprite_builder();
    start_drawing();
    put_sprite_fonts();
    const uint16_t lit = 0x3E5E;
    put_palette(480, 249, rgb15(250, 220, 40), rgb15(255, 255, 255));  // the highlight palette
    EXPECT_EQ(lit, (249 << 6) | 30);
    for (int k = 0; k < 5; ++k) put_large_cell(0x80079E24u + 8 * k, k, 2);
    put_large_cell(0x80079E4Cu, 'O' - 0x30, 2);
    put_large_cell(0x80079E54u, 'N' - 0x30, 2);
    for (int k = 0; k < 3; ++k) put_large_cell(0x80079E5Cu + 8 * k, 1 + k, 3);
    put_large_cell(0x80079E84u, 'P' - 0x30, 3);
    set_byte(kSettings + 0x75, 3);
    set_half(kSettings + 0x70, 2);
    set_byte(kSettings + 0x72, 0x02);
    for (uint32_t i = 0; i < 4; ++i) set_byte(kSettings + 0x78 + i, static_cast<uint8_t>(2 - (i % 3)));
    set_word(cursor(1), 4);
    fresh_tables();
    set_word(kFreePacket, 0x800CEF8Cu);
    call_routine(kDraw);
    const std::vector<uint32_t> drawn = draw_tables();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/settings_choices.png", 0, 0.0);
}

// ---- Card load ---------------------------------------------------------------------------

// Two frames of text, then the scan: the loaded settings (their screen
// offsets through the 320-wide display, the flag's sound) and back to the
// menu with the caption rendered again, the counter left at 2.
TEST_F(Settings, ASuccessfulScanAppliesTheLoadedSettings) {
    fake(kDraw);
    for (uint8_t flag : {uint8_t{0x80}, uint8_t{0x01}}) {
        calls.clear();
        for (uint32_t k = 0; k < 37; ++k) card[k] = 0x01010101u * k;
        card[0x70 / 4] = (card[0x70 / 4] & 0xFF00FFFFu) | uint32_t(flag) << 16;
        set_word(kStateWord, 2);
        set_word(kStepWord, 0);
        scan_result = 1;
        frame();
        frame();
        EXPECT_EQ(word(kStepWord), 2u);
        EXPECT_TRUE(of(kScan).empty());
        frame();
        ASSERT_EQ(of(kScan).size(), 1u);
        EXPECT_EQ(of(kScan)[0].a0, kSettings);
        for (uint32_t k = 0; k < 37; ++k) EXPECT_EQ(word(kSettings + 4 * k), card[k]);
        EXPECT_EQ(of(kWidthFn).at(0).a0, 0x140u);
        EXPECT_EQ(audio(), (std::vector<uint32_t>{flag & 0x80 ? 4u : 5u}));
        EXPECT_EQ(of(kTextRender).at(0).a0, 0x8007A084u);
        EXPECT_EQ(word(kStateWord), 1u);
        EXPECT_EQ(word(kStepWord), 2u);
    }
}

// A failed scan renders the message of its code; counter 3 draws the
// title, the lines (a third for a negative count) and the two boxes every
// frame until button 0x10, which renders the caption and returns.
TEST_F(Settings, AFailureShowsItsMessageUntilConfirmed) {
    fake(kDraw);
    fake(kLargeFont);
    fake(kFailure, [this](CPUState& c) {
        set_word(c.gpr[PSX_REG_A1], static_cast<uint32_t>(-12));
        set_word(c.gpr[PSX_REG_A1] + 4, 7);
    });
    set_word(kStateWord, 2);
    set_word(kStepWord, 2);
    scan_result = -3;
    frame();
    EXPECT_EQ(of(kFailure).at(0).a0, static_cast<uint32_t>(-3));
    EXPECT_EQ(of(kFailure).at(0).a1, 0x8009DDB8u);
    EXPECT_EQ(word(kStepWord), 3u);
    for (int f = 0; f < 3; ++f) {
        calls.clear();
        frame();
        EXPECT_EQ(word(kStateWord), 2u);
        const Call title = of(kLargeFont).at(0);
        EXPECT_EQ(title, (Call{kLargeFont, 0x10, 0x50, 2, 0x80, 0x8009DCE4u, title.s20}));
        std::vector<std::array<uint32_t, 4>> lines;
        for (const Call& c : of(kTextDraw)) lines.push_back({c.a0, c.a1, c.a2, c.a3});
        EXPECT_EQ(lines, (std::vector<std::array<uint32_t, 4>>{{12, 0x10, 0x64, 0}, {7, 0x10, 0x78, 0x10},
                                                               {12, 0x10, 0x8C, 0x20}}));
        const std::vector<Call> boxes = of(kTextBox);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0], (Call{kTextBox, 0x10, 8, 0xD0, 0, 0x70, 0}));
        EXPECT_EQ(boxes[1], (Call{kTextBox, 3, 0x108, 0xD0, 0, 0x80, 0}));
        EXPECT_TRUE(of(kTextRender).empty());
    }
    set_word(0x8009DDB8u, 5);
    calls.clear();
    press(0, 0x10);
    frame();
    EXPECT_EQ(of(kTextDraw).size(), 2u) << "two lines for a positive count";
    EXPECT_EQ(of(kTextDraw).at(0).a0, 5u);
    EXPECT_EQ(of(kTextRender).at(0).a0, 0x8007A084u);
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(word(kStepWord), 3u);
    // Another counter draws nothing and changes nothing.
    calls.clear();
    for (uint32_t counter : {4u, 0xFFFFFFFFu}) {
        set_word(kStateWord, 2);
        set_word(kStepWord, counter);
        call_routine(kCardLoad);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(word(kStepWord), counter);
    }
}

TEST_F(Settings, EveryCheckOfEachStateCanBeResumed) {
    fake(kFailure);
    struct Case {
        uint32_t state, step, pad;
        int32_t scan;
        uint32_t row;
    } cases[] = {{0, 0, 0, 1, 0},          {1, 0, 0x2000, 1, 1},   {1, 0, 0x8000, 1, 1},  {1, 0, 0x4000, 1, 0},
                 {1, 0, 0x2000, 1, 4},     {1, 0, 0x10, 1, 0},     {1, 0, 0x100, 1, 0},   {2, 0, 0, 1, 0},
                 {2, 2, 0, 1, 0},          {2, 2, 0, -2, 0},       {2, 3, 0x10, 1, 0},    {2, 3, 0, 1, 0}};
    for (const Case& c : cases) {
        for (uint32_t row = 0; row < 5; ++row) {
            if (c.state == 1 && c.pad & 0xA000 && row != c.row) continue;
            set_word(kStateWord, c.state);
            set_word(kStepWord, c.step);
            set_word(cursor(0), c.state == 1 && c.pad & 0xA000 ? row : c.row);
            release_all();
            press(0, c.pad);
            scan_result = c.scan;
            const SwitchedCall r = switching_call(kHandler);
            EXPECT_TRUE(r.returned) << c.state << "/" << c.step << " " << r.fatal;
            EXPECT_GT(r.switches.size(), 3u);
            break;
        }
    }
    // Every case of both tables.
    for (uint32_t row = 0; row < 5; ++row)
        for (uint32_t bits : {0x2000u, 0x8000u}) {
            set_word(kStateWord, 1);
            set_word(cursor(0), row);
            release_all();
            press(0, bits);
            const SwitchedCall r = switching_call(kHandler);
            EXPECT_TRUE(r.returned) << row << " " << std::hex << bits << " " << r.fatal;
        }
}

// The card load over the game's own scan: the card module's check, find,
// read and checksum answer from a synthetic save, whose settings (from byte
// 0x100) the scan copies when the checksum holds; a broken checksum gives
// -5 and its failure message.
class SettingsCard : public Settings {
protected:
    void SetUp() override {
        Settings::SetUp();
        fake(kDraw);
        unstub(kScan);
        stub(0x80019A7Cu, [](CPUState& c) { c.gpr[PSX_REG_V0] = 1; });
        stub(0x800197C0u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 3; });
        stub(0x800198C0u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 1; });
        stub(0x80019984u, [this](CPUState& c) {
            for (uint32_t i = 0; i < 512; ++i) set_byte(c.gpr[PSX_REG_A1] + i, save[i]);
            c.gpr[PSX_REG_V0] = 0;
        });
        stub(0x80019E40u, [this](CPUState& c) {
            uint32_t sum = 0;
            for (uint32_t i = 0; i < c.gpr[PSX_REG_A1]; ++i) sum += byte(c.gpr[PSX_REG_A0] + i);
            c.gpr[PSX_REG_V0] = sum;
        });
        for (uint32_t i = 0; i < 511; ++i) save[i] = static_cast<uint8_t>(i * 7);
        save[0x172] = 0x85;  // the row 1 flag set
        uint32_t sum = 0;
        for (uint32_t i = 0; i < 511; ++i) sum += save[i];
        save[511] = static_cast<uint8_t>(sum);
        set_word(kStateWord, 2);
        set_word(kStepWord, 2);
    }
    uint8_t save[512] = {};
};

TEST_F(SettingsCard, AValidSaveIsLoadedAndApplied) {
    frame();
    for (uint32_t i = 0; i < 148; ++i) ASSERT_EQ(byte(kSettings + i), save[0x100 + i]) << i;
    EXPECT_EQ(of(kWidthFn).at(0).a0, 0x140u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{4}));
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_TRUE(of(kFailure).empty());
}

TEST_F(SettingsCard, ABrokenChecksumShowsTheFailure) {
    save[511] = static_cast<uint8_t>(save[511] + 1);
    frame();
    EXPECT_EQ(of(kFailure).at(0).a0, 0xFFFFFFFBu);
    EXPECT_EQ(word(kStepWord), 3u);
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_TRUE(audio().empty());
}

}  // namespace
}  // namespace Tamarind::test
