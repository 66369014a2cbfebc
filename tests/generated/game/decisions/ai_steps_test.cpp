// The decision steps and the steering and threat routines on the round
// fixture: headings, direction bits, searches, the threshold and the chase
// answered by models, random numbers from the script.
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSteer = 0x80036140u, kSteerAway = 0x800362C4u, kThreat = 0x8003670Cu;
constexpr uint32_t kThreatCheck = 0x800368F8u, kHeading = 0x8002BBB8u, kBits = 0x8002B730u;
constexpr uint32_t kFound = 0x8002BA4Cu, kFreeNear = 0x8002B834u, kThreshold = 0x8002C24Cu;
constexpr uint32_t kChase = 0x80036AA0u, kControl = 0x800DCCDCu, kSide0 = 0x800DCB68u;
constexpr uint32_t kFirst = 0x800DB090u, kSecond = 0x800DB098u, kReach = 0x800DB0A0u, kEvade = 0x800DB0A8u;
constexpr uint32_t kThird = 0x800DB0B8u, kStepChance = 0x80080480u, kFrame = 0x800CE624u;
constexpr uint32_t kSteps[15] = {0x800357D8u, 0x800357E0u, 0x800358B0u, 0x80035990u, 0x80035A68u,
                                 0x80035BE8u, 0x80035CA4u, 0x80035D60u, 0x80035DA0u, 0x80035E54u,
                                 0x80035F30u, 0x80035FD8u, 0x8003601Cu, 0x80036048u, 0x80036068u};
constexpr uint32_t decision(uint32_t n) { return kDecisions + 20u * n; }
constexpr uint32_t none_draw = 0xFFFFFFFFu;

// The direction bits of a heading: one bit per sector of 0x200.
constexpr uint32_t bits(uint32_t h) { return 0x10000u << ((((h & 0xFFFFu) + 0x100u) & 0xFFFu) >> 9); }

class DecisionSteps : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        model(kHeading, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading; });
        model(kBits, [](CPUState& c) { c.gpr[PSX_REG_V0] = bits(c.gpr[PSX_REG_A0]); });
        model(kFound, [this](CPUState& c) { c.gpr[PSX_REG_V0] = found; });
        model(kFreeNear, [this](CPUState& c) { c.gpr[PSX_REG_V0] = free_near; });
        model(kThreshold, [this](CPUState& c) { c.gpr[PSX_REG_V0] = threshold; });
        model(kChase, {});
        for (uint32_t n = 0; n < 4; ++n) {
            set_half(kFirst + 2 * n, static_cast<uint16_t>(0x0100u << n));
            set_half(kSecond + 2 * n, static_cast<uint16_t>(0x1000u << n));
            set_half(kReach + 2 * n, static_cast<uint16_t>(0x0010u << n));
            set_half(kEvade + 2 * n, static_cast<uint16_t>(0x0001u << n));
            set_half(kThird + 2 * n, static_cast<uint16_t>(0x4000u >> n));
        }
    }
    // The steering and threat routines stood in for (the steps' tests).
    void model_steering() {
        model(kSteer, {});
        model(kSteerAway, {});
        model(kThreatCheck, {});
    }
    uint32_t character(uint32_t n, int state) {
        const uint32_t p = use(n);
        set_half(p + 0x42, static_cast<uint16_t>(state));
        set_half(side(n) + 4, 1);
        return p;
    }
    void set_decision(uint32_t n, int step, int timer, uint32_t target, uint8_t level = 0, uint8_t flags = 0,
                      int counter = 0) {
        set_word(decision(n), target);
        set_byte(decision(n) + 4, level);
        set_byte(decision(n) + 5, flags);
        set_half(decision(n) + 6, static_cast<uint16_t>(step));
        set_half(decision(n) + 8, static_cast<uint16_t>(timer));
        set_half(decision(n) + 0x0A, static_cast<uint16_t>(counter));
        set_word(decision(n) + 0x0C, 0);
        set_word(decision(n) + 0x10, 0);
    }
    int16_t step(uint32_t n) const { return static_cast<int16_t>(half(decision(n) + 6)); }
    int16_t timer(uint32_t n) const { return static_cast<int16_t>(half(decision(n) + 8)); }
    uint16_t counter(uint32_t n) const { return half(decision(n) + 0x0A); }
    uint32_t held(uint32_t n) const { return word(decision(n) + 0x0C); }
    uint32_t pressed(uint32_t n) const { return word(decision(n) + 0x10); }
    std::vector<uint32_t> targets() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls)
            if (c.target != kRandom) out.push_back(c.target);
        return out;
    }

    uint32_t heading = 0x345, found = 0, free_near = 0, threshold = 0;
};

