// The camera pass, the framing of the characters and the camera mode
// handlers on the round fixture: the camera placement, the light set-up and
// the record heading answered by models, the step toward a goal by an exact
// model of the engine's routine.
#include <array>
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPass = 0x80034AFCu, kFraming = 0x80034C20u, kEased = 0x80034FB8u, kFixed = 0x80035084u;
constexpr uint32_t kCycling = 0x800350A8u, kTurning = 0x800351C4u, kBehind = 0x800351F4u, kTwo = 0x8003529Cu;
constexpr uint32_t kClosing = 0x80035360u, kPlace = 0x80015F50u, kLights = 0x80016078u, kToward = 0x80016154u;
constexpr uint32_t kHeading = 0x8002BBB8u;
constexpr uint32_t kCamera = 0x800CE4A8u, kModeByte = 0x800DCD6Cu, kModes = 0x800793F4u, kFlags = 0x800DB0E4u;
constexpr uint32_t kShake = 0x800DB0F8u, kFrame = 0x800CE624u, kRunning = 0x800DB0D8u;
constexpr uint32_t kTX = kCamera + 0x0C, kTY = kCamera + 0x10, kTZ = kCamera + 0x14, kPitch = kCamera + 0x20;
constexpr uint32_t kYaw = kCamera + 0x24, kDistance = kCamera + 0x28, kHandler = kCamera + 0x2C;
constexpr uint32_t kHandlers[9] = {kFraming, kFraming, kFraming, kEased, kFixed, kCycling, kBehind, kTwo, kClosing};

// The engine's step toward a goal on 16-bit values.
uint32_t toward(uint32_t current, uint32_t goal, uint32_t step) {
    const int32_t cur = static_cast<int16_t>(current), s = static_cast<int16_t>(step);
    const int32_t d = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int16_t>(goal) - cur));
    int32_t out = static_cast<int16_t>(goal);
    if (d > s) out = cur + s;
    if (d < -s) out = cur - s;
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(out)));
}

class Camera : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t m = 0; m < 9; ++m) set_word(kModes + 4 * m, kHandlers[m]);
        model(kPlace, [this](CPUState&) {
            placed_y.push_back(word(kTY));
            placed_yaw.push_back(word(kYaw));
        });
        model(kLights, {});
        model(kToward,
              [](CPUState& c) { c.gpr[PSX_REG_V0] = toward(c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]); });
        model(kHeading, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading; });
    }
    // The framing's goals: (field's current value, goal, step) of each call.
    std::vector<std::array<uint32_t, 3>> eases() const {
        std::vector<std::array<uint32_t, 3>> out;
        for (const Call& c : calls_to(kToward)) out.push_back({c.a0, c.a1, c.a2});
        return out;
    }
    std::vector<uint32_t> placed_y, placed_yaw;
    uint32_t heading = 0, turned_yaw = 0;
};

// ---- Camera pass -------------------------------------------------------------------

TEST_F(Camera, ModeZeroRunsNoHandlerButPlacesTheCamera) {
    for (uint32_t m = 0; m < 9; ++m) model(kHandlers[m], {});
    set_byte(kModeByte, 0);
    expect_saved_registers_kept([&] { call_routine(kPass); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call{kPlace, kCamera, calls[0].a1, calls[0].a2, calls[0].a3}));
}

TEST_F(Camera, TheHandlerOfTheModeAndTheLightsWhenItTurnedTheCamera) {
    for (uint32_t mode = 1; mode < 9; ++mode)
        for (int turn = 0; turn < 2; ++turn) {
            for (uint32_t m = 0; m < 9; ++m) model(kHandlers[m], {});
            model(kHandlers[mode], [this, turn](CPUState&) { set_word(kYaw, word(kYaw) + (turn ? 0x10000u : 0u)); });
            set_byte(kModeByte, static_cast<uint8_t>(mode));
            set_word(kYaw, 0x123);
            calls.clear();
            call_routine(kPass);
            std::vector<uint32_t> made;
            for (const Call& c : calls) {
                made.push_back(c.target);
                EXPECT_EQ(c.a0, kCamera);
            }
            const std::vector<uint32_t> want = turn ? std::vector<uint32_t>{kHandlers[mode], kLights, kPlace}
                                                    : std::vector<uint32_t>{kHandlers[mode], kPlace};
            EXPECT_EQ(made, want) << mode << " " << turn;
        }
}

TEST_F(Camera, AModeAboveEightRunsNoHandler) {
    for (uint32_t m = 0; m < 9; ++m) model(kHandlers[m], {});
    set_word(kModes + 4 * 9, 0x80FD0000u);  // the next table's first word
    set_byte(kModeByte, 9);
    call_routine(kPass);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, kPlace);
}

