// The winner screen (game mode 12): the driver's switch over its case stubs
// and the backdrop after every state; the whole screen from its set-up to
// the booking that ends the mode, with each branch of the fade-out; the
// edges of the fade-in, fade-out and booking states; and the backdrop with
// its lights, drawn by the software rasteriser.
#include <gtest/gtest.h>

#include "after_match_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDriver = 0x8001F56Cu, kBackdrop = 0x8001FC4Cu, kFadeIn = 0x8001F878u;
constexpr uint32_t kFadeOut = 0x8001F9F8u, kBooking = 0x8001FAC8u, kSetUp = 0x8001F624u, kVoice = 0x8001F744u;
constexpr uint32_t kFlagByte = 0x800DB05Au, kProgress = kPlay + 0x1C70, kTotal0 = 0x800DCCFCu;
constexpr uint32_t kStateHandlers[6] = {kSetUp, kVoice, kFadeIn, kFadeOut, kBooking, 0x80037714u};

class Winner : public AfterMatch {
protected:
    void SetUp() override {
        AfterMatch::SetUp();
        set_word(kGameMode, 12);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(side(i) + 0x15, static_cast<uint8_t>(2 + i));
            give_parts(rec(i), 0x80160000u + 0x1000u * i, 2);
        }
        // Voice tables by type: state 1's (winner 0, others) and state 2's
        // 6-byte entries (halfword +0 for winner 0, +4 for the others).
        for (uint32_t t = 0; t < 14; ++t) {
            set_half(0x8008032Cu + 2 * t, static_cast<uint16_t>(0x1100 + t));
            set_half(0x80080348u + 2 * t, static_cast<uint16_t>(0x1200 + t));
            set_halves(0x80080364u + 6 * t, {int(0x1300 + t), 0x7777, int(0x1400 + t)});
        }
        for (uint32_t b = 0; b < 4; ++b) set_half(0x80078A04u + 2 * b, static_cast<uint16_t>(1000 * (b + 1)));
    }
    // One frame of the winner screen as game mode 12's entry runs it.
    void winner_frame() { mode_frame(kDriver, 7); }
};

// Each state's handler through its case stub with the play state block,
// then the backdrop at the level the handler left; no handler for 6 or
// more or a negative state.
TEST_F(Winner, TheDriverRunsTheStatesHandlerThenTheBackdrop) {
    for (uint32_t h : kStateHandlers)
        fake(h, [this](CPUState&) { set_byte(kLevel, static_cast<uint8_t>(byte(kLevel) + 3)); });
    fake(kBackdrop);
    for (uint32_t state : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
        calls.clear();
        set_word(kStateWord, state);
        set_byte(kLevel, 0x40);
        call_routine(kDriver, kMainBlock);
        if (state < 6) {
            ASSERT_EQ(calls.size(), 2u) << state;
            EXPECT_EQ(calls[0].target, kStateHandlers[state]);
            EXPECT_EQ(calls[0].a0, kPlay);
            EXPECT_EQ(calls[1].target, kBackdrop);
            EXPECT_EQ(calls[1].a0, 0x43u) << "drawn at the level the state left";
        } else {
            EXPECT_EQ(targets(), (std::vector<uint32_t>{kBackdrop})) << state;
            EXPECT_EQ(calls[0].a0, 0x40u);
        }
        EXPECT_EQ(word(kStateWord), state) << "the driver never changes the state";
    }
}

