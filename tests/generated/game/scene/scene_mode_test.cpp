// The lit stage scene's mode handler, its backdrop and the set-up step on
// the scene fixture (the step handlers, lights, geometry and model
// routines logged; the packet header, link and semi-transparency as the
// SDK writes them).
#include <random>

#include "scene_machine.h"

namespace Tamarind::test {
namespace {

class SceneMode : public SceneMachine {
protected:
    void SetUp() override {
        SceneMachine::SetUp();
        set_word(kCamera, 0);
        set_word(kCamera + 8, 0);
        set_word(kCamera + 0xC, 0);
        set_word(kCamera + 0x14, 1000);
        set_half(0x800CE394u, 0x6F);
    }
    uint32_t packet() const { return 0x80104000u; }
    std::vector<int> colour(uint32_t p, uint32_t vertex) const {
        return {byte(p + 4 + 8 * vertex), byte(p + 5 + 8 * vertex), byte(p + 6 + 8 * vertex)};
    }
};

TEST_F(SceneMode, HandlerRunsTheStepOfTheModeStateWord) {
    for (uint32_t s : {0u, 4u, 13u}) {
        calls.clear();
        set_word(kModeState, s);
        call_routine(kHandler);
        const auto step = calls_to(kStepStub + 0x10 * s);
        ASSERT_EQ(step.size(), 1u) << s;
        EXPECT_EQ(step[0].a0, kGame);
        EXPECT_EQ(step[0].a1, kSubject);
        EXPECT_EQ(calls.front().target, kStepStub + 0x10 * s) << "the step runs first";
    }
}

TEST_F(SceneMode, TallyEntryIsCopiedEveryFrame) {
    for (uint32_t i = 0; i < 6; ++i) set_word(0x800DCCFCu + 4 * i, 0xA0 + i);
    set_word(0x800DB078u, 0x5A5A5A5Au);
    call_routine(kHandler);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(word(0x800DB060u + 4 * i), 0xA0 + i);
    EXPECT_EQ(word(0x800DB078u), 0x5A5A5A5Au);
}

TEST_F(SceneMode, StageModelOnlyOnceSetUp) {
    // A step that raises the mode state word makes the model drawn the
    // same frame.
    model(kStepStub, [this](CPUState&) { set_word(kModeState, 1); });
    set_word(kModeState, 0);
    set_word(kBufferIndex, 1);
    call_routine(kHandler);
    ASSERT_EQ(count(kDrawModel), 1);
    EXPECT_EQ(calls_to(kDrawModel)[0], (Call{kDrawModel, 0x800CE520u, 0x8010E9DCu, 0, 0}));
    EXPECT_EQ(calls_to(kCoordsUpdate)[0].a0, 0x800CE3A0u);
    calls.clear();
    model(kStepStub, {});
    set_word(kModeState, 0);
    call_routine(kHandler);
    EXPECT_EQ(count(kDrawModel), 0);
}

TEST_F(SceneMode, FadeSetsBackdropLightsAndBackground) {
    struct Case {
        uint8_t fade;
        int red, green, light, background;
    };
    const Case cases[] = {{0, 0, 0, 0, 0}, {0x80, 0xC0, 0xB8, 0xC0, 0x6F}, {0x40, 0x60, 0x5C, 0x60, 0x37},
                          {0xC0, 0x20, 0x14, 0x20, 0xA6}};  // above 0xAA the colour wraps
    for (const Case& c : cases) {
        calls.clear();
        set_word(kPacketWord, packet());
        set_byte(kFade, c.fade);
        set_word(kModeState, 2);
        call_routine(kHandler);
        EXPECT_EQ(colour(packet(), 0), (std::vector<int>{0, 0, 0})) << int(c.fade);
        EXPECT_EQ(colour(packet(), 1), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(colour(packet(), 2), (std::vector<int>{c.red, c.green, c.red})) << int(c.fade);
        EXPECT_EQ(colour(packet(), 3), (std::vector<int>{c.red, c.green, c.red}));
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(byte(0x800CE4E4u + k), c.light) << int(c.fade);
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(byte(0x800CE4FCu + k), 0);
        const auto bg = calls_to(kBackground);
        ASSERT_EQ(bg.size(), 1u);
        EXPECT_EQ(bg[0], (Call{kBackground, uint32_t(c.background), uint32_t(c.background), uint32_t(c.background),
                               bg[0].a3}))
            << int(c.fade);
        // The ambient times the fade went through the multiply unit, which
        // keeps the product.
        EXPECT_EQ(ctx.lo, 0x6Fu * c.fade) << int(c.fade);
        EXPECT_EQ(ctx.hi, 0u);
    }
}

TEST_F(SceneMode, LightFollowsTheHorizontalViewDirection) {
    // Straight along +z: heading 0 (the model's atan2(x, z)), an eighth
    // of a turn back for the light; the camera height plays no part.
    set_word(kCamera + 4, 5000);
    set_word(kCamera + 0x10, 0xFFFFF000u);
    call_routine(kHandler);
    const auto atan = calls_to(kAtan2);
    ASSERT_EQ(atan.size(), 1u);
    EXPECT_EQ(atan[0].a0, 0u);
    EXPECT_EQ(atan[0].a1, 1000u);
    EXPECT_EQ(calls_to(kSine)[0].a0, static_cast<uint32_t>(static_cast<int16_t>(trig::atan2(0, 1000) - 0x200)));
    EXPECT_EQ(word(0x800CE4DCu), 0x2000u);
    const auto lights = calls_to(kLight);
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0], (Call{kLight, 0, 0x800CE4D8u, lights[0].a2, lights[0].a3}));
    EXPECT_EQ(lights[1], (Call{kLight, 1, 0x800CE4F0u, lights[1].a2, lights[1].a3}));
    EXPECT_EQ(lights[2], (Call{kLight, 2, 0x800CE4F0u, lights[2].a2, lights[2].a3}));
}

TEST_F(SceneMode, BackdropOverlayByModeStateAndGate) {
    struct Case {
        uint32_t state, gate, advance;
    };
    const Case cases[] = {{4, 0, 0x24}, {4, 1, 0x24}, {4, 2, 0x48}, {4, 0xFFFFFFFFu, 0x24}, {3, 0, 0x48}};
    for (const Case& c : cases) {
        calls.clear();
        set_word(kPacketWord, packet());
        set_word(0x800DB1D8u, c.gate);
        set_word(kModeState, c.state);
        set_byte(kFade, 0x80);
        call_routine(kBackdrop, 0);
        EXPECT_EQ(word(kPacketWord), packet() + c.advance) << c.state << " " << c.gate;
        EXPECT_EQ(count(kLinkPacket), c.advance == 0x24 ? 1 : 2);
    }
    // The last one: the overlay from y 120, half the colour at its top,
    // semi-transparent, at entry 0 of table B; the backdrop at entry 255.
    const uint32_t p2 = packet() + 0x24;
    EXPECT_EQ(half(p2 + 0xA), 0x78);
    EXPECT_EQ(half(p2 + 0x12), 0x78);
    EXPECT_EQ(half(p2 + 0x1A), 0xF0);
    EXPECT_EQ(colour(p2, 0), (std::vector<int>{0x60, 0x5C, 0x60}));
    EXPECT_EQ(colour(p2, 1), (std::vector<int>{0x60, 0x5C, 0x60}));
    EXPECT_EQ(byte(p2 + 7), 0x3A);
    EXPECT_EQ(byte(packet() + 7), 0x38);
    const auto links = calls_to(kLinkPacket);
    EXPECT_EQ(links[0].a0, 0x80102000u + 0x3FC);
    EXPECT_EQ(links[1].a0, 0x80102000u);
    EXPECT_EQ(half(packet() + 0x20), 0x200);
    EXPECT_EQ(half(packet() + 0x22), 0xF0);
}

// ---- Set-up -----------------------------------------------------------------------

class SceneSetUp : public SceneMachine {
protected:
    void SetUp() override {
        SceneMachine::SetUp();
        set_halves(0x80010BC4u, {100, -5, 200, 300, 0, -400, -32768, 1, 2, 7, 8, 9});
        for (uint32_t o : {0x0u, 0x4u, 0x8u, 0xCu, 0x44u}) set_word(kWork + o, 0x1000u * (o + 1));
    }
    // Record 5 with `parts` part nodes linked from its first.
    std::vector<uint32_t> give_parts(uint32_t parts) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < parts; ++i) out.push_back(0x80158000u + 0x100 * i);
        for (uint32_t i = 0; i < parts; ++i) {
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(out[i] + o, 0);
            set_word(out[i] + 4, i + 1 < parts ? out[i + 1] : 0);
            set_half(out[i] + 0x4A, 0x8000);
            set_word(out[i] + 0x68, 0x1234);
        }
        model(kBind, [this, out](CPUState& c) {
            if (c.gpr[PSX_REG_A0] != kReflection) return;
            set_word(kReflection + 0x54, out.empty() ? 0 : out[0]);
            set_byte(kReflection + 0x62, static_cast<uint8_t>(out.size()));
        });
        return out;
    }
};

