// The ways out of a match's rounds: round-end step 6 (the last-ranked spin
// away, game mode 0xB), round-end step 7 (the choice after the last round,
// its bar drawn by the software rasteriser) and the scene teardown.
#include <gtest/gtest.h>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "generated/game/screens/screen_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kRelease = 0x8002F88Cu, kGlobal = 0x8002F6C0u, kMatrix = 0x800632E0u;
constexpr uint32_t kTeardown = 0x8001EA6Cu, kChoiceWord = 0x800DB1D4u;

class RoundExit : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        set_half(kPhase, 2);
        set_byte(kCount, 4);
        set_byte(kLastRound, 2);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
            set_byte(side(i) + 0x15, static_cast<uint8_t>(i + 1));
            set_byte(kPorts + i, static_cast<uint8_t>(i));
            set_half(kAward + 2 * i, static_cast<uint16_t>(100 * i));
            give_parts(rec(i), 0x80160000u + 0x1000u * i, 3);
            for_parts(rec(i), [this](uint32_t p) { set_byte(p + 0x30, 0x10); });
        }
    }
    std::vector<uint32_t> released() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kRelease)) out.push_back(c.a0);
        return out;
    }
    std::vector<uint32_t> removing() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kGlobal))
            if (c.a1 == 0x29) out.push_back(c.a0);
        return out;
    }
};

TEST_F(RoundExit, TheWorstRankedCharactersAreRemovedHighestIndexFirst) {
    struct Case {
        uint8_t count, rule;
        std::vector<uint8_t> ranks;
        std::vector<uint32_t> removed;
    } cases[] = {
        {4, 0, {0, 2, 3, 3}, {rec(3)}},
        {4, 1, {0, 2, 3, 3}, {rec(3), rec(2)}},   // the second pass takes the other
        {4, 2, {0, 3, 1, 2}, {rec(1), rec(3)}},
        {4, 0, {3, 1, 1, 0}, {rec(2)}},           // character 0 is not looked at for the worst
        {1, 0, {0, 9, 9, 9}, {rec(0)}},           // alone: rank 0, and the pick reaches character 0
        {3, 5, {1, 1, 1, 0}, {rec(2), rec(1)}},
    };
    for (const Case& c : cases) {
        calls.clear();
        set_half(kStep, 6);
        set_half(kSub, 0);
        set_byte(kCount, c.count);
        set_byte(kRule, c.rule);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(kRank + i, c.ranks[i]);
            set_byte(rec(i) + 0x61, 0);
            set_byte(side(i) + 0x15, static_cast<uint8_t>(i + 1));
        }
        randoms = {0x1ABC, 0x2DEF};
        frame();
        EXPECT_EQ(removing(), c.removed) << int(c.count) << " rule " << int(c.rule);
        const uint32_t r = c.removed[0];
        const uint32_t i = (r - kRecords) / 0x80;
        EXPECT_EQ(static_cast<int32_t>(word(r + 0x1C)), -0x180);
        EXPECT_EQ(half(r + 0x5C), 0xABCu) << "a random yaw; the spinning starts next frame";
        EXPECT_EQ(byte(side(i) + 0x15), 0xFFu);
        EXPECT_EQ(half(kSub), 1u);
        EXPECT_EQ(word(kCountdown), 59u) << "the end test ran in the same frame";
    }
}

TEST_F(RoundExit, TypeFourteenNotRankedFirstTakesMotion3FOnTheFirstFrame) {
    set_half(kStep, 6);
    set_byte(side(1) + 0x15, 14);
    set_byte(side(2) + 0x15, 14);
    for (uint32_t i = 0; i < 4; ++i) set_byte(kRank + i, i == 1 ? 0 : 1);
    randoms = {0x0D, 0, 0};
    frame();
    const std::vector<Call> g = of(kGlobal);
    ASSERT_GE(g.size(), 1u);
    EXPECT_EQ(g[0].a0, rec(2));
    EXPECT_EQ(g[0].a1, 0x3Fu);
    EXPECT_EQ(of(0x8002F720u).at(0).a1, 5u) << "at random frame 0x0D & 7";
}

