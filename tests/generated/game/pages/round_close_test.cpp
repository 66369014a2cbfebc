// The round-end screen (game mode entry 0x8001259C): the camera sequence
// from its set-up through the fade and the camera's arrival to the wait,
// the award and the release, then the mode's end; the rise sequence; the
// award's table of amounts; the countdown's and the confirm button's
// edges; the per-frame pass; every check resumed. The light fade step, the
// amount display (drawn by the software rasteriser), the image-loading
// task on a real thread and the scene reset.
#include <gtest/gtest.h>

#include "pages_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHandler = 0x80020BC8u, kEntry = 0x8001259Cu, kFade = 0x80021174u, kAmount = 0x800208BCu;
constexpr uint32_t kImageTask = 0x80020A80u, kSceneReset = 0x80020B58u;
constexpr uint32_t kCameraAim = 0x8001D904u, kSequence = kPlay + 0x1CD5, kSelector = kPlay + 0x1C4C;
constexpr uint32_t kTotal = kPlay + 0x1C60, kAwardFlags = 0x800DCD0Cu, kAmounts = 0x80078D04u;
constexpr uint32_t kRelease = 0x8002F88Cu, kReleaseLists = 0x800141A4u, kLightFlags = 0x800DB0E4u;
constexpr uint32_t kPass[5] = {0x80037E18u, 0x8002FB50u, 0x8001A10Cu, 0x80034AFCu, 0x80043EB8u};

class RoundClose : public PagesMachine {
protected:
    void SetUp() override {
        PagesMachine::SetUp();
        unstub(kAmount);
        unstub(kImageTask);
        for (uint32_t t : {kCameraAim, 0x8002BBB8u, 0x80044E34u, 0x8001D0F4u, 0x8001A10Cu}) fake(t);
        give_parts(rec(0), 0x80160000u, 2);
        give_parts(rec(1), 0x80161000u, 2);
        set_word(kGameMode, 11);
    }
    // One frame through the mode entry, its packets from the start of the
    // packet area.
    void frame() {
        set_word(kFreePacket, 0x800CEF8Cu);
        task_frame([this] { call_routine(kEntry); });
    }
    // The camera arrives at the call numbered `at` (from 1).
    void camera_arrives_at(int at) {
        fake(kCameraAim, [this, at](CPUState& c) { c.gpr[PSX_REG_V0] = static_cast<int>(of(kCameraAim).size()) >= at; });
    }
    std::vector<uint32_t> released() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kRelease)) out.push_back(c.a0);
        return out;
    }
};

// Camera sequence: state 0 shows character 1's parts and sets the camera
// word; state 2 fades and moves the camera until it arrives (3 frames),
// then character 0's own motion 1 and 450 frames of wait; the first camera
// finish awards nothing but sets the award bit; the scene is released and
// the mode ends the frame after, selecting mode 14.
TEST_F(RoundClose, TheCameraSequenceWaitsAwardsReleasesAndEnds) {
    camera_arrives_at(3);
    set_byte(kSequence, 0);
    set_byte(kSelector, 2);
    set_half(kAmounts + 4, 7);
    set_half(kTotal, 100);
    set_half(kAwardFlags, 0x10);
    set_word(0x80161000u + 0x68, 0);  // character 1's first part: bit 31 clear, so its parts are toggled
    frame();
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x30B}));
    EXPECT_EQ(of(0x8002F7D0u).at(0).a0, rec(1));
    EXPECT_EQ(word(0x800CE4D4u), 100u);
    EXPECT_EQ(word(kPlay + 0x1C70) & 3u, 3u);
    EXPECT_EQ(half(0x800CE2B0u) & 2u, 2u);
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(word(kStateWord), 99u);
    EXPECT_EQ(word(kCountdown), 450u);
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(0), 1}}));
    EXPECT_EQ(of(0x80016154u).size(), 45u) << "three frames of the fade step's fifteen bytes";
    int waited = 0;
    while (word(kStateWord) == 99 && waited < 500) {
        frame();
        ++waited;
    }
    EXPECT_EQ(waited, 450) << "the frame that reaches 0 finishes";
    EXPECT_EQ(word(kStateWord), 100u);
    EXPECT_EQ(half(kTotal), 100u) << "the first camera finish awards nothing";
    EXPECT_EQ(half(kAwardFlags), 0x11u);
    EXPECT_EQ(released().size(), 52u);
    EXPECT_EQ(released().front(), rec(0));
    EXPECT_EQ(released().back(), rec(51));
    EXPECT_EQ(of(kReleaseLists).size(), 1u);
    EXPECT_EQ(half(0x800CE2B0u), 0u);
    EXPECT_EQ(audio().back(), 0xFu);
    EXPECT_EQ(word(kGameMode), 11u);
    frame();
    EXPECT_EQ(word(kGameMode), 14u) << "the mode-done frame selects mode 14";
    EXPECT_EQ(word(kStateWord), 0u);
}