// Every check of a frame of each state switches away and comes back
// through the resume entry of its address (the cases' returns and the
// tail through the first case's stub).
TEST_F(Winner, EveryCheckOfTheSwitchAndItsStatesCanBeResumed) {
    set_byte(kWinner, 1);
    set_half(kTaskIndex, 2);
    set_half(kTaskStatus + 4, 0x11);
    set_word(pad_new(0), 0x40);
    for (uint32_t state : {0u, 1u, 2u, 3u, 4u, 5u}) {
        set_word(kStateWord, state);
        set_word(kStepWord, state == 2 ? 1 : 0);
        set_byte(kLevel, state == 3 ? 8 : 0x40);
        const SwitchedCall c = switching_call(kDriver, kMainBlock);
        EXPECT_TRUE(c.returned) << state << " " << c.fatal << " " << c.switches.size() << " last " << std::hex
                                << (c.switches.empty() ? 0 : c.switches.back());
        EXPECT_GT(c.switches.size(), 10u) << state;
    }
}

struct Ending {
    uint8_t rule, winner;
    uint32_t counter;
    uint32_t state_after, mode_after;  // after the fade-out's last call
    uint8_t flag_after;
};

// The whole screen: set-up, the task and the voice, the fade-in by 8 with
// the pose, the voice on the 60th call, the confirmation, 16 calls down and
// the 17th's branch; for the ordinary ending the booking then ends the
// mode and game mode 7 follows.
TEST_F(Winner, FromSetUpThroughTheFadesToTheEnding) {
    const Ending endings[] = {
        {0, 1, 0x85, 4, 12, 0x01},  // an ordinary win: state 4
        {2, 1, 0x85, 4, 12, 0x01},  // rule 2 but another winner: state 4, flags kept
        {2, 0, 0x05, 5, 12, 0x05},  // rule 2, winner 0, no unit taken: state 5
        {2, 0, 0x85, 0, 0xE, 0x05}, // rule 2, winner 0, a unit taken: game mode 0xE
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(testing::Message() << "rule " << int(e.rule) << " winner " << int(e.winner));
        calls.clear();
        posted.clear();
        set_word(kGameMode, 12);
        for (uint32_t w : {0x800CE630u, 0x800CE634u, 0x800CE63Cu}) set_word(w, 0);
        set_byte(kRule, e.rule);
        set_byte(kWinner, e.winner);
        set_word(kCounterWord, e.counter);
        set_byte(kFlagByte, 0x01);
        set_byte(kLevel, 0x33);
        set_word(kCountdown, 99);
        set_word(pad_new(0), 0);
        set_byte(side(1) + 0x15, 8);  // a type-8 winner is looked at from the other side

        winner_frame();  // state 0 in one frame
        EXPECT_EQ(word(kStateWord), 1u);
        EXPECT_EQ(byte(kLevel), 0u);
        EXPECT_EQ(of(kTaskStart).at(0).a0, 0x80020A80u);
        EXPECT_EQ(of(0x8002F4CCu).at(0).a0, rec(e.winner));
        EXPECT_EQ(of(0x8002F4CCu).at(0).a1, 0x80130000u + 0x6000u * e.winner);
        EXPECT_EQ(motions().at(0), std::make_pair(rec(e.winner), 0x13Fu));
        EXPECT_EQ(word(0x800CE4B4u), 0xA0u);
        EXPECT_EQ(word(0x800CE4B8u), 0xFFFFFD60u);
        EXPECT_EQ(word(0x800CE4CCu), e.winner == 1 ? 0xFFFFFF80u : 0x100u);
        EXPECT_EQ(word(0x800CE4D0u), 0xD00u);
        EXPECT_EQ(half(kTaskStatus + 2 * half(kTaskIndex)), 0x11u) << "the image task ended in the frame";

        loader_busy = 1;
        winner_frame();  // state 1: the voice
        winner_frame();  // the loader is busy
        EXPECT_EQ(word(kStateWord), 1u);
        loader_busy = 0;
        winner_frame();
        EXPECT_EQ(word(kStateWord), 2u);
        EXPECT_EQ(word(kCountdown), 0u);
        const uint32_t type = byte(side(e.winner) + 0x15);
        EXPECT_EQ(audio(), (std::vector<uint32_t>{e.winner == 0 ? 0x1100 + type : 0x1200 + type, 0x30Bu}));

        // State 2: 16 calls of +8, the 17th poses; confirm on the 70th.
        std::vector<uint32_t> levels;
        calls.clear();
        for (int n = 1; n <= 70; ++n) {
            if (n == 70) set_word(pad_new(0), 0x40);
            winner_frame();
            if (n <= 18) levels.push_back(byte(kLevel));
            EXPECT_EQ(byte(0x800CE4FEu), byte(kLevel)) << "the backdrop's light at the frame's level";
        }
        set_word(pad_new(0), 0);
        for (int n = 0; n < 16; ++n) EXPECT_EQ(levels[n], 8u * (n + 1));
        EXPECT_EQ(levels[16], 0x80u);
        EXPECT_EQ(motions().at(0), std::make_pair(rec(e.winner), 0x12Fu));
        EXPECT_EQ(of(0x800208BCu).size(), 53u) << "the bonus amount from the 18th call on";
        const uint32_t voice = e.winner == 0 ? 0x1300 + type : 0x1400 + type;
        EXPECT_EQ(audio(), (std::vector<uint32_t>{voice, 8u})) << "the voice on the 60th call, confirm sends 8";
        EXPECT_EQ(word(kStateWord), 3u);
        EXPECT_EQ(word(kStepWord), 0u);

        // State 3: 16 calls down, the 17th clears the frame areas and leaves.
        calls.clear();
        for (int n = 1; n <= 16; ++n) {
            winner_frame();
            EXPECT_EQ(byte(kLevel), 0x80u - 8u * n);
        }
        EXPECT_EQ(word(kStateWord), 3u);
        EXPECT_TRUE(of(kClearFrames).empty());
        winner_frame();
        EXPECT_EQ(of(kClearFrames).size(), 1u);
        EXPECT_EQ(word(kStateWord), e.state_after);
        EXPECT_EQ(word(kGameMode), e.mode_after);
        EXPECT_EQ(byte(kFlagByte), e.flag_after);
        EXPECT_EQ(byte(0x800CE4FEu), 0u) << "the backdrop is drawn every frame";
    }
}

