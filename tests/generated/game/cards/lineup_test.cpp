// The line-up scene's handlers and timeline over stand-ins for the scene
// set-up, camera and lights (another engineer's Parts and the record
// routines): the set-up's waits, the scene until a skip button or frame
// 960, the fade-out to the mode's end, and the timeline's events and
// stages, with every interrupt check switching away and back.
#include "generated/game/screens/screen_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSetUp = 0x8004C63Cu, kScene = 0x8004C770u, kFadeOut = 0x8004C90Cu, kTimeline = 0x8004CD28u;
constexpr uint32_t kQuad = 0x8004D40Cu, kPanel = 0x8004D5A8u, kLights = 0x8004D7BCu, kPath = 0x8004D2CCu;
constexpr uint32_t kKeyframe = 0x8004D33Cu, kSceneSetUp = 0x8004D100u, kRelease = 0x8002F88Cu;
constexpr uint32_t kMotion = 0x8002F660u, kFade = 0x800CE2B2u, kCdLevel = 0x8009DD2Eu, kPart = 0x80170000u;
constexpr uint32_t kSubState = 0x800CE63Cu;

class Lineup : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        for (uint32_t t : {kQuad, kPanel, kLights, kPath, kKeyframe, kSceneSetUp, 0x8002FB14u, 0x8005A980u,
                           0x8005C6ACu})
            fake(t);
        fake(kRelease);
        fake_value(0x8005C484u, 0x12345u);
        set_word(0x800DB1B8u, kPart);
        for (uint32_t k = 0; k < 4; ++k) set_byte(kSides + 24 * k + 0x15, static_cast<uint8_t>(3 + k));
        for (uint32_t t = 0; t < 16; ++t) set_half(0x8008045Cu + 2 * t, static_cast<uint16_t>(0x700 + t));
    }
    std::vector<std::pair<uint32_t, uint32_t>> quads() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Call& c : of(kQuad)) out.emplace_back(c.a0, c.a1);
        return out;
    }
    void timeline(uint32_t counter) {
        calls.clear();
        call_routine(kTimeline, counter);
    }
};

// A run of the timeline frame by frame: the events at their frames and the
// line-up's stages (the newest image at 0xF7 on its event frame, the others
// at 0x80; the fade from 0x70; the panel from 0x294 to 0x31F).
TEST_F(Lineup, TimelineEventsAndStages) {
    std::vector<uint32_t> sounds, paths, motions_of_actor0;
    int panel_frames = 0;
    for (uint32_t f = 1; f < 960; ++f) {
        timeline(f);
        for (uint32_t s : audio()) sounds.push_back(s);
        for (const Call& c : of(kPath)) paths.push_back(c.a0);
        for (const Call& c : of(kMotion)) motions_of_actor0.push_back(c.a1);
        if (!of(kPanel).empty()) ++panel_frames;
        if (f == 0x96) {
            EXPECT_EQ(of(kRelease)[0].a0, 0x800DB1E4u);
        }
        if (f == 0x13C) {
            EXPECT_EQ(quads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0xF7}}));
        }
        if (f == 0x13D) {
            EXPECT_EQ(quads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0xEF}}));
        }
        if (f == 0x1A4) {
            EXPECT_EQ(quads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x80}, {1, 0x80}, {2, 0x80}, {3, 0xF7}}));
        }
        if (f == 0x1D6) {
            EXPECT_EQ(quads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x80}, {1, 0x80}, {2, 0x80}, {3, 0x80}}));
        }
        if (f == 0x1D7) {
            EXPECT_EQ(quads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x70}, {1, 0x70}, {2, 0x70}, {3, 0x70}}));
        }
        if (f == 0x1DE) {
            EXPECT_EQ(quads().size(), 4u);
        }
        if (f == 0x1DF || f == 0x293 || f == 0x320) {
            EXPECT_TRUE(quads().empty()) << f;
        }
        if (f < 0x13C || f >= 0x1DF) {
            EXPECT_TRUE(quads().empty()) << f;
        }
    }
    EXPECT_EQ(sounds, (std::vector<uint32_t>{0x703, 0x704, 0x705, 0x706}));
    EXPECT_EQ(paths, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(motions_of_actor0, (std::vector<uint32_t>{1, 2, 6, 3, 7, 0, 4}));
    EXPECT_EQ(panel_frames, 0x320 - 0x294);
    EXPECT_EQ(half(kPart + 0x44), 7u);
}

