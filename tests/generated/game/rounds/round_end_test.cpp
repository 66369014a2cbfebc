// The end of a round (round phase 2): the driver through the round-end step
// table, the winner decision and the settling frames, the camera aim and the
// winner's pose, the sector pass and the pose step.
#include <gtest/gtest.h>

#include <set>

#include "generated/game/screens/screen_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kFakeStep = 0x80FE3000u, kSprites = 0x80045618u, kUpdate = 0x800296E8u;
constexpr uint32_t kAim = 0x8001D904u, kAtan2 = 0x80060FB4u;
constexpr uint32_t kCamera = 0x800CE4A8u, kFlip = 0x8002F7D0u, kRelease = 0x8002F88Cu;

class RoundEnd : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        set_half(kPhase, 2);
        set_byte(kCount, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
            give_parts(rec(i), 0x80160000u + 0x1000u * i, 2);
            set_byte(side(i) + 0x15, static_cast<uint8_t>(i));
            set_half(side(i) + 2, 100);
            set_half(side(i) + 4, 50);
        }
    }
    uint32_t part(uint32_t i) const { return word(rec(i) + 0x54); }
};

TEST_F(RoundEnd, TheDriverRunsTheStepReadAtEntryAndKeepsTheSceneAlive) {
    for (uint32_t s = 0; s < 8; ++s) set_word(0x80078EC8u + 4 * s, kFakeStep);
    fake(kFakeStep, [this](CPUState&) { set_half(kStep, half(kStep) + 1); });
    struct Case {
        uint16_t step;
        uint32_t frame;  // the frame counter before the frame
        int32_t timer;
        uint32_t list;   // 0: no blinking pair
    } cases[] = {{2, 0x0F, 5, 0x800796F0u}, {3, 0x0F, 0, 0x80079744u}, {2, 0x1F, 5, 0},
                 {1, 0x0F, 5, 0},           {4, 0x0F, 5, 0},           {7, 0x0F, 0, 0}};
    for (const Case& c : cases) {
        calls.clear();
        set_half(kStep, c.step);
        set_word(kFrameCounter, c.frame);
        set_word(kTimer, static_cast<uint32_t>(c.timer));
        for (uint32_t i = 0; i < 4; ++i) set_word(rec(i), 0xAB);
        frame();
        std::vector<uint32_t> want;
        if (c.list) want.push_back(kSprites);
        for (uint32_t t : {kFakeStep, 0x80037E18u, 0x8002FB50u, 0x80043EB8u}) want.push_back(t);
        EXPECT_EQ(targets(), want) << c.step;
        if (c.list) {
            EXPECT_EQ(calls[0].a0, c.list);
            EXPECT_EQ(calls[0].a1, 2u);
            EXPECT_EQ(calls[0].a2, kOtA);
        }
        EXPECT_EQ(of(kFakeStep)[0].a0, kPlay);
        EXPECT_EQ(half(kStep), c.step + 1u);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(word(rec(i)), 0u);
    }
}

// ---- Winner decision ---------------------------------------------------------

TEST_F(RoundEnd, TheWinnerHasTheBestRatioTheLowerIndexOnATie) {
    set_byte(kPlay + 0x1C4F, 1);
    set_byte(0x80078CECu + 1, 0x33);
    struct Case {
        int16_t start[4], now[4];
        uint8_t winner;
    } cases[] = {
        {{100, 100, 100, 100}, {10, 60, 60, 20}, 1},     // equal ratios: the lower index
        {{100, 200, 100, 100}, {10, 60, 20, 20}, 1},     // 76 against 51
        {{100, 100, 100, 100}, {0, 0, 0, 0}, 0xFF},      // nobody above 0
        {{100, 100, 100, 100}, {-5, -1, -9, 0}, 0xFF},   // negative ratios never win
        {{0, 100, 0, 100}, {30, 0, -30, 0}, 2},          // divisor 0: -1, or 1 for a negative dividend
        {{1, 1, 1, 1}, {200, 128, 1, 1}, 2},             // 0xC800 and 0x8000 are negative as 16 bits
    };
    for (const Case& c : cases) {
        calls.clear();
        set_half(kStep, 0);
        for (uint32_t i = 0; i < 4; ++i) {
            set_half(side(i) + 2, static_cast<uint16_t>(c.start[i]));
            set_half(side(i) + 4, static_cast<uint16_t>(c.now[i]));
            set_byte(kPlay + 0x1C50 + i, i == 2 ? 0x80 : 7);
        }
        frame();
        EXPECT_EQ(byte(kWinner), c.winner);
        EXPECT_EQ(byte(kPlay + 0x1C52), 0x33u) << "a negative third-tally byte is refilled";
        EXPECT_EQ(byte(kPlay + 0x1C51), 7u);
        EXPECT_EQ(word(kCountdown), 60u);
        EXPECT_EQ(half(kStep), 1u);
        EXPECT_EQ(audio(), (std::vector<uint32_t>{7}));
    }
}

