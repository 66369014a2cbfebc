// The state dispatch, set-ups and held state of object types 10 to 13 on
// synthetic records: the state routine tables of the game's data poked
// with the addresses their entries hold, the state routines, the contact
// scan, the hold point, the let-go and the matrix answered by recording
// stand-ins through the override hook.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kType13 = 0x80056A44u, kTypes10And11 = 0x8005621Cu, kType12 = 0x80056914u;
constexpr uint32_t kSetUp = 0x800561E4u, kSetUp12 = 0x80056210u, kHeld = 0x800562D4u;
constexpr uint32_t kTable1 = 0x800792BCu;
constexpr uint32_t kScanObjects = 0x80030920u, kHoldPoint = 0x8003814Cu, kLetGo = 0x800387A8u;
constexpr uint32_t kSizes = 0x800788B4u, kHoldOffsets = 0x80078814u;
// What the state tables hold (the second starts at the first's state 5).
constexpr uint32_t kStateRoutines[] = {0x800389F8u, kHeld,       0x80056388u, 0x8005663Cu, 0x80037F3Cu,
                                       0x80056774u, 0x800562D4u, 0x80056A84u, 0x8005663Cu, 0x80037F3Cu,
                                       0x80056774u, 0x80056E40u, 0x80056FB8u, 0x80057098u};
constexpr uint32_t kR = 0x800DB564u;  // object record 8

class ObjectStates : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t k = 0; k < 14; ++k) set_word(kTable1 + 4 * k, kStateRoutines[k]);
        for (uint32_t t : kStateRoutines)
            if (t != kHeld)
                model(t, [this, t](CPUState& c) {
                    flags_seen = half(c.gpr[PSX_REG_A1] + 0x0E);
                    c.gpr[PSX_REG_V0] = t ^ 0x1234u;
                });
        model(kScanObjects, [this](CPUState& c) {
            sizes_seen = {half(c.gpr[PSX_REG_A0] + 0x68), half(c.gpr[PSX_REG_A0] + 0x6A)};
            c.gpr[PSX_REG_V0] = 7;
        });
        model(kHoldPoint, [this](CPUState& c) { c.gpr[PSX_REG_V0] = point_mark; });
        model(kLetGo, {});
        for (uint32_t t = 0; t < 16; ++t) {
            set_half(kSizes + 6 * t, static_cast<uint16_t>(100 + t));
            set_half(kSizes + 6 * t + 2, static_cast<uint16_t>(200 + t));
            set_half(kSizes + 6 * t + 4, static_cast<uint16_t>(300 + t));
            set_half(kHoldOffsets + 2 * t, static_cast<uint16_t>(-40 - static_cast<int>(t)));
        }
        part = give_part(8, 10, 0);
    }
    uint32_t part = 0;
    uint16_t flags_seen = 0;
    std::pair<uint16_t, uint16_t> sizes_seen{};
    uint32_t point_mark = 0;
};

TEST_F(ObjectStates, Type13DispatchesThroughTheSecondTable) {
    set_half(part + 0x0C, 13);
    for (uint16_t state = 0; state <= 8; ++state) {
        calls.clear();
        set_half(part + 0x42, state);
        const uint32_t want = kStateRoutines[5 + state];
        if (want == kHeld) continue;  // the held state has its own test
        EXPECT_EQ(run_as(state & 1, kType13, kR, part), want ^ 0x1234u) << state;
        ASSERT_EQ(targets(), std::vector<uint32_t>{want});
        EXPECT_EQ(calls[0].a0, kR);
        EXPECT_EQ(calls[0].a1, part);
    }
}

// State 0 never reads the tables: the contact scan sees the reach and no
// extent, then the type's third size and the reach are put back. Other
// states dispatch, and the flag comes only after the routine returned.
TEST_F(ObjectStates, Types10And11ScanInState0AndDispatchOtherwise) {
    for (uint32_t k = 0; k < 14; ++k) set_word(kTable1 + 4 * k, 0);
    set_half(part + 0x0E, 0x0100);
    run_as(false, kTypes10And11, kR, part);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kScanObjects});
    EXPECT_EQ(sizes_seen, (std::pair<uint16_t, uint16_t>{650, 0}));
    EXPECT_EQ(half(kR + 0x68), 310u);
    EXPECT_EQ(half(kR + 0x6A), 650u);
    EXPECT_EQ(half(part + 0x0E), 0x0100u);

    for (uint32_t k = 0; k < 14; ++k) set_word(kTable1 + 4 * k, kStateRoutines[k]);
    for (uint16_t state : {2, 3, 5}) {
        for (bool switching : {false, true}) {
            calls.clear();
            set_half(part + 0x42, state);
            set_half(part + 0x0E, 0x0100);
            run_as(switching, kTypes10And11, kR, part);
            EXPECT_EQ(targets(), std::vector<uint32_t>{kStateRoutines[state]}) << state;
            EXPECT_EQ(flags_seen, 0x0100u);
            EXPECT_EQ(half(part + 0x0E), 0x0180u);
        }
    }
}

