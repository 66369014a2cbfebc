// The scene mode's driver over its black backdrop, the handler that starts
// the loading task with the task's body run on the task services frame by
// frame, and the line-up's number panel: its sprites by value and frame
// count, and its pictures drawn by the software rasteriser.
#include "generated/game/builders/builders_machine.h"
#include "generated/game/screens/screen_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDriver = 0x8004C53Cu, kStarter = 0x8004C5A0u, kBody = 0x8004D09Cu, kPanel = 0x8004D5A8u;
constexpr uint32_t kHandlers = 0x80078FD8u, kBackdrop = 0x80045508u;
// Handlers stood in for at entries of the game text (their checks resume there).
constexpr uint32_t kHandlerA = 0x8004C514u, kHandlerB = 0x8004C52Cu;

class SceneDriver : public ScreenMachine {};

// The backdrop first, then the handler of the mode state word with the
// game record; its v0 comes back; a changed state acts the next frame.
TEST_F(SceneDriver, BackdropThenTheStatesHandler) {
    set_word(kHandlers, kHandlerA);
    set_word(kHandlers + 4, kHandlerB);
    fake(kHandlerA, [this](CPUState& c) {
        set_word(kStateWord, 1);
        set_word(kModeDone, 1);
        c.gpr[PSX_REG_V0] = 0x1234;
    });
    fake_value(kHandlerB, 0x55);
    set_word(kStateWord, 0);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        calls.clear();
        const uint32_t v0 = call_routine(kDriver);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], (Call{kBackdrop, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(calls[1].target, frame == 0 ? kHandlerA : kHandlerB);
        EXPECT_EQ(calls[1].a0, kPlay);
        EXPECT_EQ(v0, frame == 0 ? 0x1234u : 0x55u);
    }
    const SwitchedCall s = switching_call(kDriver);
    EXPECT_TRUE(s.returned) << s.fatal;
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x55u);
}

// The starter: the meter byte from the level setting when the play kind is
// not 0 (10 gives 264 & 0xFF = 8), the used mask 1, the keyframe index 0,
// the task's index kept, the next handler; the body queues the scene file,
// tests its flag once per turn and ends; the task is closed.
TEST_F(SceneDriver, LoadingTaskRunsUntilTheFileIsRead) {
    struct Case {
        uint8_t kind;
        uint16_t level;
        uint8_t meter;
    };
    for (const Case& k : {Case{1, 10, 8}, Case{0, 10, 0}, Case{0x80, 0, 24}}) {
        set_byte(kRule, k.kind);
        set_half(0x800DB054u, k.level);
        set_byte(kMeter, 0x99);
        set_word(kCountdown, 0x77);
        set_byte(kPlay + 0x1C4E, 0);
        set_word(kStateWord, 5);
        discs.clear();
        started.clear();
        disc_ticks = 3;
        task_frame([&] { call_routine(kStarter, kPlay); });
        EXPECT_EQ(byte(kMeter), k.meter);
        EXPECT_EQ(byte(kPlay + 0x1C4E), 1u);
        EXPECT_EQ(word(kCountdown), 0u);
        EXPECT_EQ(word(kStateWord), 6u);
        ASSERT_EQ(started, (std::vector<uint32_t>{kBody}));
        const uint32_t index = half(kTaskIndex);
        ASSERT_LT(index, 4u);
        ASSERT_EQ(discs.size(), 1u);
        EXPECT_EQ(discs[0].entry, 0x800780D0u);
        EXPECT_EQ(half(discs[0].slot + 4), 3u);
        EXPECT_EQ(half(kTaskStatus + 2 * index), 1u);
        // The request is served at the end of the third frame; the fourth
        // frame's turn sees the flag and ends the task, which is closed.
        for (int frame = 2; frame <= 3; ++frame) {
            task_frame([] {});
            EXPECT_EQ(half(kTaskStatus + 2 * index), 1u) << frame;
        }
        task_frame([] {});
        EXPECT_EQ(half(kTaskStatus + 2 * index), 0x11u);
    }
}

// No free task record: the index -1 is kept as 0xFFFF and the handler goes
// on all the same.
TEST_F(SceneDriver, FailedTaskStartKeepsMinusOne) {
    free_records.clear();
    set_word(kStateWord, 2);
    call_routine(kStarter, kPlay);
    EXPECT_EQ(half(kTaskIndex), 0xFFFFu);
    EXPECT_EQ(word(kStateWord), 3u);
    EXPECT_TRUE(discs.empty());
}

// The starter with every interrupt check switching matches a plain run.
TEST_F(SceneDriver, StarterSwitchingMatchesPlain) {
    set_byte(kRule, 1);
    set_half(0x800DB054u, 3);
    const SwitchedCall s = switching_call(kStarter, kPlay);
    EXPECT_TRUE(s.returned) << s.fatal;
    EXPECT_EQ(byte(kMeter), 96u);
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(started, (std::vector<uint32_t>{kBody}));
}

// ---- Number panel -----------------------------------------------------------------

constexpr uint32_t kValues = 0x80078D04u, kCells = 0x80079C7Cu, kSeparator = 0x80079CCCu, kClosing = 0x80079CE4u;