// State 4 books the win: the black quad and marker every call; audio 0xF,
// every record released and the three-type task; its end; the loader; the
// award and progress, the total, and the mode's end (game mode 7 next).
TEST_F(Winner, TheBookingWaitsForTheTaskAndTheLoaderThenEndsTheMode) {
    set_word(kStateWord, 4);
    set_byte(kWinner, 0);
    set_byte(kRule, 1);
    set_half(kAward, 500);
    set_word(kTotal0, 1000);
    set_word(kProgress, 0xABCD7FF0u);
    fake(kBackdrop);
    fake(kThreeTypes, [this](CPUState&) {  // it starts a task and keeps its index
        set_half(kTaskIndex, 3);
        set_half(kTaskStatus + 6, 1);
    });
    winner_frame();
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xFu}));
    EXPECT_EQ(of(kReleaseFn).size(), 52u);
    EXPECT_EQ(of(kThreeTypes).size(), 1u);
    winner_frame();
    winner_frame();
    EXPECT_EQ(audio().size(), 1u) << "the task still runs";
    set_half(kTaskStatus + 6, 0x10);
    winner_frame();
    EXPECT_EQ(audio().size(), 1u) << "0x10 is not the end";
    set_half(kTaskStatus + 6, 0x11);
    loader_busy = 2;
    winner_frame();
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xFu, 0x36u, 0xF070u}));
    winner_frame();
    EXPECT_EQ(word(kGameMode), 12u);
    loader_busy = 0;
    winner_frame();
    EXPECT_EQ(half(kAward), 2500u) << "award table entry 1 added";
    EXPECT_EQ(word(kTotal0), 3500u);
    EXPECT_EQ(word(kProgress), 0xABCD0002u) << "progress 0 becomes 2, bits 2..15 cleared";
    EXPECT_EQ(word(kGameMode), 7u);
    EXPECT_EQ(of(kQuad).size(), 7u) << "a black quad every call";
    EXPECT_EQ(of(kMarkerFn).size(), 7u);
}