TEST_F(RoundExit, ThePickedSpinShrinkAndGoThenModeBFollows) {
    set_half(kStep, 6);
    set_byte(kRule, 0);
    for (uint32_t i = 0; i < 4; ++i) set_byte(kRank + i, static_cast<uint8_t>(i));
    set_word(kFrameCounter, 0);
    frame();  // frame counter 1: picks character 3
    ASSERT_EQ(removing(), (std::vector<uint32_t>{rec(3)}));
    int odd_frames = 0, frames = 1;
    while (half(kSub) == 1) {
        calls.clear();
        const uint16_t yaw = half(rec(3) + 0x5C);
        frame();
        ++frames;
        if (word(kFrameCounter) & 1) ++odd_frames;
        if (half(kSub) == 1) {
            EXPECT_EQ(half(rec(3) + 0x5C), static_cast<uint16_t>(yaw + 0x100));
            EXPECT_EQ(of(kMatrix).size(), 1u);
        }
        ASSERT_LT(frames, 70);
    }
    EXPECT_EQ(odd_frames, 15) << "0x10 down to 2 in 14 odd frames, released on the 15th";
    EXPECT_EQ(released(), (std::vector<uint32_t>{rec(3)}));
    EXPECT_EQ(half(kSub), 2u);
    // Sub-state 2 only waits for the countdown.
    while (word(kGameMode) != 0xB) {
        calls.clear();
        frame();
        ++frames;
        ASSERT_LT(frames, 70);
    }
    EXPECT_EQ(frames, 61) << "the first frame, then 60 of the countdown";
    EXPECT_EQ(audio(), (std::vector<uint32_t>{7}));
    EXPECT_EQ(released(), (std::vector<uint32_t>{rec(0), rec(1), rec(2), rec(3)}));
    EXPECT_EQ(of(0x800141A4u).size(), 1u);
    EXPECT_EQ(byte(kStage), 1u);
    EXPECT_EQ(word(kResultNode), kNodes);
    EXPECT_EQ(half(kNodes + 0xC), 8u);
}

TEST_F(RoundExit, TheConfirmBitEndsStepSixAtOnceAndAnEmptyPoolIsNotWrittenThrough) {
    set_half(kStep, 6);
    set_word(pad_new(0), 0x40);
    pool_empty = true;
    set_half(0xC, 0x5A5A);
    set_word(kResultNode, 0x12345678u);
    frame();
    EXPECT_EQ(word(kGameMode), 0xBu);
    EXPECT_EQ(word(kResultNode), 0u);
    EXPECT_EQ(half(0xC), 0x5A5Au) << "nothing stored through a null node";
}

// ---- The choice after the last round ----------------------------------------

class Choice : public RoundExit {
protected:
    void SetUp() override {
        RoundExit::SetUp();
        set_half(kStep, 7);
        set_half(kSub, 0);
        set_word(kChoiceWord, 0);
        glyphs = 7;
    }
    void press(uint32_t port, uint32_t bits) {
        for (uint32_t k = 0; k < 8; ++k) set_word(pad_new(k), 0);
        set_word(pad_new(port), bits);
    }
};

