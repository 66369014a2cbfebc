// The computer-controlled characters' decision entry, choice and target
// choices on the round fixture: the step table's words at stand-ins that
// log their calls, the target choices answered by models where the choice
// is under test, and every random number from the script.
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kEntry = 0x800353ECu, kChoice = 0x800354C0u, kPreferFirst = 0x800364DCu;
constexpr uint32_t kRandomCharacter = 0x8003661Cu, kNearestObject = 0x80036384u, kNearestPiece = 0x80036428u;
constexpr uint32_t kNearestCharacter = 0x8003655Cu, kChase = 0x80036AA0u;
constexpr uint32_t kControl = 0x800DCCDCu, kPrefer = 0x800DCD5Cu, kSide0 = 0x800DCB68u, kChance = 0x80080490u;
constexpr uint32_t kStepTable = 0x800793B8u;
// The step handlers (the step table's words), stood in for here.
constexpr uint32_t kSteps[15] = {0x800357D8u, 0x800357E0u, 0x800358B0u, 0x80035990u, 0x80035A68u,
                                 0x80035BE8u, 0x80035CA4u, 0x80035D60u, 0x80035DA0u, 0x80035E54u,
                                 0x80035F30u, 0x80035FD8u, 0x8003601Cu, 0x80036048u, 0x80036068u};
constexpr int kS4 = 20;  // guest register s4
constexpr uint32_t decision(uint32_t n) { return kDecisions + 20u * n; }

class Decisions : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t s = 0; s < 15; ++s) {
            set_word(kStepTable + 4 * s, kSteps[s]);
            model(kSteps[s], [this](CPUState&) {
                if (step_handler) step_handler();
            });
        }
    }
    // The choice's own callees answered by models.
    void model_targets() {
        model(kPreferFirst, [this](CPUState& c) { c.gpr[PSX_REG_V0] = prefer_first; });
        model(kNearestObject, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest_object; });
        model(kNearestPiece, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest_piece; });
        model(kChase, {});
    }
    // Character n in play with the given action state.
    uint32_t character(uint32_t n, int state) {
        const uint32_t p = use(n);
        set_half(p + 0x42, static_cast<uint16_t>(state));
        set_byte(p + 0x30, 0x10);
        set_half(side(n) + 4, 1);
        return p;
    }
    void set_decision(uint32_t n, int step, int timer, uint32_t target = 0, uint8_t level = 0) {
        set_word(decision(n), target);
        set_byte(decision(n) + 4, level);
        set_half(decision(n) + 6, static_cast<uint16_t>(step));
        set_half(decision(n) + 8, static_cast<uint16_t>(timer));
    }
    int16_t step(uint32_t n) const { return static_cast<int16_t>(half(decision(n) + 6)); }
    int16_t timer(uint32_t n) const { return static_cast<int16_t>(half(decision(n) + 8)); }
    uint32_t target(uint32_t n) const { return word(decision(n)); }
    // The choice as the round update calls it: s4 holds the record.
    void choose(uint32_t n) {
        ctx.gpr[kS4] = rec(n);
        call_routine(kChoice, decision(n), n);
    }

    std::function<void()> step_handler;
    uint32_t prefer_first = 0, nearest_object = 0, nearest_piece = 0;
};

// ---- Decision entry ----------------------------------------------------------------

TEST_F(Decisions, SuspendedDecisionsOnlyClearTheButtonWords) {
    character(1, 0);
    set_decision(1, 3, 7, rec(2));
    set_word(decision(1) + 0x0C, 0xFFFF);
    set_word(decision(1) + 0x10, 0x1234);
    set_byte(kControl, 0xFF);
    expect_saved_registers_kept([&] { call_routine(kEntry, decision(1), 1); });
    EXPECT_EQ(word(decision(1) + 0x0C), 0u);
    EXPECT_EQ(word(decision(1) + 0x10), 0u);
    EXPECT_EQ(step(1), 3);
    EXPECT_EQ(timer(1), 7);
    EXPECT_EQ(target(1), rec(2));
    EXPECT_TRUE(calls.empty());
}