// ---- Steering ----------------------------------------------------------------------

TEST_F(DecisionSteps, SteeringWithoutATargetOnlyEndsTheStep) {
    for (uint32_t routine : {kSteer, kSteerAway})
        for (int held_target = 0; held_target < 2; ++held_target) {
            character(1, 0);
            use(2);
            set_word(rec(2) + 0x48, held_target ? rec(0) : 0);
            set_decision(1, 5, 9, held_target ? rec(2) : 0);
            set_byte(rec(1) + 0x6C, 3);
            calls.clear();
            expect_saved_registers_kept([&] { call_routine(routine, decision(1), 1); });
            EXPECT_EQ(step(1), 0);
            EXPECT_EQ(timer(1), 9);
            EXPECT_EQ(held(1), 0u);
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(byte(rec(1) + 0x6C), 3);
        }
}

TEST_F(DecisionSteps, SteerTowardRenewsOnTheCountdown) {
    struct Case {
        const char* what;
        uint8_t level, flags;
        int counter, touched;
        std::deque<uint32_t> draws;
        uint32_t h;  // the heading steered along
        uint8_t flags_after;
        uint16_t counter_after;
        int timer_after;
        uint32_t stored, pressed;
    };
    const uint32_t stored = 0x0ABC;
    const Case cases[] = {
        {"countdown runs: stored heading", 0, 0x21, 2, 0, {}, stored, 0x21, 1, 10, stored, 0},
        {"renewal, won draw sets bit 0", 10, 0x20, 0, 0, {0x100}, 0x345, 0x21, 30, 10, stored, 0},
        {"renewal, lost draw clears bit 0", 10, 0x21, 1, 0, {0x10A}, 0x345, 0x20, 30, 10, stored, 0},
        {"level 255 reloads 0", 255, 0, 0, 0, {0x1FF}, 0x345, 0, 0, 10, stored, 0},
        {"touched: a new stored heading, five more entries", 0, 0, 0, 1, {0, 1, 0x7ABC}, 0x345, 1, 32, 15, 0xABC, 0},
        {"touched: the evasion press", 0, 0, 0, 1, {0, 4}, 0x345, 1, 32, 10, stored, 0x0002},
    };
    for (const Case& c : cases) {
        const uint32_t p = character(1, 0);
        use(3);
        set_word(p + 0x5C, stored);
        set_decision(1, 6, 10, rec(3), c.level, c.flags, c.counter);
        set_byte(rec(1) + 0x6C, static_cast<uint8_t>(c.touched));
        randoms = c.draws;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kSteer, decision(1), 1); });
        EXPECT_EQ(byte(decision(1) + 5), c.flags_after) << c.what;
        EXPECT_EQ(counter(1), c.counter_after) << c.what;
        EXPECT_EQ(timer(1), c.timer_after) << c.what;
        EXPECT_EQ(word(p + 0x5C), c.stored) << c.what;
        EXPECT_EQ(pressed(1), c.pressed) << c.what;
        EXPECT_EQ(held(1), c.pressed | bits(c.h)) << c.what;
        EXPECT_EQ(calls_to(kBits).back().a0, c.h) << c.what;
        EXPECT_EQ(byte(rec(1) + 0x6C), 0) << c.what;
        if (c.h == 0x345) {
            EXPECT_EQ(calls_to(kHeading).at(0),
                      (Call{kHeading, rec(1), rec(3), calls_to(kHeading)[0].a2, calls_to(kHeading)[0].a3}))
                << c.what;
        }
    }
}

TEST_F(DecisionSteps, SteerAwayTurnsHalfATurnWithoutDraws) {
    const uint32_t p = character(2, 0);
    use(0);
    set_word(p + 0x5C, 0x0123);
    set_decision(2, 7, 10, rec(0), 8, 0, 0);
    heading = 0x900;
    call_routine(kSteerAway, decision(2), 2);
    EXPECT_EQ(calls_to(kBits).back().a0, 0x1100u);  // 0x900 + 0x800, not masked
    EXPECT_EQ(counter(2), 31);
    EXPECT_EQ(word(p + 0x5C), 0x0123u);
    calls.clear();
    call_routine(kSteerAway, decision(2), 2);
    EXPECT_EQ(calls_to(kBits).back().a0, 0x0123u);
    EXPECT_EQ(count(kHeading), 0);
}

