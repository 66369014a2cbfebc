// Holding and releasing, the rival aiming and the steering routines on
// synthetic records, with the coordinate set-up, trigonometry and the other
// callees answered by recording stand-ins.
#include <random>

#include "objects_machine.h"

namespace Tamarind::test {
namespace {

class Hold : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        // The coordinate set-up: template words, parent, child link.
        model(kCoordSetup, [this](CPUState& c) {
            const uint32_t parent = c.gpr[PSX_REG_A0], block = c.gpr[PSX_REG_A1];
            for (uint32_t o = 4; o < 0x24; o += 4) set_word(block + o, 0x7E000000u + o);
            set_word(block + 0x48, parent);
            set_word(block, 0);
            if (parent > 1) set_word(parent + 0x4C, block);
        });
    }
    // Point entries of motion m at table word base: frame f holds (x, y, z, marker).
    void point(uint32_t base, uint32_t f, int x, int y, int z, int marker) {
        set_halves(base + 8 * f, {x, y, z, marker});
    }
};

TEST_F(Hold, AttachingAnObjectGivesStateOneWithoutPlacing) {
    const uint32_t h = rec(2), a = rec(20);
    give_part(2, 0x40, 1);
    const uint32_t p = give_part(20, 3, 0);
    set_half(a + 0x5A, 0x100);
    set_half(h + 0x5A, 0x300);
    set_half(a + 0x58, 0x55);
    set_half(a + 0x5C, 0x66);
    EXPECT_EQ(call_routine(0x800380B0u, a, h), 1u);
    EXPECT_EQ(half(p + 0x42), 1);
    EXPECT_EQ(half(a + 0x5A), 0xFE00);
    EXPECT_EQ(half(a + 0x58), 0);
    EXPECT_EQ(half(a + 0x5C), 0);
    EXPECT_EQ(word(a + 0x78), h);
    EXPECT_EQ(word(a + 0x48), h);
    EXPECT_EQ(word(a + 0x18), 0x7E000018u);  // the template's, not placed
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kCoordSetup, kMatrix}));
    EXPECT_EQ(of(kMatrix)[0].a0, a + 0x58);
    EXPECT_EQ(of(kMatrix)[0].a1, a + 0x04);
}

TEST_F(Hold, AttachingACharacterPlacesItAndGivesStateNine) {
    const uint32_t h = rec(1), a = rec(3);
    const uint32_t hp = give_part(1, 0x40, 2);
    const uint32_t p = give_part(3, 0x40, 0);
    set_byte(h + 0x61, 2);
    set_half(hp + 0x3C, 1);
    set_byte(hp + 0x31, 100);
    set_word(0x80148108u + 8, 0x80171000u);
    point(0x80171000u, 1, 30, -40, 50, 7);
    EXPECT_EQ(call_routine(0x800380B0u, a, h), 9u);
    EXPECT_EQ(half(p + 0x42), 9);
    EXPECT_EQ(sword(a + 0x18), 60);
    EXPECT_EQ(sword(a + 0x1C), -79);
    EXPECT_EQ(sword(a + 0x20), 100);
}

TEST_F(Hold, ThePointIsScaledByTheHoldersSize) {
    struct Case {
        uint8_t percent;
        int16_t x, y, z;
        int32_t wx, wy, wz;
    };
    const Case cases[] = {
        {100, 3, -3, 0, 6, -5, 0},     {50, 10, -10, 1, 15, -14, 2}, {40, 50, -50, 5, 70, -69, 7},
        {99, 50, 0, 0, 99, 0, 0},      {0, 100, -1, 1, 100, 0, 1},   {150, 10, -10, 100, 30, -29, 300},
    };
    const uint32_t h = rec(0), a = rec(9);
    const uint32_t hp = give_part(0, 0x40, 2);
    set_byte(h + 0x61, 0);
    set_word(0x80148108u, 0x80171000u);
    for (const Case& k : cases) {
        set_byte(hp + 0x31, k.percent);
        point(0x80171000u, 4, k.x, k.y, k.z, -2);
        set_half(hp + 0x3C, 4);
        EXPECT_EQ(call_routine(0x8003814Cu, a, h), 0xFFFFFFFEu);
        EXPECT_EQ(sword(a + 0x18), k.wx) << int(k.percent);
        EXPECT_EQ(sword(a + 0x1C), k.wy) << int(k.percent);
        EXPECT_EQ(sword(a + 0x20), k.wz) << int(k.percent);
    }
}

