// The rim placement and the object that takes a character's place (step
// driver and step handlers) on the round fixture, with the record, motion,
// angle and audio routines answered by logged models.
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kRim = 0x800338BCu, kDriver = 0x80033A58u;
constexpr uint32_t kSteps[8] = {0x80033E38u, 0x80033F4Cu, 0x8003408Cu, 0x800340FCu,
                                0x80033B9Cu, 0x80033CCCu, 0x80033D74u, 0x80033DC8u};
constexpr uint32_t kStepTable = 0x80079384u, kReference = 0x800DB100u, kFlags = 0x800DB104u, kGate = 0x800DB0CCu;
constexpr uint32_t kDrawEffect = 0x80016B6Cu, kDrop = 0x8002D498u, kAudio = 0x80024ECCu, kSwap = 0x80057B78u;
constexpr uint32_t kRotateY = 0x8005F744u, kPartScale = 0x8002F490u, kMotion = 0x8002F660u;
constexpr uint32_t kMotionFrame = 0x8002F720u, kViewCone = 0x8002C018u, kNearest = 0x8002C174u;
constexpr uint32_t kHeading = 0x8002BBB8u, kTurn = 0x8002B7C0u, kMatrix = 0x800632E0u, kEffectAt = 0x80043F24u;

class StandIn : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t s = 0; s < 8; ++s) set_word(kStepTable + 4 * s, kSteps[s]);
        model(kDrawEffect, {});
        model(kDrop, {});
        model(kAudio, {});
        model(kSwap, {});
        model(kRotateY, {});
        model(kPartScale, [this](CPUState& c) {
            set_byte(node((c.gpr[PSX_REG_A0] - kRecords) / 0x80) + 0x30, static_cast<uint8_t>(c.gpr[PSX_REG_A1]));
        });
        model(kMotion, {});
        model(kMotionFrame, {});
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = view_cone; });
        model(kNearest, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest; });
        model(kHeading, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading; });
        model(kTurn, [](CPUState& c) { c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0]; });
        model(kMatrix, {});
        model(kEffectAt, {});
        model(kHit, {});
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls_to(kAudio)) out.push_back(c.a0);
        return out;
    }
    uint32_t view_cone = 0, nearest = 0, heading = 0;
};

// ---- Rim placement -----------------------------------------------------------------

TEST_F(StandIn, RimSitsOppositeTheReferenceAndTestsCharactersWhenAsked) {
    use(20);
    set_half(rec(20) + 0x5A, 0x400);
    set_word(kReference, rec(20));
    const uint32_t p = use(9);
    place(9, 0, 0, 0);
    set_half(rec(9) + 0x6A, 0x300);  // radius 0x400
    for (uint32_t n = 0; n < 4; ++n) {
        const uint32_t q = use(n);
        set_byte(q + 0x30, 0x10);
        place(n, 0, 0, 0);
    }
    set_half(node(1) + 0x42, 0x18);
    set_byte(side(2) + 0x15, 0x0E);
    set_byte(node(3) + 0x30, 0x0F);
    set_word(kFlags, 0);
    // The contact test answers by the rim's contact height, as the real
    // test does for a height of 0.
    model(kContact, [this](CPUState& c) { c.gpr[PSX_REG_V0] = half(c.gpr[PSX_REG_A1] + 0x66) != 0; });
    expect_saved_registers_kept([&] { call_routine(kRim, rec(9), p); });
    // Opposite heading 0xC00: sin = -1, cos = 0.
    EXPECT_EQ(half(rec(9) + 0x5A), 0xC00);
    EXPECT_EQ(word(rec(9) + 0x18), static_cast<uint32_t>(-0x400));
    EXPECT_EQ(half(p + 0x1A), static_cast<uint16_t>(-0x400));
    EXPECT_EQ(word(rec(9) + 0x20), 0u);
    EXPECT_EQ(word(rec(9) + 0x1C), static_cast<uint32_t>(-0x200));
    EXPECT_EQ(half(p + 0x1E), 0xFE00);
    EXPECT_EQ(byte(p + 0x0B), 0x20);
    EXPECT_EQ(count(kDrawEffect), 0);
    EXPECT_EQ(count(kContact), 0);
    // Bit 1: the effect and the contact pass, contact height from bit 0.
    for (uint32_t n = 0; n < 4; ++n) place(n, -0x400, 0, 0);
    place(9, -0x400, 0, 0);
    set_half(rec(9) + 0x6A, 0x300);
    set_half(rec(9) + 0x68, 50);
    for (uint32_t flags : {2u, 3u}) {
        set_word(kFlags, flags);
        calls.clear();
        call_routine(kRim, rec(9), p);
        EXPECT_EQ(count(kDrawEffect), 1);
        std::vector<uint32_t> tested;
        for (const Call& c : calls_to(kContact)) tested.push_back(c.a0);
        EXPECT_EQ(tested, (std::vector<uint32_t>{rec(0), rec(2), rec(3)}));
        std::vector<uint32_t> dropped;
        for (const Call& c : calls_to(kDrop)) dropped.push_back(c.a0);
        EXPECT_EQ(dropped, flags == 3 ? std::vector<uint32_t>{rec(0)} : std::vector<uint32_t>{});
        EXPECT_EQ(sounds(), flags == 3 ? std::vector<uint32_t>{0x10DD} : std::vector<uint32_t>{});
        EXPECT_EQ(half(rec(9) + 0x66), 0);
    }
}

