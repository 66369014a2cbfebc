// The disc start-up mode through its mode entry, with the start-up task on a
// real thread: the first run's frames (the movie frame, the request's wait,
// the task's wait, the finish) and a later run's two; the position grid
// held; every check resumed. Its screen-position adjustment: the offsets'
// limits and the six stores into both display environments; the prompt
// while circle is released; the grid of 35 rectangles in table B while it
// is held, drawn by the software rasteriser. The picture display mode:
// 250 blanks at 640 pixels wide, then 512 and the end.
#include <gtest/gtest.h>

#include "pages_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kOffsetX = 0x800DB057u, kOffsetY = 0x800DB058u;
constexpr uint32_t kEnv0 = 0x800CE36Cu, kEnv1 = 0x800CE380u;
constexpr uint32_t kApply = 0x80022DFCu, kPosition = 0x80022C58u, kPrompt = 0x80010124u;

class Position : public PagesMachine {
protected:
    int8_t x() const { return static_cast<int8_t>(byte(kOffsetX)); }
    int8_t y() const { return static_cast<int8_t>(byte(kOffsetY)); }
    void set_offsets(int8_t ox, int8_t oy) {
        set_byte(kOffsetX, static_cast<uint8_t>(ox));
        set_byte(kOffsetY, static_cast<uint8_t>(oy));
    }
};

struct Move {
    int8_t x0, y0;
    uint32_t bits;
    int8_t x, y;
};

// Each direction moves its offset by one within -7..7 and -8..8; an offset
// outside only back towards them; left and right together: right applies
// when left is refused.
TEST_F(Position, OffsetsMoveWithinTheirLimits) {
    const Move moves[] = {
        {0, 0, 0x8000 | 0x1000, -1, -1}, {-7, 0, 0x8000 | 0x2000, -6, 0}, {0, 0, 0x8000 | 0x2000, -1, 0},
        {7, 0, 0x2000, 7, 0},            {0, 8, 0x4000, 0, 8},            {0, -8, 0x1000, 0, -8},
        {20, 0, 0x2000, 20, 0},          {20, 0, 0x8000, 19, 0},          {-6, -7, 0x8000 | 0x1000, -7, -8},
        {6, 7, 0x2000 | 0x4000, 7, 8},   {3, 3, 0, 3, 3},                 {0, 0, 0x1000 | 0x4000, 0, -1},
    };
    for (const Move& m : moves) {
        set_offsets(m.x0, m.y0);
        for (uint32_t env : {kEnv0, kEnv1}) {
            set_half(env + 8, 0x5555);
            set_half(env + 10, 0x5555);
        }
        call_routine(kApply, m.bits);
        EXPECT_EQ(x(), m.x) << int(m.x0) << "," << int(m.y0) << " " << std::hex << m.bits;
        EXPECT_EQ(y(), m.y) << int(m.x0) << "," << int(m.y0) << " " << std::hex << m.bits;
        for (uint32_t env : {kEnv0, kEnv1}) {
            EXPECT_EQ(half(env + 8), static_cast<uint16_t>(m.x));
            EXPECT_EQ(half(env + 10), static_cast<uint16_t>(m.y + 8));
        }
    }
    // Held for many frames, the offsets stop at the limits.
    set_offsets(0, 0);
    for (int k = 0; k < 30; ++k) call_routine(kApply, 0x8000 | 0x1000);
    EXPECT_EQ(x(), -7);
    EXPECT_EQ(y(), -8);
    for (int k = 0; k < 30; ++k) call_routine(kApply, 0x2000 | 0x4000);
    EXPECT_EQ(x(), 7);
    EXPECT_EQ(y(), 8);
}

// Circle released: the prompt in the small sprite font at (208, 216),
// palette row 3, grey 0x80; the offsets untouched; v0 = 1.
TEST_F(Position, WithoutCircleThePromptIsDrawn) {
    fake(kSmallFont);
    set_offsets(2, 3);
    set_word(pad_held(0), 0x8000 | 0x1000);
    set_word(kFreePacket, 0x800CEF8Cu);
    EXPECT_EQ(call_routine(kPosition), 1u);
    const std::vector<Call> prompt = of(kSmallFont);
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_EQ(prompt[0], (Call{kSmallFont, 0xD0, 0xD8, 3, 0x80, kPrompt, prompt[0].s20}));
    EXPECT_EQ(x(), 2);
    EXPECT_EQ(y(), 3);
    EXPECT_EQ(word(kFreePacket), 0x800CEF8Cu);
}

