// The page screen (game mode entry 0x80012600): the handler's switch over
// its seven case stubs after the black quad; the whole screen from its
// set-up with the image task on a real thread through the scroll-in, the
// closing view and the fade-out to the end stage and mode 7; the edges of
// the scroll, the skip, the fades and the odd levels; the drawing of the
// columns, a panel with its labels and the fixed sprites, word by word and
// by the software rasteriser; every check resumed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "pages_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHandler = 0x80021358u, kEntry = 0x80012600u, kScrollIn = 0x800215B0u;
constexpr uint32_t kClosing = 0x80021724u, kFadeClosing = 0x8002189Cu, kFadeScroll = 0x80021920u;
constexpr uint32_t kPageTask = 0x80021A08u, kColumns = 0x80021AA8u, kPanel = 0x80021B64u, kFixed = 0x80021DD0u;
constexpr uint32_t kEndStage = 0x8001FAC8u, kSceneReset = 0x80020B58u;
constexpr uint32_t kSubStates[7] = {0x80021460u, 0x800214C4u, kScrollIn, kClosing, kFadeClosing, kEndStage,
                                    kFadeScroll};
constexpr uint32_t kPage = kPlay + 0x3C, kScroll = kPlay + 0x4C, kAudioHalf = 0x8009DD2Eu;

class Pages : public PagesMachine {
protected:
    void SetUp() override {
        PagesMachine::SetUp();
        for (uint32_t i = 0; i < 7; ++i) set_word(0x800100BCu + 4 * i, 0x800213B0u + 0x18u * i);
        set_word(kGameMode, 8);
        set_word(0x80010060u, 0xFFFFFFFFu);  // an empty label table
    }
    // One frame through the mode entry, its packets from the start of the
    // packet area.
    void frame() {
        set_word(kFreePacket, 0x800CEF8Cu);
        task_frame([this] { call_routine(kEntry); });
    }
    uint8_t level() const { return byte(kLevel); }
    // The panels drawn (page, y, grey) in call order.
    std::vector<std::array<uint32_t, 3>> panels() const {
        std::vector<std::array<uint32_t, 3>> out;
        for (const Call& c : of(kPanel)) out.push_back({c.a1, c.a0, c.a2});
        return out;
    }
};

TEST_F(Pages, TheHandlerDrawsBlackThenRunsTheStatesCase) {
    for (uint32_t s : kSubStates) fake(s);
    for (uint32_t state : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0x80000000u, 0xFFFFFFFFu}) {
        calls.clear();
        set_word(kStateWord, state);
        call_routine(kHandler);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], (Call{kQuad, 0, 0, 0, 0, 0, 0}));
        if (state < 7) {
            ASSERT_EQ(calls.size(), 2u) << state;
            EXPECT_EQ(calls[1].target, kSubStates[state]);
            EXPECT_EQ(calls[1].a0, kPlay);
        } else {
            EXPECT_EQ(calls.size(), 1u) << state;
        }
        EXPECT_EQ(word(kStateWord), state);
    }
}

// The whole screen: the set-up and its task (two images), the audio
// request once the task has ended, the audio halfword, 1216 pixels of
// scroll to page 6 at 56, the closing view (65 frames out, then in, the
// countdown of 301), the closing fade of 65 frames, the end stage, mode 7.
TEST_F(Pages, FromTheSetUpThroughTheScrollAndTheFadesToModeSeven) {
    fake(kEndStage, [this](CPUState&) { set_word(kModeDone, 1); });
    set_word(0x801B0000u, 0x801C0000u);
    set_word(0x801B0004u, 0x801C1000u);
    set_word(0x801B0008u, 0);
    set_word(kPlay + 0x38, 0x80);
    std::vector<int> frames_in(8, 0);
    int frame_no = 0;
    while (word(kGameMode) == 8 && frame_no < 3000) {
        const uint32_t s = word(kStateWord);
        if (s == 1 && word(kStepWord) == 1 && frames_in[1] == 6) set_half(kAudioHalf, 1);
        ++frames_in[std::min<uint32_t>(s, 7)];
        frame();
        ++frame_no;
    }
    EXPECT_EQ(word(kGameMode), 7u);
    EXPECT_EQ(started, (std::vector<uint32_t>{kPageTask}));
    EXPECT_EQ(of(kUnpack).size(), 2u);
    EXPECT_EQ(of(kSceneReset).size(), 0u) << "the scene reset runs translated";
    EXPECT_EQ(of(0x8002F88Cu).size(), 52u);
    EXPECT_EQ(of(0x80012F08u).at(0).a0, 0x140u);
    EXPECT_EQ(frames_in[0], 1);
    EXPECT_EQ(frames_in[2], 1621) << "1216 pixels on three frames of four";
    EXPECT_EQ(frames_in[3], 301);
    EXPECT_EQ(frames_in[4], 65);
    EXPECT_EQ(frames_in[5], 1);
    EXPECT_EQ(frames_in[6], 0);
    const std::vector<uint32_t> a = audio();
    EXPECT_EQ(std::count(a.begin(), a.end(), 0x30Eu), 1);
    EXPECT_EQ(std::count(a.begin(), a.end(), 7u), 1);
    EXPECT_EQ(std::count(a.begin(), a.end(), 8u), 0);
}

