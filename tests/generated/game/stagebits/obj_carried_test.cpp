// Carried and falling objects and the part flag on synthetic records: the
// hold point, the throw, the motion step and the motion set answered by
// recording stand-ins through the override hook, the angle maths by the
// integer models; run plainly and with every interrupt check switching
// away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCarried = 0x80056E40u, kFallStop = 0x80056FB8u, kFall = 0x80057098u, kFlag = 0x80057158u;
constexpr uint32_t kHoldPoint = 0x8003814Cu, kLetGo = 0x800387A8u;
constexpr uint32_t kRestHeights = 0x800787C4u, kHoldOffsets = 0x80078814u;
constexpr uint32_t kShake = 0x800DB0F8u, kFlags = 0x800DB0E4u;
constexpr uint32_t kR = 0x800DB864u;      // object record 14
constexpr uint32_t kHolder = 0x800DB1E4u;  // character record 1

class CarriedObjects : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        part = give_part(14, 6, 6);
        holder_part = give_part(1, 0, 2);
        set_word(kR + 0x78, kHolder);
        model(kHoldPoint, [this](CPUState& c) { c.gpr[PSX_REG_V0] = mark; });
        model(kLetGo, {});
        model(kMotion, {});
        model(kMoveContact, [this](CPUState& c) { c.gpr[PSX_REG_V0] = contact; });
        set_half(kHoldOffsets + 2 * 6, static_cast<uint16_t>(-64));
        set_half(kRestHeights + 2 * 6, static_cast<uint16_t>(-40));
        set_half(kR + 0x64, 100);
    }
    std::vector<uint32_t> motions() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kMotion)) out.push_back(c.a1);
        return out;
    }
    uint32_t part = 0, holder_part = 0, mark = 0, contact = 0xFFFFFFFFu;
};

// Held: the tilt from the arctangent of y and z (z negated while the
// holder's part is in state 2, y then lowered by cos x 320 / 4096), z
// moved out by sin x 768 / 4096, motion 5. Only 0x7FFF throws.
TEST_F(CarriedObjects, CarriedUntilTheReleaseMarker) {
    struct Case {
        uint32_t mark;
        uint16_t holder_state;
    };
    for (const Case& k : {Case{0, 2}, Case{0x7FFE, 2}, Case{0xFFFFFFFFu, 7}, Case{0x17FFF, 2}, Case{0x7FFF, 2}}) {
        for (bool switching : {false, true}) {
            calls.clear();
            mark = k.mark;
            set_half(holder_part + 0x42, k.holder_state);
            set_word(kR + 0x1C, static_cast<uint32_t>(-1000));
            set_word(kR + 0x20, 400);
            set_word(kR + 0x74, 0xABCD0321u);
            set_halves(kR + 0x58, {0x11, 0x22, 0x33});
            run_as(switching, kCarried, kR, part);
            ASSERT_GE(calls.size(), 1u);
            EXPECT_EQ(calls[0].target, kHoldPoint);
            EXPECT_EQ(calls[0].a1, kHolder);
            EXPECT_EQ(calls.back().target, kMatrix);
            if (static_cast<int16_t>(k.mark) == 0x7FFF) {
                ASSERT_EQ(count(kLetGo), 1);
                EXPECT_EQ(of(kLetGo)[0].a1, part);
                EXPECT_EQ(of(kLetGo)[0].a2, kHolder);
                EXPECT_EQ(motions(), std::vector<uint32_t>{0});
                EXPECT_EQ(half(kR + 0x58), 0u);
                EXPECT_EQ(half(kR + 0x5A), 0x0321u);
                EXPECT_EQ(half(kR + 0x5C), 0u);
                EXPECT_EQ(sword(kR + 0x1C), -1000);
                continue;
            }
            const int32_t y = -1064;
            const bool two = k.holder_state == 2;
            const int32_t a = static_cast<int16_t>(trig::atan2(y, two ? -400 : 400));
            ASSERT_EQ(count(kAtan2), 1);
            EXPECT_EQ(of(kAtan2)[0].a0, static_cast<uint32_t>(y));
            EXPECT_EQ(of(kAtan2)[0].a1, static_cast<uint32_t>(two ? -400 : 400));
            EXPECT_EQ(shalf(kR + 0x58), static_cast<int16_t>(a));
            EXPECT_EQ(sword(kR + 0x1C), two ? y - trig::cosine(a) * 320 / 4096 : y) << k.mark;
            EXPECT_EQ(sword(kR + 0x20), 400 + trig::sine(a) * 768 / 4096);
            EXPECT_EQ(half(kR + 0x5A), 0u);
            EXPECT_EQ(half(kR + 0x5C), 0u);
            EXPECT_EQ(motions(), std::vector<uint32_t>{5});
            EXPECT_EQ(count(kLetGo), 0);
        }
    }
}