// ---- Threat search and check ---------------------------------------------------------

class Threats : public DecisionSteps {
protected:
    // An object that qualifies: moving, with a height, travelling along
    // `travel`, at (x, z).
    uint32_t threat(uint32_t k, int32_t x, int32_t z, int travel = 0x800, int type = 7) {
        const uint32_t p = use(k);
        place(k, x, 0, z);
        set_word(rec(k) + 0x48, 0);
        set_byte(rec(k) + 0x6D, 0);
        set_half(p + 0x42, 5);
        set_half(p + 0x0C, static_cast<uint16_t>(type));
        set_word(rec(k) + 0x70, 0x1000);
        set_word(rec(k) + 0x74, static_cast<uint32_t>(travel));
        return p;
    }
};

TEST_F(Threats, SearchSkipsByEveryRuleInOrder) {
    struct Case {
        const char* what;
        std::function<void(uint32_t k, uint32_t p)> spoil;
    };
    const Case cases[] = {
        {"state 0", [this](uint32_t, uint32_t p) { set_half(p + 0x42, 0); }},
        {"state 4", [this](uint32_t, uint32_t p) { set_half(p + 0x42, 4); }},
        {"flag 4", [this](uint32_t, uint32_t p) { set_half(p + 0x0E, 4); }},
        {"held", [this](uint32_t k, uint32_t) { set_word(rec(k) + 0x48, rec(0)); }},
        {"the character's own object", [this](uint32_t k, uint32_t) { set_byte(rec(k) + 0x6D, 2); }},
        {"type 6", [this](uint32_t, uint32_t p) { set_half(p + 0x0C, 6); }},
        {"type 0x24", [this](uint32_t, uint32_t p) { set_half(p + 0x0C, 0x24); }},
        {"flag 0x40", [this](uint32_t, uint32_t p) { set_half(p + 0x0E, 0x40); }},
        {"slower than one unit", [this](uint32_t k, uint32_t) { set_word(rec(k) + 0x70, 0xFFF); }},
        {"no height", [this](uint32_t k, uint32_t) { set_half(rec(k) + 0x66, 0); }},
    };
    character(1, 0);
    place(1, 0, 0, 0);
    for (const Case& c : cases) {
        const uint32_t p = threat(10, 100, 0);
        c.spoil(10, p);
        threat(20, 200, 0);
        calls.clear();
        expect_saved_registers_kept([&] { EXPECT_EQ(call_routine(kThreat, rec(1)), rec(20)) << c.what; });
        ASSERT_EQ(count(kHeading), 1) << c.what;
        EXPECT_EQ(calls_to(kHeading)[0].a0, rec(20)) << c.what;
        EXPECT_EQ(calls_to(kHeading)[0].a1, rec(1)) << c.what;
        set_word(rec(10) + 0x54, 0);
    }
    // The character's own object still counts with part flag bit 0.
    const uint32_t p = threat(10, 100, 0);
    set_byte(rec(10) + 0x6D, 2);
    set_half(p + 0x0E, 1);
    EXPECT_EQ(call_routine(kThreat, rec(1)), rec(10));
}

