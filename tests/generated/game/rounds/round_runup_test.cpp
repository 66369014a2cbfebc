// A round's run-up (round phase 0): the round start of game mode 4, round
// steps 0 and 1 with the loading task on a real guest thread and the loading
// card, the set-up over two frames with its colour variants, the ready
// countdown, the announcements and the entrance step.
#include <gtest/gtest.h>

#include "generated/game/screens/screen_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kQuad = 0x80045508u, kSprites = 0x80045618u, kSprite = 0x80045A94u;
constexpr uint32_t kCard = 0x8001B410u, kTaskBody = 0x8001B178u, kUnpack = 0x800144FCu, kQueue = 0x80018688u;
constexpr uint32_t kSetUp = 0x8001A568u, kRelease = 0x8002F88Cu;
constexpr uint32_t kMatrix = 0x800632E0u, kMarker = 0x80048F68u, kDarken = 0x80048AE4u;

class RunUp : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        set_byte(kCount, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(side(i) + 0x15, static_cast<uint8_t>(i));
            give_parts(rec(i), 0x80160000u + 0x1000u * i, 6);
        }
    }
    std::vector<Call> calls_to(uint32_t t) const { return of(t); }
};

TEST_F(RunUp, GameMode4StartsTheRoundAtPhaseAndStepZero) {
    set_half(kPhase, 2);
    set_half(kStep, 5);
    set_word(kPlay - 0x80, 0x11111111u);  // the stack arguments must not come from here
    call_routine(0x8001A3B4u, kPlay);
    EXPECT_EQ(calls, (std::vector<Call>{{kQuad, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(half(kPhase), 0u);
    EXPECT_EQ(half(kStep), 0u);
    EXPECT_EQ(word(kModeDone), 1u);
}

// The run-up from step 0 to play, with the loading task on its own thread:
// the scene's data and the image pack come from the disc, three images go
// up one per turn, the scene's sound is posted, and the task ends once the
// loader is idle; step 1 waits for the countdown and the task's 0x11.
TEST_F(RunUp, StepsZeroToThreeFollowTheCountdownAndTheLoadingTask) {
    set_word(kScene, 2);
    set_byte(kPlay + 0x1CDD, 0xFF);  // another scene's data is in memory
    set_half(kAward, 7);
    const uint32_t images[3] = {0x801C0000u, 0x801C1000u, 0x801C2000u};
    for (uint32_t k = 0; k < 3; ++k) set_word(0x801B0000u + 4 * k, images[k]);
    set_word(0x801B000Cu, 0);
    set_half(0x8008031Cu + 4, 0x0F07u);
    loader_busy = 1;
    loader_ticks = 8;  // the loader works for a few frames after the request

    std::vector<uint16_t> steps;
    int task_ended_frame = -1, sound_frame = -1;
    for (int f = 0; f < 140 && half(kPhase) == 0; ++f) {
        task_frame([this] {
            const uint32_t handler = word(0x80078E9Cu + 4u * half(kPhase));
            call_routine(handler, kPlay);
        });
        steps.push_back(half(kStep));
        if (task_ended_frame < 0 && half(kTaskStatus + 2 * half(kTaskIndex)) == 0x11) task_ended_frame = f;
        if (sound_frame < 0 && !posted.empty()) sound_frame = f;
    }
    // Step 0 started the task with the scene index as its parameter.
    EXPECT_EQ(started, (std::vector<uint32_t>{kTaskBody}));
    EXPECT_EQ(word(kTaskRecords + 0x14), 2u);
    EXPECT_EQ(half(kAward), 0u);
    ASSERT_GE(of(kQueue).size(), 2u);
    EXPECT_EQ(of(kQueue)[0].a0, 0x8007804Cu + 12 * 2);
    EXPECT_EQ(of(kQueue)[0].a1, 3u);
    EXPECT_EQ(of(kQueue)[1].a0, 0x800780E8u);
    EXPECT_EQ(byte(kPlay + 0x1CDD), 2u);
    const std::vector<Call> ups = of(kUnpack);
    ASSERT_EQ(ups.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(ups[k].a0, images[k]);
        EXPECT_EQ(ups[k].a1, k == 1 ? 0u : 1u) << "the second image goes up without its palette";
    }
    EXPECT_EQ(posted, (std::vector<uint32_t>{0x0F07u}));
    EXPECT_GT(task_ended_frame, sound_frame) << "never finished in the frame that posts the sound";
    // Audio: 0x37 at step 0, then the scene's CD audio 0x301 + 2 when step 1 ends.
    std::vector<uint32_t> a = audio();
    ASSERT_GE(a.size(), 2u);
    EXPECT_EQ(a[0], 0x37u);
    EXPECT_EQ(a[1], 0x303u);
    // Step 1 drew the loading card on every frame it waited (45 of them).
    size_t step1 = 0, step2 = 0;
    for (uint16_t s : steps) step1 += s == 1, step2 += s == 2;
    EXPECT_EQ(step1, 46u) << "the frame that starts it, then 45 frames of the card";
    EXPECT_EQ(step2, 2u) << "the set-up takes two frames";
    EXPECT_EQ(half(kPhase), 1u) << "the countdown handed over to play";
    EXPECT_EQ(half(kStep), 0u);
}

TEST_F(RunUp, StepOneWaitsForTheTaskAndAsksForTheStageSixSound) {
    struct Case {
        int32_t countdown;
        uint16_t status;
        uint8_t stage;
        bool moves;
    } cases[] = {{1, 0x11, 0, false}, {0, 0x10, 0, false}, {0, 1, 0, false}, {0, 0x11, 0, true},
                 {-3, 0x11, 6, true}};
    for (const Case& c : cases) {
        calls.clear();
        set_half(kStep, 1);
        set_word(kCountdown, static_cast<uint32_t>(c.countdown));
        set_half(kTaskIndex, 2);
        set_half(kTaskStatus + 4, c.status);
        set_byte(kStage, c.stage);
        set_word(kScene, 4);
        call_routine(0x8001A4B8u, kPlay);
        EXPECT_EQ(half(kStep), c.moves ? 2u : 1u);
        if (c.moves) {
            EXPECT_EQ(audio(), (std::vector<uint32_t>{c.stage == 6 ? 0x308u : 0x305u}));
            EXPECT_EQ(of(0x80056120u).size(), 1u);
            EXPECT_TRUE(of(kQuad).empty()) << "no card on the frame it moves on";
        } else {
            EXPECT_TRUE(audio().empty());
            EXPECT_EQ(of(kQuad).size(), 1u) << "the card's black quad";
        }
    }
}

TEST_F(RunUp, TheTaskSkipsAKnownSceneAndAnEmptyPack) {
    set_word(kScene, 3);
    set_byte(kPlay + 0x1CDD, 3);
    set_word(0x801B0000u, 0);
    set_half(0x8008031Cu + 6, 0x0F09u);
    call_routine(0x8001B138u);
    for (int f = 0; f < 6; ++f) task_frame([] {});
    ASSERT_EQ(of(kQueue).size(), 1u);
    EXPECT_EQ(of(kQueue)[0].a0, 0x800780E8u) << "only the image pack";
    EXPECT_TRUE(of(kUnpack).empty());
    EXPECT_EQ(posted, (std::vector<uint32_t>{0x0F09u}));
    EXPECT_EQ(half(kTaskStatus + 2 * half(kTaskIndex)), 0x11u);
}

TEST_F(RunUp, TheLoadingCardShowsWhatStageRuleSceneAndRoundSelect) {
    struct Case {
        uint8_t stage, rule;
        std::vector<std::pair<uint32_t, uint32_t>> lists;  // sprite list, count
        uint32_t stage_sprite;                              // 0: none
        bool round_sprite;
    } cases[] = {
        {6, 0xFF, {{0x80079978u, 2}}, 0, false},
        {3, 0xFF, {{0x800798B8u, 1}, {0x800798D0u + 24 * 5, 2}}, 0, true},
        {3, 0x7F, {{0x800798B8u, 2}}, 0x80079C54u + 8 * 3, true},
        {0, 0x00, {{0x800798B8u, 2}}, 0x80079C54u, true},
        {5, 0x00, {{0x800798A0u, 3}}, 0, true},
    };
    for (const Case& c : cases) {
        calls.clear();
        set_byte(kStage, c.stage);
        set_byte(kRule, c.rule);
        set_word(kScene, 5);
        set_byte(kRound, 2);
        set_word(kCountdown, 1);
        call_routine(kCard, kPlay);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], (Call{kQuad, 0, 0, 0, 0, 0, 0}));
        std::vector<std::pair<uint32_t, uint32_t>> lists;
        for (const Call& s : of(kSprites)) {
            EXPECT_EQ(s.a2, kOtA);
            lists.emplace_back(s.a0, s.a1);
        }
        EXPECT_EQ(lists, c.lists) << "stage " << int(c.stage);
        std::vector<Call> want;
        if (c.stage_sprite) want.push_back({kSprite, c.stage_sprite, 0xD0, 0x50, 0, 0x80, 0});
        if (c.round_sprite) want.push_back({kSprite, 0x80079C0Cu + 8 * 2, 0xC0, 0x80, 0, 0x80, 0});
        std::vector<Call> got = of(kSprite);
        for (Call& g : got) g.s20 = 0;
        EXPECT_EQ(got, want) << "stage " << int(c.stage);
        EXPECT_EQ(word(kCountdown), 0u);
    }
    call_routine(kCard, kPlay);
    EXPECT_EQ(word(kCountdown), 0u) << "stops at 0";
}

// ---- Set-up -------------------------------------------------------------------

TEST_F(RunUp, TheSetUpTakesTwoFramesAndPlacesTheCharactersOnTheCorners) {
    set_byte(kCount, 2);
    set_byte(side(1) + 0x15, 14);
    set_byte(0x800DB056u, 0x83);
    for (uint32_t i = 0; i < 4; ++i) {
        set_half(kControls + 20 * i + 6, i == 0 ? 0xFFFF : 5);
        set_half(kControls + 20 * i + 8, 0x77);
        set_word(kControls + 20 * i + 0xC, 0x55);
        for (uint32_t o = 0; o < 16; o += 4) set_word(rec(i) + 0x70 + o, 0xEEEEEEEEu);
        set_half(word(rec(i) + 0x54) + 0x42, 9);
        set_half(rec(i) + 0x5A, static_cast<uint16_t>(0x800 + i));
    }
    set_word(kScene, 9);
    set_half(kStep, 2);
    std::vector<uint32_t> released_x;
    fake(kRelease, [this, &released_x](CPUState& c) { released_x.push_back(word(c.gpr[PSX_REG_A0] + 0x18)); });

    call_routine(kSetUp, kPlay);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kQuad, 0x80012F08u, 0x80012E00u, 0x80012E60u}));
    EXPECT_EQ(calls[1].a0, 0x200u);
    EXPECT_EQ(calls[2].a0, kMainBlock);
    EXPECT_EQ(word(kCountdown), 1u);
    EXPECT_EQ(half(kStep), 2u);

    calls.clear();
    call_routine(kSetUp, kPlay);
    EXPECT_EQ(word(kTimer), 3600u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(of(0x8002F4CCu)[i].a1, 0x80130000u + 0x6000u * i);
        EXPECT_EQ(of(0x8002BE90u)[i].a0, i);
        EXPECT_EQ(half(word(rec(i) + 0x54) + 0x42), 0u);
        for (uint32_t o = 0; o < 16; o += 4) EXPECT_EQ(word(rec(i) + 0x70 + o), 0u) << "cleared by the kernel";
        EXPECT_EQ(byte(kPlay + 0x1C5C + i), 0u);
        EXPECT_EQ(byte(kPlay + 0x1C58 + i), 0u);
        EXPECT_EQ(byte(kPlay + 0x1C50 + i), 0xFFu);
        const bool kept = i == 0;
        EXPECT_EQ(half(kControls + 20 * i + 8), kept ? 0x77u : 0u);
        EXPECT_EQ(word(kControls + 20 * i + 0xC), kept ? 0x55u : 0u);
    }
    EXPECT_EQ(of(0x8002F660u).size(), 1u);
    EXPECT_EQ(of(0x8002F660u)[0].a0, rec(1)) << "type 14 takes motion 3 of its own table";
    EXPECT_EQ(of(0x8002F6C0u).size(), 3u);
    for (const Call& c : of(0x8002F6C0u)) EXPECT_EQ(c.a1, 0x3Eu);
    // The corners, then the two absent characters' records released.
    const int32_t want[4][3] = {{-4096, -4096, 0xA00}, {4096, 4096, 0x200}, {-4096, 4096, 0xE00}, {4096, -4096, 0x600}};
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(static_cast<int32_t>(word(rec(i) + 0x18)), want[i][0]);
        EXPECT_EQ(static_cast<int32_t>(word(rec(i) + 0x20)), want[i][1]);
        EXPECT_EQ(half(rec(i) + 0x5A), want[i][2]);
        const uint32_t p = word(rec(i) + 0x54);
        EXPECT_EQ(word(p + 0x5C), static_cast<uint32_t>(want[i][2]));
        EXPECT_EQ(half(p + 0x1A), static_cast<uint16_t>(want[i][0]));
        EXPECT_EQ(half(p + 0x22), static_cast<uint16_t>(want[i][1]));
    }
    EXPECT_EQ(released_x, (std::vector<uint32_t>{static_cast<uint32_t>(-4096), 4096u}))
        << "records 2 and 3 released after their corners were written";
    EXPECT_EQ(of(kMatrix).size(), 2u) << "only the characters taking part";
    EXPECT_EQ(of(kMatrix)[1].a0, rec(1) + 0x58);
    EXPECT_EQ(of(0x80030A0Cu)[0].a0, 9u);
    EXPECT_EQ(of(0x80013964u)[0].a1, 0x8007817Cu);
    EXPECT_EQ(half(0x800CE2B0u), 1u);
    EXPECT_EQ(word(kCountdown), 60u);
    EXPECT_EQ(byte(kPlay + 0x1CDC), 3u) << "bit 7 of the next handler byte never reaches it";
    EXPECT_EQ(byte(kPlay + 0x1C4F), 2u);
    EXPECT_EQ(half(kStep), 3u);
}

