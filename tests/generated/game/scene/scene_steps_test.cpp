// The walking steps of both stages and the camera path steps, frame by
// frame on the scene fixture. The walk update is the real one unless a
// test answers it with a model (a scripted zone, or a scripted move).
#include <deque>
#include <random>

#include "scene_machine.h"

namespace Tamarind::test {
namespace {

class SceneSteps : public SceneMachine {
protected:
    void SetUp() override {
        SceneMachine::SetUp();
        set_half(kSubject + 0x66, 3);
        set_half(kSubject + 0x68, 100);
        put_subject(0, 0);
    }
    // The walk update answered by a model: the subject moves by `step`
    // per frame along x when right or left is held (sign by the bit), and
    // the result comes from the zone script (-1 once it is used up).
    void script_walk(int32_t step = 0) {
        model(kWalk, [this, step](CPUState& c) {
            const uint32_t d = c.gpr[PSX_REG_A1];
            const int32_t dx = (d & 0x2000) ? step : (d & 0x8000) ? -step : 0;
            const int32_t dz = (d & 0x1000) ? step : 0;
            put_subject(x_of(0) + dx, z_of(0) + dz);
            c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
            if (!zones.empty()) {
                c.gpr[PSX_REG_V0] = zones.front();
                zones.pop_front();
            }
        });
    }
    std::deque<uint32_t> zones;
};

TEST_F(SceneSteps, ForwardCameraStepNeverShowsTheEntryBeforeTheMarker) {
    struct Case {
        int entries, applied;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {3, 2}};
    for (const Case& c : cases) {
        set_word(kSubject + 0x70, make_path(0xC, 0x400, c.entries));
        set_word(kPathIndex, 0);
        set_word(kCamera, 0);
        int applied = 0;
        for (int f = 0; f < 6; ++f) applied += call_routine(kForward, kGame, kSubject) == 0u;
        EXPECT_EQ(applied, c.applied) << c.entries;
        EXPECT_EQ(word(kPathIndex), static_cast<uint32_t>(c.applied)) << c.entries;
        EXPECT_EQ(eye_x(), c.applied ? 100 * c.applied : 0) << c.entries;
    }
    // All six words of the entry, sign-extended.
    const uint32_t p = make_path(0xC, 0x400, 2);
    set_half(p + 10, 0xFFFE);
    set_word(kSubject + 0x70, p);
    set_word(kPathIndex, 0);
    call_routine(kForward, kGame, kSubject);
    EXPECT_EQ(word(kCamera + 4), 101u);
    EXPECT_EQ(word(kCamera + 0x14), 0xFFFFFFFEu);
    EXPECT_EQ(calls_to(kView).back().a0, kCamera);
}

TEST_F(SceneSteps, WalkInFadesInAndEndsInsideTheStage) {
    set_word(kSubject + 0x70, make_path(0xC, 0x400, 4));
    set_byte(kFade, 0);
    put_subject(-100, 0);
    set_word(kPathIndex, 0);
    const int n = frames_until_mode_leaves(kWalkIn, 1, 100);
    // 48 units a frame to the right from -100: x >= 100 in the fifth frame.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(word(kModeState), 2u);
    EXPECT_EQ(x_of(0), 140);
    EXPECT_EQ(word(node(0) + 0x5C), 0x800u);
    EXPECT_EQ(byte(kFade), 0x50);
    // The fade stops once bit 7 is set: 0x75 goes to 0x85 and stays.
    set_byte(kFade, 0x75);
    frame(kWalkIn);
    frame(kWalkIn);
    EXPECT_EQ(byte(kFade), 0x85);
    for (int f = 0; f < 10; ++f) frame(kWalkIn);
    EXPECT_EQ(byte(kFade), 0x85);
}

TEST_F(SceneSteps, FreeWalkTakesTheZonesPathAndStep) {
    for (uint32_t z = 0; z < 6; ++z) set_word(kWork + 0x10 + 4 * z, 0x100 * (z + 1));
    struct Case {
        uint32_t zone, state;
        std::vector<uint32_t> sounds;
    };
    const Case cases[] = {{0, 3, {}}, {3, 3, {}}, {4, 0xD, {7}}, {5, 6, {}}};
    script_walk();
    for (const Case& c : cases) {
        calls.clear();
        set_word(kPathIndex, 9);
        zones = {0xFFFFFFFFu, c.zone};
        set_word(kModeState, 2);
        frame(kFreeWalk, 0x2000);
        EXPECT_EQ(word(kModeState), 2u);
        EXPECT_EQ(word(kPathIndex), 9u);
        frame(kFreeWalk, 0x2000);
        EXPECT_EQ(word(kModeState), c.state) << c.zone;
        EXPECT_EQ(word(kSubject + 0x70), kWork + 0x100 * (c.zone + 1)) << c.zone;
        EXPECT_EQ(word(kPathIndex), 0u);
        EXPECT_EQ(sounds(), c.sounds) << c.zone;
        EXPECT_EQ(calls_to(kWalk).back().a1, 0x2000u) << "the held buttons";
    }
}

TEST_F(SceneSteps, WalkToTheCounterSnapsAndShowsTheCounter) {
    set_halves(0x80010BDCu, {0, 0, 500, -100, -40, 90, 7, 7});
    set_word(kSubject + 0x74, 1);
    put_subject(400, 0);
    set_word(kSubject + 0x70, make_path(0x10, 0x400, 4));
    set_word(kPathIndex, 0);
    set_word(kGame + 0x1C6C, 4321);
    set_byte(kGame + 0x1CE4, 5);
    set_word(kSubState, 7);
    set_word(kSubDone, 1);
    script_walk();
    const int n = frames_until_mode_leaves(kToCounter, 3, 20);
    EXPECT_EQ(n, 4);  // three entries applied, the fourth frame finds the marker
    EXPECT_EQ(x_of(0), 500);
    EXPECT_EQ(z_of(0), -100);
    EXPECT_EQ(static_cast<int16_t>(half(node(0) + 0x1A)), 500);
    EXPECT_EQ(static_cast<int16_t>(half(node(0) + 0x22)), -100);
    const auto steps = calls_to(kStep16);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[0], (Call{kStep16, 400, 500, 0x20, steps[0].a3}));
    EXPECT_EQ(steps[1], (Call{kStep16, 0, 0xFFFFFF9Cu, 0x20, steps[1].a3}));
    ASSERT_EQ(count(kTextVram), 1);
    EXPECT_EQ(calls_to(kTextVram)[0], (Call{kTextVram, 0x80010BECu, 0x380, 0x1B0, calls_to(kTextVram)[0].a3}));
    EXPECT_EQ(calls_to(kNumber)[0].a0, 4321u);
    EXPECT_EQ(byte(kGame + 0x1CE4), 0);
    EXPECT_EQ(word(kSubState), 0u);
    EXPECT_EQ(word(kSubDone), 0u);
    EXPECT_EQ(word(kModeState), 4u);
}

TEST_F(SceneSteps, CameraBackRetracesTheForwardPlayback) {
    set_word(kSubject + 0x70, make_path(0x10, 0x400, 3));
    set_word(kPathIndex, 0);
    for (int f = 0; f < 5; ++f) call_routine(kForward, kGame, kSubject);
    ASSERT_EQ(word(kPathIndex), 2u);
    set_word(kModeState, 5);
    frame(kBack);
    EXPECT_EQ(eye_x(), 200);
    EXPECT_EQ(word(kModeState), 5u);
    frame(kBack);
    EXPECT_EQ(eye_x(), 100);
    EXPECT_EQ(word(kModeState), 2u);
}

TEST_F(SceneSteps, WalkUpFadesOutAndLoadsTheSecondStage) {
    for (uint32_t o : {0x20u, 0x2Cu, 0x30u}) set_word(kWork + o, 0x100 * o);
    set_byte(kFade, 0x80);
    set_word(kPathIndex, 0);
    set_half(kSubject + 0x66, 1);
    put_subject(0, 0);
    script_walk(10);
    const int n = frames_until_mode_leaves(kWalkUp, 6, 100);
    EXPECT_EQ(n, 29);
    EXPECT_EQ(half(kSubject + 0x66), 0);
    EXPECT_EQ(byte(kFade), 0);
    std::vector<uint32_t> released;
    for (const Call& c : calls_to(kRelease)) released.push_back(c.a0);
    EXPECT_EQ(released, (std::vector<uint32_t>{rec(1), rec(2), rec(3), kRecord7}));
    EXPECT_EQ(calls_to(kStageModel)[0].a0, kWork + 0x2C00);
    EXPECT_EQ(word(kSubject + 0x70), kWork + 0x2000);
    EXPECT_EQ(word(kPathIndex), 0u);
    EXPECT_EQ(x_of(0), 2000);
    EXPECT_EQ(z_of(0), -3625);
    EXPECT_EQ(half(node(0) + 0x22), 0xF1D7);
    EXPECT_EQ(calls_to(kBind)[0], (Call{kBind, rec(1), kWork + 0x3000, calls_to(kBind)[0].a2, calls_to(kBind)[0].a3}));
    EXPECT_EQ(calls_to(kMotion)[0].a0, rec(1));
    EXPECT_EQ(x_of(1), -1500);
    EXPECT_EQ(word(rec(1) + 0x1C), 0u);
    EXPECT_EQ(z_of(1), 450);
    EXPECT_EQ(half(node(1) + 0x1A), 0xFA24);
    EXPECT_EQ(half(node(1) + 0x22), 450);
    EXPECT_EQ(calls_to(kWalk)[0].a1, 0x1000u);
}

TEST_F(SceneSteps, DelayedFadeCountsTwentyOneFramesFirst) {
    set_byte(kFade, 0x80);
    set_word(kPathIndex, 0);
    script_walk();
    std::vector<int> levels;
    for (int f = 0; f < 23; ++f) {
        frame(kWalkUp);
        levels.push_back(byte(kFade));
    }
    EXPECT_EQ(levels[20], 0x80);
    EXPECT_EQ(levels[21], 0x70);
    EXPECT_EQ(levels[22], 0x60);
}

TEST_F(SceneSteps, WalkLeftEndsAtFourHundredForty) {
    set_word(kSubject + 0x70, make_path(0x20, 0x400, 1));  // finished at once
    set_byte(kFade, 0x78);
    put_subject(490, 0);
    set_word(kPathIndex, 0);
    script_walk(25);
    EXPECT_EQ(frames_until_mode_leaves(kWalkLeft, 7, 10), 2);
    EXPECT_EQ(byte(kFade), 0x88);
    EXPECT_EQ(x_of(0), 440);
    EXPECT_EQ(word(node(0) + 0x5C), 0x800u);
    EXPECT_EQ(half(kSubject + 0x66), 2);
    EXPECT_EQ(calls_to(kWalk)[0].a1, 0x8000u);
    EXPECT_EQ(count(kView), 0);
}

TEST_F(SceneSteps, SecondFreeWalkWaitsForZoneZero) {
    set_word(kWork + 0x24, 0x700);
    script_walk();
    zones = {0xFFFFFFFFu, 1, 0};
    set_word(kPathIndex, 5);
    EXPECT_EQ(frames_until_mode_leaves(kFreeWalk2, 8, 10, 0x4040), 3);
    EXPECT_EQ(word(kSubject + 0x70), kWork + 0x700);
    EXPECT_EQ(word(kPathIndex), 0u);
    EXPECT_EQ(calls_to(kWalk)[0].a1, 0x4040u);
}

TEST_F(SceneSteps, SecondWalkToTheCounterMovesThirtyTwoPerAxis) {
    set_halves(0x8009DDA0u, {-100, 60});
    set_word(kSubject + 0x74, 0);
    put_subject(0, 0);
    set_word(kSubject + 0x70, make_path(0x24, 0x400, 5));
    set_word(kPathIndex, 0);
    set_word(kSubState, 3);
    set_word(kSubDone, 1);
    script_walk();
    std::vector<std::pair<int32_t, int32_t>> path;
    set_word(kModeState, 9);
    for (int f = 0; f < 4; ++f) {
        frame(kToCounter2);
        path.push_back({x_of(0), z_of(0)});
    }
    EXPECT_EQ(path, (std::vector<std::pair<int32_t, int32_t>>{{-32, 32}, {-64, 60}, {-96, 60}, {-100, 60}}));
    EXPECT_EQ(word(kModeState), 9u);
    frame(kToCounter2);
    EXPECT_EQ(word(kModeState), 10u);
    EXPECT_EQ(word(kSubState), 0u);
    EXPECT_EQ(word(kSubDone), 0u);
}

// A visit through the mode handler with the scene's own steps in its
// table: set-up, walk-in, free walk to the exit zone, and leaving.
TEST_F(SceneSteps, VisitFromSetUpOutThroughTheExitZone) {
    const uint32_t table[14] = {kSetUp, kWalkIn, kFreeWalk, kToCounter, kStepStub, kBack, kWalkUp,
                                kWalkLeft, kFreeWalk2, kToCounter2, kStepStub, kFinale, kSceneEnd, kLeave};
    for (uint32_t s = 0; s < 14; ++s) set_word(kStepTable + 4 * s, table[s]);
    set_halves(0x80010BC4u, {-200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < 10; ++i) set_halves(0x80010CB8u + 8 * i, {-1500, -4000 + 100 * static_cast<int>(i), 10, 0});
    set_halves(0x80010CB8u + 8 * 4, {600, 0, 50, 0});
    set_half(0x80010D08u + 8, 0xC00);
    make_path(0xC, 0x400, 10);
    for (uint32_t z = 0; z < 6; ++z) set_word(kWork + 0x10 + 4 * z, 0x800);
    make_path(0x20, 0x800, 2);
    set_word(kModeState, 0);
    std::vector<uint32_t> states;
    int n = 0;
    while (word(kModeWord) != 3 && n < 200) {
        frame(kHandler, word(kModeState) == 2 ? 0x2000u : 0u);
        if (states.empty() || states.back() != word(kModeState)) states.push_back(word(kModeState));
        ++n;
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{1, 2, 0xD, 0}));
    EXPECT_EQ(word(kModeWord), 3u);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x102, 7}));
    EXPECT_EQ(word(0x800DCCD8u), pool_node);
    EXPECT_EQ(count(kRelease), 52);
    // The stage model from the frame the set-up ran in, until the end.
    EXPECT_EQ(count(kDrawModel), n - 1);
}

