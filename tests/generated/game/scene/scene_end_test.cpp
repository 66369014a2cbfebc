// The finale through the game's jump table (its cases entered through the
// dispatcher into the shared body), the two hand-over handlers, and the
// presentation screen's slide-in and hold steps, on the scene fixture.
#include <random>

#include "scene_machine.h"

extern "C" void psx_alias_body_8004FCE8(CPUState* ctx, uint32_t entry);

namespace Tamarind::test {
namespace {

class SceneFinale : public SceneMachine {
protected:
    void SetUp() override {
        SceneMachine::SetUp();
        set_half(kSubject + 0x66, 3);
        set_half(kSubject + 0x68, 100);
        set_word(kSubject + 0x70, make_path(0x24, 0x400, 1));  // finished
        set_word(kPathIndex, 0);
        set_word(kModeState, 11);
        set_word(kSubState, 0);
        // Walking as the directions move the subject: up and right go 48 a
        // frame toward +z and +x.
        model(kWalk, [this](CPUState& c) {
            const uint32_t d = c.gpr[PSX_REG_A1];
            put_subject(x_of(0) + ((d & 0x2000) ? 48 : 0), z_of(0) + ((d & 0x1000) ? 48 : 0));
            c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
        });
    }
    uint32_t finale_node() const { return node(0); }
};

TEST_F(SceneFinale, FiveStepsToTheNextModeStep) {
    put_subject(-100, 2000);
    set_word(node(0) + 0x68, 0);
    int frames = 0;
    std::vector<uint32_t> steps_seen;
    while (word(kModeState) == 11 && frames < 500) {
        steps_seen.push_back(word(kSubState));
        frame(kFinale);
        ++frames;
    }
    // Sub-state 0: 3 frames (x -100 -> 44, snapped to 0, z up to 2144 on
    // the way); 1: one frame (z 2192); 2: 10; 3: 30; 4: 31.
    EXPECT_EQ(frames, 3 + 1 + 10 + 30 + 31);
    EXPECT_EQ(steps_seen[3], 1u);
    EXPECT_EQ(steps_seen[4], 2u);
    EXPECT_EQ(word(kModeState), 12u);
    EXPECT_EQ(word(kSubState), 4u);
    EXPECT_EQ(x_of(0), 0);
    EXPECT_EQ(half(node(0) + 0x1A), 0);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10EA, 0x10EB, 7}));
    EXPECT_EQ(count(kToggle), 31);
    ASSERT_EQ(count(kRelease), 1);
    EXPECT_EQ(calls_to(kRelease)[0].a0, kReflection);
    EXPECT_EQ(half(node(0) + 0x52), 100);
    EXPECT_EQ(word(node(0) + 0x5C), 0u);
    // The quad from sub-state 2 on, every frame: 0 % in the frame that
    // leaves sub-state 1.
    const auto quads = calls_to(kQuad);
    ASSERT_EQ(quads.size(), 1u + 10u + 30u + 31u);
    EXPECT_EQ(quads[0].a0, 0u);
    EXPECT_EQ(quads[1].a0, 10u);
    EXPECT_EQ(quads.back().a0, 100u);
}

TEST_F(SceneFinale, QuadFromNinetyFiveFinishesAtOnce) {
    set_word(kSubState, 2);
    set_half(node(0) + 0x52, 95);
    frame(kFinale);
    EXPECT_EQ(half(node(0) + 0x52), 105);
    EXPECT_EQ(word(kSubState), 3u);
    EXPECT_EQ(half(node(0) + 0x50), 30);
}

TEST_F(SceneFinale, WaitFromZeroWrapsTheCounter) {
    set_word(kSubState, 3);
    set_half(node(0) + 0x50, 0);
    frame(kFinale);
    EXPECT_EQ(half(node(0) + 0x50), 0xFFFF);
    EXPECT_EQ(word(kSubState), 3u);
}