// Rise sequence: character 1 climbs 32 a frame until it is above -6143,
// then character 0's motion 50, 150 frames; each frame the character pass
// runs with the sequence byte at 0, which is 1 afterwards.
TEST_F(RoundClose, TheRiseSequenceLiftsCharacterOneThenWaits) {
    set_byte(kSequence, 1);
    set_word(rec(1) + 0x1C, static_cast<uint32_t>(-6000));
    std::vector<uint8_t> sequence_at_pass;
    fake(0x8001D0F4u, [this, &sequence_at_pass](CPUState&) { sequence_at_pass.push_back(byte(kSequence)); });
    frame();
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x30D}));
    const Call effect = of(0x80044E34u).at(0);
    EXPECT_EQ(effect.a0, rec(1));
    EXPECT_EQ(effect.a1, 0xF7u);
    EXPECT_EQ(effect.a2, 2u);
    EXPECT_EQ(byte(kPlay + 0x1CDC), 7u);
    int frames = 0;
    while (word(kStateWord) == 1 && frames < 20) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 6) << "-6000 -> -6144 in 5 steps, the 6th frame ends the rise";
    EXPECT_EQ(static_cast<int32_t>(word(rec(1) + 0x1C)), -6160);
    EXPECT_EQ(word(kStateWord), 99u);
    EXPECT_EQ(word(kCountdown), 150u);
    EXPECT_EQ(sequence_at_pass, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(byte(kSequence), 1u);
    EXPECT_EQ(motions().back(), (std::pair<uint32_t, uint32_t>{rec(0), 0x100 + 50}));
    EXPECT_EQ(motions().front(), (std::pair<uint32_t, uint32_t>{rec(0), 0x100 + 27}));
    EXPECT_EQ(word(rec(1) + 0x20), 0x1000u);
    EXPECT_EQ(half(0x80161000u + 0x22), 0x1000u);
    // The wait of the rise sequence neither fades nor blinks.
    calls.clear();
    set_word(kFrameCounter, 7);
    frame();
    EXPECT_TRUE(of(0x80016154u).empty());
    EXPECT_TRUE(of(kSpritesFn).empty());
    EXPECT_EQ(word(kCountdown), 149u);
}

struct Award {
    uint8_t sequence;
    uint16_t flags, amount, total;
    uint16_t total_after, flags_after;
};

TEST_F(RoundClose, TheFinishAwardsTheAmountOrHalfOfIt) {
    const Award awards[] = {
        {0, 1, 7, 100, 103, 1},          {0, 1, 0x8001, 0, 0xC001, 1}, {0, 1, 1, 5, 5, 1},
        {0, 1, 0xFFFF, 5, 5, 1},         {0, 0, 500, 5, 5, 1},         {1, 0, 0xFFFF, 1, 0, 0},
        {1, 1, 7, 0xFFFE, 5, 1},
    };
    for (const Award& a : awards) {
        set_byte(kSequence, a.sequence);
        set_byte(kSelector, 5);
        set_half(kAmounts + 10, a.amount);
        set_half(kTotal, a.total);
        set_half(kAwardFlags, a.flags);
        set_word(kStateWord, 99);
        set_word(kCountdown, 1);
        call_routine(kHandler);
        EXPECT_EQ(half(kTotal), a.total_after) << a.sequence << " " << a.amount;
        EXPECT_EQ(half(kAwardFlags), a.flags_after) << a.sequence << " " << a.amount;
        EXPECT_EQ(word(kStateWord), 100u);
    }
}

