// The round placement, the slot positions, the model set-up, the random
// object pick and the drop counts on synthetic records and tables, with the
// node pool, random numbers and the SDK's model routines answered by
// recording stand-ins.
#include <random>

#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPlace = 0x80038AE0u, kSlot = 0x80038C5Cu, kSetUp = 0x80038D44u;
constexpr uint32_t kPick = 0x80037B58u, kRaise = 0x80039DA8u, kFirstOwed = 0x80039DDCu;
constexpr uint32_t kCounts = 0x80078A3Cu, kSlotPoints = 0x80078A44u, kRest = 0x800787C4u;

class Placement : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        model(kCoordSetup, [this](CPUState& c) {
            const uint32_t parent = c.gpr[PSX_REG_A0], block = c.gpr[PSX_REG_A1];
            set_word(block, 0);
            set_word(block + 0x48, parent);
            if (parent > 1) set_word(parent + 0x4C, block);
        });
        model(kPoolTake, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nodes_left-- > 0 ? fresh_node() : 0; });
        set_halves(kSlotPoints, {0x100, 0x300, 0x400, 0x200, 0x8100, 0x0050});
        for (uint32_t t = 0; t < 8; ++t) set_half(kRest + 2 * t, static_cast<uint16_t>(-(0x10 * static_cast<int>(t))));
    }
    void counts(std::initializer_list<uint8_t> c) {
        uint32_t i = 0;
        for (uint8_t v : c) set_byte(kCounts + i++, v);
    }
    // The slots in the order they were filled (the nodes are handed out in
    // order).
    std::vector<uint32_t> filled() const {
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < next_node; ++k)
            for (uint32_t s = 0; s < 12; ++s)
                if (word(kObjects + 0x80 * s + 0x54) == kNodes + 0xCC * k) out.push_back(s);
        return out;
    }
    // Type of each of the 12 slot records (0 = free).
    std::vector<uint16_t> types() const {
        std::vector<uint16_t> out;
        for (uint32_t s = 0; s < 12; ++s) {
            const uint32_t p = word(kObjects + 0x80 * s + 0x54);
            out.push_back(p ? half(p + 0x0C) : 0);
        }
        return out;
    }
};