TEST_F(RoundEnd, AgainstTheTypeFourteenOpponentOnlyItsPresenceDecides) {
    for (int16_t left : {0, 12}) {
        calls.clear();
        set_byte(kCount, 4);
        set_half(kStep, 0);
        set_byte(side(1) + 0x15, 14);
        set_half(side(1) + 4, static_cast<uint16_t>(left));
        set_byte(kPlay + 0x1C50, 5);
        set_byte(kPlay + 0x1C51, 5);
        frame();
        EXPECT_EQ(byte(kWinner), left ? 1u : 0u);
        EXPECT_EQ(byte(kCount), 2u);
        EXPECT_EQ(byte(kPlay + 0x1C50), 0u);
        EXPECT_EQ(byte(kPlay + 0x1C51), 0u);
        std::vector<uint32_t> let_go, released;
        for (const Call& c : of(0x8002C59Cu)) let_go.push_back(c.a0);
        for (const Call& c : of(kRelease)) released.push_back(c.a0);
        EXPECT_EQ(let_go, (std::vector<uint32_t>{rec(2), rec(3)}));
        EXPECT_EQ(released, (std::vector<uint32_t>{rec(2), rec(3)}));
    }
}

TEST_F(RoundEnd, StepOneSettlesForSixtyFramesThenChoosesTheWayOn) {
    struct Case {
        uint8_t winner, stage, rule;
        int32_t timer;
        uint16_t step;     // after the 60th frame
        uint32_t mode;     // game mode after it
        std::vector<uint32_t> audio;
    } cases[] = {
        {2, 0, 0, 100, 2, 0, {0x327}},    {2, 0, 0, 0, 2, 0, {0x326}},     {0xFF, 0, 0, 100, 3, 0, {0x327}},
        {6, 0, 0, 0, 3, 0, {0x326}},      {1, 6, 0x7F, 100, 1, 0xD, {}},   {1, 6, 0x80, 100, 2, 0, {0x327}},
    };
    for (const Case& c : cases) {
        set_half(kStep, 1);
        set_word(kCountdown, 60);
        set_word(kGameMode, 0);
        set_byte(kWinner, c.winner);
        set_byte(kStage, c.stage);
        set_byte(kRule, c.rule);
        set_word(kTimer, static_cast<uint32_t>(c.timer));
        randoms = {0x1236};
        for (int f = 0; f < 59; ++f) {
            calls.clear();
            frame();
            ASSERT_EQ(half(kStep), 1u);
            EXPECT_EQ(of(kUpdate).size(), 4u);
        }
        calls.clear();
        frame();
        EXPECT_EQ(half(kStep), c.step) << int(c.winner) << " stage " << int(c.stage);
        EXPECT_EQ(word(kGameMode), c.mode);
        EXPECT_EQ(audio(), c.audio);
        if (c.step == 2) {
            EXPECT_EQ(word(0x800CE4D4u), 2u) << "the view from the random number & 3";
        }
    }
}

