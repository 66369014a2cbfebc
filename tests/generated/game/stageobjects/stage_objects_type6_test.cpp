// Type-6 objects, the charge, the hop wind-up, the spin-and-throw and the
// projectile's flight on the round fixture: the record and motion routines,
// searches, hits, scans, the audio requests and the other callees answered
// by logged models, random numbers from the script.
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCreate = 0x800321E0u, kDispatch = 0x800322ECu, kStand = 0x80032354u, kPick = 0x8003242Cu;
constexpr uint32_t kTurnTo = 0x80032490u, kWalk = 0x8003253Cu, kRecover = 0x80032650u, kRun = 0x800326D0u;
constexpr uint32_t kHop = 0x80032888u, kSpin = 0x800329A4u, kLaunch = 0x80032B34u, kFlight = 0x80032DB0u;
constexpr uint32_t kContacted = 0x80032F64u, kCharge = 0x800327F0u;
constexpr uint32_t kFreeRecord = 0x80038FC8u, kFirstNode = 0x8002F948u, kBind = 0x8002F4CCu;
constexpr uint32_t kMotion = 0x8002F660u, kTurn = 0x8002B7C0u, kMove = 0x8002BCB4u, kViewCone = 0x8002C018u;
constexpr uint32_t kNearest = 0x8002C174u, kHeading = 0x8002BBB8u, kHitLift = 0x8002C654u, kMatrix = 0x800632E0u;
constexpr uint32_t kAudio = 0x80024ECCu, kTpage = 0x8005C484u, kEffectAt = 0x80043F24u, kHandover = 0x80042458u;
constexpr uint32_t kMoveGravity = 0x8003842Cu, kScanPushAll = 0x8003076Cu;
constexpr uint32_t kGate = 0x800DB0CCu, kObjectSides = 0x800DCBB4u;
constexpr uint32_t kBehaviours = 0x80079354u, kStates = 0x800792E4u;

class Type6 : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        model_free_record();
        model(kFirstNode, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            c.gpr[PSX_REG_V0] = nodes_left-- > 0 ? use((r - kRecords) / 0x80) : 0;
        });
        model(kBind, [this](CPUState& c) { use((c.gpr[PSX_REG_A0] - kRecords) / 0x80); });
        model(kMotion, {});
        model(kTurn, [this](CPUState& c) { c.gpr[PSX_REG_V0] = turn_result; });
        model(kMove, {});
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = view_cone; });
        model(kNearest, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest; });
        model(kHeading, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading; });
        model(kHitLift, {});
        model(kHit, {});
        model(kMatrix, {});
        model(kAudio, {});
        model(kTpage, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0x1234; });
        model(kEffectAt, {});
        model(kHandover, {});
        model(kMoveGravity, [this](CPUState& c) {
            // The motion step: velocity onto position, gravity onto velocity.
            const uint32_t p = c.gpr[PSX_REG_A1];
            for (uint32_t o : {0x18u, 0x1Cu, 0x20u}) set_word(p + o, word(p + o) + word(p + o + 0xC));
            set_word(p + 0x28, word(p + 0x28) + c.gpr[PSX_REG_A2]);
        });
        model(kScanPushAll, [this](CPUState& c) { c.gpr[PSX_REG_V0] = scan; });
    }
    // The routines of the type stood in for, for the dispatch's tests.
    uint32_t object(uint32_t k) {
        const uint32_t p = use(k);
        set_half(p + 0x0C, 6);
        return p;
    }
    std::vector<uint32_t> made() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls)
            if (c.target != kRandom) out.push_back(c.target);
        return out;
    }
    std::vector<uint32_t> motions() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls_to(kMotion)) out.push_back(c.a1);
        return out;
    }
    int nodes_left = 100;
    uint32_t turn_result = 0, view_cone = 0, nearest = 0, heading = 0, scan = 0xFFFFFFFFu;
};

// ---- Creation and dispatch ---------------------------------------------------------