class NumberPanel : public ScreenMachine {
protected:
    struct Sprite {
        uint32_t cell;
        int32_t x, y, w, h;
        std::vector<uint32_t> greys;
        bool operator==(const Sprite&) const = default;
    };
    void SetUp() override {
        ScreenMachine::SetUp();
        stub(0x80045C54u, [this](CPUState& c) {
            const uint32_t sp = c.gpr[PSX_REG_SP];
            sprites.push_back({c.gpr[PSX_REG_A0], static_cast<int32_t>(c.gpr[PSX_REG_A1]),
                               static_cast<int32_t>(c.gpr[PSX_REG_A2]), static_cast<int32_t>(c.gpr[PSX_REG_A3]),
                               static_cast<int32_t>(word(sp + 16)),
                               {word(sp + 20), word(sp + 24), word(sp + 28), word(sp + 32)}});
        });
    }
    void show(uint16_t value, uint8_t index = 3) {
        set_byte(kRule, index);
        set_half(kValues + 2 * index, value);
        sprites.clear();
        call_routine(kPanel, kPlay);
    }
    std::vector<Sprite> sprites;
};

// The sprites right to left: the zeros, each group's separator and digits,
// the closing sprite; 10000 moves the number 28 pixels right.
TEST_F(NumberPanel, SpritesByValue) {
    struct Case {
        uint16_t value;
        std::vector<std::pair<uint32_t, int32_t>> sprites;  // cell, x after the zeros and before the closing
        int32_t x0;
    };
    const auto d = [](uint32_t k) { return kCells + 8 * k; };
    const Case cases[] = {
        {0, {}, 292},
        {7, {{kSeparator, 284}, {d(7), 232}}, 292},
        {1234, {{kSeparator, 284}, {d(4), 232}, {d(3), 172}, {d(2), 112}, {kSeparator, 104}, {d(1), 52}}, 292},
        {9999, {{kSeparator, 284}, {d(9), 232}, {d(9), 172}, {d(9), 112}, {kSeparator, 104}, {d(9), 52}}, 292},
        {10000,
         {{kSeparator, 312}, {d(0), 260}, {d(0), 200}, {d(0), 140}, {kSeparator, 132}, {d(0), 80}, {d(1), 20}},
         320},
    };
    set_word(kFrameCounter, 0);
    for (const Case& k : cases) {
        show(k.value);
        const std::vector<uint32_t> g(4, 0x70);
        ASSERT_EQ(sprites.size(), 4 + k.sprites.size()) << k.value;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(sprites[j], (Sprite{kCells, k.x0 + 60 * j, 88, 56, 47, g})) << k.value;
        for (size_t i = 0; i < k.sprites.size(); ++i) {
            const bool sep = k.sprites[i].first == kSeparator;
            EXPECT_EQ(sprites[3 + i], (Sprite{k.sprites[i].first, k.sprites[i].second, sep ? 128 : 88, sep ? 15 : 56,
                                              sep ? 16 : 47, g}))
                << k.value << " " << i;
        }
        EXPECT_EQ(sprites.back(), (Sprite{kClosing, 224, 144, 56, 47, g}));
    }
}

// The pulse: 0x70 up to 0xE0 over eight frame counts, then 0xEF down.
TEST_F(NumberPanel, GreyPulsesWithTheFrameCounter) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0x70}, {1, 0x80}, {7, 0xE0}, {8, 0xEF}, {15, 0x7F},
                                                   {16, 0x70}, {0x107, 0xE0}, {0xF8, 0xEF}};
    for (auto [frame, grey] : cases) {
        set_word(kFrameCounter, frame);
        show(5);
        for (const Sprite& s : sprites) EXPECT_EQ(s.greys, std::vector<uint32_t>(4, grey)) << frame;
    }
}

// With every interrupt check switching, the same sprites.
TEST_F(NumberPanel, SwitchingMatchesPlain) {
    show(4321);
    const auto plain = sprites;
    sprites.clear();
    const SwitchedCall s = switching_call(kPanel, kPlay);
    EXPECT_TRUE(s.returned) << s.fatal;
    EXPECT_EQ(sprites, plain);
    EXPECT_GE(s.switches.size(), plain.size());
}

class NumberPanelPicture : public BuilderMachine {};

// The panel for 0, 7, 1234 and 10000 through the real builder, drawn over
// a backdrop.
TEST_F(NumberPanelPicture, Pictures) {
    prepare_vram();
    for (uint32_t k = 0; k < 10; ++k)
        set_descriptor(kCells + 8 * k, kPage4, clut(k % 8), static_cast<uint8_t>(16 * k), 0x20, 32, 32);
    set_descriptor(kSeparator, kPage4, clut(3), 0xA0, 0x40, 6, 8);
    set_descriptor(kClosing, kPage4, clut(5), 0xB0, 0x40, 28, 24);
    set_word(kFrameWord, 3);
    for (uint16_t value : {uint16_t{0}, uint16_t{7}, uint16_t{1234}, uint16_t{10000}}) {
        start_frame(0);
        stack_arg(0x10, 0x10);
        stack_arg(0x14, 0x40);
        call_routine(0x80045508u, 0, 0, 0x20, 0);  // a backdrop over the last picture
        set_byte(kGameFlag, 2);
        set_half(kValues + 4, value);
        call_routine(kPanel, kStateRecord);
        const std::vector<uint32_t> drawn = draw_frame();
        expect_matches_golden(drawn.data(), 320, 240, 320 * 4,
                              "tests/data/game/number_panel_" + std::to_string(value) + ".png", 0, 0.0);
    }
}

}  // namespace
}  // namespace Tamarind::test