TEST_F(Threats, SearchAcceptsByCourseOrDistance) {
    struct Case {
        const char* what;
        int32_t x;
        int travel, type;
        uint32_t heading;
        uint32_t result;
        uint32_t dc, e0;
    };
    const uint32_t keep = 0x5555;
    // Heading from the object toward the character: `heading`.
    const Case cases[] = {
        {"on course, far", 30000, 0x800, 0x19, 0x800, 1, 0x800, 900000000},
        {"0x100 past the course", 30000, 0x900, 0x19, 0x800, 1, 0x800, 900000000},
        {"0x101 past the course", 30000, 0x901, 0x19, 0x800, 0, keep, keep},
        {"0xFF before the course", 30000, 0x701, 0x19, 0x800, 1, 0x800, 900000000},
        {"0x100 before the course", 30000, 0x700, 0x19, 0x800, 0, keep, keep},
        {"near: 1499 units", 1499, 0, 0x19, 0x800, 1, 0x800, 2247001},
        {"1500 units: type 7 within 2880", 1500, 0, 7, 0x800, 1, 0, 0},
        {"2880 units: type 0x21", 2880, 0, 0x21, 0x800, 1, 0, 0},
        {"2881 units: no", 2881, 0, 7, 0x800, 0, keep, keep},
    };
    for (const Case& c : cases) {
        character(1, 0);
        place(1, 0, 0, 0);
        threat(4, c.x, 0, c.travel, c.type);
        heading = c.heading;
        set_word(kGapX, keep);
        set_word(kGapZ, keep);
        EXPECT_EQ(call_routine(kThreat, rec(1)), c.result ? rec(4) : 0u) << c.what;
        EXPECT_EQ(word(kGapX), c.dc) << c.what;
        EXPECT_EQ(word(kGapZ), c.e0) << c.what;
    }
}

TEST_F(Threats, SearchStopsBeforeTheLastObjectAndUsesTheLowHalvesOfItsOwnPosition) {
    character(1, 0);
    place(1, 0, 0, 0);
    threat(51, 10, 0);
    EXPECT_EQ(call_routine(kThreat, rec(1)), 0u);
    EXPECT_EQ(count(kHeading), 0);
    // x word 0x10000 + 100: only its low half (100) counts.
    place(1, 0x10000 + 100, 0, 0);
    threat(50, 100 + 1499, 0, 0, 0x19);
    heading = 0;
    EXPECT_EQ(call_routine(kThreat, rec(1)), rec(50));
    EXPECT_EQ(word(kGapZ), 1499u * 1499u);
}

TEST_F(Threats, CheckStartsStepNineOrPressesAndTurns) {
    struct Case {
        const char* what;
        uint8_t flags, control;
        int side0;
        int32_t x;                     // the object's distance along x
        int vertical, oflags, ostate;  // the object's part node
        int travel;
        std::vector<uint32_t> calls_made;
        int step;
        uint32_t pressed;
        uint32_t h;  // steered heading (0xFFFFFFFF: none)
    };
    const uint32_t none = 0xFFFFFFFFu;
    // The search's heading toward the character: 0x345.
    const Case cases[] = {
        {"flag bit 0 clear", 0, 0x80, 0, 500, 0, 0, 0, 0x345, {}, 5, 0, none},
        {"flag bits 0 and 4", 0x11, 0x80, 0, 500, 0, 0, 0, 0x345, {}, 5, 0, none},
        {"no fall-backs allowed", 1, 0, 0, 500, 0, 0, 0, 0x345, {}, 5, 0, none},
        {"a falling, strikable object: step 9", 1, 0x80, 0, 500, 0, 1, 6, 0x345, {kHeading}, 9, 0x20, none},
        {"state 7: no step 9; near: press, no turn", 1, 0, 1, 500, 0, 1, 7, 0x345, {kHeading, kBits}, 5, 0x2, 0x345},
        {"rising: press and a quarter turn (rel below 0x800)",
         1,
         0x80,
         0,
         1000,
         -1,
         1,
         0,
         0x145,
         {kHeading, kBits},
         5,
         0x2,
         0x745},
        {"rel 0x800 and above turns the other way",
         1,
         0x80,
         0,
         1000,
         0,
         0,
         0,
         0xB45,
         {kHeading, kBits},
         5,
         0x2,
         0xFF45},
        {"bit 6: no press", 0x41, 0x80, 0, 1000, 0, 0, 0, 0x145, {kHeading, kBits}, 5, 0, 0x745},
        {"far (type 7 at 2000): step 9 through D = 0", 1, 0x80, 0, 2000, 0, 0, 0, 0x145, {kHeading}, 9, 0x20, none},
    };
    for (const Case& c : cases) {
        character(1, 0);
        place(1, 0, 0, 0);
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0);
        const uint32_t p = threat(7, c.x, 0, c.travel, 7);
        set_word(p + 0x28, static_cast<uint32_t>(c.vertical));
        set_half(p + 0x0E, static_cast<uint16_t>(c.oflags));
        if (c.ostate) set_half(p + 0x42, static_cast<uint16_t>(c.ostate));
        set_byte(kControl, c.control);
        set_half(kSide0, static_cast<uint16_t>(c.side0));
        set_decision(1, 5, 7, rec(2), 0, c.flags);
        heading = 0x345;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kThreatCheck, decision(1), rec(1)); });
        std::vector<uint32_t> made;
        for (const Call& k : calls) made.push_back(k.target);
        EXPECT_EQ(made, c.calls_made) << c.what;
        EXPECT_EQ(step(1), c.step) << c.what;
        EXPECT_EQ(pressed(1), c.pressed) << c.what;
        if (c.step == 9) {
            EXPECT_EQ(word(decision(1)), rec(7)) << c.what;
            EXPECT_EQ(timer(1), 1) << c.what;
            EXPECT_EQ(held(1), c.pressed) << c.what;
        } else {
            EXPECT_EQ(word(decision(1)), rec(2)) << c.what;
            EXPECT_EQ(timer(1), 7) << c.what;
        }
        if (c.h != none) {
            EXPECT_EQ(calls_to(kBits).at(0).a0, static_cast<uint32_t>(static_cast<int16_t>(c.h))) << c.what;
        }
    }
}

