// The opening movie player: the work record's start values after the
// set-up (seek and read start retried), the passes and their ends (202
// frames, the stream's end in the first pass, a held button of 0x840 on any
// pad), the shut-down; frames encoded by the tests' codec run through the
// translated frame expander, the decoder driver, the movie decoder and DMA
// into VRAM slice by slice, and the shown frame matches its picture; the
// slice callback's slice counts, the frame fetch's checks and sizes, and
// the frame-done wait's time-out.
#include <gtest/gtest.h>

#include "movie_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDisplayEnv = 0x801FFF00u - 248 + 24;  // the sequence's display environment
constexpr uint32_t kVramUpload = 0x80059F18u, kVramFill = 0x80059E84u, kDecoderOut = 0x80058934u;
constexpr uint32_t kGpuSyncFn = 0x80059CF0u;
constexpr uint32_t pad_held(uint32_t k) { return 0x800CE530u + 20u * k; }

class Movie : public MovieMachine {
protected:
    // A small film: two frames of 32 x 16 (two slices each).
    void small_film() {
        film = {make_frame(32, 16, [](int c, int) { return std::array<int, 3>{40 + 20 * c, 10, -10}; }),
                make_frame(32, 16, [](int c, int) { return std::array<int, 3>{-40 + 10 * c, -20, 30}; })};
    }
    uint16_t rec_half(uint32_t offset) const { return half(kMovieRecord + offset); }
    uint32_t rec_word(uint32_t offset) const { return word(kMovieRecord + offset); }
};

