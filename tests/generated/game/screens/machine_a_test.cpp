// Screen state machine A (game mode 10): the handler's first frame and the
// scene load; the two-row choice with its bar and move and confirm rules;
// the first row's sliding sprite sequence to game mode 9; the second row to
// the winner screen or through the character display to game mode 7; the
// counter overlay; every check of a frame of each state resumed.
#include <gtest/gtest.h>

#include "after_match_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHandler = 0x8001DCD4u, kOverlay = 0x8001E4ECu;
constexpr uint32_t kRing = 0x80017F9Cu, kTextDraw = 0x80019084u, kBind = 0x8002F4CCu;
constexpr uint32_t kRow = kPlay + 0x1CE4, kMeterByte = kPlay + 0x1CCC, kTotal0 = 0x800DCCFCu;
constexpr uint32_t kSceneReady = 0x8009DD2Eu, kDisplayCount = 0x80170000u + 0x50;

class MachineA : public AfterMatch {
protected:
    void SetUp() override {
        AfterMatch::SetUp();
        set_word(kGameMode, 10);
        for (uint32_t i = 0; i < 4; ++i) set_byte(side(i) + 0x15, static_cast<uint8_t>(3 + i));
        for (uint32_t t = 0; t < 14; ++t) {
            set_half(0x800803B8u + 2 * t, static_cast<uint16_t>(0x0F40 + t));  // scene sound by type
            set_half(0x800803D4u + 4 * t, static_cast<uint16_t>(0x1500 + t));  // state 2, by type
            set_half(0x80080424u + 2 * t, static_cast<uint16_t>(0x1600 + t));  // state 3, by type
        }
        for (uint32_t i = 0; i < 6; ++i) {
            set_half(0x8008040Cu + 2 * i, static_cast<uint16_t>(0x1700 + i));
            set_half(0x80080418u + 2 * i, static_cast<uint16_t>(0x1800 + i));
        }
        set_word(kRecords + 0x54, 0x80170000u);  // character record 0's first part
        glyphs = 5;
    }
    void machine_frame() { mode_frame(kHandler, 0); }
    // A frame with `press` in the pad word; the row of the bar it drew (the
    // frame's last packet in state 1) is noted.
    void choose(uint32_t press) {
        set_word(pad_new(0), press);
        machine_frame();
        set_word(pad_new(0), 0);
        const uint32_t bar = word(kFreePacket) - 16;
        if (word(bar + 4) == 0x62FF0000u) bar_rows.push_back(half(bar + 0xA));
    }
    std::vector<uint32_t> bar_rows;
};

TEST_F(MachineA, TheFirstFrameDrawsNothingThenTheSceneLoadsOnceTheLoaderIsIdle) {
    set_byte(side(0) + 0x15, 0xFE);  // a negative type indexes below the table
    set_half(0x800803B8u - 4, 0x0F3Eu);
    set_word(kCounterWord, 0x80);
    machine_frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kClearFrames, kAudio}));
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x0F3Eu}));
    EXPECT_EQ(word(kStepWord), 1u);
    calls.clear();
    loader_busy = 1;
    machine_frame();
    machine_frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x8002954Cu, 0x8002954Cu}));
    EXPECT_EQ(word(kStateWord), 0u);
    EXPECT_EQ(word(kStepWord), 1u);
    loader_busy = 0;
    calls.clear();
    machine_frame();
    EXPECT_EQ(of(kBind).at(0).a0, rec(0));
    EXPECT_EQ(of(kBind).at(0).a1, 0x80130000u);
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(0), 0x13F}}));
    EXPECT_EQ(word(0x800CE4C8u), 0x100u);
    EXPECT_EQ(word(0x800CE4D0u), 0xC80u);
    EXPECT_EQ(word(0x800CE4B4u), 0x260u);
    EXPECT_EQ(word(0x800CE4B8u), 0xFFFFFE00u);
    EXPECT_EQ(of(0x80015F50u).at(0).a0, 0x800CE4A8u);
    EXPECT_EQ(of(0x8005E19Cu).at(0).a2, 0x400u);
    const std::vector<Call> texts = of(0x80018D84u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].a0, 0x8009DD08u);
    EXPECT_EQ(texts[0].a2, 0x1A0u);
    EXPECT_EQ(texts[1].a0, 0x8009DD10u);
    EXPECT_EQ(texts[1].a2, 0x1B0u);
    EXPECT_EQ(byte(kRow), 1u) << "the counter's low seven bits are 0: the second row";
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(word(kStepWord), 0u);
}