TEST_F(RoundEnd, DuringSettlingTheWinnerTurnsToTheCentreAndPartsSettle) {
    set_half(kStep, 1);
    set_word(kCountdown, 10);
    set_byte(kWinner, 2);
    set_word(rec(2) + 0x18, static_cast<uint32_t>(3000));
    set_word(rec(2) + 0x20, static_cast<uint32_t>(-3000));
    set_half(part(0) + 0x42, 3);
    set_byte(side(3) + 0x15, 14);
    set_byte(rec(3) + 0x60, 1);         // looks at side entry 1
    set_half(side(1) + 4, 0);
    frame();
    EXPECT_EQ(word(part(2) + 0x5C), static_cast<uint32_t>(trig::atan2(-3000, 3000) & 0xFFF));
    EXPECT_EQ(of(kAtan2)[0].a0, static_cast<uint32_t>(-3000));
    EXPECT_EQ(of(kAtan2)[0].a1, 3000u);
    EXPECT_EQ(of(0x8002C59Cu).size(), 1u);
    EXPECT_EQ(of(0x8002C59Cu)[0].a0, rec(0));
    EXPECT_EQ(half(part(0) + 0x42), 0u);
    EXPECT_EQ(half(part(3) + 0x42), 5u);
    EXPECT_EQ(half(part(3) + 0x50), 0x1Fu);
    set_half(side(1) + 4, 9);
    set_half(part(3) + 0x42, 0);
    frame();
    EXPECT_EQ(half(part(3) + 0x42), 7u);
    // Airborne, or in the demonstration: no turn.
    for (auto [height, mode] : {std::pair{-5, 0}, std::pair{0, 6}}) {
        calls.clear();
        set_word(rec(2) + 0x1C, static_cast<uint32_t>(height));
        set_word(kGameMode, static_cast<uint32_t>(mode));
        frame();
        EXPECT_TRUE(of(kAtan2).empty());
    }
}

// ---- Camera aim and winner pose -----------------------------------------------

class CameraAim : public RoundEnd {
protected:
    void SetUp() override {
        RoundEnd::SetUp();
        // View entries {heading, angle, distance}.
        set_halves(0x80078D0Cu + 18 * 2 + 6 * 1, {0x100, 0x80, 0x1800});
        set_halves(0x8009DCF8u, {0x200, 0x90, 0x2000});
        set_halves(0x8009DD00u, {0x300, 0xA0, 0x2800});
        set_word(0x800CE4D4u, 1);
        place_camera(0, 0, 0, 0x20, 0, 0x1000);
        set_half(rec(2) + 0x18, 0);
        set_half(rec(2) + 0x20, 0);
        set_half(rec(2) + 0x5A, 0x40);
    }
    void place_camera(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t yaw, int32_t distance) {
        set_word(0x800CE4B4u, static_cast<uint32_t>(x));
        set_word(0x800CE4B8u, static_cast<uint32_t>(y));
        set_word(0x800CE4BCu, static_cast<uint32_t>(z));
        set_word(0x800CE4C8u, static_cast<uint32_t>(angle));
        set_word(0x800CE4CCu, static_cast<uint32_t>(yaw));
        set_word(0x800CE4D0u, static_cast<uint32_t>(distance));
    }
    int32_t cam(uint32_t a) const { return static_cast<int32_t>(word(a)); }
};

TEST_F(CameraAim, TheViewIsReachedStepByStepOrAtOnceWithASnap) {
    int calls_to_reach = 0;
    uint32_t v;
    do {
        v = call_routine(kAim, rec(2), 0);
        ++calls_to_reach;
        ASSERT_LT(calls_to_reach, 400);
    } while (v != 1);
    EXPECT_EQ(cam(0x800CE4B4u), 0) << "the target already on the character stays";
    EXPECT_EQ(cam(0x800CE4B8u), -0x1C2);
    EXPECT_EQ(cam(0x800CE4C8u), 0x80);
    EXPECT_EQ(cam(0x800CE4D0u), 0x1800);
    EXPECT_EQ(cam(0x800CE4CCu), 0xC0) << "heading 0x100 less the character's 0x40";
    EXPECT_EQ(calls_to_reach, 29) << "the height falls 0x10 a frame from 0 to -0x1C2, the slowest";
    EXPECT_EQ(call_routine(kAim, rec(2), 0), 1u) << "values that stay at their goals count as reached";

    // A target off along the x axis moves only along it, 120 a frame.
    place_camera(600, -0x1C2, 0, 0x80, 0xC0, 0x1800);
    EXPECT_EQ(call_routine(kAim, rec(2), 0), 0u);
    EXPECT_EQ(cam(0x800CE4B4u), 480);
    EXPECT_EQ(cam(0x800CE4BCu), 0);

    // The snap: the final view at once, for type 14 the common height.
    set_byte(side(2) + 0x15, 14);
    place_camera(900, 0, -900, 0, 0x800, 0);
    EXPECT_EQ(call_routine(kAim, rec(2), 1), 1u);
    EXPECT_EQ(cam(0x800CE4B4u), 0);
    EXPECT_EQ(cam(0x800CE4BCu), 0);
    EXPECT_EQ(cam(0x800CE4B8u), -0x1C2);
    EXPECT_EQ(cam(0x800CE4D0u), 0x2800);
    EXPECT_EQ(cam(0x800CE4C8u), 0xA0);
    EXPECT_EQ(cam(0x800CE4CCu), 0x2C0);

    // Type 14 heads for -0x380 in steps of 0x20; a selector of 3 or more
    // uses the common entry.
    place_camera(0, 0, 0, 0, 0, 0);
    call_routine(kAim, rec(2), 0);
    EXPECT_EQ(cam(0x800CE4B8u), -0x20);
    set_byte(side(2) + 0x15, 2);
    set_word(0x800CE4D4u, 3);
    place_camera(0, -0x1C2, 0, 0x90, 0x1C0, 0x2000);
    EXPECT_EQ(call_routine(kAim, rec(2), 0), 1u);
}