TEST_F(Winner, TheBookingsProgressRulesAndTheSixteenBitAward) {
    struct Case {
        uint8_t winner, rule;
        uint32_t progress;
        uint16_t award;
        uint32_t progress_after;
        uint16_t award_after;
    } cases[] = {
        {0, 1, 0x00000002u, 10, 0x00000002u, 2010},  // b less than the count: kept
        {0, 1, 0x00000000u, 10, 0x00000002u, 2010},
        {0, 0, 0x00000000u, 10, 0x00000001u, 1010},
        {0, 2, 0x00000001u, 10, 0x00000001u, 3010},  // b of 2 never moves it
        {0, 3, 0xFFFFFFFFu, 0xFFFF, 0xFFFF0003u, 3999}, // the sum wraps at 16 bits
        {2, 0, 0x0001FFFCu, 10, 0x00010000u, 10},    // another winner: only the mask
    };
    for (const Case& c : cases) {
        calls.clear();
        set_word(kStepWord, 2);
        set_word(kModeDone, 0);
        set_byte(kWinner, c.winner);
        set_byte(kRule, c.rule);
        set_word(kProgress, c.progress);
        set_half(kAward, c.award);
        set_word(kTotal0, 0);
        call_routine(kBooking, kPlay);
        EXPECT_EQ(word(kProgress), c.progress_after) << int(c.rule) << " " << std::hex << c.progress;
        EXPECT_EQ(half(kAward), c.award_after);
        EXPECT_EQ(word(kTotal0), c.award_after) << "character 0's award goes into its total";
        EXPECT_EQ(word(kModeDone), 1u);
    }
}

TEST_F(Winner, TheFadeInsEdges) {
    set_word(kStateWord, 2);
    // A level that is no multiple of 8 still rises by 8 and stops past 0x80.
    set_byte(kLevel, 0x7C);
    call_routine(kFadeIn, kPlay);
    EXPECT_EQ(byte(kLevel), 0x84u);
    EXPECT_EQ(word(kStepWord), 0u);
    call_routine(kFadeIn, kPlay);
    EXPECT_EQ(word(kStepWord), 1u);
    // Confirm on the first call of step 1: marker, motion test, 8, state 3.
    calls.clear();
    set_word(rec(0) + 0x54, 0x80160000u);
    set_half(0x80160000u + 0x4A, 0x2000);
    set_word(pad_new(0), 0x40);
    call_routine(kFadeIn, kPlay);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x800208BCu, 0x8002F6C0u, kAudio}));
    EXPECT_EQ(calls[1].a1, 0x30u);
    EXPECT_EQ(word(kStateWord), 3u);
    // A counter already past 60 sends no voice; the entry of a negative type
    // lies below the table, and winners other than 0 take halfword +4.
    calls.clear();
    set_word(kStepWord, 5);
    set_word(kCountdown, 61);
    call_routine(kFadeIn, kPlay);
    EXPECT_TRUE(calls.empty());
    set_byte(kWinner, 7);
    set_byte(0x800DCB79u + 24 * 7, 0xFE);
    set_half(0x80080364u - 12 + 4, 0x1EE7);
    set_word(kCountdown, 59);
    call_routine(kFadeIn, kPlay);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1EE7u}));
}