// ---- Steps 0 to 8 ------------------------------------------------------------------

TEST_F(DecisionSteps, AimStepsPressOnAFoundRecord) {
    model_steering();
    struct Case {
        const char* what;
        int step;
        uint8_t level, flags;
        uint32_t found, free_near;
        std::deque<uint32_t> draws;
        bool press;
        std::vector<uint32_t> made;
    };
    const uint32_t T = rec(3);
    const Case cases[] = {
        {"step 1: won draw", 1, 0x80, 0, rec(2), 0, {0x7F}, true, {kSteer, kFound, kThreatCheck}},
        {"step 1: lost draw, the near object",
         1,
         0x80,
         0,
         rec(2),
         rec(9),
         {0x80},
         true,
         {kSteer, kFound, kFreeNear, kThreatCheck}},
        {"step 1: flag bit 3 turns a won draw down",
         1,
         0x80,
         8,
         rec(2),
         0,
         {0},
         false,
         {kSteer, kFound, kFreeNear, kThreatCheck}},
        {"step 1: nothing found, no draw", 1, 0x80, 0, 0, 0, {}, false, {kSteer, kFound, kFreeNear, kThreatCheck}},
        {"step 2: found record is not the target, no draw",
         2,
         0x80,
         0,
         rec(2),
         rec(2),
         {},
         false,
         {kSteer, kFound, kFreeNear, kThreatCheck}},
        {"step 2: the target, won draw", 2, 0x80, 0, T, 0, {0x17F}, true, {kSteer, kFound, kThreatCheck}},
        {"step 2: the near object is the target", 2, 0, 0, 0, T, {}, true, {kSteer, kFound, kFreeNear, kThreatCheck}},
    };
    for (const Case& c : cases) {
        character(2, 0);
        set_decision(2, c.step, 10, T, c.level, c.flags);
        found = c.found;
        free_near = c.free_near;
        model(kSteer, [this](CPUState&) { set_word(decision(2), rec(5)); });  // the target changes meanwhile
        randoms = c.draws;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kSteps[c.step], decision(2), 2); });
        EXPECT_EQ(targets(), c.made) << c.what;
        EXPECT_EQ(step(2), c.press ? 3 : c.step) << c.what;
        EXPECT_EQ(timer(2), c.press ? (c.step == 1 ? 45 : 30) : 10) << c.what;
        EXPECT_EQ(pressed(2), c.press ? 0x400u : 0u) << c.what;
        EXPECT_EQ(held(2), c.press ? 0x400u : 0u) << c.what;
        const Call check = calls_to(kThreatCheck).at(0);
        EXPECT_EQ(check.a0, decision(2)) << c.what;
        EXPECT_EQ(check.a1, rec(2)) << c.what;
    }
}

