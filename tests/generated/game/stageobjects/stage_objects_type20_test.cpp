// Objects of part type 0x20 on the round fixture: the dispatch, the centre
// watch, the shake, the spins and the sweep, with the record routines,
// angle maths, hits and audio answered by logged models.
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDispatch = 0x80032FE8u, kWatch = 0x80033064u, kShake = 0x80033258u, kSpinUp = 0x8003335Cu;
constexpr uint32_t kSpinDown = 0x800334C4u, kSwitch = 0x800335D4u, kArm = 0x80033698u;
constexpr uint32_t kCases[6] = {0x80033638u, 0x80033644u, 0x80033650u, 0x8003365Cu, 0x80033668u, 0x80033674u};
constexpr uint32_t kMotion = 0x8002F660u, kTurn = 0x8002B7C0u, kMatrix = 0x800632E0u, kAudio = 0x80024ECCu;
constexpr uint32_t kHitDouble = 0x8002C6A8u, kGate = 0x800DB0CCu, kFlags = 0x800DB104u;
constexpr uint32_t kTable = 0x80079374u, kCaseTable = 0x80010A10u;

class Type20 : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t m = 0; m < 6; ++m) set_word(kCaseTable + 4 * m, kCases[m]);
        model(kMotion,
              [this](CPUState& c) { set_byte(c.gpr[PSX_REG_A0] + 0x61, static_cast<uint8_t>(c.gpr[PSX_REG_A1])); });
        model(kTurn, [this](CPUState& c) { c.gpr[PSX_REG_V0] = turn_result ? turn_result : c.gpr[PSX_REG_A0]; });
        model(kMatrix, {});
        model(kAudio, {});
        model(kHitDouble, {});
    }
    uint32_t object(uint32_t k) {
        const uint32_t p = use(k);
        set_half(p + 0x0C, 0x20);
        return p;
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls_to(kAudio)) out.push_back(c.a0);
        return out;
    }
    uint32_t turn_result = 0;
};

TEST_F(Type20, DispatchRunsTheBehaviourThenTidiesAndSweeps) {
    for (uint32_t b = 0; b < 4; ++b) set_word(kTable + 4 * b, 0x80057100u + 0x10 * b);
    for (uint32_t b = 0; b < 4; ++b)
        model(0x80057100u + 0x10 * b, [this](CPUState& c) {
            set_half(c.gpr[PSX_REG_A0] + 0x5A, 0x1234);
            set_word(kFlags, 2);
        });
    model(kSwitch, {});
    const uint32_t p = object(9);
    for (int gate : {1, 0}) {
        set_half(p + 0x44, 2);
        set_byte(rec(9) + 0x6C, 7);
        set_half(kGate, static_cast<uint16_t>(gate));
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kDispatch, rec(9), p, 0x20); });
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], (Call{0x80057120u, rec(9), p, 0x20, calls[0].a3}));
        EXPECT_EQ(calls[1].target, kSwitch);
        EXPECT_EQ(calls[1].a0, rec(9));
        EXPECT_EQ(half(rec(9) + 0x5A), 0x234);
        EXPECT_EQ(byte(rec(9) + 0x6C), 0);
        EXPECT_EQ(word(kFlags), gate ? 2u : 0u);
    }
}