TEST_F(Type6, CreationFillsTheObject) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, k == 17 ? 0 : 0x80160000u);
    set_halves(0x800788D8u, {0x10, 0x20, 0x30});
    set_word(0x800789B8u, 0xCAFEF00Du);
    randoms = {2};
    uint32_t r = 0;
    expect_saved_registers_kept([&] { r = call_routine(kCreate); });
    ASSERT_EQ(r, rec(17));
    const uint32_t p = node(17);
    EXPECT_EQ(calls_to(kBind).at(0).a1, 0x8017BE28u);
    EXPECT_EQ(motions(), std::vector<uint32_t>{0});
    EXPECT_EQ(half(p + 0x4A) & 0x100, 0x100);
    EXPECT_EQ(half(p + 0x0E), 0x1080);
    EXPECT_EQ(byte(r + 0x63), 0xC0);
    EXPECT_EQ(half(r + 0x64), 0x10);
    EXPECT_EQ(half(r + 0x66), 0x20);
    EXPECT_EQ(half(r + 0x68), 0x30);
    EXPECT_EQ(half(p + 0x0C), 6);
    EXPECT_EQ(half(p + 0x50), 120);
    EXPECT_EQ(word(kObjectSides + 4 * 17), 0xCAFEF00Du);
}

TEST_F(Type6, CreationWithoutAFreeRecordWritesNothing) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0x80160000u);
    const std::vector<uint8_t> low(ram, ram + 0x10000);
    EXPECT_EQ(call_routine(kCreate), 0u);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    EXPECT_EQ(made(), std::vector<uint32_t>{kFreeRecord});
}

TEST_F(Type6, DispatchByActionStateOrBehaviour) {
    for (uint32_t s = 0; s < 8; ++s) set_word(kStates + 4 * s, 0x80056000u + 0x10 * s);
    for (uint32_t b = 0; b < 8; ++b) set_word(kBehaviours + 4 * b, 0x80057000u + 0x10 * b);
    for (uint32_t s = 1; s < 8; ++s) model(0x80056000u + 0x10 * s, {});
    for (uint32_t b = 0; b < 8; ++b) model(0x80057000u + 0x10 * b, {});
    const uint32_t p = object(9);
    for (int state : {0, 3}) {
        set_half(p + 0x42, static_cast<uint16_t>(state));
        set_half(p + 0x44, 5);
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kDispatch, rec(9), p, 6, 0x77); });
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], (Call{state ? 0x80056030u : 0x80057050u, rec(9), p, 6, 0x77}));
    }
}

// ---- Behaviours 0 to 4 ---------------------------------------------------------------

TEST_F(Type6, StandCountsOnlyWhileTheGateIsOne) {
    struct Case {
        const char* what;
        int gate, timer;
        uint32_t touched_type;  // 0: nothing touched
        std::deque<uint32_t> draws;
        std::vector<uint32_t> motions;
        int behaviour, timer_after;
    };
    const Case cases[] = {
        {"gate 0: nothing", 0, 0, 0, {}, {}, 0, 0},
        {"counting", 1, 5, 0, {}, {}, 0, 4},
        {"timer out: pick a heading", 1, 0, 0, {1}, {1}, 1, 0xFFFF},
        {"timer out: spin (r & 7 = 0)", 1, 0, 0, {8}, {3}, 7, 0xFFFF},
        {"touched by a live object: hop wind-up", 1, 5, 0x20, {}, {3}, 6, 1},
        {"timer out and touched: the hop replaces the choice", 1, 0, 0x20, {1}, {1, 3}, 6, 1},
    };
    for (const Case& c : cases) {
        const uint32_t p = object(9);
        set_half(kGate, static_cast<uint16_t>(c.gate));
        set_half(p + 0x50, static_cast<uint16_t>(c.timer));
        set_half(p + 0x46, 9);
        const uint32_t q = object(12);
        set_half(q + 0x0C, static_cast<uint16_t>(c.touched_type));
        set_half(q + 0x42, 2);
        set_byte(rec(9) + 0x6C, c.touched_type ? 13 : 0);
        randoms = c.draws;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kStand, rec(9), p); });
        EXPECT_EQ(half(p + 0x4A) & 0x100, 0x100) << c.what;
        EXPECT_EQ(motions(), c.motions) << c.what;
        EXPECT_EQ(half(p + 0x44), c.behaviour) << c.what;
        EXPECT_EQ(half(p + 0x50), c.timer_after) << c.what;
        EXPECT_EQ(half(p + 0x46), c.behaviour >= 6 ? 0 : 9) << c.what;
    }
}