// The scroll's page change at 40 (41 on a scrolling frame, 40 on any), the
// stop at 56 on page 6, the skip and both on one frame.
TEST_F(Pages, TheScrollTurnsPagesStopsAtPageSixAndSkips) {
    struct Case {
        int32_t scroll;
        uint16_t page;
        uint32_t counter, pad;
        int32_t scroll_after;
        uint16_t page_after;
        uint32_t state_after;
        uint8_t level_before, level_after;
    } cases[] = {
        {41, 2, 1, 0, 212, 3, 2, 0x10, 0x14},   {40, 2, 4, 0, 212, 3, 2, 0x80, 0x80},
        {41, 2, 4, 0, 41, 2, 2, 0x7E, 0x82},    {57, 6, 5, 0, 300, 6, 3, 0x80, 0x80},
        {57, 5, 5, 0, 56, 5, 2, 0x80, 0x80},    {100, 0, 1, 0x800, 300, 0, 3, 0, 4},
        {57, 6, 5, 0x800, 300, 6, 4, 0x80, 0x80}, {30, 0, 1, 0, 29, 0, 2, 0x80, 0x80},
    };
    for (const Case& c : cases) {
        calls.clear();
        set_word(kStateWord, 2);
        set_word(kStepWord, 9);
        set_word(kScroll, static_cast<uint32_t>(c.scroll));
        set_half(kPage, c.page);
        set_word(kFrameCounter, c.counter);
        set_word(pad_new(0), c.pad);
        set_byte(kLevel, c.level_before);
        call_routine(kScrollIn, kPlay);
        EXPECT_EQ(static_cast<int32_t>(word(kScroll)), c.scroll_after) << c.scroll << "/" << c.page;
        EXPECT_EQ(half(kPage), c.page_after) << c.scroll << "/" << c.page;
        EXPECT_EQ(word(kStateWord), c.state_after) << c.scroll << "/" << c.page;
        EXPECT_EQ(level(), c.level_after);
        EXPECT_EQ(word(kStepWord), c.state_after == 2 ? 9u : 0u);
        EXPECT_EQ(audio(), c.pad ? std::vector<uint32_t>{8} : std::vector<uint32_t>{});
    }
}

// The panels of the scrolling view: from the page below the scroll
// position's upward, while the top is not above -159, down to key 0.
TEST_F(Pages, ThePanelStackFollowsTheScroll) {
    fake(kPanel);
    set_word(kStateWord, 2);
    set_byte(kLevel, 0x80);
    set_word(kFrameCounter, 4);
    set_word(kScroll, 200);
    set_half(kPage, 3);
    call_routine(kScrollIn, kPlay);
    EXPECT_EQ(panels(), (std::vector<std::array<uint32_t, 3>>{
                            {4, 372, 0x80}, {3, 200, 0x80}, {2, 28, 0x80}, {1, static_cast<uint32_t>(-144), 0x80}}));
    calls.clear();
    set_half(kPage, 0);
    set_word(kScroll, 40);
    call_routine(kScrollIn, kPlay);
    EXPECT_EQ(panels(), (std::vector<std::array<uint32_t, 3>>{{1, 212, 0x80}, {0, 40, 0x80}}));
    EXPECT_EQ(word(kScroll), 212u);
    // Page 0xFFFF: the first key is 0x10000; the page wraps to 0.
    calls.clear();
    set_byte(kLevel, 6);
    set_half(kPage, 0xFFFF);
    set_word(kScroll, 41);
    call_routine(kFadeScroll, kPlay);
    EXPECT_EQ(panels().at(0), (std::array<uint32_t, 3>{0x10000, 213, 6}));
    EXPECT_EQ(half(kPage), 0u);
    EXPECT_EQ(word(kScroll), 212u);
}