TEST_F(SceneFinale, SubStateOutsideTheTable) {
    struct Case {
        uint32_t sub;
        int walks, quads;
    };
    const Case cases[] = {{5, 1, 1}, {0x7FFFFFFF, 1, 1}, {0xFFFFFFFFu, 0, 0}, {0x80000000u, 0, 0}};
    for (const Case& c : cases) {
        calls.clear();
        set_word(kSubState, c.sub);
        set_text_word(kFinaleCases + 4 * 5, 0xDEADBEEFu);  // never read
        frame(kFinale);
        EXPECT_EQ(count(kWalk), c.walks) << std::hex << c.sub;
        EXPECT_EQ(count(kQuad), c.quads) << std::hex << c.sub;
        if (c.walks) { EXPECT_EQ(calls_to(kWalk)[0].a1, 0u); }
        EXPECT_EQ(word(kSubState), c.sub);
        EXPECT_EQ(word(kModeState), 11u);
    }
}

TEST_F(SceneFinale, CameraStepRunsFirstEveryFrame) {
    set_word(kSubject + 0x70, make_path(0x24, 0x400, 3));
    set_word(kSubState, 2);
    frame(kFinale);
    frame(kFinale);
    frame(kFinale);
    EXPECT_EQ(count(kView), 2);
    EXPECT_EQ(word(kPathIndex), 2u);
}

TEST_F(SceneFinale, ACaseEntryResumesInTheSharedBodyAfterItsCallees) {
    set_word(kSubState, 1);
    put_subject(0, 2100);
    expect_switching_matches_plain(kFinale, {}, {kGame, kSubject});
    set_word(kSubState, 4);
    set_half(node(0) + 0x50, 30);
    expect_switching_matches_plain(kFinale, {}, {kGame, kSubject});
    set_word(kSubState, 3);
    set_half(node(0) + 0x50, 1);
    expect_switching_matches_plain(kFinale, {}, {kGame, kSubject});
    // Through the dispatcher at the resume point after sub-state 1's walk: the
    // rest of the step and the tail run, nothing before them.
    set_word(kSubState, 1);
    put_subject(0, 2100);
    calls.clear();
    ctx.gpr[16] = node(0);
    ctx.gpr[17] = kGame;
    ctx.gpr[18] = kSubject;
    ctx.gpr[PSX_REG_SP] -= 0x20;
    ctx.gpr[PSX_REG_RA] = 0;
    set_word(ctx.gpr[PSX_REG_SP] + 0x1C, kSentinel);
    const Outcome o = resume(0x8004FE0Cu);
    EXPECT_TRUE(o.returned) << o.fatal;
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10EA}));
    EXPECT_EQ(count(kWalk), 1);  // the tail's
    EXPECT_EQ(word(kSubState), 2u);
}

TEST_F(SceneFinale, SharedBodyAtAnotherAddressEndsTheRun) {
    // Entered neither at a case nor at a resume point: no guest code runs
    // and the run ends through the fatal halt naming the address.
    constexpr uint32_t kEnter = 0x80FE3000u;
    stub(kEnter, [](CPUState& c) {
        c.pc = 0;
        psx_alias_body_8004FCE8(&c, 0x8004FD00u);
    });
    set_word(kSubState, 0);
    const Outcome o = call(kEnter);
    EXPECT_FALSE(o.returned);
    EXPECT_NE(o.fatal.find("0x8004FD00"), std::string::npos) << o.fatal;
    EXPECT_EQ(count(kWalk), 0);
    EXPECT_EQ(word(kSubState), 0u);
}

// ---- Hand-over ----------------------------------------------------------------------

class SceneEnd : public SceneMachine {
protected:
    void SetUp() override {
        SceneMachine::SetUp();
        set_word(kPathIndex, 0);
        set_byte(kFade, 0x80);
        model(kWalk, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0xFFFFFFFFu; });
        // The word at +0x38 holds the task index in its upper half.
        set_word(0x800DB0C8u, 0xABCDEF00u);
        set_half(0x800DB0CAu, 2);
        set_half(0x800CE620u, 0x11);
    }
    std::vector<uint32_t> released() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls_to(kRelease)) out.push_back(c.a0);
        return out;
    }
    std::vector<uint32_t> all_records() const {
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < 52; ++k) out.push_back(rec(k));
        return out;
    }
};