TEST_F(SceneSteps, SwitchingAtEveryCheckMatchesAPlainRun) {
    set_word(kSubject + 0x70, make_path(0x10, 0x400, 4));
    set_halves(0x80010BDCu, {500, 500, 0, 0, 0, 0, 0, 0});
    set_word(kSubject + 0x74, 0);
    set_half(kSubject + 0x66, 1);
    for (uint32_t r : {kWalkIn, kFreeWalk, kToCounter, kWalkLeft, kFreeWalk2, kToCounter2}) {
        set_word(kPathIndex, 1);
        expect_switching_matches_plain(r, {}, {kGame, kSubject});
    }
    set_word(kPathIndex, 2);
    expect_switching_matches_plain(kBack, {}, {kGame, kSubject});
    set_byte(kFade, 0x10);
    set_word(kPathIndex, 30);
    expect_switching_matches_plain(kWalkUp, {}, {kGame, kSubject});
}

TEST_F(SceneSteps, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(112);
    const uint32_t steps[] = {kWalkIn, kFreeWalk, kToCounter, kBack, kWalkUp, kWalkLeft, kFreeWalk2, kToCounter2};
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = kWork; a < kWork + 0x40; a += 4) set_word(a, rng() & 0xFFFC);
        for (uint32_t a = kWork + 0x400; a < kWork + 0x500; a += 4) set_word(a, rng());
        set_word(kSubject + 0x70, kWork + 0x400 + (rng() & 0x7C));
        set_word(kPathIndex, rng() % 8);
        set_word(kSubject + 0x74, rng() % 4);
        for (uint32_t a = 0x80010BDCu; a < 0x80010BECu; a += 4) set_word(a, rng());
        set_word(0x8009DDA0u, rng());
        set_byte(kFade, static_cast<uint8_t>(rng() & 0xF0));
        set_half(kSubject + 0x66, static_cast<uint16_t>(rng() % 3));
        frame(steps[rng() % 8], rng(), rng());
    }
}

}  // namespace
}  // namespace Tamarind::test
