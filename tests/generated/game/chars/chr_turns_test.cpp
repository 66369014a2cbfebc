// The turn-away entry, the turn-in-place handler, the entry into state 5,
// and the carried character's struggle, slam and throw, on synthetic
// records with the callees outside logged.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kTurnAway = 0x8002B050u, kTurnStep = 0x8002B5C0u, kEmpty = 0x8002B660u, kState5 = 0x8002BC64u;
constexpr uint32_t kStruggle = 0x8002CB24u, kLoose = 0x8002CE88u;
constexpr uint32_t kPoseCarried = 0x8003814Cu, kPlaceHeld = 0x80038294u;

class ChrTurns : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        set_half(kInputGate, 1);
        for (uint32_t i = 0; i < 4; ++i) node[i] = give_parts(rec(i), 1);
        for (uint32_t m = 0; m < 0x40; ++m) set_word(kMotions + 4 * m, 0x80190000u + 0x100u * m);
        for (uint32_t k = 0; k < 16; ++k) set_byte(0x80078CDCu + k, static_cast<uint8_t>(k % 3));
        for (uint32_t m = 0; m < 16; ++m) set_half(0x80080268u + 2 * m, static_cast<uint16_t>(0x1100 + m));
        model(kPoseCarried, [this](CPUState& c) { c.gpr[PSX_REG_V0] = pose_result; });
        model(kPlaceHeld, [this](CPUState& c) {
            const uint32_t h = c.gpr[PSX_REG_A0], holder = word(h + 0x78);
            if (holder) set_word(holder + 0x78, 0);
            set_word(h + 0x78, 0);
            c.gpr[PSX_REG_V0] = holder ? static_cast<uint32_t>(static_cast<int16_t>(half(holder + 0x5A))) : 0;
        });
    }
    uint32_t motion_of(uint32_t r) const { return (word(word(r + 0x54) + 0x38) - 0x80190000u) / 0x100u; }
    uint32_t node[4] = {};
    uint32_t pose_result = 0;
};

TEST_F(ChrTurns, TurnAwayPicksTheTurnByClassAndSide) {
    const uint32_t r = rec(1), n = node[1];
    struct Case {
        uint8_t mode;  // class = mode % 3
        uint16_t heading;
        uint32_t target;
        uint16_t new_heading;
        uint32_t motion, state;
    } cases[] = {
        {0, 0x345, 0x12345, 0x2345, 0x38, 0x12}, {1, 0x100, 0x100, 0x500, 0x36, 0x10},
        {1, 0x900, 0x100, 0xD00, 0x35, 0x0F},    {2, 0x900, 0x100, 0x900, 0x37, 0x11},
        {2, 0x600, 0x100, 0x500, 0x36, 0x10},    {2, 0xC00, 0x100, 0xD00, 0x35, 0x0F},
        {5, 0x601, 0x100, 0x900, 0x37, 0x11},
    };
    for (const Case& k : cases) {
        set_byte(side(1) + 0x15, k.mode);
        set_half(r + 0x5A, k.heading);
        set_word(n + 0x5C, k.target);
        set_word(n + 0x24, 0x77);
        set_half(n + 0x44, 5);
        set_byte(r + 0x6C, 9);
        calls.clear();
        call_keeping(kTurnAway, r, n);
        EXPECT_EQ(half(r + 0x5A), k.new_heading) << std::hex << k.heading;
        EXPECT_EQ(motion_of(r), k.motion) << std::hex << k.heading;
        EXPECT_EQ(half(n + 0x42), k.state);
        EXPECT_EQ(word(n + 0x24), k.state == 0x11 ? 0xB00000u : 0x77u);
        EXPECT_EQ(half(n + 0x44), 0u);
        EXPECT_EQ(byte(r + 0x6C), 0u);
        EXPECT_EQ(count(kMatrix), k.mode % 3 == 0 ? 2 : 1);
    }
}