// Circle held: 20 columns then 15 rows of 16-byte grey rectangles linked at
// entry 0 of table B, 560 bytes; the held directions applied; v0 = 0.
TEST_F(Position, WithCircleTheGridIsDrawnAndTheOffsetsMove) {
    fake(kSmallFont);
    fresh_tables();
    set_offsets(0, 0);
    set_word(pad_held(0), 0x20 | 0x2000 | 0x4000);
    set_word(kFreePacket, 0x800CEF8Cu);
    EXPECT_EQ(call_routine(kPosition), 0u);
    EXPECT_TRUE(of(kSmallFont).empty());
    EXPECT_EQ(word(kFreePacket), 0x800CEF8Cu + 560);
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(y(), 1);
    std::vector<uint32_t> chain;
    for (uint32_t a = word(kOtB) & 0xFFFFFF; a != 0xFFFFFF; a = word(0x80000000u | a) & 0xFFFFFF)
        chain.push_back(0x80000000u | a);
    ASSERT_EQ(chain.size(), 35u);
    for (uint32_t k = 0; k < 35; ++k) {
        const uint32_t p = 0x800CEF8Cu + 16 * k;
        EXPECT_EQ(chain[34 - k], p) << "linked in order, each at the head";
        EXPECT_EQ(word(p + 4), 0x60E0E0E0u) << k;
        EXPECT_EQ(byte(p + 3), 3u);
        const bool column = k < 20;
        const uint32_t at = 8 + 16 * (column ? k : k - 20) - 1;
        EXPECT_EQ(half(p + 8), column ? at : 7u) << k;
        EXPECT_EQ(half(p + 10), column ? 7u : at) << k;
        EXPECT_EQ(half(p + 12), column ? 2u : 0x131u) << k;
        EXPECT_EQ(half(p + 14), column ? 0xE1u : 2u) << k;
    }
}

TEST_F(Position, TheGridMatchesItsPicture) {
    start_drawing();
    fresh_tables();
    set_word(pad_held(0), 0x20);
    set_word(kFreePacket, 0x800CEF8Cu);
    call_routine(kPosition);
    const std::vector<uint32_t> drawn = draw_tables();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/position_grid.png", 0, 0.0);
}

TEST_F(Position, EveryCheckOfTheGridAndThePromptCanBeResumed) {
    fake(kSmallFont);
    for (uint32_t pad : {0x20u | 0x8000u, 0u}) {
        set_word(pad_held(0), pad);
        set_word(kFreePacket, 0x800CEF8Cu);
        set_offsets(0, 0);
        const SwitchedCall c = switching_call(kPosition);
        EXPECT_TRUE(c.returned) << c.fatal;
        if (pad) {
            EXPECT_GT(c.switches.size(), 70u);
            EXPECT_EQ(word(kFreePacket), 0x800CEF8Cu + 560);
            EXPECT_EQ(x(), -1);
        }
    }
}


// ---- Disc start-up mode ---------------------------------------------------------------

constexpr uint32_t kStartup = 0x800228FCu, kStartupEntry = 0x80012094u, kCounter = 0x800CE63Cu;
constexpr uint32_t kRunFlag = 0x800DB05Au, kMovie = 0x80023554u, kStartupTask = 0x80023AD4u;
constexpr uint32_t kEventOff = 0x800585F8u, kEventOn = 0x80058448u, kDisplayOn = 0x80059C54u;
constexpr uint32_t kVsync = 0x80069220u, kChannel = 0x80013964u, kWidth = 0x80012F08u;