TEST_F(Type20, CentreWatchTurnsTowardRecordsNearTheCentreAndStartsTheShake) {
    const uint32_t p = object(9);
    set_half(rec(9) + 0x5A, 0);
    set_byte(rec(9) + 0x61, 0);
    set_byte(kCount, 3);
    // Record 0 toward the centre's heading 0xE00 - 0x200 = 0xC00 from the
    // centre: at (+x): heading 0x400 - ... the models decide; place them on
    // axes.
    for (uint32_t n = 0; n < 3; ++n) use(n);
    place(0, 1000, 0, 0, 100);   // atan2(-1000, 0)
    place(1, 0, 0, -1000, 100);  // atan2(0, 1000)
    place(2, 1600, 0, 0, 100);   // too far: 1600 >= 1500
    const int32_t h0 = trig::atan2(-1000, 0), h1 = trig::atan2(0, 1000);
    const uint32_t g0 = static_cast<uint32_t>(h0 - 0x200) & 0xFFF, g1 = static_cast<uint32_t>(h1 - 0x200) & 0xFFF;
    const auto in_quarter = [](uint32_t g) { return ((g + 0x400) & 0xC00) == 0; };
    calls.clear();
    expect_saved_registers_kept([&] { call_routine(kWatch, rec(9), p); });
    std::vector<uint32_t> goals;
    for (const Call& c : calls_to(kTurn)) goals.push_back(c.a0);
    std::vector<uint32_t> want;
    if (in_quarter(g0)) want.push_back(g0);
    if (in_quarter(g1)) want.push_back(g1);
    EXPECT_EQ(goals, want);
    EXPECT_EQ(count(kAudio), want.empty() ? 0 : 1);
    EXPECT_EQ(word(kFlags), 0u);
    // A touch by a live record: the shake with timer 40; record number 47 no.
    for (uint32_t touched : {13u, 47u}) {
        const uint32_t q = object(touched);
        set_half(q + 0x42, 1);
        set_byte(rec(9) + 0x6C, static_cast<uint8_t>(touched + 1));
        set_half(p + 0x44, 0);
        set_half(p + 0x50, 0);
        set_byte(kCount, 0);
        calls.clear();
        call_routine(kWatch, rec(9), p);
        EXPECT_EQ(half(p + 0x44), touched == 47 ? 0 : 1);
        EXPECT_EQ(half(p + 0x50), touched == 47 ? 0 : 40);
        EXPECT_EQ(sounds(), touched == 47 ? std::vector<uint32_t>{} : std::vector<uint32_t>{0x10DE});
    }
}

TEST_F(Type20, ShakeFlipsTheFrameFlagsAndEnds) {
    const uint32_t p = object(9);
    set_half(p + 0x50, 40);
    set_word(kFlags, 0);
    std::vector<int> flips;
    for (int t = 40; t >= 1; --t) {
        const uint32_t before = word(kFlags);
        call_routine(kShake, rec(9), p);
        EXPECT_EQ(word(rec(9) + 0x18), t & 1 ? 16u : static_cast<uint32_t>(-16));
        EXPECT_EQ(half(p + 0x1A), t & 1 ? 16 : 0xFFF0);
        if (word(kFlags) != before) flips.push_back(t);
    }
    std::vector<int> want = {40, 36, 32, 28, 24};
    for (int t = 21; t >= 1; --t) want.push_back(t);
    EXPECT_EQ(flips, want);
    randoms = {1, 0x1FF};
    call_routine(kShake, rec(9), p);
    EXPECT_EQ(word(rec(9) + 0x18), 0u);
    EXPECT_EQ(word(rec(9) + 0x7C), 8u);
    EXPECT_EQ(word(kFlags), 3u);
    EXPECT_EQ(half(p + 0x50), 0xFF + 150);
    EXPECT_EQ(half(p + 0x52), 30);
    EXPECT_EQ(half(p + 0x44), 1);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10DA});
}

TEST_F(Type20, AcceleratingSpinEndsByCountdownOrTouch) {
    const uint32_t p = object(9);
    set_half(kGate, 1);
    set_word(rec(9) + 0x7C, 8);
    set_half(p + 0x50, 0);
    set_half(p + 0x52, 30);
    set_half(p + 0x44, 2);
    set_half(rec(9) + 0x5A, 0);
    int speed = 8, calls_made = 0;
    while (half(p + 0x44) == 2 && calls_made < 200) {
        call_routine(kSpinUp, rec(9), p);
        ++calls_made;
        speed += 2;
        EXPECT_EQ(word(rec(9) + 0x7C), static_cast<uint32_t>(speed));
    }
    EXPECT_EQ(speed, 186);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10DB});
    // Slow with a live touch: ends at once; the gate other than 1 too.
    for (int gate : {1, 0}) {
        set_half(p + 0x44, 2);
        set_word(rec(9) + 0x7C, static_cast<uint32_t>(-8));
        set_half(p + 0x50, 5);
        const uint32_t q = object(13);
        set_half(q + 0x42, 1);
        set_byte(rec(9) + 0x6C, gate ? 14 : 0);
        set_half(kGate, static_cast<uint16_t>(gate));
        call_routine(kSpinUp, rec(9), p);
        EXPECT_EQ(half(p + 0x44), 3);
        EXPECT_EQ(half(p + 0x50), 4);
        EXPECT_EQ(word(rec(9) + 0x7C), static_cast<uint32_t>(-8));
    }
}