TEST_F(ChrTurns, TurnInPlacePaysTheMeterWhenItsMotionEnds) {
    const uint32_t r = rec(0), n = node[0];
    set_word(n + 0x5C, 0x300);
    set_half(side(0) + 0x0E, 0xFF00);
    set_half(n + 0x42, 9);
    call_keeping(kTurnStep, r, n);
    EXPECT_EQ(half(r + 0x5A), 0x100u);
    EXPECT_EQ(motion_of(r), 6u);
    EXPECT_EQ(half(n + 0x42), 9u);
    set_half(n + 0x4A, 0x2000);
    call_routine(kTurnStep, r, n);
    EXPECT_EQ(half(r + 0x5A), 0x200u);
    EXPECT_EQ(half(side(0) + 0x0E), (0xFF00u + 0x320u) & 0xFFFFu);
    EXPECT_EQ(half(n + 0x42), 0u);
    // The empty routine changes nothing.
    for (int k = 0; k < 32; ++k) ctx.gpr[k] = k == 0 ? 0 : 0x1000u + static_cast<uint32_t>(k);
    ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    uint32_t before[32];
    std::copy(ctx.gpr, ctx.gpr + 32, before);
    call(kEmpty);
    for (int k = 0; k < 31; ++k) EXPECT_EQ(ctx.gpr[k], before[k]) << k;
}

TEST_F(ChrTurns, StateFiveCapsTheCountdown) {
    const uint32_t r = rec(2), n = node[2];
    const int16_t counts[] = {0x30, 0x18, 3, -4};
    const int16_t after[] = {0x18, 0x18, 3, -4};
    for (int k = 0; k < 4; ++k) {
        set_half(n + 0x50, static_cast<uint16_t>(counts[k]));
        EXPECT_EQ(call_keeping(kState5, r, n), 5u);
        EXPECT_EQ(static_cast<int16_t>(half(n + 0x50)), after[k]);
        EXPECT_EQ(half(n + 0x42), 5u);
        EXPECT_EQ(motion_of(r), 0u);
    }
}

class ChrCarried : public ChrTurns {
protected:
    void SetUp() override {
        ChrTurns::SetUp();
        holder = rec(0);
        held = rec(1);
        set_word(held + 0x78, holder);
        set_word(holder + 0x78, held);
        set_half(holder + 0x5A, 0x321);
        set_half(side(1) + 0x04, 50);
        set_byte(side(1) + 0x15, 3);
    }
    uint32_t holder = 0, held = 0;
};

TEST_F(ChrCarried, TheCountRunsDownFasterWithPressesAndFrees) {
    const uint32_t n = node[1];
    set_half(n + 0x50, 1);
    set_word(held + 0x1C, 0xFFFFFF00u);
    call_keeping(kStruggle, held, n, 0, 0);
    EXPECT_EQ(half(n + 0x42), 0u) << "still carried";
    EXPECT_EQ(count(kPoseCarried), 1);
    call_routine(kStruggle, held, n, 0, 0);
    EXPECT_EQ(half(node[0] + 0x42), 0u);
    EXPECT_EQ(half(n + 0x42), 11u);
    EXPECT_EQ(half(n + 0x50), 0u);
    EXPECT_EQ(half(held + 0x58), 0xFC00u);
    EXPECT_EQ(half(held + 0x5C), 0x321u);
    EXPECT_EQ(word(n + 0x5C), 0x321u);
    EXPECT_EQ(of(kAudio).back().a0, 0x1103u);
    // A press takes 9 off in one update.
    set_word(held + 0x78, holder);
    set_word(holder + 0x78, held);
    set_half(node[0] + 0x42, 7);
    set_half(n + 0x50, 9);
    call_routine(kStruggle, held, n, 0, 1);
    EXPECT_EQ(static_cast<int16_t>(half(n + 0x50)), 0);
    EXPECT_EQ(half(node[0] + 0x42), 7u);
    call_routine(kStruggle, held, n, 0, 0);
    EXPECT_EQ(half(node[0] + 0x42), 0u);
}