TEST_F(RunUp, StageSixSetsTheTwoCharactersFaceToFaceAndTakesStepSeven) {
    set_word(kCountdown, 1);
    set_byte(kStage, 6);
    set_half(0x800CE2B0u, 0x10);
    set_half(kSub, 4);
    call_routine(kSetUp, kPlay);
    EXPECT_EQ(half(kStep), 7u);
    EXPECT_EQ(half(kSub), 0u);
    EXPECT_EQ(word(kCountdown), 0u);
    EXPECT_EQ(half(0x800CE2B0u), 3u);
    EXPECT_EQ(byte(kPlay + 0x1CDC), 6u);
    const std::vector<Call> texts = of(0x80018D84u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], (Call{0x80018D84u, 0x8007A058u, 0x380, 0x100, texts[0].a3, texts[0].s16, texts[0].s20}));
    EXPECT_EQ(texts[1].a0, 0x8007A06Cu);
    EXPECT_EQ(texts[1].a2, 0x120u);
    EXPECT_EQ(static_cast<int32_t>(word(rec(0) + 0x18)), -5120);
    EXPECT_EQ(word(rec(0) + 0x20), 0u);
    EXPECT_EQ(half(rec(0) + 0x5A), 0xC00u);
    EXPECT_EQ(half(word(rec(0) + 0x54) + 0x1A), 0xEC00u);
    EXPECT_EQ(static_cast<int32_t>(word(rec(1) + 0x18)), 5120);
    EXPECT_EQ(static_cast<int32_t>(word(rec(1) + 0x1C)), -4096);
    EXPECT_EQ(half(rec(1) + 0x5A), 0x400u);
    EXPECT_EQ(half(word(rec(1) + 0x54) + 0x1A), 0x1400u);
    EXPECT_EQ(of(kMatrix).back().a0, rec(1) + 0x58);
}