class WinnerPose : public CameraAim {
protected:
    void SetUp() override {
        CameraAim::SetUp();
        set_half(kStep, 2);
        set_byte(kWinner, 2);
        for (uint32_t i = 0; i < 4; ++i) set_byte(kPorts + i, static_cast<uint8_t>(4 + i));
    }
};

TEST_F(WinnerPose, ALowButtonOnAnyPadSnapsTheCameraAndThePoseFollows) {
    struct Case {
        uint32_t pad, held;
        int16_t state;
        uint8_t type;
        std::vector<std::pair<uint32_t, uint32_t>> pose;
        bool done;
    } cases[] = {
        {6, 0x04, 0, 2, {{rec(2), 0x100 + 0x2E}}, true},  // the winner's pad: bit 0x4
        {6, 0x08, 0, 2, {{rec(2), 0x100 + 0x2F}}, true},
        {6, 0x0C, 0, 2, {{rec(2), 0x100 + 0x2E}}, true},  // both: 0x2E
        {1, 0x01, 0, 2, {{rec(2), 1}}, true},             // another pad only snaps: own motion 1
        {6, 0x04, 3, 2, {}, false},                       // part busy: tried again next frame
        {6, 0x04, 3, 14, {{rec(2), 3}}, true},            // type 14: its motion 3 whatever
        {6, 0x100, 0, 2, {}, false},                      // a high bit does not snap
    };
    for (const Case& c : cases) {
        calls.clear();
        set_half(kStep, 2);
        place_camera(3000, 0, 3000, 0, 0, 0x100);
        for (uint32_t k = 0; k < 8; ++k) set_word(pad_held(k), 0);
        set_word(pad_held(c.pad), c.held);
        set_half(part(2) + 0x42, static_cast<uint16_t>(c.state));
        set_byte(side(2) + 0x15, c.type);
        set_byte(kPlay + 0x1CDC, 4);
        frame();
        EXPECT_EQ(motions(), c.pose) << std::hex << c.held;
        EXPECT_EQ(half(kStep), c.done ? 3u : 2u);
        EXPECT_EQ(byte(kPlay + 0x1CDC), 0u);
        EXPECT_EQ(of(kUpdate).size(), 4u);
        EXPECT_EQ(of(0x80015F50u).at(0).a0, kCamera);
        EXPECT_EQ(of(0x80016078u).at(0).a0, kCamera);
    }
}

// ---- Sector pass ------------------------------------------------------------------