TEST_F(Type6, ContactedObjectTest) {
    struct Case {
        const char* what;
        uint8_t touched;
        int type, state;
        uint32_t result;
    };
    const Case cases[] = {
        {"nothing", 0, 0x20, 1, 0},    {"a character", 4, 0x20, 1, 0}, {"type 6", 13, 6, 1, 0},
        {"type 7", 13, 7, 1, 0},       {"type 0", 13, 0, 1, 0},        {"state 0", 13, 0x20, 0, 0},
        {"type 8, live", 13, 8, 1, 1}, {"type 5, live", 13, 5, -1, 1},
    };
    for (const Case& c : cases) {
        object(9);
        const uint32_t q = object(12);
        set_half(q + 0x0C, static_cast<uint16_t>(c.type));
        set_half(q + 0x42, static_cast<uint16_t>(c.state));
        set_byte(rec(9) + 0x6C, c.touched);
        EXPECT_EQ(call_routine(kContacted, rec(9)), c.result) << c.what;
    }
    set_word(rec(12) + 0x54, 0);
    set_byte(rec(9) + 0x6C, 13);
    EXPECT_EQ(call_routine(kContacted, rec(9)), 0u);
}

TEST_F(Type6, PickTurnWalkAndRecover) {
    // Pick: only at the motion's end.
    uint32_t p = object(9);
    call_routine(kPick, rec(9), p);
    EXPECT_TRUE(calls.empty());
    set_half(p + 0x4A, 0x2100);
    randoms = {0x7ABC};
    call_routine(kPick, rec(9), p);
    EXPECT_EQ(motions(), std::vector<uint32_t>{5});
    EXPECT_EQ(word(p + 0x5C), 0xABCu);
    EXPECT_EQ(half(p + 0x44), 2);
    EXPECT_EQ(half(p + 0x4A), 0x2000);
    // Turn: the stored heading reached, a walk of 60..150.
    calls.clear();
    set_word(p + 0x5C, 0xABC);
    set_half(rec(9) + 0x5A, 0xA00);
    turn_result = 0xABC;
    randoms = {3};
    call_routine(kTurnTo, rec(9), p);
    EXPECT_EQ(calls_to(kTurn).at(0), (Call{kTurn, 0xABCu, 0xA00, 64, calls_to(kTurn)[0].a3}));
    EXPECT_EQ(half(rec(9) + 0x5A), 0xABC);
    EXPECT_EQ(calls_to(kMatrix).at(0).a0, rec(9) + 0x58);
    EXPECT_EQ(calls_to(kMatrix).at(0).a1, rec(9) + 0x04);
    EXPECT_EQ(half(p + 0x50), 150);
    EXPECT_EQ(half(p + 0x44), 3);
    // Not reached yet: no draw.
    turn_result = 0xA40;
    set_half(p + 0x44, 2);
    call_routine(kTurnTo, rec(9), p);
    EXPECT_EQ(half(p + 0x44), 2);
    // Recover: flag 0x40 cleared every call; at the motion's end standing.
    calls.clear();
    set_half(p + 0x0E, 0x1040);
    set_half(p + 0x4A, 0);
    call_routine(kRecover, rec(9), p);
    EXPECT_EQ(half(p + 0x0E), 0x1000);
    EXPECT_TRUE(calls.empty());
    set_half(p + 0x4A, 0x2000);
    set_byte(rec(9) + 0x6C, 5);
    randoms = {7};
    call_routine(kRecover, rec(9), p);
    EXPECT_EQ(byte(rec(9) + 0x6C), 0);
    EXPECT_EQ(motions(), std::vector<uint32_t>{0});
    EXPECT_EQ(half(p + 0x50), 106);
    EXPECT_EQ(half(p + 0x44), 0);
}