// The wait's edges: a countdown of 1 finishes in that frame; the confirm
// bit finishes at once after the countdown's step; the camera sequence's
// wait fades and blinks on frames with bit 3 of the counter.
TEST_F(RoundClose, TheCountdownAndTheConfirmBitEndTheWait) {
    set_byte(kSequence, 0);
    set_word(kStateWord, 99);
    set_word(kCountdown, 5);
    set_word(kFrameCounter, 8);
    call_routine(kHandler);
    EXPECT_EQ(word(kCountdown), 4u);
    EXPECT_EQ(word(kStateWord), 99u);
    EXPECT_EQ(of(0x80016154u).size(), 15u) << "the fade step's fifteen bytes";
    const std::vector<Call> blink = of(kSpritesFn);
    ASSERT_EQ(blink.size(), 1u);
    EXPECT_EQ(blink[0].a0, 0x80079B58u);
    EXPECT_EQ(blink[0].a1, 3u);
    EXPECT_EQ(blink[0].a2, kOtA);
    calls.clear();
    set_word(kFrameCounter, 7);
    set_word(pad_new(0), 0x40);
    call_routine(kHandler);
    EXPECT_TRUE(of(kSpritesFn).empty());
    EXPECT_EQ(word(kCountdown), 3u) << "decreased before the confirm bit is looked at";
    EXPECT_EQ(word(kStateWord), 100u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF}));
}

// Any state outside 0, 1, 2 and 99 sets the mode-done word; the pass runs
// in every frame and clears the first word of the active records.
TEST_F(RoundClose, OtherStatesEndTheModeAndThePassAlwaysRuns) {
    for (uint32_t state : {3u, 0xFFFFFFFFu, 100u, 98u}) {
        calls.clear();
        set_word(kModeDone, 0);
        set_word(kStateWord, state);
        for (uint32_t i = 0; i < 5; ++i) set_word(rec(i), 0x77);
        set_byte(kCount, 3);
        call_routine(kHandler);
        EXPECT_EQ(word(kModeDone), 1u) << state;
        EXPECT_EQ(word(kStateWord), state);
        EXPECT_EQ(targets(), std::vector<uint32_t>(std::begin(kPass), std::end(kPass)));
        EXPECT_EQ(of(0x8001A10Cu).at(0).a0, kPlay);
        for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(word(rec(i)), i < 3 ? 0u : 0x77u) << i;
    }
    set_byte(kCount, 0);
    set_word(rec(0), 0x77);
    call_routine(kHandler);
    EXPECT_EQ(word(rec(0)), 0x77u);
}

TEST_F(RoundClose, EveryCheckOfEachStateCanBeResumed) {
    camera_arrives_at(1);
    struct Case {
        uint32_t state;
        uint8_t sequence;
        int32_t y;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, -100}, {1, 1, -7000}, {2, 0, 0}, {99, 0, 0}, {99, 1, 0}, {7, 0, 0}};
    for (const Case& c : cases) {
        set_word(kStateWord, c.state);
        set_byte(kSequence, c.sequence);
        set_word(rec(1) + 0x1C, static_cast<uint32_t>(c.y));
        set_word(kCountdown, 1);
        set_word(kFrameCounter, 8);
        set_byte(kCount, 2);
        const SwitchedCall r = switching_call(kHandler);
        EXPECT_TRUE(r.returned) << c.state << " " << r.fatal;
        EXPECT_GT(r.switches.size(), 5u) << c.state;
    }
}

// ---- Light fade step -------------------------------------------------------------