TEST_F(Hold, OnlyKind0ECharactersUseTheirOwnPointTable) {
    const uint32_t h = rec(2), a = rec(11);
    const uint32_t hp = give_part(2, 0x40, 2);
    set_byte(hp + 0x31, 100);
    set_byte(h + 0x61, 3);
    set_word(h + 0x50, 0x80173000u);
    set_word(0x80173000u + 0x1C + 12, 0x80174000u);  // own table, motion 3
    set_word(0x80148108u + 12, 0x80175000u);         // shared table, motion 3
    point(0x80174000u, 0, 1, 1, 1, 0x7FFF);
    point(0x80175000u, 0, 2, 2, 2, 0x1234);
    for (uint8_t kind : {0x0E, 0x00, 0xFE, 0x0F}) {
        set_byte(kCharSides + 24 * 2 + 0x15, kind);
        const uint32_t marker = call_routine(0x8003814Cu, a, h);
        EXPECT_EQ(marker, kind == 0x0E ? 0x7FFFu : 0x1234u) << int(kind);
        EXPECT_EQ(sword(a + 0x18), kind == 0x0E ? 2 : 4);
    }
}

TEST_F(Hold, ReleaseTurnsTheOffsetByTheHoldersHeading) {
    struct Case {
        uint16_t heading;
        int16_t ox, oy, oz;
        int32_t x, y, z;
    };
    const Case cases[] = {
        {0, 100, -50, 200, 1100, -50, 3200},
        {0x400, 100, 0, 0, 1000, 0, 2900},
        {0x800, 100, 7, 10, 900, 7, 2990},
        {0xF000, 0, 0, 0, 1000, 0, 3000},
    };
    for (uint32_t holder_state : {5u, 2u}) {
        for (const Case& k : cases) {
            calls.clear();
            const uint32_t h = rec(2), a = rec(25);
            const uint32_t hp = give_part(2, 0x40, static_cast<uint16_t>(holder_state));
            const uint32_t p = give_part(25, 3, 1);
            (void)hp;
            set_word(h + 0x18, 1000);
            set_word(h + 0x1C, 0);
            set_word(h + 0x20, 3000);
            set_half(h + 0x5A, k.heading);
            set_word(h + 0x78, a);
            set_word(a + 0x78, h);
            set_word(a + 0x18, 0xABCD0000u | static_cast<uint16_t>(k.ox));
            set_word(a + 0x1C, static_cast<uint32_t>(static_cast<int32_t>(k.oy)));
            set_word(a + 0x20, static_cast<uint32_t>(static_cast<int32_t>(k.oz)));
            set_word(p + 0x18, 0x1234ABCDu);
            for (uint32_t o : {0x24u, 0x28u, 0x2Cu}) set_word(p + o, 0x999);
            const uint32_t v0 = call_routine(0x80038294u, a, p);
            SCOPED_TRACE(testing::Message() << "heading " << k.heading);
            EXPECT_EQ(v0, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(k.heading))));
            EXPECT_EQ(sword(a + 0x18), k.x);
            EXPECT_EQ(sword(a + 0x1C), k.y);
            EXPECT_EQ(sword(a + 0x20), k.z);
            EXPECT_EQ(shalf(p + 0x1A), k.x);
            EXPECT_EQ(shalf(p + 0x22), k.z);
            EXPECT_EQ(half(p + 0x18), 0xABCD);  // the fraction stays
            for (uint32_t o : {0x24u, 0x28u, 0x2Cu}) EXPECT_EQ(word(p + o), 0u);
            EXPECT_EQ(half(a + 0x5A), static_cast<uint16_t>(k.heading + 0x400));
            EXPECT_EQ(word(a + 0x48), 0u);
            EXPECT_EQ(word(a + 0x78), 0u);
            EXPECT_EQ(word(h + 0x78), 0u);
            EXPECT_EQ(byte(a + 0x6D), 3);
            EXPECT_EQ(byte(a + 0x6E), 3);
            EXPECT_EQ(count(kAudio), holder_state == 5 ? 1 : 0);
            if (holder_state == 5) {
                EXPECT_EQ(of(kAudio)[0].a0, 0x1005u);
            }
        }
    }
}

// ---- Rival aiming -------------------------------------------------------------