// The set-up: the marker every frame; the task's end gives the scene's
// sound and sub-state 1; CD audio heard sets the scene up.
TEST_F(Lineup, SetUpWaitsForTheTaskAndTheCd) {
    set_half(kTaskIndex, 1);
    set_half(kTaskStatus + 2, 1);
    set_byte(kRule, 2);
    set_half(0x80080478u + 4, 0x5A5);
    set_word(kStateWord, 2);
    const auto frame = [&] {
        calls.clear();
        call_routine(kSetUp, kPlay);
        EXPECT_EQ(of(0x80048F68u).size(), 1u);
    };
    frame();
    EXPECT_TRUE(audio().empty());
    set_half(kTaskStatus + 2, 0x11);
    frame();
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x5A5}));
    EXPECT_EQ(word(kSubState), 1u);
    frame();
    frame();
    EXPECT_EQ(word(kStateWord), 2u);
    set_half(kCdLevel, 3);
    set_byte(kFade, 0x44);
    frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x80048F68u, kSceneSetUp, 0x8002F4CCu, kMotion, 0x8002FB14u}));
    EXPECT_EQ(of(0x8002F4CCu)[0].a1, 0x80180E20u);
    EXPECT_EQ(of(0x8002FB14u)[0].a1, 0x70000000u);
    EXPECT_EQ(word(kPlay + 0x4C), 1u);
    EXPECT_EQ(byte(kFade), 0u);
    EXPECT_EQ(word(kStateWord), 3u);
}

// The scene ends at frame 960 (0x3BF still runs on) or on Start or Cross;
// all 48 object records are released and the image effects unregistered;
// the fade-out from 0x10 ends the mode after 5 frames.
TEST_F(Lineup, SceneEndsAtFrame960OrASkip) {
    for (uint32_t skip : {0u, 0x800u, 0x40u}) {
        set_half(kPart + 0x50, 0);
        set_half(kPart + 0x44, 0);
        set_byte(kFade, 0);
        set_word(kStateWord, 3);
        for (uint32_t j = 0; j < 5; ++j) set_word(0x800EB30Cu + 12 * j, 0x11);
        int frames = 0;
        for (; frames < 2000 && word(kStateWord) == 3; ++frames) {
            set_word(pad_new(0), frames == 0 ? skip : 0);
            calls.clear();
            call_routine(kScene, kPlay);
            EXPECT_EQ(targets()[0], 0x8005C484u);
            EXPECT_EQ(of(kTimeline).size(), 0u);  // the timeline runs natively, not as a stand-in
        }
        EXPECT_EQ(frames, skip ? 1 : 960) << skip;
        EXPECT_EQ(half(kPart + 0x50), skip ? 1u : 960u);
        const auto released = of(kRelease);
        ASSERT_EQ(released.size(), 48u);
        for (uint32_t k = 0; k < 48; ++k) EXPECT_EQ(released[k].a0, 0x800DB364u + 0x80 * k);
        for (uint32_t j = 0; j < 5; ++j) EXPECT_EQ(word(0x800EB30Cu + 12 * j), 0u);
        EXPECT_EQ(audio(), (std::vector<uint32_t>{9}));
        EXPECT_EQ(byte(kFade), skip ? 0x10u : 0x80u);
    }
    set_byte(kFade, 0x10);
    set_word(kModeDone, 0);
    int frames = 0;
    for (; frames < 100 && word(kModeDone) == 0; ++frames) {
        calls.clear();
        call_routine(kFadeOut, kPlay);
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kLights, kRelease, kRelease, 0x80024ECCu}));
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF}));
}

