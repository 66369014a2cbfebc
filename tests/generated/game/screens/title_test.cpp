// The title screen (game mode 1) with its loading task on a real guest
// thread and its drawing, its time-out to the demonstration and the start
// button to the next mode; the demonstration match (game mode 6): its
// set-up of four random characters and its pad watch.
#include <gtest/gtest.h>

#include "after_match_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kTitle = 0x8001EAE0u, kTitleDraw = 0x8001EFD0u, kTitleTask = 0x8001EF30u;
constexpr uint32_t kTitleSprites = 0x800796B4u;
constexpr uint32_t kDemo = 0x8001F124u, kDemoSetUp = 0x8001F344u, kRound = 0x80019E68u;
constexpr uint32_t kCharacterTask = 0x80023C54u, kAudioTask = 0x80023F7Cu;
constexpr uint32_t kExcluded = 0x800DB064u, kPresent = 0x800DCCFBu, kStageHandler = kPlay + 0x1CDC;

class Title : public AfterMatch {
protected:
    void SetUp() override {
        AfterMatch::SetUp();
        set_word(kGameMode, 1);
        unstub(kTaskStarter);  // the starter runs as translated
        // Every slot already holds its type's data, so the character data
        // task ends after one pass.
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(side(i) + 0x15, static_cast<uint8_t>(i + 1));
            set_byte(kPlay + 0x1CCD + i, static_cast<uint8_t>(i + 1));
        }
    }
    void title_frame() { mode_frame(kTitle, 3); }
    // The title's image pack with n images.
    void put_pack(uint32_t n) {
        for (uint32_t k = 0; k < n; ++k) set_word(0x801B0000u + 4 * k, 0x801C0000u + 0x1000u * k);
        set_word(0x801B0000u + 4 * n, 0);
    }
};

// The task loads the pack (two frames of disc), then uploads one image per
// turn; the screen waits for its end, asks for 0xF031 and fades in by 0x10;
// after 600 frames at full level the time-out moves it to state 3, whose
// fade-out by 0x20 ends in game mode 6 once the loader is idle.
TEST_F(Title, SixHundredFramesAtFullLevelLeadToTheDemonstration) {
    put_pack(3);
    disc_ticks = 2;
    std::vector<uint32_t> yields_at_upload;
    int frame = 0, state1_at = -1;
    while (word(kStateWord) == 0 && frame < 20) {
        title_frame();
        ++frame;
    }
    EXPECT_EQ(started, (std::vector<uint32_t>{kTitleTask}));
    EXPECT_EQ(of(kLoadQueue).at(0).a0, 0x800780F4u);
    const std::vector<Call> ups = of(kUnpack);
    ASSERT_EQ(ups.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(ups[k].a0, 0x801C0000u + 0x1000u * k);
        EXPECT_EQ(ups[k].a1, 1u);
    }
    // Frame 1 starts the task, whose request is done after frame 2's ticks;
    // three images take three more turns, the end is seen a frame later.
    EXPECT_EQ(frame, 7);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF031}));
    EXPECT_EQ(word(kFrameTimer), 600u);
    EXPECT_EQ(byte(kLevel), 0u);
    state1_at = frame;
    std::vector<uint32_t> levels;
    while (word(kStateWord) == 1 && frame < 2000) {
        title_frame();
        ++frame;
        if (levels.size() < 9) levels.push_back(byte(kLevel));
    }
    EXPECT_EQ(levels, (std::vector<uint32_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x80}));
    EXPECT_EQ(frame - state1_at, 8 + 599) << "the time-out runs from the frame the fade completes";
    EXPECT_EQ(word(kStateWord), 3u);
    loader_busy = 1;
    for (int n = 0; n < 6; ++n) title_frame();
    EXPECT_EQ(byte(kLevel), 0u);
    EXPECT_EQ(word(kGameMode), 1u) << "held while the loader is busy";
    loader_busy = 0;
    title_frame();
    EXPECT_EQ(word(kGameMode), 6u);
    // From state 1 on every frame draws the title through its routine: its
    // five sprites each time, none while the task loads.
    const int shown = frame - state1_at + 7;
    int drawn = 0;
    for (const Call& c : of(kSpritesFn)) drawn += c.a0 == kTitleSprites && c.a1 == 5;
    EXPECT_EQ(drawn, shown);
}