TEST_F(DecisionSteps, RepeatStepsPressEachTimeTheCounterPassesThirty) {
    struct Case {
        const char* what;
        int step, state;
        uint8_t level;
        int counter;
        uint32_t draw;
        int step_after;
        uint16_t counter_after;
        uint32_t press;
    };
    const Case cases[] = {
        {"step 3, level 0: 0..7 a call", 3, 1, 0, 20, 7, 3, 27, 0},
        {"step 3 reaches exactly 30", 3, 1, 0, 23, 7, 3, 0, 0x100},
        {"step 3, level 255: 15..22", 3, 1, 255, 0, 7, 3, 22, 0},
        {"step 3 past 30", 3, 1, 255, 20, 7, 3, 12, 0x100},
        {"step 3 out of state 1", 3, 2, 0, 20, none_draw, 0, 20, 0},
        {"step 8 at 30", 8, 9, 16, 29, 1, 8, 0, 0xF000},
        {"step 8, level 17 adds 1", 8, 9, 17, 28, 9, 8, 0, 0xF000},
        {"step 8 out of state 9", 8, 1, 0, 20, none_draw, 0, 20, 0},
    };
    for (const Case& c : cases) {
        character(0, c.state);
        set_decision(0, c.step, 10, 0, c.level, 0, c.counter);
        if (c.draw != none_draw) randoms = {c.draw};
        expect_saved_registers_kept([&] { call_routine(kSteps[c.step], decision(0), 0); });
        EXPECT_EQ(step(0), c.step_after) << c.what;
        EXPECT_EQ(timer(0), 10) << c.what;
        EXPECT_EQ(counter(0), c.counter_after) << c.what;
        EXPECT_EQ(pressed(0), c.press) << c.what;
        EXPECT_EQ(held(0), c.press) << c.what;
    }
}

TEST_F(DecisionSteps, StepFourChoosesStepFiveOrEleven) {
    model_steering();
    struct Case {
        const char* what;
        uint32_t link, threshold;
        int link_flags;
        uint8_t flags;
        std::deque<uint32_t> draws;
        bool eleven;
    };
    const Case cases[] = {
        {"no related record: step 5 without a draw", 0, 1, 0, 0, {}, false},
        {"threshold not reached", rec(9), 0, 0, 0, {}, false},
        {"holding a character", rec(1), 1, 0, 0, {}, false},
        {"the object's flag 0x1000", rec(9), 1, 0x1000, 0, {}, false},
        {"won percentage: step 11", rec(9), 1, 0, 0, {149}, true},
        {"lost percentage (50 of 50)", rec(9), 1, 0, 0, {150}, false},
        {"flag bit 5 forbids step 11", rec(9), 1, 0, 0x20, {149}, false},
    };
    for (const Case& c : cases) {
        character(2, 0);
        const uint32_t p9 = use(9);
        set_half(p9 + 0x0E, static_cast<uint16_t>(c.link_flags));
        set_word(rec(2) + 0x78, c.link);
        set_byte(side(2) + 0x15, 3);
        set_byte(kStepChance + 3, 50);
        threshold = c.threshold;
        set_decision(2, 4, 10, 0, 0, c.flags);
        randoms = c.draws;
        calls.clear();
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        expect_saved_registers_kept([&] { call_routine(kSteps[4], decision(2), 2); });
        // The draw's remainder by 100 is the multiply by its reciprocal.
        const uint64_t p = c.draws.empty() ? 0xDEADBEEFDEADBEEFull : uint64_t{c.draws[0]} * 0x51EB851Fu;
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(p)) << c.what;
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(p >> 32)) << c.what;
        EXPECT_EQ(calls_to(kThreshold).at(0).a0, side(2)) << c.what;
        EXPECT_EQ(step(2), c.eleven ? 11 : 5) << c.what;
        EXPECT_EQ(timer(2), c.eleven ? 1 : 24) << c.what;
        EXPECT_EQ(pressed(2), c.eleven ? 0x1000u : 0x4000u) << c.what;
        EXPECT_EQ(calls_to(kSteer).size(), 1u) << c.what;
    }
}