TEST_F(Camera, AShakeFromNLastsNPlusOneCalls) {
    set_byte(kModeByte, 0);
    set_word(kFlags, 0x01000005u);
    set_word(kShake, 3);
    set_word(kYaw, 0x100);
    set_word(kTY, 0xFFFFFF00u);
    int shaken = 0;
    for (uint32_t frame = 1; frame <= 8; ++frame) {
        set_word(kFrame, frame);
        const uint32_t yaw = word(kYaw);
        const bool active = word(kFlags) & 0x01000000u;
        placed_y.clear();
        call_routine(kPass);
        ASSERT_EQ(placed_y.size(), 1u);
        EXPECT_EQ(word(kTY), 0xFFFFFF00u);  // restored after the placement
        if (active) {
            ++shaken;
            EXPECT_EQ(word(kYaw), frame & 1 ? yaw + 2 : yaw - 2) << frame;
            EXPECT_EQ(placed_y[0], 0xFFFFFF00u + (frame & 1 ? 30u : 0u)) << frame;
        } else {
            EXPECT_EQ(word(kYaw), yaw) << frame;
            EXPECT_EQ(placed_y[0], 0xFFFFFF00u) << frame;
        }
    }
    EXPECT_EQ(shaken, 4);
    EXPECT_EQ(word(kShake), 0xFFFFFFFFu);  // not touched once inactive
    EXPECT_EQ(word(kFlags), 5u);
}

// ---- Framing ------------------------------------------------------------------------

class Framing : public Camera {
protected:
    void character(uint32_t n, int32_t x, int32_t z) {
        use(n);
        place(n, x, 0, z);
        set_half(side(n) + 6, 1);
    }
};

TEST_F(Framing, GoalsFromTheRectangleOfTheCharacters) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint8_t mode;
        std::vector<std::array<int32_t, 2>> at;  // characters 0.. at (x, z)
        int32_t cx, cz;
        int level;
    };
    const Case cases[] = {
        {"no character: empty rectangle, level 2", 0, 2, {}, 0, 0, 2},
        {"one character at the origin", 0, 2, {{0, 0}}, 0, 0, 2},
        {"spread: span 4000 + 2 x 6000", 0, 2, {{-3000, -1000}, {3000, 3000}}, 0, 1000, 4},
        {"the stage centre always in (bit 2)", 4, 2, {{2000, 2000}, {4000, 2000}}, 2000, 1000, 2},
        {"x clamped to 3000", 0, 2, {{5000, 0}}, 3000, 0, 2},
        {"x clamped to 3500 on the circle", 1, 2, {{5000, 0}}, 3500, 0, 2},
        {"z clamped to -3500", 1, 2, {{0, -5000}}, 0, -3500, 2},
        {"z at -3500: one level more for the span", 0, 2, {{0, -4500}, {2000, -2500}}, 1000, -3500, 3},
        {"z at +3500: no more", 0, 2, {{0, 4500}, {2000, 2500}}, 1000, 3500, 2},
        {"a quotient of 6 or more is 5", 0, 2, {{-7000, -7000}, {7000, 7000}}, 0, 0, 5},
        {"mode 1 goals", 0, 1, {{-3000, -1000}, {3000, 3000}}, 0, 1000, 4},
    };
    for (const Case& c : cases) {
        for (uint32_t n = 0; n < 4; ++n) {
            set_word(rec(n) + 0x54, 0);
            set_half(side(n) + 6, 0);
            set_word(rec(n) + 0x48, 0);
        }
        for (uint32_t n = 0; n < c.at.size(); ++n) character(n, c.at[n][0], c.at[n][1]);
        set_byte(kCount, static_cast<uint8_t>(c.at.size()));
        set_word(kFlags, c.flags);
        set_byte(kModeByte, c.mode);
        for (uint32_t a = kCamera; a < kCamera + 0x30; a += 4) set_word(a, 0);
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kFraming, kCamera); });
        const uint32_t L = static_cast<uint32_t>(c.level);
        const bool one = c.mode == 1;
        const uint32_t d = one ? 2800 * L : 3600 * L + 800;
        const uint32_t p = one ? L * 32768 / 360 + 45 : L * 16384 / 360 + 455;
        const uint32_t z = static_cast<uint32_t>(c.cz) - (one ? 0 : 200 * L);
        const std::vector<std::array<uint32_t, 3>> want = {{0, static_cast<uint32_t>(c.cx), 80},
                                                           {0, static_cast<uint32_t>(static_cast<int16_t>(z)), 80},
                                                           {0, d, 192},
                                                           {0, 0, 64},
                                                           {0, p, 8},
                                                           {0, 128 * L - 512, 16}};
        EXPECT_EQ(eases(), want) << c.what;
    }
}