TEST_F(MachineA, StatesAboveFourDrawButRunNoState) {
    for (uint32_t state : {5u, 0x7FFFFFFFu, 0x80000000u}) {
        calls.clear();
        set_word(kStateWord, state);
        call_routine(kHandler, kMainBlock);
        const bool negative = state >= 0x80000000u;
        EXPECT_EQ(targets(), negative ? (std::vector<uint32_t>{kQuad, kRing, 0x80024A94u})
                                      : (std::vector<uint32_t>{kQuad}))
            << std::hex << state;
    }
}

// With the counter at 0 only the second row shows, the bar cannot move and
// stays there; confirm wins over a move in the same frame.
TEST_F(MachineA, TheChoiceLocksTheBarWhileTheCounterIsOut) {
    set_word(kStateWord, 1);
    set_word(kCounterWord, 0xFFFFFF80u);
    set_byte(kRow, 1);
    for (uint32_t press : {0x1000u, 0x4000u, 0x5000u}) choose(press);
    EXPECT_EQ(of(kTextDraw).size(), 3u) << "the second row alone";
    EXPECT_EQ(of(kTextDraw).at(0).a2, 0x48u);
    EXPECT_EQ(bar_rows, (std::vector<uint32_t>{0x48, 0x48, 0x48}));
    EXPECT_TRUE(audio().empty());
    // A counter of 2: the rows move one per frame with a press, each with
    // 0x1002; the frame of a move already shows the new row.
    calls.clear();
    bar_rows.clear();
    set_word(kCounterWord, 0xFFFFFF02u);
    for (uint32_t press : {0x1000u, 0u, 0x4000u, 0x5000u}) choose(press);
    EXPECT_EQ(bar_rows, (std::vector<uint32_t>{0x28, 0x28, 0x48, 0x28}));
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1002, 0x1002, 0x1002}));
    calls.clear();
    choose(0x1040u);  // confirm and move: the first row is confirmed
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1003}));
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_EQ(word(kCounterWord), 0xFFFFFF81u) << "one unit taken, bit 7 set, bits 8..31 kept";
    EXPECT_EQ(word(kFrameTimer), 0xF0u);
}

// The first row with one unit left: 1 becomes 0x80, state 2 slides the
// sprite up and plays its timed requests (index 5, the counter being out),
// then hands over to game mode 9 in its state 3.
TEST_F(MachineA, TheFirstRowTakesTheLastUnitAndLeadsToGameMode9) {
    set_word(kStateWord, 1);
    set_word(kCounterWord, 1);
    set_byte(kRow, 0);
    set_byte(kMeterByte, 30);
    set_byte(side(1) + 0x17, 0);
    set_byte(side(2) + 0x17, 1);
    set_byte(side(3) + 0x17, 4);
    set_byte(side(0) + 0x17, 3);
    choose(0x40);
    EXPECT_EQ(word(kCounterWord), 0x80u);
    ASSERT_EQ(word(kStateWord), 2u);
    // The overlay shows the new counter from the next frame on.
    EXPECT_EQ(byte(0x80010008u), 0x31u);
    calls.clear();
    std::vector<uint32_t> heights, frames;
    int frame = 0, hand_over = -1;
    loader_busy = 1;
    while (word(kGameMode) == 10 && frame < 400) {
        set_word(kFrameCounter, 6);  // (6 >> 1) & 3: sprite frame 3
        if (frame == 180) loader_busy = 0;
        machine_frame();
        ++frame;
        heights.push_back(word(kFrameTimer));
        if (hand_over < 0 && word(kGameMode) == 9) hand_over = frame;
    }
    EXPECT_EQ(byte(0x80010008u), 0x30u);
    EXPECT_EQ(byte(0x80010006u), 0x20u) << "a space below 2";
    EXPECT_EQ(std::vector<uint32_t>(heights.begin(), heights.begin() + 5), (std::vector<uint32_t>{0xD0, 0xB0, 0x90, 0x80, 0x80}));
    // Requests: the type's, the index's pair (index 5 with the counter out),
    // 0xF and 0xF070 after 91 frames of step 3, then 0x101 at the hand-over.
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1503, 0x1705, 0x1805, 0xF, 0xF070, 0x101}));
    EXPECT_EQ(word(0x8009DDB4u), 5u);
    EXPECT_TRUE(of(0x800586C8u).empty()) << "no random number with the counter out";
    EXPECT_EQ(hand_over, 181);
    EXPECT_EQ(word(kGameMode), 9u);
    EXPECT_EQ(word(kStateWord), 3u) << "game mode 9 starts in its state 3";
    EXPECT_EQ(byte(kMeterByte), 6u);
    EXPECT_EQ(byte(side(1) + 0x17), 0u);
    EXPECT_EQ(byte(side(2) + 0x17), 0u);
    EXPECT_EQ(byte(side(3) + 0x17), 3u);
    EXPECT_EQ(byte(side(0) + 0x17), 3u) << "character 0's entry is not touched";
    EXPECT_EQ(of(kReleaseFn).at(0).a0, rec(0));
    EXPECT_EQ(of(0x80012F08u).at(0).a0, 0x140u);
    // The animated sprite 40 lines below the sliding one, hidden from timer
    // 46 of step 3 on.
    const std::vector<Call> sprites = of(kSpriteFn);
    EXPECT_EQ(sprites.at(0).a0, 0x80079E04u + 24);
    EXPECT_EQ(sprites.at(0).a2, 0xD0u + 40);
    EXPECT_EQ(sprites.at(1).a0, 0x80079E04u);
    EXPECT_EQ(sprites.back().a0, 0x80079E04u);
    EXPECT_EQ(sprites.size(), 2u * 123 + (frame - 123));
}