// The fades: from 0x80, 64 frames of drawing at 0x80 down to 2 and a 65th
// at 0 that moves the state (state + 1 for the closing view, 5 for the
// scrolling view); an odd level wraps from 1 to 255.
TEST_F(Pages, FadesTakeSixtyFiveFramesAndOddLevelsWrap) {
    fake(kPanel);
    for (uint32_t fn : {kFadeClosing, kFadeScroll}) {
        set_byte(kLevel, 0x80);
        set_word(kStateWord, fn == kFadeClosing ? 4 : 6);
        set_word(kStepWord, 3);
        set_word(kScroll, 1000);
        int frames = 0;
        std::vector<uint32_t> greys;
        while (word(kStateWord) == (fn == kFadeClosing ? 4u : 6u) && frames < 100) {
            calls.clear();
            call_routine(fn, kPlay);
            greys.push_back(panels().empty() ? 0xFFFF : panels()[0][2]);
            ++frames;
        }
        EXPECT_EQ(frames, 65);
        EXPECT_EQ(greys.front(), 0x80u);
        EXPECT_EQ(greys.back(), 0u);
        EXPECT_EQ(word(kStateWord), 5u);
        EXPECT_EQ(word(kStepWord), 0u);
        EXPECT_EQ(static_cast<int32_t>(word(kScroll)), fn == kFadeClosing ? 1000 : 1000 - 65);
        set_byte(kLevel, 1);
        set_word(kStateWord, 6);
        call_routine(fn, kPlay);
        EXPECT_EQ(level(), 255u);
        EXPECT_EQ(word(kStateWord), 6u);
    }
}

// The closing view: phase 0 fades pages 5 and 7 and the columns; phase 1
// fades the fixed sprites in with the two lines on 8 frames of 16 when the
// flag word asks; page 6 always at 0x80; the countdown to -1 or Start.
TEST_F(Pages, TheClosingViewFadesCountsDownAndShowsItsLines) {
    fake(kPanel);
    fake(kTextFontFn);
    set_word(kStateWord, 3);
    set_word(kStepWord, 0);
    set_byte(kLevel, 4);
    set_word(kScroll, 300);
    set_word(kFrameCounter, 8);
    set_word(kPlay + 0x38, 0x80);
    call_routine(kClosing, kPlay);
    EXPECT_EQ(panels(), (std::vector<std::array<uint32_t, 3>>{
                            {5, static_cast<uint32_t>(-116), 2}, {7, 228, 2}, {6, 56, 0x80}}));
    EXPECT_EQ(of(kColumns).size(), 0u) << "the columns run translated";
    EXPECT_TRUE(of(kTextFontFn).empty());
    call_routine(kClosing, kPlay);
    call_routine(kClosing, kPlay);
    EXPECT_EQ(word(kStepWord), 1u) << "level 4: 2, 0, then found at 0";
    calls.clear();
    call_routine(kClosing, kPlay);
    EXPECT_EQ(level(), 4u);
    const std::vector<Call> lines = of(kTextFontFn);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Call{kTextFontFn, 0x8001003Cu, 64, 64, 15, lines[0].s16, lines[0].s20}));
    EXPECT_EQ(lines[1], (Call{kTextFontFn, 0x8001004Cu, 136, 72, 17, lines[1].s16, lines[1].s20}));
    EXPECT_EQ(panels(), (std::vector<std::array<uint32_t, 3>>{{6, 56, 0x80}}));
    calls.clear();
    set_word(kFrameCounter, 7);
    call_routine(kClosing, kPlay);
    EXPECT_TRUE(of(kTextFontFn).empty());
    set_word(kFrameCounter, 8);
    set_word(kPlay + 0x38, 0);
    call_routine(kClosing, kPlay);
    EXPECT_TRUE(of(kTextFontFn).empty());
    EXPECT_EQ(word(kScroll), 294u);
    // The countdown reaches -1: audio request 7, level 0x80, state 4, the
    // counter kept.
    set_word(kScroll, 0);
    call_routine(kClosing, kPlay);
    EXPECT_EQ(word(kStateWord), 4u);
    EXPECT_EQ(level(), 0x80u);
    EXPECT_EQ(word(kStepWord), 1u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{7}));
    // Start on the first frame of the closing view.
    calls.clear();
    set_word(kStateWord, 3);
    set_word(kStepWord, 0);
    set_word(kScroll, 300);
    set_word(pad_new(0), 0x800);
    call_routine(kClosing, kPlay);
    EXPECT_EQ(word(kStateWord), 4u);
    EXPECT_EQ(level(), 0x80u);
}