TEST_F(Type6, WalkStrikesTheCharacterItMeetsInItsViewCone) {
    struct Case {
        const char* what;
        int frame;
        uint32_t link, scan, view_cone;
        int timer;
        bool moved, hit, ended;
        int audio;
    };
    const Case cases[] = {
        {"frame 1: a step and the sound", 1, 0, 0xFFFFFFFFu, 0, 5, true, false, false, 1},
        {"frame 16", 16, 0, 0xFFFFFFFFu, 0, 5, true, false, false, 1},
        {"held: no step", 2, rec(1), 0xFFFFFFFFu, 0, 5, false, false, false, 0},
        {"a character in the cone: hit and end", 2, 0, 2, 2, 5, true, true, true, 0},
        {"a character out of the cone: end without a hit", 2, 0, 2, 3, 5, true, false, true, 0},
        {"an object: the walk goes on", 2, 0, 20, 20, 5, true, false, false, 0},
        {"timer out", 2, 0, 0xFFFFFFFFu, 0, 0, true, false, true, 0},
    };
    for (const Case& c : cases) {
        const uint32_t p = object(9);
        set_half(p + 0x3C, static_cast<uint16_t>(c.frame));
        set_word(rec(9) + 0x78, c.link);
        set_byte(rec(9) + 0x6D, 3);
        set_byte(rec(9) + 0x6E, 3);
        set_half(p + 0x50, static_cast<uint16_t>(c.timer));
        set_half(p + 0x44, 3);
        set_half(p + 0x0E, 0x1040);
        set_word(p + 0x5C, 0xF00);
        scan = c.scan;
        view_cone = c.view_cone;
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kWalk, rec(9), p); });
        EXPECT_EQ(byte(rec(9) + 0x6D), 0) << c.what;
        EXPECT_EQ(byte(rec(9) + 0x6E), 0) << c.what;
        EXPECT_EQ(count(kAudio), c.audio) << c.what;
        EXPECT_EQ(count(kMove), c.moved ? 1 : 0) << c.what;
        EXPECT_EQ(word(p + 0x24), c.moved ? 0x200000u : 0u) << c.what;
        EXPECT_EQ(count(kHit), c.hit ? 1 : 0) << c.what;
        if (c.scan < 4) {
            EXPECT_EQ(calls_to(kViewCone).at(0).a1, 0xF00u) << c.what;
        }
        EXPECT_EQ(half(p + 0x44), c.ended ? 4 : 3) << c.what;
        EXPECT_EQ(half(p + 0x0E), c.ended ? 0x1000 : 0x1040) << c.what;
    }
}

// ---- Charge -------------------------------------------------------------------------