TEST_F(MachineA, AStepOfStateTwoEndsEarlyOnConfirmAndTheIndexIsRandom) {
    set_word(kStateWord, 2);
    set_word(kCounterWord, 3);
    set_word(kFrameTimer, 0xF0);
    randoms = {0x7FFF};  // 32767 mod 5 = 2
    machine_frame();
    EXPECT_EQ(word(0x8009DDB4u), 2u);
    set_word(kStepWord, 3);
    set_word(kCountdown, 10);
    calls.clear();
    choose(0x40);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF, 0xF070}));
    EXPECT_EQ(word(kStepWord), 4u);
}

// The second row from stage 5 on: every record released, the winner
// screen's game mode.
TEST_F(MachineA, TheSecondRowFromStageFiveGoesToTheWinnerScreen) {
    set_word(kStateWord, 1);
    set_word(kCounterWord, 4);
    set_byte(kRow, 1);
    set_byte(kStage, 5);
    choose(0x40);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF, 0x1003}));
    EXPECT_EQ(of(kReleaseFn).size(), 52u);
    EXPECT_EQ(word(kGameMode), 0xCu);
    EXPECT_EQ(word(kStateWord), 0u);
    EXPECT_EQ(word(kCounterWord), 4u);
}

// The second row below stage 5: character 0 released, the display task,
// state 3 waits for it and sets the display scene up; state 4 runs 511
// frames of animation with the level rising by 2 to 0x80, fades, pauses,
// releases, waits for the three-type task and the loader, books character
// 0's award and selects game mode 7.
TEST_F(MachineA, TheSecondRowBelowStageFiveShowsTheCharacterAndLeadsToGameMode7) {
    set_word(kStateWord, 1);
    set_word(kCounterWord, 4);
    set_byte(kRow, 1);
    set_byte(kStage, 4);
    set_half(kAward, 250);
    set_word(kTotal0, 999900);
    set_half(kSceneReady, 0);
    fake(kThreeTypes, [this](CPUState&) {
        set_half(kTaskIndex, 3);
        set_half(kTaskStatus + 6, 1);
    });
    choose(0x40);
    EXPECT_EQ(of(kReleaseFn).at(0).a0, rec(0));
    EXPECT_EQ(of(kTaskStart).at(0).a0, 0x8004D09Cu);
    EXPECT_EQ(word(kStateWord), 3u);
    EXPECT_EQ(ran_tasks, (std::vector<uint32_t>{0x8004D09Cu}));
    // State 3: the task's 0x11 is seen in the next frame.
    calls.clear();
    machine_frame();
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1603}));
    EXPECT_EQ(of(kMarkerFn).size(), 1u);
    machine_frame();
    machine_frame();
    machine_frame();
    EXPECT_EQ(word(kStateWord), 3u) << "the scene flag is not set";
    fake(0x8004D100u, [this](CPUState&) { set_word(kRecords + 0x54, 0x80170000u); });  // record 0 bound again
    set_half(kSceneReady, 1);
    set_half(kDisplayCount, 77);
    set_byte(kLevel, 0x55);
    machine_frame();
    EXPECT_EQ(word(kStateWord), 4u);
    EXPECT_EQ(byte(kLevel), 0u);
    EXPECT_EQ(half(kDisplayCount), 0u);
    EXPECT_EQ(of(0x8004D100u).at(0).a0, 2u);
    EXPECT_EQ(of(kStageLights).size(), 1u);

    // State 4, step 0: 511 frames; the level climbs by 2 and holds at 0x80.
    calls.clear();
    std::vector<uint32_t> levels;
    int frames = 0;
    while (word(kStepWord) == 0 && frames < 600) {
        machine_frame();
        levels.push_back(byte(kLevel));
        ++frames;
    }
    EXPECT_EQ(frames, 511);
    EXPECT_EQ(levels[0], 2u);
    EXPECT_EQ(levels[63], 0x80u);
    EXPECT_EQ(levels[64], 0x80u);
    EXPECT_EQ(of(0x8002F720u).size(), 115u) << "held at frame 0 below 115";
    EXPECT_EQ(of(0x8004D2CCu).at(0).a0, 3u);
    EXPECT_EQ(of(0x8002F660u).at(0).a1, 5u);
    EXPECT_EQ(of(kStageLights).size(), 511u);
    // Step 1: down by 1 to 64, then audio 7 and a pause of 60; step 2: the
    // pause, then down by 2 to 0, then the releases and the task.
    calls.clear();
    frames = 0;
    while (word(kStepWord) < 3 && frames < 400) {
        machine_frame();
        ++frames;
    }
    EXPECT_EQ(frames, 65 + 60 + 32 + 1);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{7}));
    const std::vector<Call> released = of(kReleaseFn);
    ASSERT_EQ(released.size(), 49u);
    EXPECT_EQ(released[0].a0, rec(0));
    EXPECT_EQ(released[1].a0, rec(0)) << "record 0 twice";
    EXPECT_EQ(released[48].a0, rec(47));
    EXPECT_EQ(of(kThreeTypes).size(), 1u);
    EXPECT_EQ(of(0x80045C54u).size(), 2u * (60 + 32 + 1));
    // Step 3 and the hand-over.
    calls.clear();
    machine_frame();
    EXPECT_TRUE(audio().empty());
    set_half(kTaskStatus + 6, 0x11);
    loader_busy = 1;
    machine_frame();
    machine_frame();
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF070}));
    EXPECT_EQ(word(kGameMode), 10u);
    loader_busy = 0;
    machine_frame();
    EXPECT_EQ(word(kGameMode), 7u);
    EXPECT_EQ(word(kTotal0), 999999u) << "the award booked, capped";
    EXPECT_EQ(of(kMarkerFn).size(), 4u);
}