TEST_F(ChrCarried, KnockedOutItIsPosedFlatUntilTheReleaseFrame) {
    const uint32_t n = node[1];
    set_half(side(1) + 0x04, 0);
    set_half(n + 0x50, 0xFFF0);
    set_halves(held + 0x58, {0x11, 0x22, 0x33});
    call_routine(kStruggle, held, n, 0, 0);
    EXPECT_EQ(word(held + 0x78), holder);
    EXPECT_EQ(half(held + 0x58), 0u);
    EXPECT_EQ(half(held + 0x5A), 0u);
    EXPECT_EQ(half(held + 0x5C), 0u);
    // With endurance: tilted toward the offset, the height eased by 7/8.
    set_half(side(1) + 0x04, 5);
    set_half(n + 0x50, 100);
    set_word(held + 0x1C, static_cast<uint32_t>(-100));
    set_word(held + 0x20, static_cast<uint32_t>(-100));
    call_routine(kStruggle, held, n, 0, 0);
    EXPECT_EQ(half(held + 0x58), static_cast<uint16_t>(-trig::atan2(100, 100)));
    EXPECT_EQ(word(held + 0x1C), static_cast<uint32_t>(-87));
}

TEST_F(ChrCarried, AtTheReleaseFrameSlamOrThrowByStrength) {
    const uint32_t n = node[1];
    pose_result = 0x7FFF;
    struct Case {
        int16_t strength;
        uint32_t vertical;
    } throws[] = {{3, 0xFFD50000u}, {2, 0xFFE00000u}, {-5, 0xFFE00000u}, {24, 0xFEE00000u}};
    for (const Case& k : throws) {
        set_word(held + 0x78, holder);
        set_word(holder + 0x78, held);
        set_half(node[0] + 0x42, 4);
        set_half(node[0] + 0x50, static_cast<uint16_t>(k.strength));
        set_half(n + 0x50, 100);
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        call_routine(kStruggle, held, n, 0, 0);
        // The division by 22 is the multiply by its reciprocal, for a
        // strength above 2 only.
        const int64_t p = int64_t{(2 - k.strength) * 256} * 0x2E8BA2E9;
        EXPECT_EQ(ctx.lo, k.strength > 2 ? static_cast<uint32_t>(p) : 0xDEADBEEFu) << k.strength;
        EXPECT_EQ(ctx.hi, k.strength > 2 ? static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32) : 0xDEADBEEFu);
        EXPECT_EQ(half(n + 0x42), 10u);
        EXPECT_EQ(word(n + 0x24), 0x01000000u);
        EXPECT_EQ(word(n + 0x28), k.vertical) << k.strength;
        EXPECT_EQ(motion_of(held), 41u);
        EXPECT_EQ(word(n + 0x5C), 0x321u);
    }
    set_word(held + 0x78, holder);
    set_word(holder + 0x78, held);
    set_half(node[0] + 0x42, 12);
    set_word(held + 0x1C, 0xFFFFFF00u);
    calls.clear();
    call_routine(kStruggle, held, n, 0, 0);
    EXPECT_EQ(half(n + 0x42), 13u);
    EXPECT_EQ(word(held + 0x1C), 0u);
    EXPECT_EQ(half(n + 0x1E), 0u);
    EXPECT_EQ(half(held + 0x5A), 0x321u);
    EXPECT_EQ(motion_of(held), 42u);
    EXPECT_EQ(half(side(1) + 0x04), 30u);
    std::vector<uint32_t> sounds;
    for (const Call& c : of(kAudio)) sounds.push_back(c.a0);
    EXPECT_EQ(sounds, (std::vector<uint32_t>{0x1103u, 0x1008u}));
}

TEST_F(ChrCarried, LettingALooseCharacterGoWithoutAHolder) {
    const uint32_t n = node[2], r = rec(2);
    call_keeping(kLoose, r, n, 0xFFFF8765u);
    EXPECT_EQ(count(kPlaceHeld), 0);
    EXPECT_EQ(word(n + 0x5C), 0xFFFF8765u);
    EXPECT_EQ(half(r + 0x5C), 0x8765u);
    EXPECT_EQ(half(r + 0x58), 0xFC00u);
    EXPECT_EQ(half(n + 0x42), 11u);
}

}  // namespace
}  // namespace Tamarind::test