TEST_F(DecisionSteps, StepsFiveAndSixByDistance) {
    model_steering();
    struct Case {
        const char* what;
        int step;
        int32_t x;
        int state;
        std::deque<uint32_t> draws;
        int step_after;
        uint32_t press;
        std::vector<uint32_t> made;
    };
    const Case cases[] = {
        {"step 5 at exactly 6000: no press", 5, 6000, 4, {}, 5, 0, {kSteer}},
        {"step 5 beyond 6000: press", 5, 6001, 4, {}, 5, 0x2000, {kSteer}},
        {"step 5 out of state 4: back to 2", 5, 10, 1, {}, 2, 0, {kSteer}},
        {"step 6 at d 9000000: approach", 6, 3000, 0, {}, 6, 0, {kSteer, kChase}},
        {"step 6 just nearer: step 4", 6, 2999, 0, {1}, 4, 0, {kChase}},
        {"step 6 just nearer: step 7", 6, 2999, 0, {2}, 7, 0, {kChase}},
        {"step 7", 7, 0, 0, {}, 7, 0, {kSteerAway, kChase}},
    };
    for (const Case& c : cases) {
        character(1, c.state);
        place(1, 0, 0, 0);
        use(3);
        place(3, c.x, 0, 0);
        set_decision(1, c.step, 10, rec(3));
        randoms = c.draws;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kSteps[c.step], decision(1), 1); });
        EXPECT_EQ(step(1), c.step_after) << c.what;
        EXPECT_EQ(timer(1), 10) << c.what;
        EXPECT_EQ(pressed(1), c.press) << c.what;
        EXPECT_EQ(targets(), c.made) << c.what;
        for (const Call& k : calls)
            if (k.target != kRandom) {
                EXPECT_EQ(k.a0, decision(1)) << c.what;
                EXPECT_EQ(k.a1, 1u) << c.what;
            }
    }
}

// ---- Steps 9 to 14 -------------------------------------------------------------------

TEST_F(DecisionSteps, StepNinePressesWhileTheTargetIsInReach) {
    struct Case {
        const char* what;
        int target_state, own_state;
        int32_t x;
        int step_after, timer_after;
        uint32_t press;
    };
    // Reach 40 + radius 60 = 100.
    const Case cases[] = {
        {"state 6 at exactly the reach", 6, 0, 100, 9, 1, 0x20},
        {"state 6 out of reach", 6, 0, 101, 0, 5, 0},
        {"state 2 anywhere", 2, 0, 5000, 9, 1, 0x20},
        {"state 0", 0, 0, 0, 0, 5, 0},
        {"own state 3 ends it after the press", 2, 3, 0, 0, 1, 0x20},
        {"state 0 and own state 3", 0, 3, 0, 0, 5, 0},
    };
    for (const Case& c : cases) {
        character(1, c.own_state);
        place(1, 0, 0, 0, 60);
        const uint32_t pt = use(3);
        place(3, c.x, 0, 0);
        set_half(pt + 0x42, static_cast<uint16_t>(c.target_state));
        set_word(pt + 0x60, 40);
        set_decision(1, 9, 5, rec(3));
        call_routine(kSteps[9], decision(1), 1);
        EXPECT_EQ(step(1), c.step_after) << c.what;
        EXPECT_EQ(timer(1), c.timer_after) << c.what;
        EXPECT_EQ(pressed(1), c.press) << c.what;
        EXPECT_EQ(held(1), c.press) << c.what;
    }
    character(1, 0);
    set_decision(1, 9, 5, rec(20));  // no part node
    call_routine(kSteps[9], decision(1), 1);
    EXPECT_EQ(step(1), 0);
}

TEST_F(DecisionSteps, StepTenSkipsTheButtonsInTheStampedFrame) {
    struct Case {
        const char* what;
        int state;
        uint32_t frame;
        int stamp;
        int step_after;
        uint32_t press;
    };
    const Case cases[] = {
        {"state 0 ends it", 0, 7, 0, 0, 0},
        {"another frame: the pair", 2, 8, 7, 10, 0x2200},
        {"the stamped frame: direction only", 2, 7, 7, 10, 0},
        {"frame 0x8000 never equals its stamp", 2, 0x8000, 0x8000, 10, 0x2200},
    };
    for (const Case& c : cases) {
        const uint32_t p = character(1, c.state);
        set_word(p + 0x5C, 0xFFFF0A00u);
        set_word(kFrame, c.frame);
        set_decision(1, 10, 5, 0, 0, 0, c.stamp);
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kSteps[10], decision(1), 1); });
        EXPECT_EQ(step(1), c.step_after) << c.what;
        EXPECT_EQ(pressed(1), c.press) << c.what;
        EXPECT_EQ(held(1), c.state ? c.press | bits(0x0A00) : 0u) << c.what;
        if (c.state) {
            EXPECT_EQ(calls_to(kBits).at(0).a0, 0x0A00u) << c.what;
        }
    }
}