TEST_F(MachineA, TheOverlayPatchesTheDigitAndASpaceAndDrawsItsBox) {
    struct Case {
        uint32_t counter;
        uint8_t digit;
        bool space;
    } cases[] = {{10, 0x3A, false}, {127, 0xAF, false}, {0x181, 0x31, true}, {0, 0x30, true}};
    for (const Case& c : cases) {
        calls.clear();
        set_byte(0x80010006u, 'x');
        set_word(kCounterWord, c.counter);
        set_word(kFreePacket, 0x800CEF8Cu);
        call_routine(kOverlay, kPlay);
        EXPECT_EQ(byte(0x80010008u), c.digit) << c.counter;
        EXPECT_EQ(byte(0x80010006u), c.space ? 0x20u : uint8_t('x'));
        const Call text = of(0x80024A94u).at(0);
        EXPECT_EQ(text.a0, 0x80010000u);
        EXPECT_EQ(text.a1, 0xF8u);
        EXPECT_EQ(text.a2, 0xD8u);
        EXPECT_EQ(text.a3, 9u);
        const uint32_t box = 0x800CEF8Cu;
        EXPECT_EQ(word(box + 4), 0x62000000u) << "black, semi-transparent free rectangle";
        EXPECT_EQ(word(box + 8), 0x00D800F8u);
        EXPECT_EQ(word(box + 12), 0x0007003Eu);
        EXPECT_EQ(word(kOtA + 4) & 0xFFFFFF, box & 0xFFFFFF) << "entry 1 of table A";
        EXPECT_EQ(word(kFreePacket), box + 16);
    }
}

TEST_F(MachineA, EveryCheckOfAFrameOfEachStateCanBeResumed) {
    set_word(kCounterWord, 3);
    set_half(kTaskIndex, 1);
    set_half(kTaskStatus + 2, 0x11);
    set_half(kSceneReady, 1);
    struct Case {
        uint32_t state, step;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 4}, {3, 0}, {3, 2}, {4, 0}, {4, 2}, {4, 5}};
    for (const Case& c : cases) {
        set_word(kStateWord, c.state);
        set_word(kStepWord, c.step);
        set_byte(kLevel, 0);
        set_half(kDisplayCount, 0);
        set_word(kRecords + 0x54, 0x80170000u);
        set_word(pad_new(0), 0x40);
        const SwitchedCall r = switching_call(kHandler, kMainBlock);
        EXPECT_TRUE(r.returned) << c.state << "/" << c.step << " " << r.fatal;
        EXPECT_GT(r.switches.size(), 3u);
    }
}

}  // namespace
}  // namespace Tamarind::test