TEST_F(Placement, TwelveOfOneTypeFillFromSlotOneOn) {
    counts({12, 0, 0, 0, 0});
    for (int i = 0; i < 12; ++i) randoms.push_back(0);
    call_routine(kPlace, kObjects);
    EXPECT_EQ(types(), std::vector<uint16_t>(12, 1));
    // Slot 1 first, then in order, slot 0 last.
    EXPECT_EQ(filled(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
    EXPECT_EQ(count(kRandom), 12);
    for (uint32_t s = 0; s < 12; ++s) {
        const uint32_t r = kObjects + 0x80 * s, p = word(r + 0x54);
        EXPECT_EQ(word(p + 0x4C), r);
        EXPECT_EQ(byte(r + 0x62), 1);
        EXPECT_EQ(word(r + 0x48), 0u);
    }
    for (const Call& c : of(kPoolTake)) EXPECT_EQ(c.a0, 2u);
}

TEST_F(Placement, TheDrawPicksTheNthFreeSlotAfterTheLastOne) {
    counts({2, 3, 4, 2, 1});
    // r = 11 takes slot 0; r modulo the free count each time.
    randoms = {11, 13, 0x7FFF, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    call_routine(kPlace, kObjects);
    // 11 of 12 -> slot 0; 13 % 11 = 2 -> slot 3; 32767 % 10 = 7 -> free after 3:
    // 4,5,6,7,8,9,10,11 -> 11; 4 % 9 = 4 -> 1,2,4,5,6 -> 6; then the next free each time.
    EXPECT_EQ(filled(), (std::vector<uint32_t>{0, 3, 11, 6, 7, 8, 9, 10, 1, 2, 4, 5}));
    EXPECT_EQ(types(), (std::vector<uint16_t>{1, 3, 4, 1, 4, 5, 2, 2, 3, 3, 3, 2}));
}

TEST_F(Placement, CountsAboveTwelveEndWithTwelveObjectsAndNoExtraDraw) {
    counts({5, 5, 3, 0, 0});
    call_routine(kPlace, kObjects);
    EXPECT_EQ(count(kRandom), 12);
    EXPECT_EQ(count(kPoolTake), 12);
    for (uint16_t t : types()) EXPECT_NE(t, 0);
    EXPECT_EQ(word(kObjects + 0x80 * 12 + 0x54), 0u);
}

TEST_F(Placement, AnEmptyPoolLeavesTheRecordFreeAndEndsThePlacement) {
    counts({3, 0, 0, 0, 0});
    nodes_left = 1;
    randoms = {0, 0, 0};
    const uint32_t zero_before = word(0x4C);
    call_routine(kPlace, kObjects);
    EXPECT_EQ(types(), (std::vector<uint16_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(count(kPoolTake), 2);
    EXPECT_EQ(filled(), std::vector<uint32_t>{1});
    EXPECT_EQ(word(0x4C), zero_before);
    EXPECT_EQ(word(kObjects + 0x80 * 2 + 0x54), 0u);
}

TEST_F(Placement, SlotsMirrorTheirBasePoint) {
    struct Case {
        uint32_t slot;
        int32_t x, z;
    };
    // Base points (0x100, 0x300), (0x400, 0x200), (-0x7F00, 0x50).
    const Case cases[] = {{0, -0x100, 0x300}, {1, -0x400, 0x200},  {4, 0x400, -0x200}, {7, -0x400, -0x200},
                          {10, 0x400, 0x200}, {2, 0x7F00, 0x50},   {5, -0x7F00, -0x50}, {11, -0x7F00, 0x50}};
    for (const Case& k : cases) {
        const uint32_t p = give_part(30, 3, 0);
        call_routine(kSlot, rec(30), k.slot);
        EXPECT_EQ(sword(rec(30) + 0x18), k.x) << k.slot;
        EXPECT_EQ(sword(rec(30) + 0x20), k.z) << k.slot;
        EXPECT_EQ(sword(rec(30) + 0x1C), -0x30);
        EXPECT_EQ(shalf(p + 0x1A), k.x);
        EXPECT_EQ(shalf(p + 0x1E), -0x30);
        EXPECT_EQ(shalf(p + 0x22), k.z);
    }
}

class ModelSetUp : public Placement {
protected:
    void SetUp() override {
        Placement::SetUp();
        for (uint32_t t = 0; t < 39; ++t) {
            set_word(0x80078710u + 4 * t, 0x80180000u + 0x100 * t);
            set_byte(0x80078864u + t, static_cast<uint8_t>(0xA0 + t));
            set_halves(0x800788B4u + 6 * t, {static_cast<int>(t), static_cast<int>(0x100 + t), static_cast<int>(0x200 + t)});
            set_word(0x800789A0u + 4 * t, 0x11223300u + t);
        }
        for (uint32_t t = 0; t < 6; ++t) set_word(0x800787ACu + 4 * t, 0x80190000u + 0x100 * t);
        for (uint32_t t = 0; t < 33; ++t) {
            set_word(0x800790BCu + 4 * t, 0x801A0000u + 0x10 * t);
            model(0x801A0000u + 0x10 * t, {});
        }
        for (uint32_t t = 33; t < 39; ++t) set_word(0x80079140u + 4 * (t - 33), 0x801A0000u + 0x10 * t);
        model(kMapModel, {});
        model(kLinkModel, {});
        model(0x801A0000u + 0x10 * 35, {});
    }
};

TEST_F(ModelSetUp, ATypeGetsItsModelSizesSideEntryAndSetUp) {
    struct Case {
        uint16_t type;
        uint32_t variant, model, random;
        uint16_t yaw;
    };
    const Case cases[] = {{5, 6, 0x80190500u, 0x7FFF, 0xFFF}, {6, 6, 0x80180600u, 0x1000, 0},
                          {2, 0, 0x80180200u, 0x1234, 0x234}, {35, 0, 0x80182300u, 0x0FFF, 0xFFF}};
    for (const Case& k : cases) {
        const uint32_t r = rec(17), p = give_part(17, k.type, 0);
        set_half(p + 0x4A, 0x0003);
        set_word(p + 0x68, 0x5555);
        set_word(p + 0x38, 0x6666);
        set_word(0x800DB0E0u, k.variant);
        randoms = {k.random};
        calls.clear();
        call_routine(kSetUp, r);
        SCOPED_TRACE(testing::Message() << "type " << k.type);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kMapModel, kLinkModel, kCoordSetup, kRandom, kMatrix,
                                                    0x801A0000u + 0x10 * k.type}));
        EXPECT_EQ(of(kMapModel)[0].a0, k.model + 4);
        EXPECT_EQ(of(kLinkModel)[0].a0, k.model + 0xC);
        EXPECT_EQ(of(kLinkModel)[0].a1, p + 0x68);
        EXPECT_EQ(of(kLinkModel)[0].a2, 0u);
        EXPECT_EQ(of(kCoordSetup)[0].a0, r);
        EXPECT_EQ(of(kCoordSetup)[0].a1, p + 0x7C);
        EXPECT_EQ(word(r + 0x4C), p + 0x7C);
        EXPECT_EQ(word(p + 0x78), r);
        EXPECT_EQ(word(p + 0x6C), p + 0x7C);
        EXPECT_EQ(word(p + 0x68), 0u);
        EXPECT_EQ(word(p + 0x38), 0u);
        EXPECT_EQ(half(p + 0x4A), 0x4103);
        EXPECT_EQ(byte(r + 0x63), 0xA0 + k.type);
        EXPECT_EQ(half(r + 0x5A), k.yaw);
        EXPECT_EQ(half(r + 0x58), 0);
        EXPECT_EQ(half(r + 0x5C), 0);
        EXPECT_EQ(half(r + 0x64), k.type);
        EXPECT_EQ(half(r + 0x66), 0x100 + k.type);
        EXPECT_EQ(half(r + 0x68), 0x200 + k.type);
        EXPECT_EQ(word(kObjSides + 4 * 17), 0x11223300u + k.type);
        const Call setup = calls.back();
        EXPECT_EQ(setup.a0, r);
        EXPECT_EQ(setup.a1, p);
    }
}

// ---- Random pick and drop counts ---------------------------------------------------

TEST_F(Placement, ThePickDrawsOneOfTheFirst24ObjectRecords) {
    struct Case {
        uint32_t random, index;
        uint16_t state, flags;
        bool in_use, picked;
    };
    const Case cases[] = {
        {24, 0, 0, 0, true, true},     {48, 0, 0, 0, true, true},   {0, 0, 0, 0, true, true},
        {23, 23, 0, 0x80, true, true}, {47, 23, 0, 0, true, true},  {5, 5, 3, 0, true, false},
        {5, 5, 0, 0x40, true, false},  {5, 5, 0, 0, false, false},  {0x7FFF, 7, 0, 0, true, true},
    };
    for (const Case& k : cases) {
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        const uint32_t p = give_part(4 + k.index, 2, k.state);
        set_half(p + 0x0E, k.flags);
        if (!k.in_use) set_word(rec(4 + k.index) + 0x54, 0);
        randoms = {k.random};
        EXPECT_EQ(call_routine(kPick), k.picked ? rec(4 + k.index) : 0u) << k.random;
    }
}

TEST_F(Placement, DropCountsRaiseTypesZeroToFourAndWrap) {
    struct Case {
        uint32_t type;
        uint8_t before;
        uint32_t v0;
        int changed;  // byte offset from 0x800DCD65, -1 none
    };
    const Case cases[] = {{1, 0, 1, 1}, {4, 7, 8, 4}, {5, 3, 0, -1}, {0xFFFF, 3, 0, -1},
                          {0, 9, 10, 0}, {2, 255, 256, 2}};
    for (const Case& k : cases) {
        for (uint32_t t = 0; t < 8; ++t) set_byte(0x800DCD65u + t, k.before);
        EXPECT_EQ(call_routine(kRaise, k.type), k.v0) << k.type;
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], k.type - 1);
        for (uint32_t t = 0; t < 8; ++t)
            EXPECT_EQ(byte(0x800DCD65u + t),
                      static_cast<int>(t) == k.changed ? static_cast<uint8_t>(k.before + 1) : k.before)
                << k.type << " " << t;
    }
    struct Owed {
        std::initializer_list<uint8_t> counts;  // types 0..5
        uint32_t v0;
    };
    for (const Owed& o : {Owed{{9, 0, 0, 0, 0, 0}, 0xFFFFFFFFu}, Owed{{0, 0, 0, 2, 0, 1}, 3},
                          Owed{{0, 0, 0, 0, 0, 1}, 5}, Owed{{0, 1, 1, 1, 1, 1}, 1}}) {
        uint32_t t = 0;
        for (uint8_t c : o.counts) set_byte(0x800DCD65u + t++, c);
        EXPECT_EQ(call_routine(kFirstOwed), o.v0);
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0x800DB090u);
    }
}

TEST_F(Placement, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        next_node = 0;
        nodes_left = 1000;
        calls.clear();
        for (uint32_t i = 4; i < 52; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        counts({2, 3, 4, 2, 1});
        for (uint32_t t = 0; t < 8; ++t) set_byte(0x800DCD65u + t, static_cast<uint8_t>(t));
        randoms = {11, 13, 0x7FFF, 4, 0, 9, 3, 0, 2, 1, 0, 0, 24, 77};
        std::vector<uint32_t> out;
        auto run = [&](uint32_t routine, uint32_t a0 = 0) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
                out.push_back(ctx.gpr[PSX_REG_V0]);
            } else {
                out.push_back(call_routine(routine, a0));
            }
        };
        run(kPlace, kObjects);
        run(kPick);
        run(kRaise, 3);
        run(kFirstOwed);
        for (uint32_t i = 4; i < 16; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) out.push_back(word(rec(i) + o));
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test