class DiscStartup : public Position {
protected:
    void SetUp() override {
        Position::SetUp();
        for (uint32_t t : {kMovie, kEventOff, kEventOn, kDisplayOn, kVsync}) fake(t);
        set_word(kMainBlock + 0x338, 0xF1000003u);
        set_word(kMainBlock + 0x33C, 0xF1000001u);
        set_word(kGameMode, 2);
        set_word(0x80148000u, 0);  // the start-up task's image list: empty
        for (uint32_t k = 0; k < 6; ++k) set_word(0x800DB060u + 4 * k, 0x600D0000u + k);
    }
    // One frame through the mode entry, its packets from the start of the
    // packet area.
    void frame() {
        set_word(kFreePacket, 0x800CEF8Cu);
        task_frame([this] { call_routine(kStartupEntry); });
    }
    // The frames until the mode changes, each by the counter it began with.
    std::vector<uint32_t> run_mode() {
        std::vector<uint32_t> counters;
        while (word(kGameMode) == 2 && counters.size() < 60) {
            counters.push_back(word(kCounter));
            frame();
        }
        return counters;
    }
    void expect_reset_state() {
        for (uint32_t a = 0x800DCD5Du; a <= 0x800DCD64u; ++a) EXPECT_EQ(byte(a), 0xFFu) << std::hex << a;
        for (uint32_t s = 0; s < 4; ++s)
            for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(word(0x800DCCFCu + 24 * s + 4 * k), 0x600D0000u + k);
        for (uint32_t i = 0; i < 52; ++i) EXPECT_EQ(byte(rec(i) + 0x60), i);
        EXPECT_EQ(byte(kCount), 4u);
        EXPECT_EQ(half(0x800DCC8Au), 0xFFFFu);
        for (uint32_t a : {0x800DCC9Eu, 0x800DCCB2u, 0x800DCCC6u}) EXPECT_EQ(half(a), 0u);
        EXPECT_EQ(byte(0x800DCD6Du), 0xFFu);
        EXPECT_EQ(byte(0x800DCD6Eu), 0u);
        EXPECT_EQ(byte(0x800CE65Fu), 1u);
        const std::vector<Call> channels = of(kChannel);
        ASSERT_GE(channels.size(), 3u);
        const uint32_t lists[3] = {0x80078170u, 0x8007823Cu, 0x8007826Cu};
        for (uint32_t n = 0; n < 3; ++n) {
            EXPECT_EQ(channels[channels.size() - 3 + n].a0, n);
            EXPECT_EQ(channels[channels.size() - 3 + n].a1, lists[n]);
        }
        EXPECT_EQ(word(kGameMode), 3u) << "the entry moves on to the next mode";
        EXPECT_EQ(word(kCounter), 0u);
    }
};

// The first run: the movie with the events off inside the first frame, a
// frame of waiting for the start-up file, the task's frames with the
// prompt, the finish; bit 0 of the run flag set, its other bits kept.
TEST_F(DiscStartup, TheFirstRunPlaysTheMovieLoadsAndResets) {
    set_byte(kRunFlag, 0x80);
    disc_ticks = 2;
    for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, 0xEE);
    const std::vector<uint32_t> counters = run_mode();
    ASSERT_GE(counters.size(), 5u);
    EXPECT_EQ(counters[0], 0u);
    EXPECT_EQ(counters[1], 1u) << "the start-up file is not there yet";
    EXPECT_EQ(counters[2], 1u);
    size_t k = 3;
    while (k < counters.size() && counters[k] == 2) ++k;
    EXPECT_GT(k, 3u) << "frames of the task with the prompt";
    EXPECT_EQ(k + 1, counters.size()) << "then the finish frame";
    EXPECT_EQ(counters.back(), 3u);
    // The first frame: VRAM clear, 320 wide, the events off, the movie,
    // VRAM clear, two blanks, the events on, the display on, the request,
    // channel 0.
    std::vector<uint32_t> first;
    for (const Call& c : calls) {
        if (c.target == kChannel) {
            first.push_back(c.target);
            break;
        }
        first.push_back(c.target);
    }
    EXPECT_EQ(first, (std::vector<uint32_t>{kQuad, kClearFrames, kWidth, kEventOff, kEventOff, kMovie, kClearFrames,
                                            kVsync, kEventOn, kEventOn, kDisplayOn, kLoadQueue, kChannel}));
    EXPECT_EQ(of(kEventOff).at(0).a0, 0xF1000003u);
    EXPECT_EQ(of(kEventOff).at(1).a0, 0xF1000001u);
    EXPECT_EQ(of(kEventOn).at(0).a0, 0xF1000003u);
    EXPECT_EQ(of(kWidth).at(0).a0, 0x140u);
    EXPECT_EQ(of(kVsync).at(0).a0, 2u);
    EXPECT_EQ(of(kDisplayOn).at(0).a0, 1u);
    EXPECT_EQ(of(kLoadQueue).at(0).a0, 0x800780ACu);
    EXPECT_EQ(of(kMovie).size(), 1u);
    EXPECT_EQ(started, (std::vector<uint32_t>{kStartupTask}));
    EXPECT_EQ(of(kUnpack).at(0).a0, 0x801B0000u);
    EXPECT_EQ(of(kUnpack).at(0).a1, 1u);
    EXPECT_EQ(of(kQuad).size(), counters.size()) << "a black quad every frame";
    EXPECT_EQ(byte(kRunFlag), 0x81u);
    expect_reset_state();
}