TEST_F(DecisionSteps, StepsElevenTwelveAndThirteen) {
    model_steering();
    for (int state : {0, 3, 5}) {
        character(2, state);
        set_decision(2, 11, 7, 0);
        call_routine(kSteps[11], decision(2), 2);
        EXPECT_EQ(step(2), state == 5 ? 11 : 0);
        EXPECT_EQ(timer(2), state == 5 ? 1 : 7);
    }
    calls.clear();
    expect_saved_registers_kept([&] { call_routine(kSteps[12], decision(2), 2); });
    expect_saved_registers_kept([&] { call_routine(kSteps[13], decision(2), 2); });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (Call{kThreatCheck, decision(2), rec(2), calls[0].a2, calls[0].a3}));
    EXPECT_EQ(calls[1], (Call{kChase, decision(2), 2, calls[1].a2, calls[1].a3}));
}

TEST_F(DecisionSteps, StepFourteenTurnsAnEighthToARandomSide) {
    struct Case {
        const char* what;
        int counter;
        uint8_t level;
        std::deque<uint32_t> draws;
        uint32_t h;
        uint16_t counter_after;
    };
    // The heading from the target toward the character: 0x100.
    const Case cases[] = {
        {"renewal to the right", 0, 0, {1}, 0x300, 32},
        {"renewal to the left, below 0", 0, 8, {2}, 0xFFFFFF00u, 31},
        {"countdown runs: the stored heading", 3, 0, {}, 0x0777, 2},
    };
    for (const Case& c : cases) {
        const uint32_t p = character(0, 0);
        set_word(p + 0x5C, 0x0777);
        set_decision(0, 14, 9, rec(2), c.level, 0, c.counter);
        heading = 0x100;
        randoms = c.draws;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kSteps[14], decision(0), 0); });
        EXPECT_EQ(word(p + 0x5C), c.h) << c.what;
        EXPECT_EQ(counter(0), c.counter_after) << c.what;
        EXPECT_EQ(calls_to(kBits).at(0).a0, c.h) << c.what;
        EXPECT_EQ(held(0), bits(c.h)) << c.what;
        EXPECT_EQ(step(0), 14) << c.what;
        EXPECT_EQ(timer(0), 9) << c.what;
        if (c.counter == 0) {
            EXPECT_EQ(calls_to(kHeading).at(0).a0, rec(2)) << c.what;
            EXPECT_EQ(calls_to(kHeading).at(0).a1, rec(0)) << c.what;
        }
    }
}

TEST_F(DecisionSteps, AnInterruptAtEveryCheckChangesNothing) {
    std::mt19937 rng(5642);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t n = 0; n < 4; ++n) {
            const uint32_t p = character(n, static_cast<int>(rng() % 10));
            place(n, static_cast<int32_t>(rng() % 8000), 0, static_cast<int32_t>(rng() % 8000));
            set_word(p + 0x5C, rng() & 0xFFF);
            set_byte(rec(n) + 0x6C, static_cast<uint8_t>(rng() % 2));
            set_word(rec(n) + 0x78, rng() % 2 ? rec(9) : 0);
        }
        for (uint32_t k = 4; k < 12; ++k) {
            const uint32_t p = use(k);
            place(k, static_cast<int32_t>(rng() % 6000), 0, static_cast<int32_t>(rng() % 6000));
            set_half(p + 0x42, static_cast<uint16_t>(rng() % 8));
            set_half(p + 0x0C, 7);
            set_word(rec(k) + 0x70, 0x3000);
            set_word(rec(k) + 0x74, rng() & 0xFFF);
        }
        set_byte(kControl, 0x80);
        const uint32_t n = rng() % 4, s = rng() % 15;
        set_decision(n, static_cast<int>(s), 10, rec(rng() % 4), static_cast<uint8_t>(rng()),
                     static_cast<uint8_t>(rng() | 1), static_cast<int>(rng() % 3));
        found = rng() % 2 ? rec(rng() % 4) : 0;
        free_near = rng() % 2 ? rec(5) : 0;
        threshold = rng() % 2;
        heading = rng() & 0xFFF;
        std::deque<uint32_t> script;
        for (int i = 0; i < 6; ++i) script.push_back(rng() & 0x7FFF);
        expect_switching_matches_plain(kSteps[s], script, {decision(n), n}, 0x800DB000u, 0x800DD000u);
    }
}

}  // namespace
}  // namespace Tamarind::test