TEST_F(RunUp, TheDemonstrationPicksItsOwnStageHandler) {
    for (auto [before, after] : {std::pair{5, 1}, std::pair{0, 5}, std::pair{1, 5}}) {
        set_word(kCountdown, 1);
        set_word(kGameMode, 6);
        set_byte(kPlay + 0x1CDC, static_cast<uint8_t>(before));
        call_routine(kSetUp, kPlay);
        EXPECT_EQ(byte(kPlay + 0x1CDC), after);
        EXPECT_EQ(half(0x800CE2B0u), 3u);
    }
}

TEST_F(RunUp, RepeatedTypesAreRecolouredWithTheirVariantWords) {
    for (uint32_t n = 0; n < 4; ++n) set_word(0x80078E08u + 4 * n, 0x100u + n);
    struct Case {
        uint8_t count;
        std::vector<uint8_t> types;
        std::vector<std::pair<uint32_t, uint32_t>> recoloured;  // character, variant
    } cases[] = {
        {4, {5, 5, 5, 5}, {{1, 1}, {2, 2}, {3, 3}}},
        {4, {5, 7, 5, 7}, {{2, 1}, {3, 1}}},
        {1, {5, 5, 5, 5}, {}},
        {3, {0xF0, 0xF0, 2, 0xF0}, {{1, 1}}},
    };
    for (const Case& c : cases) {
        calls.clear();
        set_byte(kCount, c.count);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(side(i) + 0x15, c.types[i]);
            set_byte(kPlay + 0x1CCD + i, 0x42);
        }
        call_routine(0x8001B2D8u, kPlay);
        std::vector<Call> want;
        for (auto [i, n] : c.recoloured) {
            const uint32_t p5 = 0x80160000u + 0x1000u * i + 0xCC * 4;
            want.push_back({0x8002FAACu, p5, 0x100u, 0x100u + n, 0, 0, 0});
            want.push_back({0x8002FAACu, p5 + 0xCC, 0x100u, 0x100u + n, 0, 0, 0});
        }
        std::vector<Call> got = of(0x8002FAACu);
        for (Call& g : got) g.a3 = g.s16 = g.s20 = 0;
        EXPECT_EQ(got, want) << int(c.count);
        for (uint32_t i = 0; i < 4; ++i) {
            bool recoloured = false;
            for (auto [k, n] : c.recoloured) recoloured |= k == i;
            EXPECT_EQ(byte(kPlay + 0x1CCD + i), recoloured ? 0xFFu : 0x42u);
        }
    }
}