TEST_F(Type6, ChargeStartAndRun) {
    uint32_t p = object(9);
    set_byte(rec(9) + 0x6C, 13);
    nearest = 2;
    heading = 0xF10;
    expect_saved_registers_kept([&] { call_routine(kCharge, rec(9), p); });
    EXPECT_EQ(made(), (std::vector<uint32_t>{kNearest, kMotion, kHeading}));
    EXPECT_EQ(calls_to(kHeading).at(0).a1, rec(2));
    EXPECT_EQ(motions(), std::vector<uint32_t>{6});
    EXPECT_EQ(word(p + 0x5C), 0xF10u);
    EXPECT_EQ(word(p + 0x24), 0xA00000u);
    EXPECT_EQ(half(p + 0x50), 30);
    EXPECT_EQ(half(p + 0x0E) & 0x40, 0x40);
    EXPECT_EQ(byte(rec(9) + 0x6C), 0);
    EXPECT_EQ(half(p + 0x44), 5);
    // Turning calls: no move, no timer step; the frame sound still.
    calls.clear();
    set_half(rec(9) + 0x5A, 0x100);
    set_half(p + 0x3C, 8);
    turn_result = 0x200;
    call_routine(kRun, rec(9), p);
    EXPECT_EQ(made(), (std::vector<uint32_t>{kAudio, kTurn, kMatrix}));
    EXPECT_EQ(calls_to(kTurn).at(0).a0, 0xF10u);
    EXPECT_EQ(calls_to(kTurn).at(0).a2, 0x100u);
    EXPECT_EQ(half(p + 0x50), 30);
    // Running: 31 calls at most; an effect at 28, 24, .., 0.
    set_half(rec(9) + 0x5A, 0xF10);
    set_word(p + 0x5C, 0xF10);
    set_half(p + 0x3C, 2);
    calls.clear();
    int runs = 0;
    while (half(p + 0x44) == 5 && runs < 40) {
        call_routine(kRun, rec(9), p);
        ++runs;
    }
    EXPECT_EQ(runs, 31);
    EXPECT_EQ(count(kEffectAt), 8);
    EXPECT_EQ(count(kMove), 31);
    EXPECT_EQ(motions(), std::vector<uint32_t>{7});
    EXPECT_EQ(half(p + 0x44), 4);
    // A hit: a character gets the lift first, the run ends.
    for (uint32_t hit : {1u, 30u}) {
        set_half(p + 0x44, 5);
        set_half(p + 0x50, 9);
        scan = hit;
        calls.clear();
        call_routine(kRun, rec(9), p);
        EXPECT_EQ(count(kHitLift), hit < 4 ? 1 : 0);
        EXPECT_EQ(half(p + 0x44), 4);
        EXPECT_EQ(count(kEffectAt), 1);  // timer 8
    }
}

TEST_F(Type6, HopWindUpThenTheCharge) {
    const uint32_t p = object(9);
    set_half(p + 0x50, 2);
    set_half(p + 0x46, 0);
    nearest = 1;
    heading = 0x123;
    std::vector<uint32_t> seen;
    for (int call = 0; call < 12 && half(p + 0x44) != 5; ++call) {
        set_half(p + 0x4A, call % 2 ? 0x2000 : 0);  // every other call the motion ends
        calls.clear();
        call_routine(kHop, rec(9), p);
        for (uint32_t m : motions()) seen.push_back(m);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{4, 3, 4, 3, 6}));
    EXPECT_EQ(half(p + 0x44), 5);
    EXPECT_EQ(half(p + 0x46), 0);
    EXPECT_EQ(word(p + 0x5C), 0x123u);
    EXPECT_EQ(half(p + 0x50), 30);
}

// ---- Spin-and-throw and the projectile ------------------------------------------------

TEST_F(Type6, SpinLengthsThrowOnceOrTwice) {
    for (uint32_t drawn = 0; drawn < 16; ++drawn) {
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0);
        const uint32_t p = object(9);
        set_half(p + 0x46, 0);
        set_half(p + 0x4A, 0x2000);
        set_half(rec(9) + 0x5A, 0);
        randoms = {drawn};
        calls.clear();
        call_routine(kSpin, rec(9), p);
        EXPECT_EQ(half(p + 0x50), drawn + 15);
        int spins = 0;
        while (half(p + 0x46) == 1 && spins < 40) {
            call_routine(kSpin, rec(9), p);
            ++spins;
        }
        EXPECT_EQ(spins, static_cast<int>(drawn + 15)) << drawn;
        // Each spin but the last takes its timer's remainder by 13 with the
        // reciprocal multiply; the one before the last left timer 1.
        EXPECT_EQ(ctx.lo, 0x4EC4EC4Fu) << drawn;
        EXPECT_EQ(ctx.hi, 0u) << drawn;
        EXPECT_EQ(half(rec(9) + 0x5A), ((drawn + 15) * 0x100) & 0xFFF) << drawn;
        // Each throw takes a record and requests two sounds.
        EXPECT_EQ(count(kFreeRecord), drawn + 15 >= 19 ? 2 : 1) << drawn;
        EXPECT_EQ(motions(), std::vector<uint32_t>{4}) << drawn;
        // Phase 2: flag 0x40 cleared while waiting, then standing.
        set_half(p + 0x0E, 0x40);
        set_half(p + 0x4A, 0);
        call_routine(kSpin, rec(9), p);
        EXPECT_EQ(half(p + 0x0E), 0);
        set_half(p + 0x4A, 0x2000);
        randoms = {drawn};
        call_routine(kSpin, rec(9), p);
        EXPECT_EQ(half(p + 0x50), (drawn & 7) * 15 + 1);
        EXPECT_EQ(half(p + 0x44), 0);
    }
}