TEST_F(RoundClose, TheLightFadeSettlesWithinSixtyFourCalls) {
    const uint32_t bytes[15] = {0x800DB0E8u, 0x800DB0E9u, 0x800DB0EAu, 0x800DB0ECu, 0x800DB0EDu,
                                0x800DB0EEu, 0x800DB0F0u, 0x800DB0F1u, 0x800DB0F2u, 0x800DB0F4u,
                                0x800DB0F5u, 0x800DB0F6u, 0x800CE4E4u, 0x800CE4E5u, 0x800CE4E6u};
    const uint8_t targets_[15] = {0x80, 0x80, 0xFF, 0x80, 0x80, 0xFF, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0, 0xE0, 0xE0};
    const uint8_t start[15] = {0xFF, 0x7E, 0x00, 0x80, 0x84, 0xFB, 0x00, 0xFF, 0x10, 0x00, 0xFF, 0x80, 0x00, 0xE3, 0xFF};
    for (uint32_t k = 0; k < 15; ++k) set_byte(bytes[k], start[k]);
    // The fourth byte of each slot is never touched.
    for (uint32_t a : {0x800DB0EBu, 0x800DB0EFu, 0x800DB0F3u, 0x800DB0F7u, 0x800CE4E7u}) set_byte(a, 0x5A);
    set_word(kLightFlags, 0x1);
    call_routine(kFade);
    EXPECT_EQ(byte(bytes[0]), 0xFBu);
    EXPECT_EQ(byte(bytes[1]), 0x80u) << "distance 2: there in one call";
    EXPECT_EQ(byte(bytes[2]), 0x04u);
    EXPECT_EQ(byte(bytes[3]), 0x80u);
    EXPECT_EQ(byte(bytes[4]), 0x80u);
    EXPECT_EQ(word(kLightFlags), 0x101u);
    EXPECT_EQ(of(0x80016078u).at(0).a0, 0x800CE4A8u);
    for (int n = 2; n < 64; ++n) call_routine(kFade);
    EXPECT_EQ(byte(bytes[9]), 0xFCu) << "0 -> 0xFF: 0xFC after 63 calls";
    call_routine(kFade);
    for (uint32_t k = 0; k < 15; ++k) EXPECT_EQ(byte(bytes[k]), targets_[k]) << k;
    for (uint32_t a : {0x800DB0EBu, 0x800DB0EFu, 0x800DB0F3u, 0x800DB0F7u, 0x800CE4E7u}) EXPECT_EQ(byte(a), 0x5Au);
    // Settled: still the fifteen steps, the set-up and the flag.
    calls.clear();
    set_word(kLightFlags, 0);
    call_routine(kFade);
    EXPECT_EQ(of(0x80016154u).size(), 15u);
    EXPECT_EQ(word(kLightFlags), 0x100u);
    const SwitchedCall r = switching_call(kFade);
    EXPECT_TRUE(r.returned) << r.fatal;
    EXPECT_GT(r.switches.size(), 16u) << "fifteen steps and the set-up";
}

// ---- Amount display ---------------------------------------------------------------

struct AmountCase {
    uint16_t amount;
    std::vector<std::pair<uint32_t, uint32_t>> drawn;  // (descriptor, x) after the fixed zeros, y 50 or 72
};

TEST_F(RoundClose, TheAmountIsDrawnRightToLeftWithSeparators) {
    const uint32_t d0 = 0x80079C7Cu, sep = 0x80079CCCu, l1 = 0x80079CD4u, l2 = 0x80079CDCu;
    const AmountCase cases[] = {
        {1234, {{sep, 226}, {d0 + 32, 202}, {d0 + 24, 178}, {d0 + 16, 154}, {sep, 148}, {d0 + 8, 124}, {l1, 98}, {l2, 32}}},
        {0, {{l1, 206}, {l2, 140}}},
        {5, {{sep, 226}, {d0 + 40, 202}, {l1, 176}, {l2, 110}}},
        {1000, {{sep, 226}, {d0, 202}, {d0, 178}, {d0, 154}, {sep, 148}, {d0 + 8, 124}, {l1, 98}, {l2, 32}}},
        // 0x8000 and above: negative remainders read below the digit table.
        {0xFFFF, {{sep, 226}, {d0 - 8, 202}, {l1, 176}, {l2, 110}}},
    };
    for (const AmountCase& a : cases) {
        calls.clear();
        set_byte(kSelector, 3);
        set_half(kAmounts + 6, a.amount);
        set_word(kFrameCounter, 0);
        call_routine(kAmount, kPlay);
        const std::vector<Sprite> s = sprites();
        ASSERT_EQ(s.size(), 3 + a.drawn.size()) << a.amount;
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(s[k], (Sprite{d0, 232 + 24 * k, 50, 0, 0x70}));
        for (size_t k = 0; k < a.drawn.size(); ++k) {
            const bool separator = a.drawn[k].first == sep;
            EXPECT_EQ(s[3 + k], (Sprite{a.drawn[k].first, a.drawn[k].second, separator ? 72u : 50u, 0, 0x70}))
                << a.amount << " sprite " << k;
        }
    }
    // The pulse: frame counter's low byte 0x08, 0x0F, 0x10, 0x1F.
    const std::pair<uint32_t, uint32_t> levels[] = {{0x08, 0xEF}, {0x0F, 0x7F}, {0x10, 0x70}, {0x107, 0xE0}};
    for (auto [counter, level] : levels) {
        calls.clear();
        set_word(kFrameCounter, counter);
        call_routine(kAmount, kPlay);
        for (const Sprite& s : sprites()) EXPECT_EQ(s.grey, level) << std::hex << counter;
    }
}