TEST_F(Type20, SpinDownPicksMotionsAndStops) {
    const uint32_t p = object(9);
    struct Case {
        const char* what;
        int timer, spin;
        int timer_after, spin_after, behaviour;
    };
    const Case cases[] = {
        {"timer runs: spin kept", 1, 10, 0, 10, 3},
        {"decay", 0, 10, 0, 8, 3},
        {"3 becomes 1: stop", 0, 3, 0, 1, 0},
        {"4 becomes 2: stop", 0, 4, 0, 2, 0},
        {"0 becomes 2", 0, 0, 0, 2, 0},
        {"-1 becomes 1", 0, -1, 0, 1, 0},
        {"-10 becomes -8", 0, -10, 0, -8, 3},
    };
    for (const Case& c : cases) {
        set_half(p + 0x50, static_cast<uint16_t>(c.timer));
        set_word(rec(9) + 0x7C, static_cast<uint32_t>(c.spin));
        set_half(p + 0x44, 3);
        set_half(rec(9) + 0x5A, 0x100);
        set_word(kFlags, 3);
        call_routine(kSpinDown, rec(9), p);
        EXPECT_EQ(half(p + 0x50), c.timer_after) << c.what;
        EXPECT_EQ(word(rec(9) + 0x7C), static_cast<uint32_t>(c.spin_after)) << c.what;
        EXPECT_EQ(half(rec(9) + 0x5A), static_cast<uint16_t>(0x100 + c.spin_after)) << c.what;
        EXPECT_EQ(half(p + 0x44), c.behaviour) << c.what;
        EXPECT_EQ(word(kFlags), 0u) << c.what;
    }
    set_half(p + 0x4A, 0x2000);
    randoms = {11};
    calls.clear();
    ctx.hi = ctx.lo = 0xDEADBEEFu;
    call_routine(kSpinDown, rec(9), p);
    EXPECT_EQ(calls_to(kMotion).at(0).a1, 11u % 6 + 1);
    // The remainder by 6 is the multiply by its reciprocal.
    EXPECT_EQ(ctx.lo, static_cast<uint32_t>(uint64_t{11} * 0x2AAAAAABu));
    EXPECT_EQ(ctx.hi, static_cast<uint32_t>((uint64_t{11} * 0x2AAAAAABu) >> 32));
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10DC});
}

TEST_F(Type20, SwitchCallsTheArmsOfItsMotion) {
    model(kArm, {});
    const uint32_t p = object(9);
    struct Case {
        int frame, motion;
        std::vector<uint32_t> arms;
    };
    const Case cases[] = {
        {0, 1, {}},
        {5, 1, {}},
        {1, 0, {}},
        {1, 7, {}},
        {1, 1, {0x200}},
        {4, 2, {0x200, static_cast<uint32_t>(-0x200)}},
        {2, 3, {static_cast<uint32_t>(-0x200)}},
        {3, 4, {0x380}},
        {1, 5, {0x380, static_cast<uint32_t>(-0x380)}},
        {1, 6, {static_cast<uint32_t>(-0x380)}},
    };
    for (const Case& c : cases) {
        set_half(p + 0x3C, static_cast<uint16_t>(c.frame));
        set_byte(rec(9) + 0x61, static_cast<uint8_t>(c.motion));
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kSwitch, rec(9)); });
        std::vector<uint32_t> arms;
        for (const Call& k : calls_to(kArm)) {
            arms.push_back(k.a1);
            EXPECT_EQ(k.a0, rec(9));
        }
        EXPECT_EQ(arms, c.arms) << c.frame << " " << c.motion;
    }
}