// Start (0x800 on any pad) at full level: the next mode's text, the result
// node of kind 8 and 0x1003; the fade-out, the loader, the character data
// task on its thread, and the mode's end (game mode 3 next).
TEST_F(Title, TheStartButtonEndsTheTitleThroughStateTwo) {
    set_word(kStateWord, 1);
    set_byte(kLevel, 0x70);
    set_word(kFrameTimer, 1);
    set_word(pad_new(5), 0x810);  // start and triangle with the time-out due: start wins
    title_frame();
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_EQ(word(kFrameTimer), 1u) << "not counted down";
    EXPECT_EQ(of(0x80018D84u).at(0).a0, 0x80079FA4u);
    EXPECT_EQ(word(kResultNodeWord), kNodes);
    EXPECT_EQ(half(kNodes + 0xC), 8u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1003}));
    set_word(pad_new(5), 0);
    loader_busy = 1;
    for (int n = 0; n < 4; ++n) title_frame();
    EXPECT_EQ(byte(kLevel), 0u);
    EXPECT_EQ(word(kStepWord), 0u) << "the frame that finds 0 moves on";
    title_frame();
    EXPECT_EQ(word(kStepWord), 1u);
    title_frame();
    EXPECT_EQ(word(kStepWord), 1u) << "held while the loader is busy";
    loader_busy = 0;
    title_frame();
    EXPECT_EQ(started, (std::vector<uint32_t>{kCharacterTask}));
    title_frame();
    EXPECT_EQ(word(kGameMode), 1u) << "the task ends in this frame's task pass";
    title_frame();
    EXPECT_EQ(word(kGameMode), 3u);
}

// The node pool empty: no node is kept, nothing is written through it, and
// the title goes on.
TEST_F(Title, AnEmptyPoolKeepsNoResultNode) {
    set_word(kStateWord, 1);
    set_byte(kLevel, 0x80);
    set_word(pad_new(0), 0x800);
    pool_empty = true;
    set_half(0xC, 0x1234);
    title_frame();
    EXPECT_EQ(word(kResultNodeWord), 0u);
    EXPECT_EQ(half(0xC), 0x1234u);
    EXPECT_EQ(word(kStateWord), 2u);
}

TEST_F(Title, ButtonsCountOnlyAtFullLevelAndTriangleSkipsToTheDemonstration) {
    set_word(kStateWord, 1);
    set_byte(kLevel, 0x50);
    set_word(kFrameTimer, 600);
    set_word(pad_new(2), 0x800);
    title_frame();
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(word(kFrameTimer), 600u);
    set_byte(kLevel, 0x80);
    set_word(pad_new(2), 0x10);
    title_frame();
    EXPECT_EQ(word(kStateWord), 3u);
    EXPECT_EQ(word(kFrameTimer), 599u);
    // A state outside 0..3 only draws a random number and a black quad.
    calls.clear();
    set_word(kStateWord, 0xFFFFFFFFu);
    title_frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x800586C8u, kQuad}));
}

// A start without a free task record keeps -1: the screen then waits on the
// status halfword below the first, as the game does.
TEST_F(Title, AFailedStartWaitsOnTheHalfwordBelowTheFirstStatus) {
    free_records.clear();
    set_half(0x800CE61Au, 1);
    testing::internal::CaptureStderr();
    for (int n = 0; n < 3; ++n) title_frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(half(kTaskIndex), 0xFFFFu);
    EXPECT_EQ(word(kStateWord), 0u);
    EXPECT_NE(log.find("0x800CE61A"), std::string::npos) << log;
    set_half(0x800CE61Au, 0x11);
    title_frame();
    EXPECT_EQ(word(kStateWord), 1u);
}

TEST_F(Title, TheTaskWithAnEmptyPackEndsRightAfterItsLoad) {
    put_pack(0);
    disc_ticks = 1;
    int frame = 0;
    while (word(kStateWord) == 0 && frame < 20) {
        title_frame();
        ++frame;
    }
    EXPECT_TRUE(of(kUnpack).empty());
    EXPECT_EQ(frame, 3) << "start; the request's tick and the end; 0x11 seen";
}