TEST_F(StandIn, RimRoundsTowardZero) {
    use(20);
    set_word(kReference, rec(20));
    const uint32_t p = use(9);
    // Radius 1 at heading 0x800 + 0x800 = 0 opposite: sin(0x1000 as signed
    // 16-bit) = 0; choose a heading whose sine is small and negative.
    set_half(rec(20) + 0x5A, 0x7FF);  // opposite 0xFFF: sin = -6
    set_half(rec(9) + 0x6A, static_cast<uint16_t>(1 - 0x100));
    call_routine(kRim, rec(9), p);
    EXPECT_EQ(word(rec(9) + 0x18), 0u);  // 1 x -6 / 4096 toward zero
    EXPECT_EQ(word(rec(9) + 0x20), 1u);  // 1 x 4096 / 4096
}

// ---- Step driver ---------------------------------------------------------------------

TEST_F(StandIn, DriverRunsTheStepCopiesThePositionAndCountsTheActivePhase) {
    for (uint32_t s = 0; s < 8; ++s) model(kSteps[s], {});
    const uint32_t p = use(9);
    set_half(p + 0x0C, 0x22);
    set_half(0x800788B6u + 6 * 0x22, 0x77);
    set_half(p + 0x1A, 0xFF00);
    set_half(p + 0x22, 0x0100);
    set_word(rec(9) + 0x74, 0xABC0123);
    for (uint32_t n = 0; n < 4; ++n) use(n);
    model(kContact, [](CPUState& c) { c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A1] == rec(2) ? 5 : 0; });
    model(kPush, {});
    struct Case {
        const char* what;
        int step, timer;
        bool swapped_out;
        int step_after, timer_after;
    };
    const Case cases[] = {
        {"step 2: timer untouched", 2, 7, false, 2, 7},
        {"step 4 with timer 1", 4, 1, false, 4, 0},
        {"step 4 with timer 0: step 3, timer 25", 4, 0, false, 3, 25},
        {"step 7 swapped out: no countdown", 7, 0, true, 7, 0},
    };
    for (const Case& c : cases) {
        set_half(p + 0x44, static_cast<uint16_t>(c.step));
        set_half(p + 0x50, static_cast<uint16_t>(c.timer));
        set_word(p + 0x68, c.swapped_out ? 0x80000000u : 0u);
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kDriver, rec(9), p); });
        EXPECT_EQ(calls.at(0), (Call{kSteps[c.step], rec(9), p, calls[0].a2, calls[0].a3})) << c.what;
        EXPECT_EQ(word(rec(9) + 0x18), static_cast<uint32_t>(-256)) << c.what;
        EXPECT_EQ(word(rec(9) + 0x20), 0x100u) << c.what;
        EXPECT_EQ(half(p + 0x44), c.step_after) << c.what;
        EXPECT_EQ(static_cast<int16_t>(half(p + 0x50)), c.timer_after) << c.what;
        EXPECT_EQ(half(rec(9) + 0x66), c.swapped_out ? 0 : 0x77) << c.what;
        EXPECT_EQ(count(kContact), c.swapped_out ? 0 : 4) << c.what;
        EXPECT_EQ(count(kPush), c.swapped_out ? 0 : 1) << c.what;
        if (!c.swapped_out) {
            EXPECT_EQ(calls_to(kPush).at(0), (Call{kPush, rec(9), rec(2), 5, calls_to(kPush)[0].a3})) << c.what;
        }
        EXPECT_EQ(half(rec(9) + 0x5A), 0x0123) << c.what;
        EXPECT_EQ(calls.back().target, kMatrix) << c.what;
    }
}