TEST_F(Decisions, TheStepRunsAndItsTimerCountsDown) {
    struct Case {
        const char* what;
        int step, timer;  // before the entry
        int set_timer;    // what the handler stores (-1: nothing)
        int state_after;  // the character's action state after the handler
        int step_after, timer_after;
    };
    const Case cases[] = {
        {"a running step counts down", 5, 7, -1, 0, 5, 6},
        {"timer 0: back to choosing", 5, 0, -1, 0, 0, -1},
        {"the handler leaves timer 0", 5, 9, 0, 0, 0, -1},
        {"timer 0x8000 keeps running", 5, 9, 0x8000, 0, 5, 0x7FFF},
        {"action state 6 after the handler", 5, 9, -1, 6, 0, 8},
    };
    for (const Case& c : cases) {
        const uint32_t p = character(2, 1);
        set_decision(2, c.step, c.timer);
        calls.clear();
        step_handler = [&] {
            if (c.set_timer >= 0) set_half(decision(2) + 8, static_cast<uint16_t>(c.set_timer));
            set_half(p + 0x42, static_cast<uint16_t>(c.state_after));
        };
        expect_saved_registers_kept([&] { call_routine(kEntry, decision(2), 2); });
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0], (Call{kSteps[c.step], decision(2), 2, 0, 0})) << c.what;
        EXPECT_EQ(step(2), c.step_after) << c.what;
        EXPECT_EQ(timer(2), static_cast<int16_t>(c.timer_after)) << c.what;
    }
}

TEST_F(Decisions, StepZeroChoosesAndRunsTheChosenStepInTheSameEntry) {
    model_targets();
    character(0, 9);
    set_decision(0, 0, 0);
    call_routine(kEntry, decision(0), 0);
    // Action state 9: step 8 with timer 150 before any draw, then step 8 runs.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, kSteps[8]);
    EXPECT_EQ(step(0), 8);
    EXPECT_EQ(timer(0), 149);
}

TEST_F(Decisions, AnotherActionStateLeavesStepZeroToRunHandlerZero) {
    model_targets();
    character(3, 4);
    set_decision(3, 0, 12);
    call_routine(kEntry, decision(3), 3);
    EXPECT_EQ(calls.back().target, kSteps[0]);
    EXPECT_EQ(step(3), 0);
    EXPECT_EQ(timer(3), -1);
}

// ---- Decision choice ---------------------------------------------------------------

TEST_F(Decisions, ChoiceByActionStateFlagsAndSize) {
    model_targets();
    prefer_first = rec(3);
    struct Case {
        const char* what;
        int state, flags, scale;
        int step, timer;
        uint32_t target;
        int prefer_calls;
    };
    const Case cases[] = {
        {"state 9", 9, 0x900, 0, 8, 150, 0xEEEE, 0},       {"flag 0x100", 0, 0x100, 0x10, 14, 30, rec(3), 1},
        {"flag 0x800", 3, 0x800, 0x10, 14, 30, rec(3), 1}, {"small part (scale 15)", 0, 0, 15, 14, 30, rec(3), 1},
        {"another state", 5, 0, 0x10, 0, 0, 0xEEEE, 0},
    };
    for (const Case& c : cases) {
        const uint32_t p = character(1, c.state);
        set_half(p + 0x0E, static_cast<uint16_t>(c.flags));
        set_byte(p + 0x30, static_cast<uint8_t>(c.scale));
        set_decision(1, 0, 77, 0xEEEE);
        set_half(decision(1) + 0x0A, 0x55);
        set_byte(rec(1) + 0x6C, 9);
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kChoice, decision(1), 1); }, rec(1));
        EXPECT_EQ(step(1), c.step) << c.what;
        EXPECT_EQ(timer(1), c.timer) << c.what;
        EXPECT_EQ(target(1), c.target) << c.what;
        EXPECT_EQ(count(kPreferFirst), c.prefer_calls) << c.what;
        EXPECT_EQ(half(decision(1) + 0x0A), 0) << c.what;
        EXPECT_EQ(byte(rec(1) + 0x6C), 0) << c.what;
    }
}