class Aim : public Hold {
protected:
    static constexpr uint32_t kEntry0 = kDecisions;
    void SetUp() override {
        Hold::SetUp();
        for (uint32_t i = 0; i < 4; ++i) {
            give_part(i, 0x40, 1);
            set_half(kCharSides + 24 * i + 4, 100);
        }
        held = give_part(30, 3, 1);
        set_word(rec(0) + 0x78, rec(30));
        for (uint32_t n = 0; n < 4; ++n) set_half(0x800DB098u + 2 * n, static_cast<uint16_t>(0x20 << n));
        set_half(0x800CE624u, 0x0BEE);
        model(kHeadingTo, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading_answer; });
        model(kPadForAngle, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0x1000u << ((c.gpr[PSX_REG_A0] >> 10) & 3); });
        for (uint32_t i = 1; i < 4; ++i) at(i, 5000, 5000);
    }
    void at(uint32_t i, int32_t x, int32_t z) {
        set_word(rec(i) + 0x18, static_cast<uint32_t>(x));
        set_word(rec(i) + 0x20, static_cast<uint32_t>(z));
    }
    uint32_t held = 0, heading_answer = 0x100;
};

TEST_F(Aim, NothingHappensWithoutAHeldRecordThatGivesAiming) {
    struct Case {
        uint8_t never;
        bool holds, part;
        uint16_t flags;
        int16_t mode;  // expected decision mode
    };
    const Case cases[] = {{0x80, true, true, 0, 4}, {0, false, true, 0, 0}, {0, true, true, 1, 4}, {0, true, false, 0, 4}};
    for (const Case& k : cases) {
        set_byte(kEntry0 + 5, k.never);
        set_word(rec(0) + 0x78, k.holds ? rec(30) : 0);
        set_word(rec(30) + 0x54, k.part ? held : 0);
        set_half(held + 0x0E, k.flags);
        set_half(kEntry0 + 6, 4);
        set_word(kEntry0 + 0x0C, 0x11);
        set_word(kEntry0 + 0x10, 0x22);
        set_word(0x800CE6DCu, 0x5555);
        at(1, 10, 10);
        calls.clear();
        call_routine(0x80036AA0u, kEntry0, 0);
        EXPECT_EQ(shalf(kEntry0 + 6), k.mode);
        EXPECT_EQ(word(kEntry0 + 0x0C), 0x11u);
        EXPECT_EQ(word(kEntry0 + 0x10), 0x22u);
        EXPECT_EQ(word(0x800CE6DCu), 0x5555u);
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(Aim, TheLastCandidatesDistanceDecides) {
    struct Case {
        int32_t x1, x2, x3;  // along x from character 0 at the origin
        uint32_t rival;      // 0: no aiming
        uint32_t scratch;
    };
    const Case cases[] = {
        {63, 5000, 1095, 0, 1095u * 1095u},     // record 1 close, the last far
        {1095, 5000, 63, 3, 63u * 63u},         // the last close and nearest
        {900, 900, 5000, 0, 25000000u},
        {700, 700, 999, 1, 999u * 999u},        // equal distances: the lower
        {5000, 5000, 1000, 0, 1000000u},        // exactly 1000000: no
    };
    for (const Case& k : cases) {
        at(1, k.x1, 0);
        at(2, k.x2, 0);
        at(3, k.x3, 0);
        set_half(kEntry0 + 6, 0);
        calls.clear();
        call_routine(0x80036AA0u, kEntry0, 0);
        EXPECT_EQ(word(0x800CE6DCu), k.scratch);
        if (k.rival == 0) {
            EXPECT_EQ(count(kHeadingTo), 0);
            EXPECT_EQ(half(kEntry0 + 6), 0);
        } else {
            ASSERT_EQ(count(kHeadingTo), 1);
            EXPECT_EQ(of(kHeadingTo)[0].a1, rec(k.rival));
            EXPECT_EQ(half(kEntry0 + 6), 10);
        }
    }
    // 999 and 44: 999937, the last below the limit.
    at(1, 5000, 0);
    at(2, 5000, 0);
    at(3, 999, 44);
    call_routine(0x80036AA0u, kEntry0, 0);
    EXPECT_EQ(word(0x800CE6DCu), 999937u);
    EXPECT_EQ(half(kEntry0 + 6), 10);
}

TEST_F(Aim, SkippedCandidates) {
    at(1, 10, 0);
    at(2, 20, 0);
    at(3, 30, 0);
    set_half(kCharSides + 24 * 1 + 4, 0);     // no health
    set_word(rec(2) + 0x48, rec(1));          // held by someone
    set_word(rec(3) + 0x54, 0);               // not in use
    call_routine(0x80036AA0u, kEntry0, 0);
    EXPECT_EQ(count(kHeadingTo), 0);
    set_word(rec(3) + 0x54, kNodes);
    call_routine(0x80036AA0u, kEntry0, 0);
    ASSERT_EQ(count(kHeadingTo), 1);
    EXPECT_EQ(of(kHeadingTo)[0].a1, rec(3));
}

TEST_F(Aim, InFrontPressesBehindWithAnObjectTurnsAway) {
    struct Case {
        uint16_t heading;
        bool holds_character;
        uint32_t direction;
        bool pressed;
    };
    // The rival lies at heading 0x100 from character 0.
    const Case cases[] = {
        {0x100, false, 0x100, true},  {0x500, false, 0x100, true}, {0xD00, false, 0x100, true},
        {0x501, false, 0x900, false}, {0x900, false, 0x900, false}, {0x900, true, 0x100, true},
    };
    at(1, 50, 50);
    set_word(rec(3) + 0x54, 0);       // not in use: record 1 is the last candidate
    set_word(rec(2) + 0x48, rec(0));  // held: never a candidate
    for (const Case& k : cases) {
        set_half(rec(0) + 0x5A, k.heading);
        if (k.holds_character) {
            set_word(rec(0) + 0x78, rec(2));
        } else {
            set_word(rec(0) + 0x78, rec(30));
        }
        set_word(kEntry0 + 0x0C, 0x0001);
        set_word(kEntry0 + 0x10, 0x0002);
        calls.clear();
        call_routine(0x80036AA0u, kEntry0, 0);
        SCOPED_TRACE(testing::Message() << "heading " << k.heading);
        EXPECT_EQ(word(word(rec(0) + 0x54) + 0x5C), k.direction);
        ASSERT_EQ(count(kPadForAngle), 1);
        EXPECT_EQ(of(kPadForAngle)[0].a0, k.direction);
        const uint32_t dir_bits = 0x1000u << ((k.direction >> 10) & 3);
        EXPECT_EQ(word(kEntry0 + 0x0C), (k.pressed ? 0x20u : 0x0001u) | dir_bits);
        EXPECT_EQ(word(kEntry0 + 0x10), k.pressed ? 0x20u : 0x0002u);
        EXPECT_EQ(half(kEntry0 + 6), 10);
        EXPECT_EQ(half(kEntry0 + 8), 30);
        EXPECT_EQ(half(kEntry0 + 0x0A), 0x0BEE);
        EXPECT_EQ(half(rec(0) + 0x5A), k.heading);
    }
}

// ---- Steering ---------------------------------------------------------------------

TEST_F(Hold, TiltFollowsTheFlightOfTypeFourOnly) {
    struct Case {
        uint16_t type;
        uint32_t speed, vy;
        uint16_t angle;
    };
    const Case cases[] = {{3, 0x100000, 0, 0x0777}, {4, 0, 0x100000, 0x800}, {4, 0x100000, 0, 0x400}};
    for (const Case& k : cases) {
        const uint32_t p = give_part(15, k.type, 1);
        const uint32_t r = rec(15);
        set_word(r + 0x70, k.speed);
        set_word(p + 0x28, k.vy);
        set_halves(r + 0x58, {0x123, 0x456, 0x777});
        calls.clear();
        call_routine(0x80038F34u, r, p);
        EXPECT_EQ(half(r + 0x5C), k.angle);
        EXPECT_EQ(half(r + 0x58), k.type == 4 ? 0 : 0x123);
        EXPECT_EQ(half(r + 0x5A), 0x456);
        ASSERT_EQ(count(kMatrix), 1);
        EXPECT_EQ(of(kMatrix)[0].a0, r + 0x58);
    }
    set_half(rec(15) + 0x5C, 0xFF00);
    set_half(rec(15) + 0x5A, 0x999);
    call_routine(0x80038F88u, rec(15), 0, 0x200);
    EXPECT_EQ(half(rec(15) + 0x5C), 0x0100);
    EXPECT_EQ(half(rec(15) + 0x58), 0x400);
    EXPECT_EQ(half(rec(15) + 0x5A), 0);
}

TEST_F(Hold, SteeringCoversTheDistanceWhileTheObjectComesDown) {
    struct Case {
        int32_t x, y, z;  // object's integer position; the target is record 3 at (0, 0, 0)
        uint32_t max, vy;
    };
    const Case cases[] = {
        {300, -1600, 400, 0x1000000, 0x800000},  // t = 0x640000 / 0x800000 = 0 -> 0x7FFF
        {300, -0x1000, 400, 0x1000000, 0x10000}, // t = 0x1000
        {3000, -0x100, 0, 0x10000, 0x10000},     // limited
        {0, -0x800, 0, 0x1000000, 0x10000},      // straight above
        {-500, 0x400, 200, 0x1000000, 0x10000},  // negative steps
        {10, 0x100, 0, 0x1000000, 0x1000000},    // t = 0 again
    };
    for (const Case& k : cases) {
        const uint32_t p = give_part(20, 4, 1), r = rec(20);
        const uint32_t tp = give_part(3, 0x40, 1);
        set_word(tp + 0x18, 0);
        set_word(tp + 0x20, 0);
        set_word(p + 0x18, static_cast<uint32_t>(k.x) << 16);
        set_word(p + 0x1C, static_cast<uint32_t>(k.y) << 16);
        set_word(p + 0x20, static_cast<uint32_t>(k.z) << 16);
        ctx.gpr[1] = 0;
        call_routine(0x80039000u, r, 3, k.max, k.vy);
        // The overflow test after each divide loads at in a delay slot.
        EXPECT_EQ(ctx.gpr[1], 0x80000000u);
        const int32_t dist = static_cast<int32_t>(std::sqrt(static_cast<double>(k.x * k.x + k.z * k.z)));
        int32_t t = static_cast<int32_t>(-(static_cast<int64_t>(k.y) << 16) / static_cast<int32_t>(k.vy));
        int32_t t16 = static_cast<int16_t>(t);
        if (t16 == 0) t16 = 0x7FFF;
        int32_t s = (dist << 16) / t16;
        if (static_cast<int32_t>(k.max) < s) s = static_cast<int32_t>(k.max);
        const int32_t h = static_cast<int16_t>(trig::atan2(k.x << 16, k.z << 16));
        SCOPED_TRACE(testing::Message() << "x " << k.x << " y " << k.y);
        EXPECT_EQ(sword(r + 0x70), s);
        EXPECT_EQ(sword(r + 0x74), h);
        EXPECT_EQ(sword(p + 0x24), trig::sine(h) * -(s >> 12));
        EXPECT_EQ(word(p + 0x28), k.vy);
        EXPECT_EQ(sword(p + 0x2C), trig::cosine(h) * -(s >> 12));
        if (k.x == 0 && k.z == 0) {
            EXPECT_EQ(word(p + 0x24), 0u);
        }
    }
}

TEST_F(Hold, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        next_node = 0;
        calls.clear();
        std::vector<uint32_t> out;
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1, a2, a3);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
                out.push_back(ctx.gpr[PSX_REG_V0]);
            } else {
                out.push_back(call_routine(routine, a0, a1, a2, a3));
            }
        };
        const uint32_t hp = give_part(1, 0x40, 5);
        const uint32_t p = give_part(3, 0x40, 0);
        const uint32_t op = give_part(22, 4, 1);
        set_word(rec(1) + 0x18, 77);
        set_byte(hp + 0x31, 60);
        set_word(0x80148108u, 0x80171000u);
        point(0x80171000u, 0, 33, -44, 55, 1);
        set_half(rec(1) + 0x5A, 0x321);
        set_half(rec(3) + 0x5A, 0x123);
        set_word(rec(1) + 0x78, rec(3));
        run(0x800380B0u, rec(3), rec(1));
        run(0x80038294u, rec(3), p);
        set_word(op + 0x1C, 0xF8000000u);
        set_word(op + 0x18, 0x01000000u);
        run(0x80039000u, rec(22), 1, 0x1000000, 0x10000);
        run(0x80038F34u, rec(22), op);
        for (uint32_t r : {rec(1), rec(3), rec(22)})
            for (uint32_t o = 0; o < 0x80; o += 4) out.push_back(word(r + o));
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test