TEST_F(Type20, AnArmHitsCharactersAndThrowsObjectsInItsWindow) {
    // The sweeping record heads 0; an arm of +0x200: the window from 0x100
    // to 0x300 of directions from a record toward the origin.
    object(9);
    set_half(rec(9) + 0x5A, 0);
    set_byte(kCount, 4);
    struct Spot {
        uint32_t k;
        int32_t x, y, z;
    };
    // Direction from (x, z) toward the origin: atan2(-x, -z).
    const auto dir = [](int32_t x, int32_t z) { return static_cast<uint32_t>(trig::atan2(-x, -z)) & 0xFFF; };
    std::vector<Spot> spots;
    // Search points on a circle of radius 1000 for the directions wanted.
    const auto at = [&](uint32_t want, int32_t& x, int32_t& z) {
        for (int a = 0; a < 4096 * 4; ++a) {
            x = static_cast<int32_t>(std::lround(1000 * std::sin(a * M_PI / 8192)));
            z = static_cast<int32_t>(std::lround(1000 * std::cos(a * M_PI / 8192)));
            if (dir(x, z) == want) return true;
        }
        return false;
    };
    int32_t x0, z0, x1, z1, x2, z2;
    ASSERT_TRUE(at(0x300, x0, z0));  // the window's far edge: hit
    ASSERT_TRUE(at(0x301, x1, z1));  // one past: not
    ASSERT_TRUE(at(0x200, x2, z2));
    for (uint32_t n = 0; n < 4; ++n) {
        const uint32_t pn = use(n);
        set_byte(pn + 0x30, 0x10);
        set_byte(side(n) + 0x15, 0);
    }
    place(0, x0, 0, z0, 100);
    place(1, x1, 0, z1, 100);
    place(2, x2, -0x181, z2, 100);  // too high
    place(3, x2, -0x180, z2, 100);  // just low enough
    const uint32_t o1 = object(20), o2 = object(21), o3 = object(22);
    place(20, x2, 0, z2, 100);
    place(21, x1, 0, z1, 100);
    place(22, x2, 0, z2, 100);
    set_half(o3 + 0x42, 5);  // already thrown
    set_word(o1 + 0x28, 0x1234);
    set_half(o1 + 0x44, 3);
    calls.clear();
    expect_saved_registers_kept([&] { call_routine(kArm, rec(9), 0x200); });
    std::vector<uint32_t> hit;
    for (const Call& c : calls_to(kHitDouble)) {
        hit.push_back(c.a1);
        EXPECT_EQ(c.a0, rec(9));
    }
    EXPECT_EQ(hit, (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(word(rec(20) + 0x70), 0x01000000u);
    EXPECT_EQ(word(rec(20) + 0x74), 0x200u);
    EXPECT_EQ(half(o1 + 0x42), 5);
    EXPECT_EQ(word(o1 + 0x28), 0u);
    EXPECT_EQ(half(o1 + 0x44), 0);
    EXPECT_EQ(half(o2 + 0x42), 0);
    EXPECT_EQ(count(kMatrix), 1);
    (void)o2;
}

TEST_F(Type20, AnInterruptAtEveryCheckChangesNothing) {
    const uint32_t routines[] = {kWatch, kShake, kSpinUp, kSpinDown, kSwitch};
    std::mt19937 rng(5620);
    for (int round = 0; round < 60; ++round) {
        set_byte(kCount, 4);
        for (uint32_t n = 0; n < 4; ++n) {
            const uint32_t pn = use(n);
            set_byte(pn + 0x30, 0x10);
            place(n, static_cast<int32_t>(rng() % 3000) - 1500, 0, static_cast<int32_t>(rng() % 3000) - 1500, 100);
        }
        for (uint32_t k = 10; k < 20; ++k) {
            object(k);
            place(k, static_cast<int32_t>(rng() % 3000) - 1500, 0, static_cast<int32_t>(rng() % 3000) - 1500, 100);
        }
        const uint32_t p = object(9);
        set_half(p + 0x3C, static_cast<uint16_t>(rng() % 6));
        set_byte(rec(9) + 0x61, static_cast<uint8_t>(rng() % 8));
        set_half(p + 0x4A, static_cast<uint16_t>(rng() % 2 ? 0x2000 : 0));
        set_half(p + 0x50, static_cast<uint16_t>(rng() % 3));
        set_half(p + 0x52, static_cast<uint16_t>(rng() % 3));
        set_word(rec(9) + 0x7C, rng() % 300 - 150);
        set_half(rec(9) + 0x5A, static_cast<uint16_t>(rng() & 0xFFF));
        set_byte(rec(9) + 0x6C, static_cast<uint8_t>(rng() % 20));
        set_half(kGate, static_cast<uint16_t>(rng() % 2));
        const uint32_t routine = routines[rng() % 5];
        std::deque<uint32_t> script = {static_cast<uint32_t>(rng() & 0x7FFF), static_cast<uint32_t>(rng() & 0x7FFF)};
        expect_switching_matches_plain(routine, script, {rec(9), p}, 0x800DB000u, 0x80160000u);
    }
}

}  // namespace
}  // namespace Tamarind::test