TEST_F(Framing, OnlyCharactersInViewWidenTheRectangle) {
    character(0, 0, 0);
    character(1, 3000, 0);
    character(2, -3000, 0);
    set_half(side(1) + 6, 0);
    set_word(rec(2) + 0x48, rec(3));
    character(3, 6000, 0);  // beyond the count
    set_byte(kCount, 3);
    call_routine(kFraming, kCamera);
    EXPECT_EQ(calls_to(kToward).at(0).a1, 0u);
}

TEST_F(Framing, EachValueMovesABoundedStepAndStopsOnItsGoal) {
    character(0, 2900, 0);
    set_byte(kCount, 1);
    set_byte(kModeByte, 2);
    set_word(kTX, 0x7FFF0000u + 2850);  // only the low half counts; the word becomes sign-extended
    set_word(kYaw, 0xFFC0);             // -64: one step from 0
    set_word(kDistance, 100);
    call_routine(kFraming, kCamera);
    EXPECT_EQ(word(kTX), 2900u);
    EXPECT_EQ(word(kYaw), 0u);
    EXPECT_EQ(word(kDistance), 292u);
    EXPECT_EQ(word(kPitch), 8u);
    EXPECT_EQ(word(kTY), 0xFFFFFFF0u);
}

// ---- Mode handlers ------------------------------------------------------------------

TEST_F(Camera, EasedAndFixedViews) {
    set_word(kTX, 0x12340050u);  // low half 80: one step reaches 0
    expect_saved_registers_kept([&] { call_routine(kEased, kCamera); });
    const std::vector<std::array<uint32_t, 3>> want = {{0x50, 0, 80}, {0, 0xFFFFF830u, 80}, {0, 16800, 192},
                                                       {0, 0, 64},    {0, 512, 8},          {0, 128, 16}};
    EXPECT_EQ(eases(), want);
    EXPECT_EQ(word(kTX), 0u);
    EXPECT_EQ(word(kTZ), static_cast<uint32_t>(-80));
    call_routine(kFixed, kCamera);
    EXPECT_EQ(word(kDistance), 14000u);
    EXPECT_EQ(word(kPitch), 256u);
    EXPECT_EQ(word(kTX), 0u);
    EXPECT_EQ(word(kTZ), 0u);
    EXPECT_EQ(word(kTY), static_cast<uint32_t>(-1000));
}

TEST_F(Camera, CyclingViewFollowsTheFirstCharacterInPlay) {
    for (uint32_t n = 0; n < 4; ++n) {
        use(n);
        place(n, 100 * static_cast<int32_t>(n + 1), 0, -50 * static_cast<int32_t>(n + 1));
        set_half(rec(n) + 0x5A, static_cast<uint16_t>(0x100 * (n + 1)));
    }
    set_half(side(1) + 4, 1);
    set_half(side(3) + 4, 1);
    // Running count 0x280: base 5 & 3 = 1: character 1.
    set_word(kRunning, 0x280);
    set_word(kHandler, 0);
    set_word(kDistance, 0xE00);
    set_word(kPitch, 0);
    set_word(kYaw, 0);
    call_routine(kCycling, kCamera);
    EXPECT_EQ(word(kHandler), rec(1));
    EXPECT_EQ(word(kYaw), static_cast<uint32_t>(-0x200 + 2) & 0xFFFu);
    EXPECT_EQ(word(kDistance), 0x1800u);
    EXPECT_EQ(word(kPitch), 256u);
    EXPECT_EQ(word(kTX), 200u);
    EXPECT_EQ(word(kTZ), static_cast<uint32_t>(-100));
    EXPECT_EQ(word(kTY), static_cast<uint32_t>(-512));
    // The same subject again: no toggle, two more units of yaw.
    call_routine(kCycling, kCamera);
    EXPECT_EQ(word(kDistance), 0x1800u);
    EXPECT_EQ(word(kYaw), (static_cast<uint32_t>(-0x200 + 4)) & 0xFFFu);
    // Base 2: character 3 next; a distance other than 0xE00 becomes 0xE00.
    set_word(kRunning, 0x100);
    set_word(kDistance, 0x1234);
    call_routine(kCycling, kCamera);
    EXPECT_EQ(word(kHandler), rec(3));
    EXPECT_EQ(word(kDistance), 0xE00u);
    EXPECT_EQ(word(kPitch), 0u);
    // A held character: the holder is followed, nothing toggles.
    set_word(rec(3) + 0x48, rec(0) + 4);
    set_word(rec(3) + 0x78, rec(2));
    call_routine(kCycling, kCamera);
    EXPECT_EQ(word(kHandler), rec(3));
    EXPECT_EQ(word(kTX), 300u);
    EXPECT_EQ(word(kDistance), 0xE00u);
    // Nobody in play: the record the handler word holds.
    set_half(side(1) + 4, 0);
    set_half(side(3) + 4, 0);
    set_word(kHandler, rec(0));
    call_routine(kCycling, kCamera);
    EXPECT_EQ(word(kTX), 100u);
    EXPECT_EQ(word(kHandler), rec(0));
}