// A later run: no movie, request or task; the second frame is the finish.
TEST_F(DiscStartup, ALaterRunTakesTwoFrames) {
    set_byte(kRunFlag, 0x01);
    set_half(kTaskIndex, 0x1234);
    EXPECT_EQ(run_mode(), (std::vector<uint32_t>{0, 3}));
    EXPECT_TRUE(of(kMovie).empty());
    EXPECT_TRUE(of(kLoadQueue).empty());
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(half(kTaskIndex), 0x1234u);
    EXPECT_EQ(of(kDisplayOn).at(0).a0, 1u);
    EXPECT_EQ(byte(kRunFlag), 0x01u);
    expect_reset_state();
}

// Holding circle keeps the mode in its loading stage, the task ended or
// not; the first frame without it moves on.
TEST_F(DiscStartup, TheHeldGridKeepsTheLoadingStage) {
    set_byte(kRunFlag, 0);
    set_word(pad_held(0), 0x20);
    for (int f = 0; f < 30; ++f) frame();
    EXPECT_EQ(word(kCounter), 2u);
    EXPECT_EQ(half(kTaskStatus), 0x11u) << "the task has ended";
    EXPECT_EQ(byte(kRunFlag), 0u);
    set_word(pad_held(0), 0);
    frame();
    EXPECT_EQ(word(kCounter), 3u);
    EXPECT_EQ(byte(kRunFlag), 1u);
}

TEST_F(DiscStartup, ANegativeCounterFinishes) {
    set_word(kCounter, 0xFFFFFFFFu);
    frame();
    expect_reset_state();
}

TEST_F(DiscStartup, EveryCheckOfEachCounterCanBeResumed) {
    const uint32_t slot = 0x800CE674u;
    set_half(slot + 6, 1);
    set_word(kMainBlock + 0x3B4, slot);
    set_half(kTaskIndex, 1);
    set_half(kTaskStatus + 2, 0x11);
    struct Case {
        uint32_t counter;
        uint8_t flag;
        uint32_t pad;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0x20}, {3, 0, 0}};
    for (const Case& c : cases) {
        set_word(kCounter, c.counter);
        set_byte(kRunFlag, c.flag);
        set_word(pad_held(0), c.pad);
        const SwitchedCall r = switching_call(kStartup, kMainBlock);
        EXPECT_TRUE(r.returned) << c.counter << " " << r.fatal;
        EXPECT_GT(r.switches.size(), 3u) << c.counter;
    }
}

// ---- Picture display mode ---------------------------------------------------------------

class Picture : public Position {
protected:
    void SetUp() override {
        Position::SetUp();
        for (uint32_t t : {kDisplayOn, kVsync, 0x80014280u, 0x8005A3C4u, 0x8005A2C8u}) fake(t);
        fake(kWidth, [this](CPUState&) {  // both environments at the screen offsets
            for (uint32_t env : {kEnv0, kEnv1}) {
                set_half(env + 8, static_cast<uint16_t>(static_cast<int8_t>(byte(kOffsetX))));
                set_half(env + 10, static_cast<uint16_t>(static_cast<int8_t>(byte(kOffsetY)) + 8));
            }
        });
        set_word(kGameMode, 15);
    }
    // One frame through the mode entry, its packets from the start of the
    // packet area.
    void frame() {
        set_word(kFreePacket, 0x800CEF8Cu);
        task_frame([this] { call_routine(0x80012664u); });
    }
};