TEST_F(SceneSetUp, RaisesTheModeStateAndResetsCameraAndFade) {
    set_word(kModeState, 0);
    set_byte(kFade, 0x55);
    set_word(0x800CE4CCu, 9);
    set_word(kPathIndex, 9);
    expect_saved_registers_kept([&] { call_routine(kSetUp, kGame, kSubject); });
    EXPECT_EQ(word(kModeState), 1u);
    EXPECT_EQ(byte(kFade), 0);
    EXPECT_EQ(word(0x800CE4CCu), 0u);
    EXPECT_EQ(word(kPathIndex), 0u);
    EXPECT_EQ(word(kSubject + 0x70), kWork + 0xD000u);
    EXPECT_EQ(half(kSubject + 0x66), 1);
    EXPECT_EQ(half(kSubject + 0x68), 0x100);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x102}));
    EXPECT_EQ(calls.front(), (Call{kScreen, 0x200, calls.front().a1, calls.front().a2, calls.front().a3}));
    EXPECT_EQ(calls_to(kProjection)[0].a0, 0x280u);
    const auto uploads = calls_to(kUpload);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0], (Call{kUpload, kWork + 0x1000u, 1, uploads[0].a2, uploads[0].a3}));
    EXPECT_EQ(uploads[1], (Call{kUpload, kWork + 0x5000u, 1, uploads[1].a2, uploads[1].a3}));
    EXPECT_EQ(calls_to(kStageModel)[0], (Call{kStageModel, kWork + 0x9000u, 0, calls_to(kStageModel)[0].a2,
                                               calls_to(kStageModel)[0].a3}));
}