// The chance draw's remainder by 100 is the multiply by the reciprocal of
// 100: hi and lo keep that product after the choice.
TEST_F(Decisions, TheChanceDrawsRemainderGoesThroughTheMultiplyUnit) {
    model_targets();
    for (uint32_t draw : {199u, 0x7FFFu, 37u}) {
        character(2, 0);
        set_byte(side(2) + 0x15, 5);  // type 5 takes no piece
        set_byte(kChance + 5, 100);
        nearest_object = rec(9);
        prefer_first = rec(0);
        set_decision(2, 0, 0, 0xEEEE, 100);
        randoms = {1, draw, 0x7F, 1};
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        choose(2);
        EXPECT_TRUE(randoms.empty());
        const uint64_t p = uint64_t{draw} * 0x51EB851Fu;
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(p)) << draw;
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(p >> 32)) << draw;
    }
}

TEST_F(Decisions, StateZeroDrawsStepTargetAndFallBack) {
    model_targets();
    struct Case {
        const char* what;
        int type;  // side entry +0x15
        uint8_t level, control;
        int side0;
        uint32_t piece, object, first;
        std::deque<uint32_t> draws;
        int step, timer;
        uint32_t target;
        std::vector<uint32_t> targets_called;
    };
    const uint32_t obj = rec(9), piece = rec(12), first = rec(0);
    const Case cases[] = {
        {"a piece is the target; both tests pass",
         0,
         100,
         0,
         0,
         piece,
         obj,
         first,
         {1, 0x7F, 1},
         2,
         30,
         piece,
         {kNearestPiece}},
        {"step 1 from an even draw", 0, 100, 0, 0, piece, obj, first, {0, 0x7F, 1}, 1, 30, piece, {kNearestPiece}},
        {"type 5 takes no piece: object by chance (draw 199: 99 < 100)",
         5,
         100,
         0,
         0,
         piece,
         obj,
         first,
         {1, 199, 0x7F, 1},
         2,
         30,
         obj,
         {kNearestObject}},
        {"no piece: character by chance (draw 100: 0 < 0 fails)",
         0,
         100,
         0,
         0,
         0,
         obj,
         first,
         {1, 100, 0x7F, 1},
         2,
         30,
         first,
         {kNearestPiece, kPreferFirst}},
        {"level test fails, no fall-back allowed",
         0,
         0,
         0,
         0,
         piece,
         obj,
         first,
         {1, 0x7F},
         2,
         30,
         piece,
         {kNearestPiece}},
        {"level test fails, fall-back 12", 0, 0, 0x80, 0, piece, obj, first, {1, 0x7F}, 12, 30, piece, {kNearestPiece}},
        {"zero low byte, fall-back 12 through character 0",
         0,
         255,
         0,
         1,
         piece,
         obj,
         first,
         {1, 0, 0x100},
         12,
         30,
         piece,
         {kNearestPiece}},
        {"no target at all: fall-back 12 with timer 1",
         0,
         255,
         0,
         1,
         0,
         0,
         0,
         {1, 100, 0x40, 0x7F},
         12,
         1,
         0,
         {kNearestPiece, kPreferFirst}},
        {"level 255 never fails the level test",
         0,
         255,
         0x80,
         0,
         piece,
         obj,
         first,
         {1, 0x3F, 0x7F},
         2,
         30,
         piece,
         {kNearestPiece}},
    };
    for (const Case& c : cases) {
        character(2, 0);
        set_byte(side(2) + 0x15, static_cast<uint8_t>(c.type));
        set_byte(kChance + c.type, 100);
        set_byte(kChance, 0);
        set_byte(kChance + 5, 100);
        set_byte(kControl, c.control);
        set_half(kSide0, static_cast<uint16_t>(c.side0));
        nearest_piece = c.piece;
        nearest_object = c.object;
        prefer_first = c.first;
        set_decision(2, 0, 0, 0xEEEE, c.level);
        randoms = c.draws;
        calls.clear();
        choose(2);
        EXPECT_TRUE(randoms.empty()) << c.what;
        randoms.clear();
        EXPECT_EQ(step(2), c.step) << c.what;
        EXPECT_EQ(timer(2), c.timer) << c.what;
        EXPECT_EQ(target(2), c.target) << c.what;
        std::vector<uint32_t> targets;
        for (const Call& k : calls)
            if (k.target != kRandom) {
                targets.push_back(k.target);
                EXPECT_EQ(k.a0, rec(2)) << c.what;
            }
        EXPECT_EQ(targets, c.targets_called) << c.what;
    }
}