TEST_F(RoundClose, TheAmountMatchesItsPicture) {
    use_sprite_builder();
    start_drawing();
    put_sprite_fonts();
    for (int d = 0; d < 10; ++d) put_large_cell(0x80079C7Cu + 8 * d, d, 2);
    put_large_cell(0x80079CCCu, 10, 3);  // the separator: ':'
    put_large_cell(0x80079CD4u, 17, 3);
    put_large_cell(0x80079CDCu, 18, 2);
    set_byte(kSelector, 0);
    set_half(kAmounts, 4096);
    fresh_tables();
    set_word(kFreePacket, 0x800CEF8Cu);
    set_word(kFrameCounter, 4);
    call_routine(kAmount, kPlay);
    const std::vector<uint32_t> drawn = draw_tables();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/round_amount.png", 0, 0.0);
}

// ---- Image-loading task and scene reset --------------------------------------------

// On its thread: the request, one turn of wait, the three fixed images and
// the selector's pair, one a turn; the selector read again for the second.
TEST_F(RoundClose, TheImageTaskUploadsFixedThenSelectedImages) {
    for (uint32_t k = 0; k < 8; ++k) set_word(0x801B0000u + 4 * k, 0x801C0000u + 0x100u * k);
    set_byte(0x800DCCDCu, 2);
    disc_ticks = 2;
    std::vector<int> upload_frames;
    int frame_no = 0;
    fake(kUnpack, [&](CPUState&) {
        upload_frames.push_back(frame_no);
        if (upload_frames.size() == 4) set_byte(0x800DCCDCu, 0);
    });
    task_frame([this] { EXPECT_EQ(call_routine(kTaskStart, kImageTask, 0, 0), 0u); });
    while (half(kTaskStatus) != 0x11 && frame_no < 20) {
        ++frame_no;
        task_frame([] {});
    }
    EXPECT_EQ(half(kTaskStatus), 0x11u);
    const std::vector<Call> ups = of(kUnpack);
    ASSERT_EQ(ups.size(), 5u);
    const uint32_t want[4] = {0x801C0000u, 0x801C0100u, 0x801C0200u, 0x801C0700u};
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ups[k].a0, want[k]) << k;
        EXPECT_EQ(ups[k].a1, 1u);
    }
    EXPECT_EQ(ups[4].a0, 0x801C0400u) << "selector 0 for the second: the word at 0x801B0010";
    EXPECT_EQ(upload_frames, (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(of(kLoadQueue).at(0).a0, 0x80078100u);
    EXPECT_EQ(of(kLoadQueue).at(0).a1, 3u);
}

TEST_F(RoundClose, TheSelectedPairOfSelectorTwo) {
    for (uint32_t k = 0; k < 8; ++k) set_word(0x801B0000u + 4 * k, 0x801C0000u + 0x100u * k);
    set_byte(0x800DCCDCu, 2);
    task_frame([this] { call_routine(kTaskStart, kImageTask, 0, 0); });
    for (int f = 0; f < 10; ++f) task_frame([] {});
    const std::vector<Call> ups = of(kUnpack);
    ASSERT_EQ(ups.size(), 5u);
    EXPECT_EQ(ups[3].a0, word(0x801B001Cu));
    EXPECT_EQ(ups[4].a0, word(0x801B0020u));
}

TEST_F(RoundClose, TheSceneResetReleasesEverythingInOrder) {
    set_byte(kPlay + 0x1C4D, 9);
    set_half(0x800CE2B0u, 0xFFFF);
    call_routine(kSceneReset, kPlay);
    std::vector<uint32_t> want = {kClearFrames};
    want.insert(want.end(), 52, kRelease);
    want.push_back(kReleaseLists);
    EXPECT_EQ(targets(), want);
    for (uint32_t i = 0; i < 52; ++i) EXPECT_EQ(released()[i], rec(i));
    EXPECT_EQ(byte(kPlay + 0x1C4D), 0u);
    EXPECT_EQ(half(0x800CE2B0u), 0u);
    const SwitchedCall r = switching_call(kSceneReset, kPlay);
    EXPECT_TRUE(r.returned) << r.fatal;
}

}  // namespace
}  // namespace Tamarind::test