// Type 12 turns into type 11 with row 11's sizes and flag 0x80 before its
// state routine runs.
TEST_F(ObjectStates, Type12BecomesType11) {
    set_half(part + 0x0C, 12);
    set_half(part + 0x42, 3);
    run_as(true, kType12, kR, part);
    EXPECT_EQ(half(part + 0x0C), 11u);
    EXPECT_EQ(half(kR + 0x64), 111u);
    EXPECT_EQ(half(kR + 0x66), 211u);
    EXPECT_EQ(half(kR + 0x68), 311u);
    EXPECT_EQ(half(kR + 0x6A), 650u);
    EXPECT_EQ(flags_seen, 0x80u);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kStateRoutines[3]});
}

TEST_F(ObjectStates, SetUpsMarkThePartAndTilt) {
    for (uint16_t type : {10, 11, 13}) {
        set_half(part + 0x0C, type);
        set_half(part + 0x0E, 0x0001);
        set_half(kR + 0x6A, 0);
        run_as(false, kSetUp, kR, part);
        EXPECT_EQ(half(part + 0x0E), type == 13 ? 0x0001u : 0x0081u) << type;
        EXPECT_EQ(half(kR + 0x6A), 650u);
    }
    set_halves(kR + 0x58, {0x11, 0x22, 0x33});
    run_as(false, kSetUp12, kR, part);
    EXPECT_EQ(half(kR + 0x58), 0x400u);
    EXPECT_EQ(half(kR + 0x5A), 0x22u);
    EXPECT_EQ(half(kR + 0x5C), 0x33u);
}

// Only the release marker lets go (with the holder as the third argument);
// every other point value keeps the object upright at its hold offset.
TEST_F(ObjectStates, HeldObjectFollowsUntilTheReleaseMarker) {
    constexpr uint32_t kHolder = 0x800DB1E4u;
    set_half(part + 0x0C, 5);
    for (uint32_t mark : {0x7FFFu, 0x7FFEu, 0xFFFFFFFFu, 0u}) {
        for (bool switching : {false, true}) {
            calls.clear();
            point_mark = mark;
            set_word(kR + 0x78, kHolder);
            set_word(kR + 0x1C, 0xFFFFFF00u);
            set_halves(kR + 0x58, {0x11, 0x22, 0x33});
            set_half(kR + 0x68, 1);
            set_half(kR + 0x6A, 2);
            run_as(switching, kHeld, kR, part);
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(calls[0].target, kHoldPoint);
            EXPECT_EQ(calls[0].a0, kR);
            EXPECT_EQ(calls[0].a1, kHolder);
            if (mark == 0x7FFFu) {
                EXPECT_EQ(calls[1].target, kLetGo);
                EXPECT_EQ(calls[1].a1, part);
                EXPECT_EQ(calls[1].a2, kHolder);
                EXPECT_EQ(half(kR + 0x68), 650u);
                EXPECT_EQ(half(kR + 0x6A), 0u);
                EXPECT_EQ(half(kR + 0x5A), 0x22u);
                EXPECT_EQ(word(kR + 0x1C), 0xFFFFFF00u);
            } else {
                EXPECT_EQ(calls[1].target, kMatrix) << mark;
                EXPECT_EQ(calls[1].a0, kR + 0x58);
                EXPECT_EQ(calls[1].a1, kR + 4);
                EXPECT_EQ(half(kR + 0x58), 0u);
                EXPECT_EQ(half(kR + 0x5A), 0x400u);
                EXPECT_EQ(half(kR + 0x5C), 0u);
                EXPECT_EQ(word(kR + 0x1C), 0xFFFFFF00u - 45u);
                EXPECT_EQ(half(kR + 0x68), 1u);
            }
        }
    }
}

// Random bytes in the record, its part and the size and offset tables
// (the states kept to the tables' nine entries) never fault the host.
TEST_F(ObjectStates, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x562D);
    const uint32_t routines[] = {kType13, kTypes10And11, kType12, kSetUp, kSetUp12, kHeld};
    for (int round = 0; round < 200; ++round) {
        for (uint32_t o = 0; o < 0x80; ++o) set_byte(kR + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(part + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x100; ++o) set_byte(kSizes + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x40; ++o) set_byte(kHoldOffsets + o, static_cast<uint8_t>(rng()));
        set_half(part + 0x42, static_cast<uint16_t>(rng() % 9));
        point_mark = rng() & 1 ? 0x7FFFu : rng();
        run_as(round & 1, routines[round % 6], kR, part);
    }
}

}  // namespace
}  // namespace Tamarind::test