TEST_F(Camera, TurningViewHandsOverToTheFraming) {
    model(kFraming, [this](CPUState& c) { turned_yaw = word(c.gpr[PSX_REG_A0] + 0x24); });
    set_word(kYaw, 0xFFD);
    expect_saved_registers_kept([&] { call_routine(kTurning, kCamera); });
    EXPECT_EQ(turned_yaw, 2u);
}

TEST_F(Camera, ViewsOfCharactersZeroAndOne) {
    use(0);
    use(1);
    place(0, 1000, 0, 2000);
    place(1, 1300, -3, 2400);
    set_half(rec(1) + 0x5A, 0x100);
    set_half(rec(0) + 0x5A, 0x40);
    expect_saved_registers_kept([&] { call_routine(kBehind, kCamera); });
    EXPECT_EQ(word(kTX), 1300u);
    EXPECT_EQ(word(kTY), static_cast<uint32_t>(-3 - 896));
    EXPECT_EQ(word(kTZ), 2400u);
    EXPECT_EQ(word(kYaw), 0xF00u);
    EXPECT_EQ(word(kPitch), static_cast<uint32_t>(trig::atan2(-3, 2560)));
    EXPECT_EQ(word(kDistance), 2561u);  // 2560 - (-3 / 2), rounded toward zero
    heading = 0x0F80;
    expect_saved_registers_kept([&] { call_routine(kTwo, kCamera); });
    EXPECT_EQ(calls_to(kHeading).at(0).a0, rec(1));
    EXPECT_EQ(calls_to(kHeading).at(0).a1, rec(0));
    EXPECT_EQ(word(kYaw), static_cast<uint32_t>(-0xF80));  // not masked
    EXPECT_EQ(word(kDistance), 3072u);
    EXPECT_EQ(word(kTY), static_cast<uint32_t>(-1280));
    EXPECT_EQ(word(kTX), 1000u);
    EXPECT_EQ(calls_to(kSqrt).at(0).a0, 400u * 400u + 300u * 300u);
    EXPECT_EQ(word(kPitch), static_cast<uint32_t>(trig::atan2(-3, 500)));
}

TEST_F(Camera, ClosingInCountsDown) {
    use(0);
    place(0, 10, 0, 20);
    set_half(rec(0) + 0x5A, 0x10);
    set_half(0x8009DCF8u, 0x100);
    set_half(0x8009DCFAu, 0x30);
    set_half(0x8009DCFCu, 0x1000);
    set_word(kHandler, 2);
    call_routine(kClosing, kCamera);
    EXPECT_EQ(word(kDistance), 0x1000u + 512u);
    EXPECT_EQ(word(kYaw), (0x100u + 64u - 0x10u) & 0xFFFu);
    EXPECT_EQ(word(kHandler), 1u);
    call_routine(kClosing, kCamera);
    call_routine(kClosing, kCamera);
    EXPECT_EQ(word(kHandler), 0u);
    EXPECT_EQ(word(kDistance), 0x1000u);
    EXPECT_EQ(word(kPitch), 0x30u);
    EXPECT_EQ(word(kTY), static_cast<uint32_t>(-450));
    EXPECT_EQ(word(kTX), 10u);
    EXPECT_EQ(word(kTZ), 20u);
}

TEST_F(Camera, AnInterruptAtEveryCheckChangesNothing) {
    std::mt19937 rng(5612);
    for (int round = 0; round < 30; ++round) {
        for (uint32_t n = 0; n < 4; ++n) {
            use(n);
            place(n, static_cast<int32_t>(rng() % 8000) - 4000, static_cast<int32_t>(rng() % 100) - 50,
                  static_cast<int32_t>(rng() % 8000) - 4000);
            set_half(side(n) + 4, static_cast<uint16_t>(rng() % 2));
            set_half(side(n) + 6, static_cast<uint16_t>(rng() % 2));
        }
        set_byte(kCount, 4);
        for (uint32_t a = kCamera; a < kCamera + 0x30; a += 4) set_word(a, rng() & 0xFFFF);
        set_word(kHandler, rng() % 2 ? rec(rng() % 4) : 3);
        set_byte(kModeByte, static_cast<uint8_t>(rng() % 9));
        set_word(kFlags, rng() % 2 ? 0x01000001u : 4u);
        set_word(kShake, rng() % 3);
        set_word(kFrame, rng());
        expect_switching_matches_plain(kPass, {}, {}, 0x800CE000u, 0x800DD000u);
    }
}

}  // namespace
}  // namespace Tamarind::test