TEST_F(Decisions, StateThreeChoosesByTheLinkedRecordAndChases) {
    model_targets();
    struct Case {
        const char* what;
        uint32_t link;
        uint8_t level, control;
        std::deque<uint32_t> draws;
        int step;
    };
    const Case cases[] = {
        {"won draw: step 4", rec(9), 10, 0, {0x100, 0, 1}, 4},
        {"lost draw, holding a character: step 4", rec(3), 10, 0, {0x1FF, 0, 1}, 4},
        {"lost draw, holding an object: step 6", rec(9), 10, 0, {0x1FF, 0, 1}, 6},
        {"level test fails without fall-back", rec(9), 10, 0, {0x1FF, 0x7F}, 6},
        {"level test fails: fall-back 13", rec(9), 0, 0x80, {0x1FF, 0x7F}, 13},
        {"zero low byte without fall-back", rec(9), 255, 0, {0x1FF, 0x7F, 0x300}, 6},
        {"zero low byte: fall-back 13", rec(9), 255, 0x80, {0x1FF, 0x7F, 0x300}, 13},
    };
    for (const Case& c : cases) {
        character(1, 3);
        set_byte(kControl, c.control);
        set_half(kSide0, 0);
        prefer_first = rec(0);
        set_decision(1, 0, 0, 0, c.level);
        // The choice reads the link through s4 (the round update's record),
        // here another record than the decision's own character.
        set_word(rec(1) + 0x78, 0);
        set_word(rec(3) + 0x78, c.link);
        randoms = c.draws;
        calls.clear();
        ctx.gpr[kS4] = rec(3);
        call_routine(kChoice, decision(1), 1);
        EXPECT_EQ(ctx.gpr[kS4], rec(3));
        EXPECT_TRUE(randoms.empty()) << c.what;
        randoms.clear();
        EXPECT_EQ(step(1), c.step) << c.what;
        EXPECT_EQ(timer(1), 30) << c.what;
        EXPECT_EQ(target(1), rec(0)) << c.what;
        ASSERT_EQ(count(kChase), 1) << c.what;
        EXPECT_EQ(calls_to(kChase)[0], (Call{kChase, decision(1), 1, calls_to(kChase)[0].a2, calls_to(kChase)[0].a3}));
    }
}

// ---- Target choices ----------------------------------------------------------------

TEST_F(Decisions, PreferFirstDrawsUnlessControlBitSeven) {
    struct Case {
        const char* what;
        uint8_t control, chance;
        int side0;
        std::deque<uint32_t> draws;
        uint32_t result;
    };
    // Record 1 asks; records 0..3 in play; the random pick of draw 6 % 4 = 2.
    const Case cases[] = {
        {"bit 7: no draw of its own", 0x80, 0xFF, 1, {6}, rec(2)},
        {"chance 0: drawn, never preferred", 0, 0, 1, {0, 6}, rec(2)},
        {"chance 0xFF, draw 0xFE: record 0", 0, 0xFF, 1, {0xFE}, rec(0)},
        {"chance 0xFF, draw 0xFF: random pick", 0, 0xFF, 1, {0xFF, 6}, rec(2)},
        {"character 0 out of play", 0, 0xFF, 0, {0, 6}, rec(2)},
    };
    for (const Case& c : cases) {
        for (uint32_t n = 0; n < 4; ++n) character(n, 0);
        set_byte(kCount, 4);
        set_byte(kControl, c.control);
        set_byte(kPrefer, c.chance);
        set_half(kSide0, static_cast<uint16_t>(c.side0));
        randoms = c.draws;
        expect_saved_registers_kept([&] { EXPECT_EQ(call_routine(kPreferFirst, rec(1)), c.result) << c.what; });
        EXPECT_TRUE(randoms.empty()) << c.what;
        randoms.clear();
    }
}