// State 1: the marker each frame; the audio request once, on the frame the
// task is found ended, without the halfword test on that frame.
TEST_F(Pages, StateOneWaitsForTheTaskThenTheAudio) {
    set_word(kStateWord, 1);
    set_half(kTaskIndex, 2);
    set_half(kTaskStatus + 4, 1);
    set_half(kAudioHalf, 1);
    call_routine(kHandler);
    EXPECT_EQ(of(kMarkerFn).at(0).a0, 0xD0u);
    EXPECT_EQ(of(kMarkerFn).at(0).a1, 0xD8u);
    EXPECT_EQ(word(kStepWord), 0u);
    set_half(kTaskStatus + 4, 0x11);
    call_routine(kHandler);
    EXPECT_EQ(word(kStepWord), 1u);
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x30E}));
    set_byte(kLevel, 0x55);
    set_word(kPlay + 0x48, 9);
    call_routine(kHandler);
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_EQ(word(kStepWord), 0u);
    EXPECT_EQ(level(), 0u);
    EXPECT_EQ(word(kScroll), 240u);
    EXPECT_EQ(word(kPlay + 0x48), 0u);
    EXPECT_EQ(half(kPage), 0u);
    EXPECT_EQ(audio().size(), 1u);
}

// ---- Drawing ----------------------------------------------------------------------------

TEST_F(Pages, TheColumnsScrollWithTheFrameCounter) {
    const std::pair<uint32_t, int32_t> cases[] = {{0, 0}, {8, 0}, {1, -5}, {7, -35}, {0xFFFFFFFFu, -11}};  // 5 x counter wraps first
    for (auto [counter, first] : cases) {
        calls.clear();
        set_word(kFrameCounter, counter);
        call_routine(kColumns, 0x180);
        const uint32_t t = counter * 5u;
        const int32_t want_first = static_cast<int32_t>(40u * (t / 40u) - t);
        EXPECT_EQ(want_first, first) << counter;
        const std::vector<Sprite> s = sprites();
        const size_t rows = want_first == 0 ? 6 : 7;
        ASSERT_EQ(s.size(), 2 * rows) << counter;
        for (size_t r = 0; r < rows; ++r) {
            const uint32_t y = static_cast<uint32_t>(want_first + 40 * static_cast<int32_t>(r));
            EXPECT_EQ(s[2 * r], (Sprite{0x80079EA4u, 8, y, 0, 0x80}));
            EXPECT_EQ(s[2 * r + 1], (Sprite{0x80079EACu, 288, y, 0, 0x80}));
        }
    }
}

// The panel's packet word by word; its labels by the page's key (x 56 for
// page 6); nothing at 240 or below; the table read up to a negative key.
TEST_F(Pages, APanelIsOneOpaqueBoxAndItsPagesLabels) {
    set_halves(0x80010060u, {2, 10, 6, 20, 2, -30, 3, 40, -1, 0, 2, 50});
    fresh_tables();
    for (uint32_t o = 0; o < 40; o += 4) set_word(0x800CEF8Cu + o, 0xA5A5A5A5u);
    call_routine(kPanel, static_cast<uint32_t>(-20), 2, 0x1C0);
    const uint32_t p = 0x800CEF8Cu;
    const uint32_t want[10] = {((kOtB + 4) & 0xFFFFFFu) | 0x09000000u,
                               0x2CC0C0C0u,
                               0xFFEC0024u,
                               0x7FC00000u,
                               0xFFEC011Cu,
                               0x009C0001u,
                               0x008C0024u,
                               0xA5A50100u,
                               0x008C011Cu,
                               0xA5A50101u};
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(word(p + 4 * k), want[k]) << k;
    EXPECT_EQ(word(kOtB + 8) & 0xFFFFFF, p & 0xFFFFFF) << "entry 2 of table B";
    EXPECT_EQ(sprites(), (std::vector<Sprite>{{0x80079ED4u, 48, static_cast<uint32_t>(-10), 0, 0xC0},
                                              {0x80079EE4u, 48, static_cast<uint32_t>(-50), 0, 0xC0}}));
    EXPECT_EQ(word(kFreePacket), p + 40);
    calls.clear();
    call_routine(kPanel, 56, 6, 0x80);
    EXPECT_EQ(sprites(), (std::vector<Sprite>{{0x80079EDCu, 56, 76, 0, 0x80}}));
    calls.clear();
    for (uint32_t y : {240u, 1000u}) call_routine(kPanel, y, 2, 0x80);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word(kFreePacket), p + 80);
    EXPECT_EQ(word(0x801FFF00u - 152 + 24 + 44), word(0x8001008Cu)) << "the table copied all the same";
}