TEST_F(RoundEnd, TheSectorPassFlagsOrReleasesRecordsInTheQuarterTurn) {
    std::deque<int32_t> angles;
    fake(kAtan2, [&angles](CPUState& c) {
        c.gpr[PSX_REG_V0] = static_cast<uint32_t>(angles.front());
        angles.pop_front();
    });
    set_byte(kWinner, 1);
    set_word(kTimer, 10);
    set_word(0x800CE4C8u, 0x100);
    set_word(0x800CE4CCu, 0xABCD0200u);  // the yaw's low half: 0x200
    // Records 4..9 with parts; 4..6 keep-bit records, 7..9 not.
    for (uint32_t k = 4; k < 10; ++k) {
        give_parts(rec(k), 0x80170000u + 0x200u * k, 1);
        set_half(part(k) + 0x4A, k < 7 ? 0x4000 : 0);
        set_byte(rec(k) + 0x63, 0x55);
    }
    set_word(part(5) + 0x68, 0x80000000u);                     // flag already set
    set_half(rec(4) + 0x18, 0x8000);                            // wraps at 16 bits
    set_half(rec(1) + 0x18, 0x7FFF);
    // Angles + 0x200: records 0, 2, 3 (characters), then 4..9.
    angles = {0x000, 0x3FF, 0x400, 0x400, 0x5FF, 0x801, 0x800, 0x600, 0x3FF};
    call_routine(0x8001D0F4u, kPlay);
    std::vector<uint32_t> released, flipped;
    for (const Call& c : of(kRelease)) released.push_back(c.a0);
    for (const Call& c : of(kFlip)) flipped.push_back(c.a0);
    // In the sector (0x600..0xA00 with the yaw's 0x200): 0x3FF and 0x801
    // are not, 0x400 and 0x800 are, both ends included.
    EXPECT_EQ(flipped, (std::vector<uint32_t>{rec(4)}));
    EXPECT_EQ(released, (std::vector<uint32_t>{rec(3), rec(7), rec(8)}));
    EXPECT_EQ(byte(rec(4) + 0x63), 0u);
    EXPECT_EQ(byte(rec(6) + 0x63), 0x55u);
    EXPECT_EQ(of(kAtan2)[3].a0, 1u) << "0x8000 - 0x7FFF as 16 bits";
    EXPECT_EQ(of(kAtan2).size(), 9u) << "the winner's record and records without parts are skipped";

    // A higher camera or a round out of time: nothing.
    for (auto [angle, timer] : {std::pair{0x101u, 10u}, std::pair{0u, 0u}}) {
        calls.clear();
        set_word(0x800CE4C8u, angle);
        set_word(kTimer, timer);
        call_routine(0x8001D0F4u, kPlay);
        EXPECT_TRUE(calls.empty());
    }
}

// ---- Pose step -----------------------------------------------------------------------

TEST_F(RoundEnd, ThePoseStepPosesFlashesAndEndsOnConfirmOrTime) {
    set_half(kStep, 3);
    set_word(kCountdown, 0);
    set_byte(kWinner, 0xFF);
    set_word(0x800CE4C8u, 0x200);  // the sector pass does nothing
    frame();
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{
                             {rec(0), 0x131}, {rec(1), 0x132}, {rec(2), 0x133}, {rec(3), 0x131}}));
    // The winner and type 14 go from motion 47 to 48 when the motion ends; a
    // part in state 6 goes on with its round update.
    calls.clear();
    set_byte(kWinner, 0);
    set_byte(side(3) + 0x15, 14);
    set_byte(rec(0) + 0x61, 47);
    set_half(part(0) + 0x4A, 0x2000);
    set_byte(rec(3) + 0x61, 47);
    set_half(part(1) + 0x42, 6);
    frame();
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(0), 0x130}, {rec(2), 0x133}}));
    EXPECT_EQ(of(kUpdate).size(), 1u);
    EXPECT_EQ(of(kUpdate)[0].a0, 1u);

    // Light 2 is white on counter values with bits 0, 1, 4, 5, 6 clear.
    for (uint32_t f : {0x7Fu, 0x83u, 0x88u, 0x8Bu, 0x8Du}) {
        set_word(kFrameCounter, f);
        frame();
        const bool white = ((f + 1) & 0x73) == 0;
        EXPECT_EQ(byte(0x800CE514u), white ? 0xFFu : 0u) << f + 1;
        EXPECT_EQ(byte(0x800CE516u), white ? 0xFFu : 0u);
        EXPECT_EQ(word(0x800CE51Cu), 100u);
    }
    // No confirm: the step ends on its 121st frame.
    set_half(part(1) + 0x42, 0);
    set_word(kCountdown, 0);
    int frames = 0;
    while (half(kStep) == 3) {
        calls.clear();
        frame();
        ++frames;
        ASSERT_LT(frames, 200);
    }
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(word(kCountdown), 121u);
    std::vector<uint32_t> released;
    for (const Call& c : of(kRelease)) released.push_back(c.a0);
    ASSERT_EQ(released.size(), 48u);
    EXPECT_EQ(released.front(), 0x800DB364u);
    EXPECT_EQ(of(0x80014204u).at(0).a0, 3u);
    EXPECT_EQ(of(kFlip).size(), 4u);

    // A confirm on any pad ends it at once without counting; a character
    // whose display flag is already set is not flipped again.
    set_half(kStep, 3);
    set_word(kCountdown, 5);
    for (uint32_t i = 0; i < 4; ++i) set_word(part(i) + 0x68, i == 2 ? 0x80000000u : 0u);
    set_word(pad_new(7), 0x40);
    set_half(0x800CE2B0u, 3);
    set_half(kSub, 9);
    calls.clear();
    frame();
    EXPECT_EQ(half(kStep), 4u);
    EXPECT_EQ(word(kCountdown), 5u);
    EXPECT_EQ(of(kFlip).size(), 3u);
    EXPECT_EQ(half(0x800CE2B0u), 0u);
    EXPECT_EQ(half(kSub), 0u);
}