TEST_F(Decisions, RandomCharacterPicksTheFirstInPlayOfFour) {
    struct Case {
        const char* what;
        uint32_t own;
        uint8_t count;
        uint32_t draw;
        std::vector<uint32_t> in_play;
        uint32_t result;
    };
    const Case cases[] = {
        {"the drawn one", 0, 4, 5, {0, 1, 2, 3}, rec(1)},
        {"own record skipped", 1, 4, 5, {0, 1, 2, 3}, rec(2)},
        {"wraps past record 3", 3, 4, 3, {0, 1, 2}, rec(0)},
        {"all refused from record 0: the first object record", 0, 4, 0, {}, kObjects},
        {"all refused from record 1: record 1", 0, 4, 1, {}, rec(1)},
        {"count 0, draw 6: the remainder is the draw, wrapped to record 0", 3, 0, 6, {0, 1, 2, 3}, rec(0)},
    };
    for (const Case& c : cases) {
        for (uint32_t n = 0; n < 4; ++n) {
            set_word(rec(n) + 0x54, 0);
            set_half(side(n) + 4, 0);
        }
        for (uint32_t n : c.in_play) character(n, 0);
        set_byte(kCount, c.count);
        randoms = {c.draw};
        expect_saved_registers_kept([&] { EXPECT_EQ(call_routine(kRandomCharacter, rec(c.own)), c.result) << c.what; });
    }
}

TEST_F(Decisions, RandomCharacterRefusesHeldAndOutOfPlayRecords) {
    for (uint32_t n = 0; n < 4; ++n) character(n, 0);
    set_byte(kCount, 4);
    set_word(rec(1) + 0x48, rec(0) + 4);  // held
    set_half(side(2) + 4, 0);             // out of play (by its number byte)
    set_word(rec(3) + 0x54, 0);           // not in use
    // Records 1, 2, 3 and the own record 0 refused: the record after the
    // fourth candidate.
    randoms = {1};
    EXPECT_EQ(call_routine(kRandomCharacter, rec(0)), rec(1));
    set_byte(rec(2) + 0x60, 0);  // its side entry is now character 0's
    randoms = {1};
    EXPECT_EQ(call_routine(kRandomCharacter, rec(0)), rec(2));
}

TEST_F(Decisions, NearestObjectScans) {
    struct Obj {
        uint32_t k;
        int32_t x, z;
        int type, flags, state;
        uint32_t kind;
    };
    // Own record 0 at the origin.
    struct Case {
        const char* what;
        uint32_t routine;
        std::vector<Obj> objects;
        uint32_t result;
    };
    const Case cases[] = {
        {"within 3500: nearest, ties to the lower",
         kNearestObject,
         {{5, 3000, 0, 0, 0, 0, 0}, {6, 0, 1000, 0, 0, 0, 0}, {7, -1000, 0, 0, 0, 0, 0}},
         rec(6)},
        {"exactly 3500 still counts", kNearestObject, {{8, 3500, 0, 0, 0, 0, 0}}, rec(8)},
        {"3501 does not", kNearestObject, {{8, 3501, 0, 0, 0, 0, 0}}, 0},
        {"flag 0x40 or a state excludes",
         kNearestObject,
         {{5, 10, 0, 0, 0x40, 0, 0}, {6, 20, 0, 0, 0, 3, 0}, {51, 30, 0, 0, 0, 0, 0}},
         rec(51)},
        {"nothing", kNearestObject, {}, 0},
        {"type 7 with state word 0 or 5",
         kNearestPiece,
         {{5, 10, 0, 6, 0, 0, 0}, {6, 20, 0, 7, 0, 0, 3}, {7, 9000, 0, 7, 0, 0, 5}, {8, 9500, 0, 7, 0, 0, 0}},
         rec(7)},
        {"the only type-7 object with state word 3", kNearestPiece, {{6, 20, 0, 7, 0, 0, 3}}, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0);
        use(0);
        place(0, 0, 0, 0);
        for (const Obj& o : c.objects) {
            const uint32_t p = use(o.k);
            place(o.k, o.x, 0, o.z);
            set_half(p + 0x0C, static_cast<uint16_t>(o.type));
            set_half(p + 0x0E, static_cast<uint16_t>(o.flags));
            set_half(p + 0x42, static_cast<uint16_t>(o.state));
            set_word(p + 0x64, o.kind);
        }
        set_word(kGapX, 0x77);
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        EXPECT_EQ(call_routine(c.routine, rec(0)), c.result) << c.what;
        EXPECT_EQ(word(kGapX), 0x77u) << c.what;
        // The squared distances go through the multiply unit: the last
        // object measured lies on the x axis, so the last product is a dz
        // of 0 squared.
        const bool measured = !c.objects.empty() && c.routine == kNearestPiece ? c.result != 0 : !c.objects.empty();
        EXPECT_EQ(ctx.lo, measured ? 0u : 0xDEADBEEFu) << c.what;
    }
}