TEST_F(Type6, ALaunchedProjectile) {
    const uint32_t p = object(9);
    place(9, 1000, -100, 2000);
    set_half(rec(9) + 0x5A, 0);
    for (uint32_t k = 4; k < 52; ++k)
        if (k != 9) set_word(rec(k) + 0x54, k == 14 ? 0 : 0x80160000u);
    set_halves(0x8007897Au, {0x11, 0x22, 0x33});
    set_byte(0x80078885u, 0x5A);
    set_word(0x80078A24u, 0xBEEF0001u);
    set_word(0x800806F0u, 0x80170000u);
    set_word(0x800806F4u, 0x80170100u);
    set_word(0x80170104u, 0x80171234u);
    (void)p;
    expect_saved_registers_kept([&] { call_routine(kLaunch, rec(9)); });
    const uint32_t o = rec(14), q = node(14);
    EXPECT_EQ(word(o + 0x18), 1000u);
    EXPECT_EQ(word(o + 0x1C), static_cast<uint32_t>(-600));
    EXPECT_EQ(word(o + 0x20), 1400u);
    EXPECT_EQ(half(q + 0x1A), 1000);
    EXPECT_EQ(half(q + 0x1E), static_cast<uint16_t>(-600));
    EXPECT_EQ(half(q + 0x22), 1400);
    EXPECT_EQ(word(q + 0x24), 0u);
    EXPECT_EQ(word(q + 0x28), 0u);
    EXPECT_EQ(word(q + 0x2C), static_cast<uint32_t>(-0x600000));
    EXPECT_EQ(half(q + 0x0C), 0x21);
    EXPECT_EQ(half(q + 0x12), 0x1234);
    EXPECT_EQ(half(q + 0x42), 1);
    EXPECT_EQ(half(q + 0x4A), 0x1100);
    EXPECT_EQ(half(q + 0x0E) & 0x40, 0x40);
    EXPECT_EQ(word(q + 0x34), 0x80170000u);
    EXPECT_EQ(word(q + 0x38), 0x80171234u);
    EXPECT_EQ(byte(q + 0x30), 0x20);
    EXPECT_EQ(byte(q + 0x09), 0x80);
    EXPECT_EQ(half(o + 0x64), 0x11);
    EXPECT_EQ(half(o + 0x68), 0x33);
    EXPECT_EQ(byte(o + 0x63), 0x5A);
    EXPECT_EQ(word(o + 0x70), 0x600000u);
    EXPECT_EQ(word(o + 0x74), 0u);
    EXPECT_EQ(word(kObjectSides + 4 * 14), 0xBEEF0001u);
    std::vector<uint32_t> sounds;
    for (const Call& c : calls_to(kAudio)) sounds.push_back(c.a0);
    EXPECT_EQ(sounds, (std::vector<uint32_t>{0x10CF, 0x1014}));
    EXPECT_EQ(calls_to(kTpage).at(0), (Call{kTpage, 0, 1, 0x200, 0x100}));
}

TEST_F(Type6, NoRecordOrNoNodeNoProjectile) {
    object(9);
    for (int no_node = 0; no_node < 2; ++no_node) {
        for (uint32_t k = 10; k < 52; ++k) set_word(rec(k) + 0x54, no_node && k == 30 ? 0 : 0x80160000u);
        nodes_left = 0;
        calls.clear();
        const std::vector<uint8_t> before(ram + 0xDB000, ram + 0xDD000);
        call_routine(kLaunch, rec(9));
        EXPECT_EQ(count(kAudio), 0);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
    }
}