// ---- Step handlers ---------------------------------------------------------------------

class StandInSteps : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        set_word(kReference, 2);
        r = use(2);
        o = use(9);
    }
    uint32_t r = 0, o = 0;
};

TEST_F(StandInSteps, TheTriggerNeedsALiveTouchOrAnAttackAndTheGate) {
    struct Case {
        const char* what;
        uint8_t touched;
        int touched_state, touched_flags;
        int r_state, r_behaviour, gate;
        bool fires;
    };
    const Case cases[] = {
        {"nothing", 0, 1, 0, 0, 0, 1, false},
        {"a character", 3, 1, 0, 0, 0, 1, false},
        {"a live object", 14, 1, 0, 0, 0, 1, true},
        {"an object in state 4", 14, 4, 0, 0, 0, 1, false},
        {"an object with flag 4", 14, 1, 4, 0, 0, 1, false},
        {"record 47", 48, 1, 0, 0, 0, 1, false},
        {"attacking (state 2, behaviour 1)", 0, 1, 0, 2, 1, 1, true},
        {"state 2, behaviour 0", 0, 1, 0, 2, 0, 1, false},
        {"gate not 1", 14, 1, 0, 2, 1, 2, false},
    };
    for (const Case& c : cases) {
        const uint32_t q13 = use(13), q47 = use(47);
        for (uint32_t q : {q13, q47}) {
            set_half(q + 0x42, static_cast<uint16_t>(c.touched_state));
            set_half(q + 0x0E, static_cast<uint16_t>(c.touched_flags));
        }
        set_byte(rec(2) + 0x6C, c.touched);
        set_half(r + 0x42, static_cast<uint16_t>(c.r_state));
        set_half(r + 0x44, static_cast<uint16_t>(c.r_behaviour));
        set_half(kGate, static_cast<uint16_t>(c.gate));
        set_half(o + 0x44, 0);
        set_half(o + 0x50, 0);
        calls.clear();
        call_routine(kSteps[0], rec(9), o);
        EXPECT_EQ(half(o + 0x44), c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(half(o + 0x50), c.fires ? 5 : 0) << c.what;
        EXPECT_EQ(sounds(), c.fires ? std::vector<uint32_t>{0x10D7} : std::vector<uint32_t>{}) << c.what;
    }
}

TEST_F(StandInSteps, EntranceWobblesSwapsAndGrows) {
    place(2, 300, 0, -400);
    set_half(rec(2) + 0x5A, 0x123);
    set_half(o + 0x50, 5);
    set_half(o + 0x44, 1);
    int frames = 0;
    while (half(o + 0x44) == 1 && frames < 10) {
        calls.clear();
        call_routine(kSteps[1], rec(9), o);
        ++frames;
        EXPECT_EQ(half(rec(2) + 0x06), 0);
        EXPECT_EQ(half(rec(2) + 0x04), half(rec(2) + 0x14));
        EXPECT_EQ(calls_to(kRotateY).at(0).a0, 0x123u);
        EXPECT_EQ(word(rec(2)), 0u);
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(count(kSwap), 1);
    EXPECT_EQ(word(rec(9) + 0x18), 300u);
    EXPECT_EQ(word(rec(9) + 0x20), static_cast<uint32_t>(-400));
    EXPECT_EQ(byte(o + 0x30), 1);
    // Growth to 16, then the active phase with timer 240.
    frames = 0;
    while (half(o + 0x44) == 2 && frames < 30) {
        call_routine(kSteps[2], rec(9), o);
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(half(o + 0x50), 240);
    EXPECT_EQ(half(o + 0x44), 4);
}

TEST_F(StandInSteps, ExitTogglesEveryFrameAndShrinksEveryOther) {
    set_half(o + 0x50, 25);
    set_byte(o + 0x30, 16);
    set_half(o + 0x44, 3);
    int frames = 0;
    while (half(o + 0x44) == 3 && frames < 40) {
        call_routine(kSteps[3], rec(9), o);
        ++frames;
    }
    EXPECT_EQ(frames, 25);
    EXPECT_EQ(count(kSwap), 25);
    EXPECT_EQ(half(o + 0x50), 600);
    EXPECT_EQ(half(o + 0x44), 0);
    EXPECT_EQ(byte(o + 0x30), 16 - 12);
}

TEST_F(StandInSteps, ActivePhaseCycle) {
    // Step 4: the view cone finds nothing (own number), the nearest is 3.
    view_cone = 9;
    nearest = 3;
    heading = 0x400;
    set_word(rec(9) + 0x74, 0x400);
    set_word(o + 0x18, 0);
    set_word(o + 0x20, 0);
    set_half(o + 0x52, 0);
    set_half(o + 0x44, 4);
    set_half(o + 0x3C, 0x15);
    call_routine(kSteps[4], rec(9), o);
    EXPECT_EQ(calls_to(kHeading).at(0).a1, rec(3));
    EXPECT_EQ(word(o + 0x18), static_cast<uint32_t>(-640 * 4096));
    EXPECT_EQ(word(o + 0x20), 0u);
    EXPECT_EQ(half(o + 0x44), 5);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10D4});
    // Step 5: frame 4 and the motion's end in one frame: two sounds.
    calls.clear();
    set_half(o + 0x3C, 4);
    set_half(o + 0x4A, 0x2000);
    call_routine(kSteps[5], rec(9), o);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10D5, 0x10D5}));
    EXPECT_EQ(half(o + 0x44), 6);
    // Step 6, then step 7 for 33 frames, back to step 4 with 91..218.
    call_routine(kSteps[6], rec(9), o);
    EXPECT_EQ(half(o + 0x52), 0x20);
    EXPECT_EQ(half(o + 0x44), 7);
    int frames = 0;
    set_word(rec(9) + 0x74, 0xFC0);
    randoms = {0x7F};
    while (half(o + 0x44) == 7 && frames < 50) {
        call_routine(kSteps[7], rec(9), o);
        ++frames;
    }
    EXPECT_EQ(frames, 33);
    EXPECT_EQ(half(o + 0x52), 0x7F + 0x5A);
    EXPECT_EQ(word(rec(9) + 0x74), (0xFC0u + 33 * 0x40) & 0xFFF);
}