TEST_F(SceneSetUp, CharacterCountHidesTheRest) {
    struct Case {
        uint32_t bits;
        std::vector<uint32_t> hidden;
    };
    const Case cases[] = {{0, {rec(1), rec(3)}}, {1, {rec(3)}}, {2, {}}, {0xFF, {}}};
    for (const Case& c : cases) {
        calls.clear();
        set_word(0x800DCD00u, c.bits);
        call_routine(kSetUp, kGame, kSubject);
        std::vector<uint32_t> hidden;
        for (const Call& t : calls_to(kToggle)) hidden.push_back(t.a0);
        EXPECT_EQ(hidden, c.hidden) << c.bits;
        // Every character record gets its block and motion, in the order 0, 2, 1, 3.
        std::vector<uint32_t> bound;
        for (const Call& b : calls_to(kBind)) bound.push_back(b.a0);
        EXPECT_EQ(bound, (std::vector<uint32_t>{rec(0), rec(2), rec(1), rec(3), kReflection}));
        EXPECT_EQ(calls_to(kBind)[1].a1, 0x8013C000u);
        EXPECT_EQ(calls_to(kGlobalMotion)[0].a1, 0x1Bu);
        EXPECT_EQ(count(kMotion), 3);
    }
}

TEST_F(SceneSetUp, PositionsInRecordsAndFirstPartNodes) {
    call_routine(kSetUp, kGame, kSubject);
    const int want[4][3] = {{100, -5, 200}, {300, 0, -400}, {-32768, 1, 2}, {7, 8, 9}};
    for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(static_cast<int32_t>(word(rec(k) + 0x18 + 4 * c)), want[k][c]) << k << " " << c;
            EXPECT_EQ(static_cast<int16_t>(half(node(k) + 0x1A + 4 * c)), want[k][c]) << k << " " << c;
        }
}