// Landing rests the object at its type's height in state 0 with motion 3
// and sets the shake count to 30, keeping the other flag bits.
TEST_F(CarriedObjects, FallsLandAndShakeTheCamera) {
    for (uint32_t routine : {kFallStop, kFall}) {
        calls.clear();
        set_half(part + 0x1E, 0);
        set_half(part + 0x42, 6);
        set_word(part + 0x28, 0x50000);
        set_word(kShake, 0xFFFF);
        set_word(kFlags, 0x00000201u);
        run_as(routine == kFall, routine, kR, part);
        EXPECT_EQ(sword(kR + 0x1C), -40);
        EXPECT_EQ(shalf(part + 0x1E), -40);
        EXPECT_EQ(half(part + 0x42), 0u);
        EXPECT_EQ(word(part + 0x28), 0u);
        EXPECT_EQ(motions(), std::vector<uint32_t>{3});
        EXPECT_EQ(word(kShake), 30u);
        EXPECT_EQ(word(kFlags), 0x01000201u);
        EXPECT_EQ(half(part + 0x44), routine == kFallStop ? 6u : 7u);
        EXPECT_EQ(count(kAudio), routine == kFallStop ? 1 : 0);
        if (routine == kFallStop) {
            EXPECT_EQ(of(kAudio)[0].a0, 0x10D0u);
            EXPECT_EQ(half(part + 0x50), 2u);
        }
        EXPECT_EQ(count(kMatrix), 1);
        EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
    }
}

// Above the ground: a contact stops the first fall (state 3, no speeds,
// matrix rebuilt, no sound or shake); the second changes nothing and does
// not rebuild the matrix.
TEST_F(CarriedObjects, InTheAirAContactStopsOnlyTheFirstFall) {
    for (uint32_t routine : {kFallStop, kFall}) {
        calls.clear();
        contact = 20;
        set_half(part + 0x1E, static_cast<uint16_t>(-300));
        set_half(part + 0x42, 6);
        set_word(part + 0x28, 0x50000);
        set_word(kR + 0x70, 0x1234);
        set_word(kShake, 3);
        run_as(routine == kFallStop, routine, kR, part);
        EXPECT_EQ(half(part + 0x42), routine == kFallStop ? 3u : 6u);
        EXPECT_EQ(word(part + 0x28), routine == kFallStop ? 0u : 0x50000u);
        EXPECT_EQ(word(kR + 0x70), routine == kFallStop ? 0u : 0x1234u);
        EXPECT_EQ(count(kMatrix), routine == kFallStop ? 1 : 0);
        EXPECT_EQ(count(kAudio) + count(kMotion), 0);
        EXPECT_EQ(word(kShake), 3u);
    }
}

TEST_F(CarriedObjects, PartFlagFollowsBit9) {
    for (uint32_t flags : {0x200u, 0xFFFFFDFFu}) {
        for (uint32_t before : {0x12345678u, 0x92345678u}) {
            set_word(kFlags, flags);
            set_word(part + 0x68, before);
            run_as(false, kFlag, 0xDEAD0000u, part);
            EXPECT_EQ(word(part + 0x68), (before & 0x7FFFFFFFu) | (flags & 0x200u ? 0x80000000u : 0u));
        }
    }
}

TEST_F(CarriedObjects, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x56E4);
    const uint32_t routines[] = {kCarried, kFallStop, kFall, kFlag};
    for (int round = 0; round < 120; ++round) {
        for (uint32_t a = kRecords; a < kRecords + 52 * 0x80; a += 4) set_word(a, rng());
        for (uint32_t a = kNodes; a < kNodes + 4 * 0xCC; a += 4) set_word(a, rng());
        set_word(kR + 0x54, part);
        if (rng() & 1) set_word(kR + 0x78, rec(rng() % 52));
        for (uint32_t a = kRestHeights; a < kHoldOffsets + 0x100; a += 4) set_word(a, rng());
        mark = rng() & 1 ? 0x7FFF : rng();
        contact = rng() & 1 ? rng() % 52 : rng();
        run_as(round & 1, routines[round % 4], kR, part);
    }
}

}  // namespace
}  // namespace Tamarind::test