TEST_F(Decisions, NearestCharacterLeavesTheLastDistanceComputed) {
    for (uint32_t n = 0; n < 4; ++n) {
        character(n, 0);
        place(n, 0, 0, 0);
    }
    place(1, 300, 0, 400);  // 250000
    place(2, 100, 0, 0);    // 10000: nearest
    place(3, 0, 0, 200);    // 40000: last computed
    ctx.hi = ctx.lo = 0xDEADBEEFu;
    EXPECT_EQ(call_routine(kNearestCharacter, rec(0)), rec(2));
    EXPECT_EQ(word(kGapX), 40000u);
    // The squares go through the multiply unit: dz x dz of the last one.
    EXPECT_EQ(ctx.lo, 200u * 200u);
    EXPECT_EQ(ctx.hi, 0u);
    // Alone in play: 0, and v1's value on entry in the scratch word.
    for (uint32_t n = 1; n < 4; ++n) set_half(side(n) + 4, 0);
    ctx.gpr[PSX_REG_V1] = 0xCAFE;
    EXPECT_EQ(call_routine(kNearestCharacter, rec(0)), 0u);
    EXPECT_EQ(word(kGapX), 0xCAFEu);
}

// ---- Whole decisions ---------------------------------------------------------------

TEST_F(Decisions, AnInterruptAtEveryCheckChangesNothing) {
    model(kChase, {});
    std::mt19937 rng(5631);
    for (int round = 0; round < 12; ++round) {
        set_byte(kCount, 4);
        for (uint32_t n = 0; n < 4; ++n) {
            character(n, static_cast<int>(rng() % 2 ? 0 : 3));
            place(n, static_cast<int32_t>(rng() % 4000), 0, static_cast<int32_t>(rng() % 4000));
            set_byte(side(n) + 0x15, static_cast<uint8_t>(rng() % 16));
        }
        for (uint32_t k = 4; k < 20; ++k) {
            const uint32_t p = use(k);
            place(k, static_cast<int32_t>(rng() % 8000), 0, static_cast<int32_t>(rng() % 8000));
            set_half(p + 0x0C, static_cast<uint16_t>(rng() % 2 ? 7 : 6));
        }
        for (uint32_t i = 0; i < 16; ++i) set_byte(kChance + i, static_cast<uint8_t>(rng() % 100));
        set_byte(kPrefer, static_cast<uint8_t>(rng()));
        set_byte(kControl, static_cast<uint8_t>(rng() & 0x80));
        const uint32_t n = rng() % 4;
        set_decision(n, 0, 0, 0, static_cast<uint8_t>(rng()));
        set_word(rec(n) + 0x78, rng() % 2 ? rec(9) : 0);
        std::deque<uint32_t> script;
        for (int i = 0; i < 8; ++i) script.push_back(rng() & 0x7FFF);
        expect_switching_matches_plain(kEntry, script, {decision(n), n}, 0x800DB000u, 0x800DD000u,
                                       [&] { ctx.gpr[kS4] = rec(n); });
    }
}

TEST_F(Decisions, RandomRecordsNeverFaultTheHost) {
    model(kChase, {});
    std::mt19937 rng(5632);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = rec(0); a < 0x800DCD70u; a += 4) set_word(a, rng());
        for (uint32_t a = kPlayNodes; a < kPlayNodes + 0x4000; a += 4) set_word(a, rng());
        for (uint32_t k = 0; k < 52; ++k) set_word(rec(k) + 0x54, rng() % 2 ? kPlayNodes + (rng() % 0x3F00) : 0);
        for (uint32_t s = 0; s < 15; ++s) set_word(kStepTable + 4 * s, kSteps[s]);
        const uint32_t n = rng() % 4;
        set_half(decision(n) + 6, static_cast<uint16_t>(rng() % 15));
        for (int i = 0; i < 16; ++i) randoms.push_back(rng());
        ctx.gpr[kS4] = rec(rng() % 52);
        call_routine(kEntry, decision(n), n);
        for (uint32_t r : {kPreferFirst, kNearestObject, kNearestPiece, kNearestCharacter})
            call_routine(r, rec(rng() % 52));
        randoms.clear();
    }
}

}  // namespace
}  // namespace Tamarind::test