// The scene's frame: the draw-mode packet (page word of 4-bit colour,
// mode 1 at 512, 256) linked into entry 0 of table B, 12 bytes taken; the
// fade up by 0x10 to 0x80; the camera with the game record and record 0.
TEST_F(Lineup, SceneFramePacketAndFade) {
    set_word(kStateWord, 3);
    set_word(0x8010E9F4u, 0x800CE788u);
    const uint32_t p = word(kFreePacket);
    set_byte(kFade, 0x70);
    call_routine(kScene, kPlay);
    const auto mode = of(0x8005A980u);
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{mode[0].a0, mode[0].a1, mode[0].a2, mode[0].a3, mode[0].s16}),
              (std::vector<uint32_t>{p, 0, 1, 0x2345, 0}));
    EXPECT_EQ((std::vector<uint32_t>{of(0x8005C484u)[0].a0, of(0x8005C484u)[0].a1, of(0x8005C484u)[0].a2,
                                     of(0x8005C484u)[0].a3}),
              (std::vector<uint32_t>{0, 1, 0x200, 0x100}));
    EXPECT_EQ((std::vector<uint32_t>{of(0x8005C6ACu)[0].a0, of(0x8005C6ACu)[0].a1}),
              (std::vector<uint32_t>{0x800CE788u, p}));
    EXPECT_EQ(word(kFreePacket), p + 12);
    EXPECT_EQ(byte(kFade), 0x80u);
    EXPECT_EQ((std::vector<uint32_t>{of(kKeyframe)[0].a0, of(kKeyframe)[0].a1}),
              (std::vector<uint32_t>{kPlay, 0x800DB164u}));
    call_routine(kScene, kPlay);
    EXPECT_EQ(byte(kFade), 0x80u);
}

// Each routine with every interrupt check switching matches a plain run.
TEST_F(Lineup, SwitchingMatchesPlain) {
    struct Run {
        uint32_t routine, a0;
        uint16_t step, counter;
    };
    const Run runs[] = {{kTimeline, 0x13C, 0, 0},  {kTimeline, 0x1D7, 4, 0},  {kTimeline, 0x300, 6, 0},
                        {kTimeline, 0x320, 6, 0},  {kTimeline, 0x1A4, 3, 0},  {kScene, kPlay, 0, 0x3BF},
                        {kFadeOut, kPlay, 0, 0},   {kSetUp, kPlay, 0, 0}};
    for (const Run& r : runs) {
        const auto prepare = [&] {
            calls.clear();
            set_half(kPart + 0x44, r.step);
            set_half(kPart + 0x50, r.counter);
            set_half(kPart + 0x52, 0x80);
            set_byte(kFade, 0);
            set_word(kSubState, 1);
            set_half(kCdLevel, 1);
            set_word(kFreePacket, 0x800CEF8Cu);
            set_word(kStateWord, 3);
            set_word(kPlay + 0x4C, 0);
            for (int reg = PSX_REG_S0; reg < PSX_REG_S0 + 8; ++reg) ctx.gpr[reg] = 0;
        };
        prepare();
        call_routine(r.routine, r.a0);
        const std::vector<uint8_t> after(ram + 0x70000, ram + 0x170000);
        const auto plain = calls;
        prepare();
        const SwitchedCall s = switching_call(r.routine, r.a0);
        EXPECT_TRUE(s.returned) << std::hex << r.routine << " " << s.fatal;
        EXPECT_EQ(calls, plain) << std::hex << r.routine << " " << r.a0;
        EXPECT_TRUE(std::equal(after.begin(), after.end(), ram + 0x70000)) << std::hex << r.routine;
    }
}

}  // namespace
}  // namespace Tamarind::test