TEST_F(Movie, TheSetUpFillsTheRecordAndRetriesTheSeekAndTheReadStart) {
    for (uint32_t a = kMovieRecord; a < kMovieRecord + 0x900; a += 4) set_word(a, 0xEEEEEEEEu);
    small_film();
    end_at_query = 2;
    seek_failures = 2;
    read_failures = 3;
    std::vector<uint32_t> at_setup;
    fake(kCdInput, [this, &at_setup](CPUState&) {
        for (uint32_t o = 0; o < 0x804; o += 4) at_setup.push_back(rec_word(o));
    });
    play();
    ASSERT_EQ(at_setup.size(), 0x804u / 4);
    const std::vector<uint32_t> head = {0x00360200u, 0x80172448u, 0x8019A448u, 0, 0x8016E848u,
                                        0x00000000u, 0x00F001E0u, 0x00F00000u, 0x00F001E0u, 0,
                                        0x00000000u, 0x00F00018u, 0, 0, 0, 0, 0, 0};
    for (uint32_t k = 0; k < head.size(); ++k) EXPECT_EQ(at_setup[k], head[k]) << "offset " << std::hex << 4 * k;
    for (uint32_t k = head.size(); k < at_setup.size(); ++k) ASSERT_EQ(at_setup[k], 0u) << "offset " << std::hex << 4 * k;
    EXPECT_EQ(word(kMoviePointer), kMovieRecord);
    EXPECT_EQ(word(kMovieRecord + 0x804), 0xEEEEEEEEu) << "0x804 bytes cleared";
    const std::vector<Call> seeks = of(kCdCommand), reads = of(kReadStart);
    ASSERT_EQ(seeks.size(), 3u);
    EXPECT_EQ(reads.size(), 4u);
    EXPECT_EQ(seeks[2].a0, 0x15u);
    EXPECT_EQ(seeks[2].a1, kMovieRecord);
    EXPECT_EQ(reads[3].a0, 0x1C0u);
    const Call setup = of(kStreamSetup).at(0);
    EXPECT_EQ((std::vector<uint32_t>{setup.a0, setup.a1, setup.a2, setup.a3, setup.s16}),
              (std::vector<uint32_t>{1, 1, 0x8C, 0, kStreamEnd}));
    EXPECT_EQ(of(kRingSetup).at(0).a0, kMovieRecord + 0x48);
    EXPECT_EQ(of(kRingSetup).at(0).a1, 77u);
    EXPECT_EQ(of(kCdWait).at(0).a0, 0xAu);
    const Call input = of(kCdInput).at(0), volume = of(kCdVolume).at(0);
    EXPECT_EQ((std::vector<uint32_t>{input.a0, input.a1, input.a2}), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ((std::vector<uint32_t>{volume.a0, volume.a1, volume.a2}), (std::vector<uint32_t>{0, 0x7FFF, 0x7FFF}));
}

// Without an end or a button: 202 passes, each a vertical blank, the display
// switched on at the start of the second and off at the shut-down.
TEST_F(Movie, TwoHundredAndTwoPassesThenTheShutDown) {
    small_film();
    play();
    EXPECT_EQ(passes, 202);
    ASSERT_EQ(display_enabled.size(), 202u);
    EXPECT_FALSE(display_enabled[0]);
    EXPECT_TRUE(display_enabled[1]);
    EXPECT_TRUE(display_enabled[201]);
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    EXPECT_TRUE(info.disabled) << "off after the shut-down";
    EXPECT_EQ(completions, 2 * 202) << "two slices a pass";
    EXPECT_EQ(mode_bytes, (std::vector<uint8_t>{0x80}));
    EXPECT_EQ(of(kCdWait).back().a0, 9u) << "the pause last";
    std::vector<std::pair<uint32_t, uint32_t>> removed;
    for (const auto& set : callback_sets)
        if (set.second == 0) removed.push_back(set);
    EXPECT_EQ(removed, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
    EXPECT_EQ(of(0x80064DDCu).at(0).a0, 0u);
    EXPECT_EQ(of(0x8006522Cu).at(0).a0, 0u);
    EXPECT_EQ(of(kRingRelease).size(), 202u + 1) << "every decoded frame released";
}

// The stream's end seen in the first pass: that pass's frame is shown, the
// display never switched on; the screen offsets go into the display
// environment.
TEST_F(Movie, TheStreamsEndInTheFirstPassShowsOneFrame) {
    small_film();
    end_at_query = 2;
    set_byte(0x800DB057u, 0xFF);
    set_byte(0x800DB058u, 0xF8);
    play();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(display_enabled, (std::vector<bool>{false}));
    EXPECT_EQ(rec_word(0x34), 1u);
    EXPECT_EQ(half(kDisplayEnv + 8), 0xFFFFu) << "screen x -1";
    EXPECT_EQ(half(kDisplayEnv + 10), 0u) << "screen y -8 + 8";
    EXPECT_EQ(half(kDisplayEnv + 14), 232u);
    EXPECT_EQ(byte(kDisplayEnv + 17), 1u) << "24-bit";
    EXPECT_EQ(half(kDisplayEnv + 4), 320u);
}

// A held button of 0x800 or 0x40 in any of the eight held words ends the
// pass it is seen in; other bits, and the newly-pressed words, never do.
TEST_F(Movie, AHeldButtonOf0x840OnAnyPadEndsIt) {
    struct Case {
        uint32_t entry, bits;
        bool held;
        int passes;
    } cases[] = {{5, 0x0800, true, 1}, {7, 0x0040, true, 3}, {0, 0x1020, true, 6}, {0, 0x0840, false, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        small_film();
        passes = 0;
        queries = handed = 0;
        end_at_query = 7;  // the stream ends in the sixth pass otherwise
        for (uint32_t k = 0; k < 8; ++k) {
            set_word(pad_held(k), 0);
            set_word(0x800CE53Cu + 20 * k, 0);
        }
        on_port = [this, c](int pass, uint32_t port) {
            if (port != 1 || pass != c.passes) return;
            set_word(c.held ? pad_held(c.entry) : 0x800CE53Cu + 20 * c.entry, c.bits);
        };
        if (c.passes == 6) on_port = [this, c](int, uint32_t) {
            set_word(c.held ? pad_held(c.entry) : 0x800CE53Cu + 20 * c.entry, c.bits);
        };
        play();
        EXPECT_EQ(passes, c.passes);
        const std::vector<Call> ports = of(kPortRoutine0);
        ASSERT_FALSE(ports.empty());
        EXPECT_EQ(ports[0].a0, 0x800CE2ACu);
        EXPECT_EQ(of(kPortRoutine1).at(0).a1, 1u);
        calls.clear();
    }
}

// Without the decoder output's completions the pass's wait ends by itself:
// the other rectangle becomes the one filled next, so the rectangle shown is
// the one the first slice went to.
TEST_F(Movie, AWaitThatTimesOutTogglesTheRectangle) {
    small_film();
    end_at_query = 2;
    slices_enabled = false;
    play();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(rec_word(0x24), 1u);
    EXPECT_EQ(rec_half(0x28), 0u);
    EXPECT_EQ(rec_half(0x2A), 240u) << "the slice at rectangle 1's corner";
    EXPECT_EQ(half(kDisplayEnv + 2), 0u) << "rectangle 0 shown";
    EXPECT_GE(completions, 1) << "the first slice's output still completed";
}

TEST_F(Movie, AFullFrameGoesUpInTwentySlicesAndIsShown) {
    film = {make_frame(320, 240, [](int c, int r) {
        return std::array<int, 3>{-100 + 10 * c + 4 * r, 3 * (r - 7) * 4, 2 * (10 - c) * 4};
    })};
    end_at_query = 3;
    play();
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(completions, 40);
    EXPECT_EQ(rec_word(0x3C), 320u);
    EXPECT_EQ(rec_half(0x18), 480u);
    const std::vector<uint32_t> picture = shown();
    expect_matches_golden(picture.data(), 320, 240, 320 * 4, "tests/data/game/movie_frame.png", 0, 0.0);
}

// ---- The pieces on their own ---------------------------------------------------

class MovieParts : public Movie {
protected:
    void SetUp() override {
        Movie::SetUp();
        set_word(kMoviePointer, kMovieRecord);
        fake(kVramUpload, [this](CPUState& c) {
            uploads.push_back({half(c.gpr[PSX_REG_A0]), half(c.gpr[PSX_REG_A0] + 2), half(c.gpr[PSX_REG_A0] + 4),
                               half(c.gpr[PSX_REG_A0] + 6)});
        });
        fake(kVramFill, [this](CPUState& c) {
            fills.push_back({half(c.gpr[PSX_REG_A0]), half(c.gpr[PSX_REG_A0] + 2), half(c.gpr[PSX_REG_A0] + 4),
                             half(c.gpr[PSX_REG_A0] + 6)});
        });
        fake(kGpuSyncFn);
        fake(kDecoderOut);
    }
    // The record as the set-up leaves it, with rectangle widths w.
    void record_with_width(uint16_t w) {
        set_halves(kMovieRecord + 0x14, {0, 0, w, 240, 0, 240, w, 240});
        set_word(kMovieRecord + 0x24, 0);
        set_halves(kMovieRecord + 0x28, {0, 0, 24, 240});
        set_word(kMovieRecord + 0x30, 0);
        set_word(kMovieRecord + 0x10, 0x8016E848u);
    }
    std::vector<std::array<uint16_t, 4>> uploads, fills;
};

TEST_F(MovieParts, TheSliceCallbackCountsSlicesByTheRectanglesWidth) {
    struct Case {
        uint16_t width;
        size_t slices;
        uint16_t last_x;
    } cases[] = {{480, 20, 456}, {300, 13, 288}, {24, 1, 0}};
    for (const Case& c : cases) {
        uploads.clear();
        calls.clear();
        record_with_width(c.width);
        int n = 0;
        while (rec_word(0x30) == 0 && n < 100) {
            call_routine(kSliceCallback);
            ++n;
        }
        ASSERT_EQ(uploads.size(), c.slices) << c.width;
        EXPECT_EQ(uploads.back()[0], c.last_x);
        EXPECT_EQ(uploads.back()[2], 24u) << "uploaded in full width";
        EXPECT_EQ(of(kDecoderOut).size(), c.slices - 1) << "the next slice started after all but the last";
        if (c.slices > 1) {
            EXPECT_EQ(of(kDecoderOut).at(0).a1, 24u * 240 / 2);
        }
        EXPECT_EQ(of(kGpuSyncFn).size(), c.slices - 1);
        EXPECT_EQ(rec_word(0x24), 1u) << "the other rectangle next";
        EXPECT_EQ(rec_half(0x28), 0u);
        EXPECT_EQ(rec_half(0x2A), 240u) << "the slice at its corner";
    }
    // A deferred data-ready event is handled first and forgotten.
    calls.clear();
    record_with_width(480);
    set_word(0x800DE760u, 5);
    call_routine(kSliceCallback, 0x77);
    EXPECT_EQ(of(kCdReady).at(0).a0, 0x77u);
    EXPECT_EQ(calls[0].target, kCdReady);
    EXPECT_EQ(word(0x800DE760u), 0u);
    // The stream's end callback.
    EXPECT_EQ(call_routine(kStreamEnd), 1u);
    EXPECT_EQ(rec_word(0x34), 1u);
}

TEST_F(MovieParts, TheFetchChecksFramesAndFollowsTheirSize) {
    record_with_width(480);
    set_word(kMovieRecord + 0x3C, 0);
    set_word(kMovieRecord + 0x40, 0);
    struct Case {
        uint16_t width, height;
        bool corrupt;
        bool fill;
        uint16_t rect_width;
    } cases[] = {
        {320, 240, false, true, 480},  // the first frame always clears
        {320, 240, false, false, 480},
        {320, 224, false, true, 480},  // a change of height alone clears too
        {321, 224, false, true, 481},
        {256, 224, false, true, 384},
        {256, 224, true, false, 384},  // refused: released, nothing kept
    };
    uint32_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        fills.clear();
        calls.clear();
        film = {{{1, 2, 3, 4}, c.width, c.height}};
        corrupt_next = c.corrupt;
        const uint32_t v0 = call_routine(kFetch, kMovieRecord + 4);
        if (c.corrupt) {
            EXPECT_EQ(v0, 0u);
            EXPECT_EQ(of(kRingRelease).size(), 1u);
            EXPECT_EQ(rec_word(0x44), number) << "the number of a refused frame is not kept";
        } else {
            EXPECT_EQ(v0, kFilm);
            number = handed - 1;
            EXPECT_EQ(rec_word(0x44), number);
            EXPECT_EQ(rec_word(0x3C), c.width);
            EXPECT_EQ(rec_word(0x40), c.height);
        }
        using Rects = std::vector<std::array<uint16_t, 4>>;
        const Rects want = c.fill ? Rects{{0, 0, 640, 480}} : Rects{};
        EXPECT_EQ(fills, want);
        EXPECT_EQ(rec_half(0x18), c.rect_width);
        EXPECT_EQ(rec_half(0x20), c.rect_width);
        EXPECT_EQ(rec_half(0x2E), rec_half(0x1A));
    }
    EXPECT_EQ(rec_half(0x1A), 224u);
    EXPECT_EQ(rec_half(0x22), 224u);
}

// The wait for the frame-done flag: a flag already set is cleared at once;
// with none, after 0x800000 polls the wait ends itself: the other
// rectangle, the slice at its corner rounded down to a multiple of 3.
TEST_F(MovieParts, TheFrameDoneWaitEndsItselfAfterItsPolls) {
    record_with_width(480);
    set_halves(kMovieRecord + 0x1C, {10, 241, 480, 240});
    set_word(kMovieRecord + 0x30, 1);
    call_routine(kDoneWait, kMovieRecord + 4);
    EXPECT_EQ(rec_word(0x30), 0u);
    EXPECT_EQ(rec_word(0x24), 0u);
    ctx.gpr[PSX_REG_A0] = kMovieRecord + 4;
    const Outcome o = call(kDoneWait, 50000000);
    ASSERT_TRUE(o.returned) << o.fatal;
    EXPECT_EQ(rec_word(0x30), 0u);
    EXPECT_EQ(rec_word(0x24), 1u);
    EXPECT_EQ(rec_half(0x28), 9u);
    EXPECT_EQ(rec_half(0x2A), 240u);
}

// The stand-alone steps: the record fill at given corners, the stream
// opening and the restart, in the sequence's order of calls.
TEST_F(MovieParts, TheStandAloneStepsDoWhatTheSequenceDoes) {
    for (uint32_t a = kMovieRecord; a < kMovieRecord + 0x48; a += 4) set_word(a, 0xEEEEEEEEu);
    set_word(0x801FFF00u + 16, 300);  // the fifth argument
    ctx.gpr[PSX_REG_A0] = kMovieRecord + 4;
    call_routine(0x800230DCu, kMovieRecord + 4, 8, 16, 500);
    EXPECT_EQ(rec_word(0x04), 0x80172448u);
    EXPECT_EQ(rec_word(0x08), 0x8019A448u);
    EXPECT_EQ(rec_word(0x0C), 0u);
    EXPECT_EQ(rec_word(0x10), 0x8016E848u);
    for (uint32_t o : {0x14u, 0x16u, 0x18u, 0x1Au, 0x1Cu, 0x1Eu, 0x20u, 0x22u, 0x28u, 0x2Au, 0x2Cu, 0x2Eu})
        EXPECT_NE(rec_half(o), 0xEEEEu) << std::hex << o;
    EXPECT_EQ(rec_half(0x14), 8u);
    EXPECT_EQ(rec_half(0x16), 16u);
    EXPECT_EQ(rec_half(0x1C), 500u);
    EXPECT_EQ(rec_half(0x1E), 300u);
    EXPECT_EQ(rec_half(0x28), 8u);
    EXPECT_EQ(rec_word(0x34), 0xEEEEEEEEu) << "the end flag is not touched";
    EXPECT_EQ(rec_word(0x00), 0xEEEEEEEEu);
    seek_failures = 1;
    call_routine(0x8002302Cu, kMovieRecord, 0x8C, 0x80FE4040u, 0x80FE4050u);
    EXPECT_EQ(rec_word(0x34), 0u);
    EXPECT_EQ(callback_sets.back(), (std::pair<uint32_t, uint32_t>{1, 0x80FE4040u}));
    EXPECT_EQ(of(kStreamSetup).at(0).s16, 0x80FE4050u);
    EXPECT_EQ(of(kCdCommand).size(), 2u);
    read_failures = 2;
    EXPECT_NE(call_routine(0x80022FE0u, kMovieRecord), 0u);
    EXPECT_EQ(of(kReadStart).size(), 1u + 3u);
}

}  // namespace
}  // namespace Tamarind::test