TEST_F(Choice, TheBarFollowsThePadsAndTheRowsAreDrawn) {
    const uint32_t packet = word(kFreePacket);
    frame();
    EXPECT_EQ(word(kFreePacket), packet + 16);
    EXPECT_EQ(byte(packet + 3), 3u);
    EXPECT_EQ(byte(packet + 7), 0x62u) << "a flat rectangle, semi-transparent";
    EXPECT_EQ(word(packet + 4) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(word(packet + 8), 0x00680048u);
    EXPECT_EQ(word(packet + 12), 0x000F00B0u);
    EXPECT_EQ(word(kOtA + 4) & 0xFFFFFFu, packet & 0xFFFFFFu) << "linked into entry 1 of table A";
    const std::vector<Call> rows = of(0x80019084u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Call{0x80019084u, 7, 0x68, 0x68, 0, rows[0].s16, rows[0].s20}));
    EXPECT_EQ(rows[1], (Call{0x80019084u, 7, 0x80, 0x80, 0x10, rows[1].s16, rows[1].s20}));
    EXPECT_EQ(of(0x80048AE4u).at(0).a0, 4u);
    EXPECT_EQ(of(0x80046A18u).size(), 4u);

    std::vector<uint32_t> choices;
    for (uint32_t bits : {0x1000u, 0x4000u, 0u, 0x5000u, 0x5000u, 0x4040u}) {
        press(2, bits);
        calls.clear();
        frame();
        choices.push_back(word(kChoiceWord));
    }
    EXPECT_EQ(choices, (std::vector<uint32_t>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(audio(), (std::vector<uint32_t>{9, 0x1003})) << "0x40 with 0x5000: only the confirmation";
    EXPECT_EQ(half(kSub), 1u) << "the first row confirmed";

    // Pads of ports nobody plays on do nothing; with no characters no pad
    // word is read.
    set_half(kSub, 0);
    set_word(kChoiceWord, 0);
    press(6, 0x1000);
    frame();
    EXPECT_EQ(word(kChoiceWord), 0u);
    set_byte(kCount, 0);
    press(0, 0x1000);
    calls.clear();
    frame();
    EXPECT_EQ(word(kChoiceWord), 0u);
    EXPECT_TRUE(of(0x80046A18u).empty());
}

TEST_F(Choice, TheSecondRowCarriesSixWordsAndTearsTheSceneDown) {
    for (uint32_t w = 0; w < 6; ++w) set_word(0x800DB060u + 4 * w, 0xC0DE0000u + w);
    set_word(kChoiceWord, 1);
    press(0, 0x40);
    set_half(0x800CE2B0u, 7);
    frame();
    for (uint32_t w = 0; w < 6; ++w) EXPECT_EQ(word(kPlay + 0x1C6C + 4 * w), 0xC0DE0000u + w);
    std::vector<uint32_t> all;
    for (uint32_t k = 0; k < 52; ++k) all.push_back(rec(k));
    EXPECT_EQ(released(), all);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF, 0x36, 0x1003}));
    EXPECT_EQ(word(kGameMode), 1u);
    EXPECT_EQ(word(kChoiceWord), 1u) << "stored after the teardown all the same";
    EXPECT_EQ(half(0x800CE2B0u), 0u);
}