TEST_F(Winner, TheFadeOutEndsEvenFromALevelThatIsNoMultipleOfEight) {
    // The guest's byte would wrap from 4 to 0xFC and never reach 0; a level
    // below 8 becomes 0 instead.
    set_word(kStateWord, 3);
    set_byte(kLevel, 0x84);
    std::vector<uint32_t> levels;
    for (int n = 0; n < 40 && word(kStateWord) == 3; ++n) {
        call_routine(kFadeOut, kPlay);
        levels.push_back(byte(kLevel));
    }
    ASSERT_EQ(levels.size(), 18u);
    EXPECT_EQ(levels[15], 4u);
    EXPECT_EQ(levels[16], 0u);
    EXPECT_EQ(word(kStateWord), 4u);
    // A call that finds 8 stores 0 and nothing else.
    calls.clear();
    set_word(kStateWord, 3);
    set_byte(kLevel, 8);
    call_routine(kFadeOut, kPlay);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(byte(kLevel), 0u);
    EXPECT_EQ(word(kStateWord), 3u);
}

// ---- The backdrop ------------------------------------------------------------

class Backdrop : public Winner {
protected:
    void SetUp() override {
        Winner::SetUp();
        // The gradient quad as the primitive builder makes it: 36 bytes,
        // corners (0, 0)..(0x200, 0xF0), in entry 255 of table B.
        fake(kQuad, [this](CPUState& c) {
            const uint32_t p = word(kFreePacket), sp = c.gpr[PSX_REG_SP];
            const uint32_t top = c.gpr[PSX_REG_A0] | c.gpr[PSX_REG_A1] << 8 | c.gpr[PSX_REG_A2] << 16;
            const uint32_t bottom = (c.gpr[PSX_REG_A3] & 0xFF) | (word(sp + 16) & 0xFF) << 8 | (word(sp + 20) & 0xFF) << 16;
            const uint32_t entry = word(0x8010E9F4u) + 0x3FC;
            set_word(p, 0x08000000u | (word(entry) & 0xFFFFFF));
            set_word(entry, (word(entry) & 0xFF000000u) | (p & 0xFFFFFF));
            const uint32_t v[8] = {0x38000000u | top, 0, 0x00000000u | top, 0x200, bottom, 0x00F00000u, bottom, 0x00F00200u};
            for (uint32_t k = 0; k < 8; ++k) set_word(p + 4 + 4 * k, v[k]);
            set_word(kFreePacket, p + 36);
        });
    }
    // Texture pages 0x9D (832, 256) and 0x9A (640, 256) with 8-bit texels,
    // 0x1B (704, 256) with 4-bit ones, and their six palettes.
    void put_textures() {
        vram_fill(832, 256, 128, 256, [](int x, int y) {
            const int u = 2 * (x - 832);
            return uint16_t(((u / 16 + (y - 256) / 16) & 7) * 0x0101 + 0x0100 * ((y >> 6) & 1));
        });
        vram_fill(640, 256, 128, 256, [](int x, int) { return uint16_t((((x - 640) / 4) & 0xF) * 0x1111 & 0x0F0F); });
        vram_fill(704, 256, 64, 256, [](int x, int y) { return uint16_t(((x + y) & 3) ? 0x1234 : 0x4321); });
        auto palette = [](int x, int y, int r0, int g0, int b0) {
            vram_fill(x, y, 256, 1, [=](int i, int) {
                const int k = (i - x) & 15;
                return rgb15(std::min(255, r0 + 12 * k), std::min(255, g0 + 9 * k), std::min(255, b0 + 6 * k));
            });
        };
        palette(0, 244, 60, 20, 20);
        palette(0, 245, 20, 60, 20);
        palette(0, 511, 20, 20, 90);
        palette(0, 510, 80, 80, 10);
        palette(448, 240, 160, 40, 160);
        palette(448, 241, 40, 160, 160);
    }
    std::vector<uint32_t> draw_at(uint8_t level) {
        start_drawing();
        put_textures();
        clear_table(kOtB, 256);
        set_word(kFreePacket, 0x800CEF8Cu);
        set_byte(kLevel, level);
        call_routine(kBackdrop, level);
        send_chain(kOtB + 4 * 255);
        return picture();
    }
};