TEST_F(StandInSteps, AnInterruptAtEveryCheckChangesNothing) {
    std::mt19937 rng(5615);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t n = 0; n < 4; ++n) {
            use(n);
            place(n, static_cast<int32_t>(rng() % 1000), 0, static_cast<int32_t>(rng() % 1000));
        }
        set_word(kReference, rng() % 2 ? 2 : rec(2));
        set_word(kFlags, rng() & 3);
        set_half(kGate, 1);
        set_byte(rec(2) + 0x6C, static_cast<uint8_t>(rng() % 20));
        set_half(o + 0x50, static_cast<uint16_t>(rng() % 3));
        set_half(o + 0x52, static_cast<uint16_t>(rng() % 3));
        set_half(o + 0x4A, static_cast<uint16_t>(rng() % 2 ? 0x2000 : 0));
        set_byte(o + 0x30, static_cast<uint8_t>(rng() % 17));
        const uint32_t step = rng() % 8;
        set_half(o + 0x44, static_cast<uint16_t>(step));
        const uint32_t routine = rng() % 2 ? kDriver : (rng() % 2 ? kRim : kSteps[step]);
        std::deque<uint32_t> script = {static_cast<uint32_t>(rng() & 0x7FFF)};
        expect_switching_matches_plain(routine, script, {rec(9), o}, 0x800DB000u, 0x80160000u);
    }
}

}  // namespace
}  // namespace Tamarind::test