TEST_F(Title, TheDrawingPutsSpritesPromptAndBackgroundInTableB) {
    set_byte(kLevel, 0x44);
    set_word(kFreePacket, 0x800CEF8Cu);
    clear_table(kOtB, 4);
    call_routine(kTitleDraw, 0x10);
    const std::vector<Call> lists = of(kSpritesFn);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].a0, 0x800796B4u);
    EXPECT_EQ(lists[0].a1, 5u);
    EXPECT_EQ(lists[0].a2, kOtB);
    const Call prompt = of(kSpriteFn).at(0);
    EXPECT_EQ(prompt.a0, 0x80079F84u);
    EXPECT_EQ(prompt.a1, 0x5Eu);
    EXPECT_EQ(prompt.a2, 0x78u);
    EXPECT_EQ(prompt.a3, 0u);
    EXPECT_EQ(prompt.s16, 0x44u);
    const uint32_t p = 0x800CEF8Cu;
    const uint32_t want[7] = {0x2C444444u, 0x00000000u, 0x3B400000u, 0x00000140u,
                              0x00DA0001u, 0x01000000u, 0x01000140u};
    const uint32_t at[7] = {4, 8, 12, 16, 20, 24, 32};
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(word(p + at[k]), want[k]) << at[k];
    EXPECT_EQ(half(p + 28), 0x0100u) << "corner 2's u 0, v 1";
    EXPECT_EQ(half(p + 36), 0x0101u) << "corner 3's u 1, v 1";
    EXPECT_EQ(word(kOtB + 8) & 0xFFFFFF, p & 0xFFFFFF) << "entry 2 of table B";
    EXPECT_EQ(word(kFreePacket), p + 0x28);
    // Without the prompt only the list and the quad.
    calls.clear();
    call_routine(kTitleDraw, 0);
    EXPECT_TRUE(of(kSpriteFn).empty());
    EXPECT_EQ(word(kFreePacket), p + 0x50);
}

TEST_F(Title, EveryCheckOfEachStateCanBeResumed) {
    struct Case {
        uint32_t state, step;
        uint8_t level;
        uint32_t pad;
    } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0x70, 0x800}, {1, 0, 0x80, 0}, {2, 1, 0, 0}, {2, 2, 0, 0},
                 {3, 0, 0x10, 0}};
    set_half(kTaskIndex, 0);
    set_half(kTaskStatus, 0x11);
    for (const Case& c : cases) {
        set_word(kStateWord, c.state);
        set_word(kStepWord, c.step);
        set_byte(kLevel, c.level);
        set_word(pad_new(0), c.pad);
        const SwitchedCall r = switching_call(kTitle, kMainBlock);
        EXPECT_TRUE(r.returned) << c.state << "/" << c.step << " " << r.fatal;
    }
}

// ---- The demonstration -----------------------------------------------------------

class Demo : public Title {
protected:
    void SetUp() override {
        Title::SetUp();
        set_word(kGameMode, 6);
        for (uint32_t t = 0; t < 16; ++t) set_byte(0x80078B3Cu + t, static_cast<uint8_t>(0x40 + t));
        set_halves(0x80078124u, {0x101, 0x202, 0x303, 0x404, 0x505, 0x606, 0x707});
    }
    void demo_frame() { mode_frame(kDemo, 0); }
};

TEST_F(Demo, FourDistinctTypesOutsideTheMask) {
    fake(kTaskStarter);
    set_word(kExcluded, 0xFFFF0000u | (0x0A5u << 2));  // types 0, 2, 5, 7 left out
    set_word(kScene, 6);
    set_byte(kStageHandler, 1);
    set_byte(kPresent, 0x30);
    randoms = {0, 3, 0, 1, 0, 2, 0, 4};  // picks and variants, in turn
    call_routine(kDemoSetUp);
    EXPECT_EQ(of(kTaskStarter).at(0).a0, kCharacterTask);
    std::set<uint32_t> types;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t t = byte(side(i) + 0x15);
        EXPECT_EQ(0x0A5u & (1u << t), 0u) << "type " << t << " is left out";
        EXPECT_LT(t, 14u);
        types.insert(t);
        EXPECT_EQ(byte(side(i) + 0x16), 0x40u + t);
        EXPECT_EQ(half(kControls + 20 * i + 6), 0u);
        EXPECT_EQ(byte(kControls + 20 * i + 4), 0x40u);
        EXPECT_EQ(half(kPlay + 0x00 + 2 * i), 0x101u);
        EXPECT_EQ(half(kPlay + 0x28 + 2 * i), 0x505u) << "default 4 goes to +0x28";
        EXPECT_EQ(half(kPlay + 0x20 + 2 * i), 0x606u) << "default 5 goes to +0x20";
        EXPECT_EQ(half(kPlay + 0x30 + 2 * i), 0x707u);
    }
    EXPECT_EQ(types.size(), 4u);
    std::vector<uint32_t> masks;
    for (const Call& c : of(0x8004C980u)) masks.push_back(c.a0);
    EXPECT_EQ(masks.at(0), 0x0A5u | (0xFFFF0000u >> 2 & 0x3FFF));
    EXPECT_EQ(byte(side(1) + 0x17), 1u);
    EXPECT_EQ(byte(side(3) + 0x17), 4u);
    EXPECT_EQ(byte(kPresent), 0x3Fu);
    EXPECT_EQ(byte(kCount), 4u);
    EXPECT_EQ(byte(kRule), 0x80u);
    EXPECT_EQ(word(kScene), 1u) << "6 moves on to 1";
    EXPECT_EQ(byte(kStageHandler), 5u) << "back at 1 the handler flips";
    EXPECT_EQ(word(kStateWord), 1u);
    // The scene goes round 1..6; the handler flips only at 1, any other value
    // becoming 1.
    std::vector<uint32_t> scenes, handlers;
    set_byte(kStageHandler, 3);
    for (int n = 0; n < 7; ++n) {
        randoms = {0, 0, 0, 0, 0, 0, 0, 0};
        call_routine(kDemoSetUp);
        scenes.push_back(word(kScene));
        handlers.push_back(byte(kStageHandler));
    }
    EXPECT_EQ(scenes, (std::vector<uint32_t>{2, 3, 4, 5, 6, 1, 2}));
    EXPECT_EQ(handlers, (std::vector<uint32_t>{3, 3, 3, 3, 3, 1, 1}));
}