TEST_F(Choice, TheFirstRowLoadsTheNextMatchAndGivesNewTypes) {
    set_word(0x800DB064u, 0x3u | (1u << (2 + 0)) | (1u << (2 + 5)));  // types 0 and 5 excluded
    set_half(kControls + 20 * 1 + 6, 0xFFFF);                        // character 1 plays from a pad
    set_byte(side(1) + 0x15, 0xFF);
    press(1, 0x40);
    frame();
    EXPECT_EQ(half(kSub), 1u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{9, 0x1003}));
    // The first row blinks once chosen.
    calls.clear();
    press(1, 0);
    loader_busy = 2;
    set_word(kFrameCounter, 0);  // the frame makes it 1: bit 1 clear
    frame();
    EXPECT_EQ(of(0x80019084u).size(), 1u);
    EXPECT_TRUE(started.empty()) << "waits for the loader";
    loader_busy = 0;
    frame();
    EXPECT_EQ(started, (std::vector<uint32_t>{0x8004B004u}));
    EXPECT_EQ(half(kTaskIndex), 0u);
    EXPECT_EQ(half(kSub), 2u);
    frame();
    EXPECT_EQ(half(kSub), 2u) << "the task has not ended";
    set_half(kTaskStatus, 0x11);
    calls.clear();
    frame();
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF070}));
    EXPECT_EQ(half(kSub), 3u);
    loader_busy = 1;
    calls.clear();
    frame();
    EXPECT_TRUE(released().empty());
    loader_busy = 0;
    randoms = {0, 0, 0};
    calls.clear();
    frame();
    EXPECT_EQ(released(), (std::vector<uint32_t>{rec(0), rec(1), rec(2), rec(3)}));
    EXPECT_EQ(byte(side(1) + 0x15), 0x00u) << "a pad character's 0xFF becomes 0";
    // Computer characters: the first clear types in turn, each added to the mask.
    EXPECT_EQ(byte(side(0) + 0x15), 1u);
    EXPECT_EQ(byte(side(2) + 0x15), 2u);
    EXPECT_EQ(byte(side(3) + 0x15), 3u);
    std::vector<uint32_t> masks;
    for (const Call& c : of(0x8004C980u)) masks.push_back(c.a0);
    EXPECT_EQ(masks, (std::vector<uint32_t>{0x21, 0x23, 0x27}));
    EXPECT_EQ(word(kResultNode), kNodes);
    EXPECT_EQ(half(kNodes + 0xC), 8u);
    EXPECT_EQ(of(0x80018D84u).at(0).a0, 0x80079FA4u);
    EXPECT_EQ(of(0x80023C20u).at(0).a0, 0x80023C54u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x32, 0x101}));
    EXPECT_EQ(word(kGameMode), 3u);
    EXPECT_EQ(word(kStateWord), 4u);
}

TEST_F(Choice, TheTeardownReleasesEverythingThenAsksForTheTitle) {
    call_routine(kTeardown);
    std::vector<uint32_t> t = targets();
    ASSERT_EQ(t.size(), 52u + 4u);
    for (uint32_t k = 0; k < 52; ++k) EXPECT_EQ(calls[k].a0, rec(k));
    EXPECT_EQ(std::vector<uint32_t>(t.begin() + 52, t.end()),
              (std::vector<uint32_t>{0x800141A4u, 0x80024ECCu, 0x80024ECCu, 0x8001205Cu}));
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF, 0x36}));
    EXPECT_EQ(word(kGameMode), 1u);
}

// The bar of the choice drawn by the software rasteriser: the frame's
// ordering table sent to the GPU as a linked list would send it.
TEST_F(Choice, TheBarIsDrawnOverTheSecondRow) {
    gr_set_backend(0);
    sw_renderer_set_scale(1);
    sw_set_faithful_authority(0);
    sw_set_texture_filter(0);
    gpu_reset_state(1);
    auto gp0 = [](uint32_t w) { psx_write_word(0x1F801810u, w); };
    for (uint32_t w : {0xE1000400u, 0xE2000000u, 0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u,
                       0xE6000000u})
        gp0(w);
    gp0(0x02404040u);
    gp0(0);
    gp0(240u << 16 | 320u);
    gp0(0x02A06030u);  // a lighter band under the bar's right end
    gp0(0x007800C0u);
    gp0(0x00200040u);
    // Table A of four entries, each naming the one below, entry 0 ending it.
    set_word(kOtA, 0x00FFFFFFu);
    for (uint32_t e = 1; e < 4; ++e) set_word(kOtA + 4 * e, (kOtA + 4 * (e - 1)) & 0xFFFFFFu);
    set_word(kChoiceWord, 1);
    frame();
    for (uint32_t a = kOtA + 12, guard = 0; (a & 0xFFFFFFu) != 0xFFFFFFu && guard < 64; ++guard) {
        const uint32_t w = word(a);
        for (uint32_t n = 0; n < (w >> 24); ++n) gp0(word(a + 4 + 4 * n));
        a = 0x80000000u | (w & 0xFFFFFFu);
    }
    std::vector<uint32_t> drawn(320 * 240);
    sw_render_display(drawn.data(), 320 * 4, 0, 0, 320, 240);
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/round_choice_bar.png", 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