TEST_F(SceneEnd, LeavingHandsOverOnTheTwentyNinthCall) {
    set_word(kModeState, 13);
    set_half(kSubject + 0x66, 1);
    int n = 0;
    while (word(kModeWord) != 3 && n < 100) {
        frame(kLeave);
        ++n;
    }
    EXPECT_EQ(n, 29);
    EXPECT_EQ(half(kSubject + 0x66), 0);
    EXPECT_EQ(calls_to(kWalk)[0].a1, 0x8000u);
    EXPECT_EQ(released(), all_records());
    EXPECT_EQ(calls_to(kTextVram)[0], (Call{kTextVram, 0x80079FA4u, 0x380, 0x100, calls_to(kTextVram)[0].a3}));
    EXPECT_EQ(count(kListRelease), 1);
    EXPECT_EQ(word(0x800DCCD8u), pool_node);
    EXPECT_EQ(half(pool_node + 0xC), 8);
    EXPECT_EQ(word(kModeState), 0u);
    // Text, then the list released, then the node: in that order.
    std::vector<uint32_t> order;
    for (const Call& c : calls)
        if (c.target == kTextVram || c.target == kListRelease || c.target == kPoolNode || c.target == kNextMode)
            order.push_back(c.target);
    EXPECT_EQ(order, (std::vector<uint32_t>{kTextVram, kListRelease, kPoolNode, kNextMode}));
}

TEST_F(SceneEnd, SceneEndFadesByFourThenWaitsForTheTask) {
    set_word(kModeState, 12);
    set_byte(0x800DCD74u, 0);
    set_half(0x800CE620u, 0x10);
    std::vector<int> levels;
    for (int f = 0; f < 32; ++f) {
        frame(kSceneEnd);
        levels.push_back(byte(kFade));
    }
    EXPECT_EQ(levels[0], 0x7C);
    EXPECT_EQ(levels[1], 0x78);
    EXPECT_EQ(levels[30], 0x04);
    EXPECT_EQ(levels[31], 0);
    for (int f = 0; f < 5; ++f) frame(kSceneEnd);
    EXPECT_EQ(count(kRelease), 0);
    EXPECT_EQ(count(kQuad), 37);
    EXPECT_EQ(calls_to(kQuad)[0].a0, 100u);
    EXPECT_EQ(word(kModeDone), 0u);
    set_half(0x800CE620u, 0x11);
    frame(kSceneEnd);
    EXPECT_EQ(released(), all_records());
    EXPECT_EQ(word(kModeDone), 1u);
    EXPECT_EQ(word(0x800DB0C8u), 0x0002EF03u);
}

TEST_F(SceneEnd, SelectionPicksTheHandOver) {
    struct Case {
        uint8_t selection;
        bool mode3;
    };
    const Case cases[] = {{0, false}, {2, false}, {3, true}, {0x80, true}, {0xFF, true}};
    for (const Case& c : cases) {
        calls.clear();
        set_byte(kFade, 0);
        set_word(kModeWord, 20);
        set_word(kModeDone, 0);
        set_byte(0x800DCD74u, c.selection);
        frame(kSceneEnd);
        EXPECT_EQ(word(kModeWord), c.mode3 ? 3u : 20u) << int(c.selection);
        EXPECT_EQ(word(kModeDone), c.mode3 ? 0u : 1u) << int(c.selection);
        EXPECT_EQ(count(kTextVram), c.mode3 ? 1 : 0);
        EXPECT_EQ(count(kListRelease), 1);
    }
}

TEST_F(SceneEnd, TaskIndexMinusOneIsWaitedOn) {
    set_byte(kFade, 0);
    set_half(0x800DB0CAu, 0xFFFF);
    set_half(0x800CE61Au, 0x10);
    frame(kSceneEnd);
    EXPECT_EQ(count(kRelease), 0);
    set_half(0x800CE61Au, 0x11);
    frame(kSceneEnd);
    EXPECT_EQ(count(kRelease), 52);
}