// The two tasks on their threads, then the round with the pad watch: no
// button in round phase 0; 0x200 and 0x400 never; any other bit of 0xF9FF
// once play has begun, or the second step of round phase 2.
TEST_F(Demo, TheTasksThenTheRoundUntilAButtonOutside0x600) {
    for (uint32_t t = 0; t < 16; ++t) set_byte(0x80078B3Cu + t, 0x33);  // every name's sound key
    for (uint32_t i = 0; i < 4; ++i) set_byte(kPlay + 0x1CD1 + i, 0xFF);
    set_byte(0x80078CF0u, 0x33);
    for (uint32_t v = 0; v < 5; ++v) set_half(0x80080284u + 2 * v, static_cast<uint16_t>(0xF100 + v));
    for (uint32_t i = 0; i < 4; ++i) set_word(0x80010134u + 4 * i, 0x2000u + i);
    randoms = {0, 0, 0, 0, 0, 0, 0, 0};
    int frame = 0;
    while (word(kStateWord) < 3 && frame < 40) {
        demo_frame();
        ++frame;
    }
    EXPECT_EQ(started, (std::vector<uint32_t>{kCharacterTask, kAudioTask}));
    EXPECT_EQ(posted.size(), 8u) << "a slot and a set request for each of the four slots";
    EXPECT_EQ(of(kQuad).size(), of(kMarkerFn).size());
    calls.clear();
    struct Press {
        uint16_t phase, step;
        uint32_t pad, entry;
        bool ends, sound;
    } presses[] = {
        {0, 0, 0x0040, 0, false, false}, {1, 0, 0x0200, 3, false, false}, {1, 0, 0x0600, 7, false, false},
        {2, 0, 0x0400, 1, false, false}, {1, 0, 0x0800, 6, true, true},  {2, 1, 0x0001, 0, true, true},
        {2, 2, 0x0000, 0, true, false},  {2, 3, 0x0040, 2, true, true},
    };
    for (const Press& p : presses) {
        calls.clear();
        set_word(kModeDone, 0);
        set_half(kPhase, p.phase);
        set_half(kStep, p.step);
        for (uint32_t k = 0; k < 8; ++k) set_word(pad_new(k), 0);
        set_word(pad_new(p.entry), p.pad);
        demo_frame();
        EXPECT_EQ(word(kModeDone), p.ends ? 1u : 0u) << p.phase << "/" << p.step << " " << std::hex << p.pad;
        EXPECT_EQ(audio(), p.sound ? std::vector<uint32_t>{0x1003} : std::vector<uint32_t>{});
        EXPECT_EQ(of(kRound).size(), 1u);
    }
    // The overlay's two sprites while the main block's halfword is set.
    calls.clear();
    set_half(kPhase, 0);
    set_half(0x800CE2B0u, 1);
    demo_frame();
    EXPECT_EQ(of(kSpritesFn).at(0).a0, 0x8007969Cu);
    EXPECT_EQ(of(kSpritesFn).at(0).a2, kOtA);
}

}  // namespace
}  // namespace Tamarind::test