TEST_F(Pages, TheFixedSpritesStandAtTopAndBottom) {
    call_routine(kFixed, 0x133);
    EXPECT_EQ(sprites(), (std::vector<Sprite>{{0x80079EB4u, 56, 16, 0, 0x33},
                                              {0x80079EBCu, 184, 16, 0, 0x33},
                                              {0x80079EC4u, 40, 216, 0, 0x33},
                                              {0x80079ECCu, 168, 216, 0, 0x33}}));
}

// A frame of the scroll-in with three panels, their labels, the columns
// (grey 0x60), over the panel texel and the sprite font's cells.
TEST_F(Pages, TheScrollingViewMatchesItsPicture) {
    use_sprite_builder();
    start_drawing();
    put_sprite_fonts();
    vram_fill(768, 256, 2, 1, [](int, int) { return uint16_t(0x0101); });
    vram_fill(0, 511, 2, 1, [](int x, int) { return x == 1 ? rgb15(90, 150, 220) : uint16_t(0); });
    put_large_cell(0x80079EA4u, 17, 2);
    put_large_cell(0x80079EACu, 18, 3);
    for (int i = 0; i < 4; ++i) put_large_cell(0x80079ED4u + 8 * i, 1 + i, i & 1 ? 2 : 3);
    set_halves(0x80010060u, {0, 20, 1, 30, 1, 70, 2, 100, -1, 0});
    fresh_tables();
    set_word(kFreePacket, 0x800CEF8Cu);
    set_byte(kLevel, 0x5C);
    set_word(kScroll, 100);
    set_half(kPage, 1);
    set_word(kFrameCounter, 3);
    call_routine(kScrollIn, kPlay);
    const std::vector<uint32_t> drawn = draw_tables();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/page_scroll.png", 0, 0.0);
}

// ---- Image task ---------------------------------------------------------------------------

TEST_F(Pages, TheImageTaskUploadsItsListOneATurn) {
    for (uint32_t n : {0u, 3u}) {
        calls.clear();
        for (uint32_t k = 0; k < n; ++k) set_word(0x801B0000u + 4 * k, 0x801C0000u + 0x100u * k);
        set_word(0x801B0000u + 4 * n, 0);
        disc_ticks = 1;
        std::vector<int> at;
        int frame_no = 0;
        fake(kUnpack, [&](CPUState&) { at.push_back(frame_no); });
        task_frame([this] { call_routine(kTaskStart, kPageTask, 0, 0); });
        int finished_at = -1;
        while (finished_at < 0 && frame_no < 10) {
            ++frame_no;
            task_frame([] {});
            for (uint32_t k = 0; k < 4; ++k)
                if (half(kTaskStatus + 2 * k) == 0x11 && finished_at < 0 && !of(kLoadQueue).empty()) finished_at = frame_no;
        }
        EXPECT_EQ(of(kLoadQueue).at(0).a0, 0x8007810Cu);
        EXPECT_EQ(at.size(), n);
        for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(at[k], 2 + static_cast<int>(k));
        EXPECT_EQ(finished_at, n == 0 ? 1 : 1 + static_cast<int>(n)) << n;
    }
}

TEST_F(Pages, EveryCheckOfEachStateCanBeResumed) {
    set_word(0x801B0000u, 0);
    set_halves(0x80010060u, {1, 10, 2, 20, -1, 0});
    set_half(kTaskIndex, 1);
    set_half(kTaskStatus + 2, 0x11);
    set_half(kAudioHalf, 1);
    set_word(kPlay + 0x38, 0x80);
    fake(kEndStage);
    struct Case {
        uint32_t state, step;
        uint8_t level;
        int32_t scroll;
        uint32_t pad;
    } cases[] = {{0, 0, 0, 0, 0},      {1, 0, 0, 0, 0},     {1, 1, 0, 0, 0},     {2, 0, 0x10, 41, 0x800},
                 {3, 0, 4, 0, 0},      {3, 1, 0x40, 0, 0},  {4, 0, 0, 0, 0},     {5, 0, 0, 0, 0},
                 {6, 0, 0x10, 41, 0},  {7, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        set_word(kStateWord, c.state);
        set_word(kStepWord, c.step);
        set_byte(kLevel, c.level);
        set_word(kScroll, static_cast<uint32_t>(c.scroll));
        set_half(kPage, 1);
        set_word(pad_new(0), c.pad);
        set_word(kFrameCounter, 9);
        set_word(kFreePacket, 0x800CEF8Cu);
        const SwitchedCall r = switching_call(kHandler);
        EXPECT_TRUE(r.returned) << c.state << " " << r.fatal;
        EXPECT_GT(r.switches.size(), 2u) << c.state;
    }
}

}  // namespace
}  // namespace Tamarind::test