TEST_F(SceneSetUp, ExtraRecordsAndTheReflectionsParts) {
    for (uint32_t parts : {0u, 6u, 9u}) {
        calls.clear();
        const std::vector<uint32_t> p = give_parts(parts);
        call_routine(kSetUp, kGame, kSubject);
        for (uint32_t i = 0; i < parts; ++i) {
            EXPECT_EQ(half(p[i] + 0x4A), 0x8001) << parts << " " << i;
            EXPECT_EQ(word(p[i] + 0x68), i <= 5 ? 0x80000000u : i <= 7 ? 0x40000000u : 0x1234u) << parts << " " << i;
        }
    }
    // Record 6's node flags are overwritten; record 7's part carries the
    // model of header word +0x44 in its own coordinate block.
    EXPECT_EQ(half(node(6) + 0x4A), 0x100);
    const uint32_t n7 = node(7);
    EXPECT_EQ(word(n7 + 0x78), kRecord7);
    EXPECT_EQ(word(n7 + 0x6C), n7 + 0x7C);
    EXPECT_EQ(half(n7 + 0x4A), 0x4000);
    const uint32_t m = kWork + 4 + 0x45000u;
    EXPECT_EQ(calls_to(kMapModel)[0].a0, m);
    EXPECT_EQ(calls_to(kLinkObject)[0], (Call{kLinkObject, m + 8, n7 + 0x68, 0, calls_to(kLinkObject)[0].a3}));
    const auto coords = calls_to(kCoordInit);
    ASSERT_EQ(coords.size(), 2u);
    EXPECT_EQ(coords[0], (Call{kCoordInit, 0, kRecord7, coords[0].a2, coords[0].a3}));
    EXPECT_EQ(coords[1], (Call{kCoordInit, kRecord7, n7 + 0x7C, coords[1].a2, coords[1].a3}));
}

TEST_F(SceneSetUp, NoPartNodeLeavesKernelRamAlone) {
    nodes_given = false;
    const std::vector<uint8_t> low(ram, ram + 0x10000);
    call_routine(kSetUp, kGame, kSubject);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    EXPECT_EQ(count(kLinkObject), 0);
    EXPECT_EQ(word(kModeState), 1u);
}

TEST_F(SceneSetUp, ReflectionPartsEndAtAZeroLink) {
    // A count of 9 over three linked parts: the walk stops at the link of
    // 0 instead of writing part flags into kernel RAM.
    const std::vector<uint32_t> p = give_parts(3);
    model(kBind, [this, p](CPUState& c) {
        if (c.gpr[PSX_REG_A0] != kReflection) return;
        set_word(kReflection + 0x54, p[0]);
        set_byte(kReflection + 0x62, 9);
    });
    const std::vector<uint8_t> low(ram, ram + 0x10000);
    call_routine(kSetUp, kGame, kSubject);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    for (uint32_t part : p) EXPECT_EQ(word(part + 0x68), 0x80000000u);
}

TEST_F(SceneSetUp, SwitchingAtEveryCheckMatchesAPlainRun) {
    give_parts(8);
    expect_switching_matches_plain(kSetUp, {}, {kGame, kSubject});
    set_byte(kFade, 0x80);
    // A step at a game address, where the switched run can come back.
    set_word(kStepTable + 4 * word(kModeState), kScreen);
    expect_switching_matches_plain(kHandler, {}, {}, 0x800CE000u, 0x80110000u);
}

TEST_F(SceneSetUp, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(103);
    for (int round = 0; round < 30; ++round) {
        for (uint32_t a = kWork; a < kWork + 0x50; a += 4) set_word(a, rng());
        for (uint32_t a = 0x80010BC4u; a < 0x80010BDCu; a += 4) set_word(a, rng());
        set_word(0x800DCD00u, rng());
        set_byte(kFade, static_cast<uint8_t>(rng()));
        set_half(0x800CE394u, static_cast<uint16_t>(rng()));
        for (uint32_t a = kCamera; a < kCamera + 0x18; a += 4) set_word(a, rng());
        set_word(0x800DB1D8u, rng());
        set_word(kPacketWord, 0x80104000u);
        call_routine(kSetUp, kGame, kSubject);
        set_word(kModeState, rng() % 14);
        call_routine(kHandler);
    }
}

}  // namespace
}  // namespace Tamarind::test