// The poses' 49 + i mod 3 is the compiler's multiply by the reciprocal of
// 3: after the step hi and lo hold the product for the last character
// posed that way, and each product's wait is guest time.
TEST_F(RoundEnd, ThePoseStepsRemainderByThreeGoesThroughTheMultiplyUnit) {
    set_word(kCountdown, 0);
    set_byte(kWinner, 0xFF);
    set_word(0x800CE4C8u, 0x200);  // the sector pass does nothing
    for (uint8_t count : {4, 3}) {
        set_byte(kCount, count);
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        call_routine(0x8001BBECu, kPlay);
        const uint64_t p = uint64_t{count - 1u} * 0x55555556u;
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(p)) << int(count);
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(p >> 32)) << int(count);
    }
}

// Every branch of the pose step checks interrupts at the block it goes to:
// with every check switching the guest away and back the step does what a
// plain call does, and over these cases it comes back through every one of
// its block starts.
TEST_F(RoundEnd, EveryBlockOfThePoseStepCanBeResumed) {
    constexpr uint32_t kPoseStep = 0x8001BBECu;
    struct Case {
        uint8_t count, winner;
        uint32_t countdown, press;
        bool motion47, motion_ended, state6, flagged2;
    } cases[] = {
        {4, 0xFF, 0, 0, false, false, false, false}, {4, 0, 5, 0, true, true, true, false},
        {4, 1, 119, 0, true, false, false, true},    {4, 0xFF, 120, 0, false, false, false, true},
        {2, 0, 3, 0x40, true, true, false, false},   {0, 0xFF, 0, 0x40, false, false, false, false},
    };
    std::set<uint32_t> resumed;
    for (const Case& c : cases) {
        set_byte(kCount, c.count);
        set_byte(kWinner, c.winner);
        set_word(kCountdown, c.countdown);
        set_word(pad_new(7), c.press);
        set_word(0x800CE4C8u, 0x200);  // the sector pass does nothing
        set_byte(side(3) + 0x15, 14);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(rec(i) + 0x61, c.motion47 ? 47 : 3);
            set_half(part(i) + 0x4A, c.motion_ended ? 0x2000 : 0);
            set_half(part(i) + 0x42, c.state6 && i == 1 ? 6 : 0);
            set_word(part(i) + 0x68, c.flagged2 && i == 2 ? 0x80000000u : 0);
        }
        expect_switching_like_plain(resumed, kPoseStep, kPlay);
    }
    EXPECT_EQ(resume_points(kPoseStep).size(), 7u + 21u);
    EXPECT_EQ(never_resumed(kPoseStep, resumed), std::vector<uint32_t>{});
}

// The same for the camera aim: the view's three choices, both signs of each
// axis's step, the height of type 14 and the snap.
TEST_F(CameraAim, EveryBlockOfTheAimCanBeResumed) {
    struct Case {
        uint8_t type;
        uint32_t selector;
        int32_t x, z;
        uint32_t snap;
    } cases[] = {{2, 1, 600, -600, 0}, {14, 1, -600, 600, 0}, {2, 3, 0, 0, 1}, {2, 1, 300, 900, 1}};
    std::set<uint32_t> resumed;
    for (const Case& c : cases) {
        set_byte(side(2) + 0x15, c.type);
        set_word(0x800CE4D4u, c.selector);
        place_camera(c.x, 0, c.z, 0, 0, 0);
        expect_switching_like_plain(resumed, kAim, rec(2), c.snap);
    }
    EXPECT_EQ(resume_points(kAim).size(), 10u + 17u);
    EXPECT_EQ(never_resumed(kAim, resumed), std::vector<uint32_t>{});
}

}  // namespace
}  // namespace Tamarind::test