TEST_F(SceneEnd, NoFreeNodeStoresNothingInKernelRam) {
    pool_node = 0;
    set_byte(kFade, 0);
    set_byte(0x800DCD74u, 5);
    const std::vector<uint8_t> low(ram, ram + 0x10000);
    frame(kSceneEnd);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    EXPECT_EQ(word(0x800DCCD8u), 0u);
    EXPECT_EQ(word(kModeWord), 3u);
}

TEST_F(SceneEnd, SwitchingAtEveryCheckMatchesAPlainRun) {
    set_word(kPathIndex, 30);
    set_byte(kFade, 0x10);
    expect_switching_matches_plain(kLeave, {}, {kGame, kSubject});
    set_byte(kFade, 0);
    set_byte(0x800DCD74u, 4);
    expect_switching_matches_plain(kSceneEnd, {}, {kGame, kSubject});
}

TEST_F(SceneEnd, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(122);
    set_word(kSubject + 0x70, make_path(0x24, 0x400, 6));
    for (int round = 0; round < 60; ++round) {
        set_word(kSubState, rng() % 7);
        set_byte(kFade, static_cast<uint8_t>(rng()));
        set_word(kPathIndex, rng() % 8);
        set_word(0x800DB0C8u, rng());
        set_byte(0x800DCD74u, static_cast<uint8_t>(rng()));
        set_half(0x800CE620u, static_cast<uint16_t>(rng() % 2 ? 0x11 : rng()));
        for (uint32_t o : {0x18u, 0x20u, 0x66u}) set_word(kSubject + o, rng());
        for (uint32_t o = 0x40; o < 0x60; o += 4) set_word(node(0) + o, rng());
        pool_node = rng() % 2 ? 0u : 0x80160000u;
        const uint32_t r[] = {kFinale, kLeave, kSceneEnd};
        frame(r[rng() % 3], rng(), rng());
    }
}

// ---- Slide-in and hold ------------------------------------------------------------------

class SceneSlides : public SceneMachine {
protected:
    void SetUp() override {
        SceneMachine::SetUp();
        set_word(0x800DCCD8u, kScreenRecord);
        for (uint32_t o = 0; o < 0x80; o += 4) set_word(kScreenRecord + o, 0);
        set_byte(kScreenRecord + 0x58, 0xFD);
        set_byte(kScreenRecord + 0x5C, 6);
        set_byte(0x800DCCDCu, 3);
    }
    void step(uint32_t routine, uint32_t press = 0) {
        set_word(kPress, press);
        draws.clear();
        call_routine(routine, kGame, kScreenRecord);
    }
    static constexpr uint32_t kScreenRecord = 0x80161000u;
};

TEST_F(SceneSlides, SlideInMovesByTheTimerAndEndsAtZero) {
    set_half(kScreenRecord + 0x50, 50);
    set_word(kModeState, 1);
    step(kSlide1);
    EXPECT_EQ(draws, (std::vector<Draw>{{kSlidingCell, 0x50 - 50, 0x40, 0, 0xFFFFFFFDu, 0x40},
                                        {kSprite, 0x80079DF4u, 50 + 0xA8, 0x46, 0, 0x80},
                                        {kSprite, 0x80079DFCu, 50 + 0xA8, 0x68, 0, 0x80}}));
    EXPECT_EQ(half(kScreenRecord + 0x50), 30);
    step(kSlide1);
    EXPECT_EQ(half(kScreenRecord + 0x50), 10);
    EXPECT_EQ(word(kModeState), 1u);
    step(kSlide1);  // 10 - 20 < 0: forced to 0
    EXPECT_EQ(half(kScreenRecord + 0x50), 0);
    EXPECT_EQ(word(kModeState), 2u);
    // Confirm ends it at once, after the frame's drawing.
    set_half(kScreenRecord + 0x50, 200);
    step(kSlide2, 0x40);
    EXPECT_EQ(draws.size(), 6u);
    EXPECT_EQ(draws[3], (Draw{kSlidingCell, 200 + 0xE8, 0x48, 0, 6, 0x40}));
    EXPECT_EQ(draws[4], (Draw{kSprite, 0x80079DF4u, 200 + 0x68, 0x8E, 0, 0x80}));
    EXPECT_EQ(draws[1].a1, static_cast<uint32_t>(0x58 - 200));
    EXPECT_EQ(half(kScreenRecord + 0x50), 0);
    EXPECT_EQ(word(kModeState), 3u);
}