// ---- Ready countdown -------------------------------------------------------------

TEST_F(RunUp, TheCountdownOf60HandsOverOnItsSixtiethFrame) {
    set_half(kStep, 3);
    set_word(kCountdown, 60);
    set_byte(kCount, 2);
    set_byte(0x8009DD2Cu, 9);
    set_byte(0x8009DD2Bu, 9);
    int frames = 0;
    while (half(kPhase) == 0 && frames < 100) {
        calls.clear();
        frame();
        ++frames;
        const int32_t n = static_cast<int32_t>(word(kCountdown));
        const uint32_t fc = word(kFrameCounter);
        std::vector<Call> lists = of(kSprites);
        if (n > 30) {
            ASSERT_EQ(lists.size(), 1u);
            EXPECT_EQ(lists[0].a0, (fc & 2) ? 0x80079720u : 0x80079708u);
            EXPECT_EQ(lists[0].a1, 2u);
        } else if (fc & 1) {
            ASSERT_EQ(lists.size(), 1u);
            EXPECT_EQ(lists[0].a0, 0x80079738u);
            EXPECT_EQ(lists[0].a1, 0xFFFFFFFFu);
        } else {
            EXPECT_TRUE(lists.empty());
        }
        EXPECT_EQ(of(0x80017984u).size(), (n & 2) ? 2u : 0u) << "markers blink two frames on, two off";
        EXPECT_EQ(of(0x80037E18u).size(), 1u);
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(half(kPhase), 1u);
    EXPECT_EQ(half(kStep), 0u);
    EXPECT_EQ(byte(0x800CE65Eu), 1u);
    EXPECT_EQ(byte(0x8009DD2Cu), 0u);
    EXPECT_EQ(byte(0x8009DD2Bu), 0u);

    // The demonstration and rule 0xFF leave those bytes; the phase is raised
    // from its value; a countdown at 0 on entry keeps falling.
    for (auto [mode, rule] : {std::pair{6u, 0u}, std::pair{4u, 0xFFu}}) {
        set_half(kPhase, 0);
        set_half(kStep, 3);
        set_byte(0x800CE65Eu, 0);
        set_byte(0x8009DD2Cu, 9);
        set_word(kGameMode, mode);
        set_byte(kRule, static_cast<uint8_t>(rule));
        set_word(kCountdown, 1);
        frame();
        EXPECT_EQ(half(kPhase), 1u);
        EXPECT_EQ(byte(0x800CE65Eu), 0u);
        EXPECT_EQ(byte(0x8009DD2Cu), 9u);
    }
    set_half(kPhase, 0);
    set_half(kStep, 3);
    set_word(kCountdown, 0);
    frame();
    EXPECT_EQ(half(kPhase), 0u);
    EXPECT_EQ(static_cast<int32_t>(word(kCountdown)), -1);
}

// ---- Announcements ----------------------------------------------------------------

TEST_F(RunUp, CharactersAreAnnouncedOneByOneWhileTheLoaderIsIdle) {
    const uint8_t names[16] = {9, 8, 7, 0x40, 6, 5, 4, 3, 2, 1, 0x50, 0x51, 0x52, 0x53, 0x54, 0x41};
    for (uint32_t k = 0; k < 16; ++k) set_byte(0x80078CF0u + k, names[k]);
    for (uint32_t k = 0; k < 70; ++k) set_half(0x80080284u + 2 * k, static_cast<uint16_t>(0x2000 + k));
    for (uint32_t k = 14; k < 20; ++k) set_half(0x800802F4u + 2 * k, static_cast<uint16_t>(0x3000 + k));
    set_byte(kCount, 3);
    set_byte(side(0) + 0x15, 14);
    set_byte(side(0) + 0x16, 0x40);
    set_byte(side(1) + 0x16, 0x40);  // position 3
    set_byte(side(1) + 0x17, 2);
    set_byte(side(2) + 0x16, 0x41);  // position 15
    set_byte(side(2) + 0x17, 4);
    const uint32_t want[3] = {0xF06Eu, 0x2000u + 5 * 3 + 2, 0x3000u + 15};
    for (uint32_t i = 0; i < 3; ++i) {
        calls.clear();
        call_routine(0x8001AB90u, i);
        EXPECT_EQ(audio(), (std::vector<uint32_t>{want[i]})) << i;
    }

    calls.clear();
    set_half(kStep, 4);
    set_half(kSub, 9);
    loader_busy = 0;
    frame();  // step 4: character 0
    EXPECT_EQ(audio(), (std::vector<uint32_t>{want[0]}));
    EXPECT_EQ(half(kSub), 0u);
    EXPECT_EQ(half(kStep), 5u);
    loader_busy = 2;
    frame();  // the loader is busy: nothing
    EXPECT_EQ(audio().size(), 1u);
    EXPECT_EQ(of(kMarker).back().a0, 0xD0u);
    EXPECT_EQ(of(kMarker).back().a1, 0xD8u);
    loader_busy = 0x100;  // only the low byte counts
    frame();
    frame();
    EXPECT_EQ(audio(), (std::vector<uint32_t>(want, want + 3)));
    EXPECT_EQ(half(kStep), 5u);
    frame();  // the index reaches the count
    EXPECT_EQ(half(kStep), 6u);
    EXPECT_EQ(audio().size(), 3u);
    loader_busy = 1;
    frame();
    EXPECT_EQ(half(kStep), 6u);
    EXPECT_TRUE(started.empty());
    loader_busy = 0;
    frame();
    EXPECT_EQ(started, (std::vector<uint32_t>{kTaskBody}));
    EXPECT_EQ(half(kStep), 1u);
    EXPECT_EQ(of(0x80045508u).size(), 7u) << "the loading card on every frame of steps 4 to 6";
}

// ---- Entrance ------------------------------------------------------------------------

TEST_F(RunUp, TheEntranceDropsTheOpponentFadesShowsTheTextAndFadesOut) {
    set_half(kStep, 7);
    set_half(kSub, 0);
    set_word(kCountdown, 0);
    set_word(rec(1) + 0x1C, static_cast<uint32_t>(-0x60));
    set_half(0x800CE2B0u, 0x13);
    set_byte(0x800DB056u, 0x85);
    glyphs = 11;
    std::vector<int32_t> heights;
    for (int f = 0; f < 3; ++f) {
        set_word(rec(1), 0x77);
        frame();
        heights.push_back(static_cast<int32_t>(word(rec(1) + 0x1C)));
        EXPECT_EQ(word(rec(1)), 0u);
    }
    EXPECT_EQ(heights, (std::vector<int32_t>{-0x20, 0x20, 0}));
    EXPECT_EQ(half(kSub), 1u) << "landed in the third frame";
    for (int f = 0; f < 10; ++f) frame();
    EXPECT_EQ(half(kSub), 2u);
    EXPECT_EQ(word(0x800CE628u), 0x78u);
    calls.clear();
    frame();
    EXPECT_EQ(of(0x80019084u), (std::vector<Call>{{0x80019084u, 11, 0x26, 0x13, 0x100, of(0x80019084u)[0].s16,
                                                   of(0x80019084u)[0].s20},
                                                  {0x80019084u, 11, 0x26, 0x25, 0x120, of(0x80019084u)[1].s16,
                                                   of(0x80019084u)[1].s20}}));
    EXPECT_EQ(word(0x800CE628u), 0x77u);
    set_word(pad_new(0), 0x40);
    frame();
    EXPECT_EQ(half(kSub), 3u) << "the confirm bit ends the text";
    set_word(pad_new(0), 0);
    std::vector<uint32_t> levels;
    while (half(kStep) == 7) {
        calls.clear();
        frame();
        levels.push_back(of(kDarken).at(0).a1);
        ASSERT_LT(levels.size(), 20u);
    }
    EXPECT_EQ(levels, (std::vector<uint32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 60}));
    EXPECT_EQ(half(kStep), 3u);
    EXPECT_EQ(half(0x800CE2B0u), 0x11u);
    EXPECT_EQ(byte(kPlay + 0x1CDC), 5u);
}

}  // namespace
}  // namespace Tamarind::test