TEST_F(Picture, TwoHundredFiftyBlanksAtSixHundredFortyThenFiveHundredTwelve) {
    set_offsets(0, 3);
    set_word(kBufferIndex, 1);
    frame();
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(of(kLoadQueue).at(0).a0, 0x80078118u);
    EXPECT_EQ(word(0x8009DDC0u), kLoadRing);
    frame();  // the request was served at the end of the first frame
    EXPECT_EQ(word(kStateWord), 2u);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kLoadQueue, kDisplayOn, 0x80014280u, kWidth}));
    EXPECT_EQ(of(kDisplayOn).at(0).a0, 0u);
    EXPECT_EQ(of(0x80014280u).at(0).a0, 0x80130000u);
    EXPECT_EQ(of(0x80014280u).at(0).a1, 0u);
    EXPECT_EQ(of(kWidth).at(0).a0, 0x280u);
    EXPECT_EQ(half(kEnv1 + 10), 3u) << "environment 1 raised by 8";
    EXPECT_EQ(half(kEnv0 + 10), 11u);
    calls.clear();
    set_word(kBufferIndex, 1);
    frame();
    ASSERT_EQ(calls.size(), 4u * 250 + 3);
    for (uint32_t b = 0; b < 250; ++b) {
        EXPECT_EQ(calls[4 * b], (Call{kVsync, 0, calls[4 * b].a1, calls[4 * b].a2, calls[4 * b].a3, calls[4 * b].s16,
                                      calls[4 * b].s20}));
        EXPECT_EQ(calls[4 * b + 1].target, kDisplayOn);
        EXPECT_EQ(calls[4 * b + 1].a0, 1u);
        EXPECT_EQ(calls[4 * b + 2].target, 0x8005A3C4u);
        EXPECT_EQ(calls[4 * b + 2].a0, kEnv1);
        EXPECT_EQ(calls[4 * b + 3].target, 0x8005A2C8u);
        EXPECT_EQ(calls[4 * b + 3].a0, 0x800CE310u);
    }
    EXPECT_EQ(targets().back(), kWidth);
    EXPECT_EQ(calls.back().a0, 0x200u);
    EXPECT_EQ(calls[1000].target, kDisplayOn);
    EXPECT_EQ(calls[1000].a0, 0u);
    EXPECT_EQ(calls[1001].target, kClearFrames);
    EXPECT_EQ(word(kBufferIndex), 0u);
    EXPECT_EQ(word(kGameMode), 0u) << "the entry selects mode 0";
}

TEST_F(Picture, AnotherStateDoesNothing) {
    for (uint32_t state : {3u, 0xFFFFFFFFu}) {
        calls.clear();
        set_word(kStateWord, state);
        call_routine(0x80022EA8u);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(word(kStateWord), state);
    }
    set_word(kStateWord, 1);
    set_word(0x8009DDC0u, 0x800CE674u);
    set_half(0x800CE674u + 6, 0);
    call_routine(0x80022EA8u);
    EXPECT_TRUE(calls.empty()) << "the request not served";
    EXPECT_EQ(word(kStateWord), 1u);
}

TEST_F(Picture, EveryCheckOfEachStateCanBeResumed) {
    set_word(0x8009DDC0u, 0x800CE674u);
    set_half(0x800CE674u + 6, 1);
    for (uint32_t state : {0u, 1u, 2u}) {
        set_word(kStateWord, state);
        const SwitchedCall r = switching_call(0x80022EA8u);
        EXPECT_TRUE(r.returned) << state << " " << r.fatal;
        EXPECT_GE(r.switches.size(), state == 2 ? 1000u : 1u);
    }
}

}  // namespace
}  // namespace Tamarind::test