TEST_F(Type6, TheProjectileEndsAfterSixtyCalls) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0);
    const uint32_t o = rec(14), q = use(14);
    set_half(q + 0x0C, 0x21);
    set_byte(q + 0x0A, 0x80);
    set_byte(q + 0x0B, 0x80);
    set_word(q + 0x1C, static_cast<uint32_t>(-600) << 16);
    set_word(q + 0x2C, static_cast<uint32_t>(-0x600000));
    set_word(o + 0x70, 0x600000);
    set_word(o + 0x74, 0);
    set_word(q + 0x34, 0x80170000u);
    int calls_made = 0, bounces = 0;
    while (count(kHandover) == 0 && calls_made < 100) {
        const uint32_t speed = word(o + 0x70);
        call_routine(kFlight, o, q, 0x21);
        ++calls_made;
        if (word(o + 0x70) != speed) {
            ++bounces;
            EXPECT_EQ(word(q + 0x1C), 0u);
            EXPECT_EQ(word(o + 0x1C), 0u);
            EXPECT_EQ(word(o + 0x70), speed >> 1);
            EXPECT_EQ(word(q + 0x2C), static_cast<uint32_t>(-0x1000 * static_cast<int32_t>(speed >> 13)));
        }
        if (calls_made == 1) {
            EXPECT_EQ(byte(q + 0x30), 0x20);
            EXPECT_EQ(byte(q + 0x31), 0x10);
            EXPECT_EQ(byte(q + 0x0A), 128);
        }
    }
    EXPECT_EQ(calls_made, 60);
    EXPECT_GT(bounces, 0);
    EXPECT_EQ(half(kObjectSides + 4 * 14 + 2), 40);
    EXPECT_EQ(half(q + 0x0E) & 1, 1);
    EXPECT_EQ(word(q + 0x34), 0u);
    EXPECT_EQ(calls_to(kAudio).back().a0, 0x1013u);
}

TEST_F(Type6, AnInterruptAtEveryCheckChangesNothing) {
    const uint32_t routines[] = {kStand, kPick, kTurnTo, kWalk, kRecover, kRun, kHop, kSpin, kFlight, kCharge};
    std::mt19937 rng(5625);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, rng() % 3 ? 0x80160000u : 0);
        const uint32_t p = object(9);
        const uint32_t q = object(13);
        set_half(q + 0x0C, static_cast<uint16_t>(rng() % 9));
        set_half(q + 0x42, static_cast<uint16_t>(rng() % 2));
        set_byte(rec(9) + 0x6C, static_cast<uint8_t>(rng() % 2 ? 14 : 0));
        set_half(p + 0x50, static_cast<uint16_t>(rng() % 20));
        set_half(p + 0x46, static_cast<uint16_t>(rng() % 3));
        set_half(p + 0x4A, static_cast<uint16_t>(rng() % 2 ? 0x2000 : 0));
        set_half(p + 0x3C, static_cast<uint16_t>(rng() % 17));
        set_half(rec(9) + 0x5A, static_cast<uint16_t>(rng() % 2 ? 0x100 : 0x200));
        set_word(p + 0x5C, 0x100);
        set_half(kGate, 1);
        scan = rng() % 2 ? 0xFFFFFFFFu : rng() % 52;
        view_cone = rng() % 4;
        turn_result = rng() % 2 ? 0x100 : 0x180;
        const uint32_t routine = routines[rng() % 10];
        std::deque<uint32_t> script = {static_cast<uint32_t>(rng() & 0x7FFF), static_cast<uint32_t>(rng() & 0x7FFF),
                                       static_cast<uint32_t>(rng() & 0x7FFF)};
        expect_switching_matches_plain(routine, script, {rec(9), p}, 0x800DB000u, 0x80160000u);
    }
}

}  // namespace
}  // namespace Tamarind::test