TEST_F(Backdrop, ThirteenQuadsTheGradientAndTheLightsFollowTheLevel) {
    set_word(kFreePacket, 0x800CEF8Cu);
    // Whatever was in packet memory stays in the never-written halfwords.
    for (uint32_t o = 0; o < 600; o += 4) set_word(0x800CEF8Cu + o, 0x5A5A5A5Au);
    clear_table(kOtB, 256);
    set_byte(kLevel, 0x80);
    call_routine(kBackdrop, 0x80);
    EXPECT_EQ(word(kFreePacket), 0x800CEF8Cu + 520 + 36);
    for (uint32_t q = 0; q < 13; ++q) {
        const uint32_t p = 0x800CEF8Cu + 40 * q;
        EXPECT_EQ(word(p + 4), 0x2C808080u) << q;
        EXPECT_EQ(half(p + 30), 0x5A5Au);
        EXPECT_EQ(half(p + 38), 0x5A5Au);
    }
    // Entry 0 holds quads 13, 12, 11, 10, 9, 2, 1 from the head; entry 1
    // quads 8 down to 3.
    std::vector<uint32_t> e0, e1;
    for (uint32_t a = word(kOtB) & 0xFFFFFF; a != 0xFFFFFF; a = word(0x80000000u | a) & 0xFFFFFF)
        e0.push_back(((0x80000000u | a) - 0x800CEF8Cu) / 40 + 1);
    for (uint32_t a = word(kOtB + 4) & 0xFFFFFF; a != (kOtB & 0xFFFFFF); a = word(0x80000000u | a) & 0xFFFFFF)
        e1.push_back(((0x80000000u | a) - 0x800CEF8Cu) / 40 + 1);
    EXPECT_EQ(e0, (std::vector<uint32_t>{13, 12, 11, 10, 9, 2, 1}));
    EXPECT_EQ(e1, (std::vector<uint32_t>{8, 7, 6, 5, 4, 3}));
    EXPECT_EQ(word(0x800CE4DCu), 60u);
    EXPECT_EQ(word(0x800CE4E8u), 0xFFFFFCABu);
    EXPECT_EQ(word(0x800CE4F4u), 0xFFFFFFCEu);
    EXPECT_EQ(byte(0x800CE4E4u), 224u);
    EXPECT_EQ(byte(0x800CE4FEu), 0x80u);
    const Call bg = of(0x8005E19Cu).at(0);
    EXPECT_EQ(bg.a0, 0x800u);
    EXPECT_EQ(of(0x80016078u).at(0).a0, 0x800CE4A8u);

    // Level 0xFF: the shares pass 255 and keep their low byte.
    calls.clear();
    set_byte(kLevel, 0xFF);
    call_routine(kBackdrop, 0xFF);
    const Call g = of(kQuad).at(0);
    EXPECT_EQ(g.a0, (0xFFu * 152 / 128) & 0xFF);
    EXPECT_EQ(g.a1, (0xFFu * 184 / 128) & 0xFF);
    EXPECT_EQ(g.a2, 0xFCu);
    EXPECT_EQ(g.a3, 0xFCu);
    EXPECT_EQ(g.s16, 0xFCu);
    EXPECT_EQ(g.s20, 0xFCu);
    EXPECT_EQ(byte(0x800CE4E4u), (0xFFu * 224 / 128) & 0xFF);
    EXPECT_EQ(of(0x8005E19Cu).at(0).a0, 0xFF0u);
}

TEST_F(Backdrop, AtFullLevelItMatchesItsPicture) {
    const std::vector<uint32_t> drawn = draw_at(0x80);
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/winner_backdrop_full.png", 0, 0.0);
}

TEST_F(Backdrop, AtLevelZeroEverythingIsBlack) {
    const std::vector<uint32_t> drawn = draw_at(0);
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/winner_backdrop_black.png", 0, 0.0);
    for (uint32_t p : drawn) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace Tamarind::test