TEST_F(SceneSlides, HoldEndsAfterSixtyFramesOrOnConfirm) {
    set_word(kModeDone, 0);
    int n = 0;
    while (word(kModeDone) == 0 && n < 100) {
        step(kHold1);
        ++n;
    }
    EXPECT_EQ(n, 60);
    EXPECT_EQ(count(kListRelease), 1);
    EXPECT_EQ(half(kScreenRecord + 0x50), 60);
    set_word(kModeDone, 0);
    set_half(kScreenRecord + 0x50, 3);
    step(kHold2, 0x40);
    EXPECT_EQ(word(kModeDone), 1u);
    EXPECT_EQ(half(kScreenRecord + 0x50), 4);
    EXPECT_EQ(count(kListRelease), 2);
}

TEST_F(SceneSlides, HoldFadesTheLabelInAndSettlesTheCell) {
    struct Case {
        int16_t t;
        uint32_t g;
    };
    const Case cases[] = {{0, 0}, {1, 8}, {15, 0x78}, {16, 0x80}, {59, 0x80}};
    for (const Case& c : cases) {
        set_half(kScreenRecord + 0x50, static_cast<uint16_t>(c.t));
        step(kHold1);
        ASSERT_EQ(draws.size(), 5u);
        EXPECT_EQ(draws[0], (Draw{kSlidingCell, 0x50, 0x40, 0, 0xFFFFFFFDu, 0xFF - c.g})) << c.t;
        EXPECT_EQ(draws[3], (Draw{kLabel, 0xA8, 0x50, 0xFFFFFFFDu, c.g, c.g})) << c.t;
        EXPECT_EQ(draws[4], (Draw{kSprite, 0x80079DD4u + 8 * 3, 0xA8, 0x78, 0, c.g})) << c.t;
    }
}

TEST_F(SceneSlides, KindFiveShowsTheNextEntryInTheOnePanelHoldOnly) {
    set_byte(0x800DCCDDu, 5);
    step(kHold1);
    EXPECT_EQ(draws[4].a0, 0x80079DD4u + 8 * 4);
    step(kHold2);
    ASSERT_EQ(draws.size(), 10u);
    EXPECT_EQ(draws[7].a0, 0x80079DD4u + 8 * 3);
    EXPECT_EQ(draws[9].a0, 0x80079DD4u + 8 * 3);
    EXPECT_EQ(draws[6], (Draw{kLabel, 0x60, 0x48, 0xFFFFFFFDu, draws[6].a3, draws[6].grey}));
    EXPECT_EQ(draws[8], (Draw{kLabel, 0xA0, 0x98, 6, draws[8].a3, draws[8].grey}));
}

TEST_F(SceneSlides, SwitchingAtEveryCheckMatchesAPlainRun) {
    for (uint32_t r : {kSlide1, kHold1, kSlide2, kHold2}) {
        set_half(kScreenRecord + 0x50, 10);
        expect_switching_matches_plain(r, {}, {kGame, kScreenRecord}, 0x800CE000u, 0x80170000u);
    }
}

TEST_F(SceneSlides, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(101);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t o = 0; o < 0x80; o += 4) set_word(kScreenRecord + o, rng());
        set_byte(0x800DCCDCu, static_cast<uint8_t>(rng()));
        set_byte(0x800DCCDDu, static_cast<uint8_t>(rng() % 7));
        const uint32_t r[] = {kSlide1, kHold1, kSlide2, kHold2};
        step(r[rng() % 4], rng());
    }
}

}  // namespace
}  // namespace Tamarind::test
