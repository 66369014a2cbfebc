// The per-frame object update, the free record search and the sprite object
// spawner on synthetic records, with the handler tables pointing at
// recording stand-ins.
#include <random>

#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kTypeTable = 0x80079140u, kStateTable = 0x80079208u;
constexpr uint32_t kTypeRoutine = 0x801D0000u;   // + 0x100 x type
constexpr uint32_t kStateRoutine = 0x801C0000u;  // + 0x100 x state

class ObjectUpdate : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        for (uint32_t t = 0; t < 50; ++t) {
            set_word(kTypeTable + 4 * t, kTypeRoutine + 0x100 * t);
            model(kTypeRoutine + 0x100 * t, {});
        }
        for (uint32_t s = 7; s < 64; ++s) {
            set_word(kStateTable + 4 * s, kStateRoutine + 0x100 * s);
            model(kStateRoutine + 0x100 * s, {});
        }
    }
};

TEST_F(ObjectUpdate, WithoutPartsNothingRunsAndTheOwnerBytesClear) {
    for (uint32_t i = 4; i < 52; ++i) {
        set_word(rec(i) + 0x00, 0xA5A50000u + i);
        set_byte(rec(i) + 0x6D, 3);
        set_byte(rec(i) + 0x6E, 4);
    }
    const uint16_t low = half(0x42);
    set_half(0x42, 7);  // what the state read through part 0 finds
    call_routine(kUpdate);
    set_half(0x42, low);
    EXPECT_TRUE(calls.empty());
    for (uint32_t i = 4; i < 52; ++i) {
        EXPECT_EQ(byte(rec(i) + 0x6D), 0) << i;
        EXPECT_EQ(byte(rec(i) + 0x6E), 0) << i;
        EXPECT_EQ(word(rec(i)), 0xA5A50000u + i) << i;
    }
}

TEST_F(ObjectUpdate, TypeOrStateSelectsTheRoutineAndItsThirdArgument) {
    struct Case {
        uint16_t type, state, flags;
        uint32_t routine, a2;  // routine 0: none runs
    };
    const Case cases[] = {
        {0, 6, 0, kTypeRoutine, 0},
        {0, 9, 0, kTypeRoutine, 0},
        {3, 6, 0, kLanded, 3},
        {3, 7, 0, kStateRoutine + 0x700, 0x12345678u},
        {3, 0xFFFF, 0, kTypeRoutine + 0x300, 3},
        {3, 0x8000, 0, kTypeRoutine + 0x300, 3},
        {3, 5, 0, kTypeRoutine + 0x300, 3},
        {3, 0, 0x80, kTypeRoutine + 0x300, 3},
        {3, 0, 0x7F, 0, 0},
        {12, 40, 0, kStateRoutine + 0x2800, 0x12345678u},
    };
    for (const Case& k : cases) {
        calls.clear();
        const uint32_t p = give_part(10, k.type, k.state);
        set_half(p + 0x0E, k.flags);
        set_word(p + 0x5C, 0x12345678u);
        set_word(rec(10), 0xFFFFFFFFu);
        set_byte(rec(10) + 0x6D, 2);
        call_routine(kUpdate);
        SCOPED_TRACE(testing::Message() << "type " << k.type << " state " << k.state);
        if (k.routine == 0) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(byte(rec(10) + 0x6D), 0);
            EXPECT_EQ(word(rec(10)), 0xFFFFFFFFu);
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].target, k.routine);
        EXPECT_EQ(calls[0].a0, rec(10));
        EXPECT_EQ(calls[0].a1, p);
        EXPECT_EQ(calls[0].a2, k.a2);
        EXPECT_EQ(word(rec(10)), 0u);
        EXPECT_EQ(byte(rec(10) + 0x6D), 2);
        set_word(rec(10) + 0x54, 0);
    }
}

TEST_F(ObjectUpdate, RecordsFilledDuringThePassRunWhenTheScanReachesThem) {
    const uint32_t first = give_part(20, 2, 1);
    // Type 2's routine fills records 8 and 30 the first time it runs.
    bool filled = false;
    model(kTypeRoutine + 0x200, [&](CPUState&) {
        if (filled) return;
        filled = true;
        give_part(8, 4, 1);
        give_part(30, 4, 1);
    });
    call_routine(kUpdate);
    std::vector<uint32_t> order;
    for (const Call& c : calls) order.push_back(c.a0);
    EXPECT_EQ(order, (std::vector<uint32_t>{rec(20), rec(30)}));
    (void)first;
    calls.clear();
    call_routine(kUpdate);
    order.clear();
    for (const Call& c : calls) order.push_back(c.a0);
    EXPECT_EQ(order, (std::vector<uint32_t>{rec(8), rec(20), rec(30)}));
}

TEST_F(ObjectUpdate, ARoutineThatReleasesItsRecordStillLeavesTheBlockStale) {
    give_part(40, 5, 2);
    model(kTypeRoutine + 0x500, [this](CPUState& c) {
        set_word(c.gpr[PSX_REG_A0] + 0x54, 0);
        set_word(c.gpr[PSX_REG_A0], 0x1234u);
    });
    call_routine(kUpdate);
    EXPECT_EQ(word(rec(40)), 0u);
}

TEST_F(ObjectUpdate, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::mt19937 rng(7);
        next_node = 0;
        for (uint32_t i = 4; i < 52; ++i) {
            set_word(rec(i) + 0x54, 0);
            set_word(rec(i), 0xEEEEEEEEu);
            set_byte(rec(i) + 0x6D, 9);
            if (rng() % 3 == 0) continue;
            const uint32_t p = give_part(i, static_cast<uint16_t>(rng() % 6), static_cast<uint16_t>(rng() % 12));
            set_half(p + 0x0E, static_cast<uint16_t>(rng() & 0x80));
            set_word(p + 0x5C, rng());
        }
        calls.clear();
        if (switching) {
            const SwitchedCall s = switching_call(kUpdate);
            EXPECT_TRUE(s.returned) << s.fatal;
            EXPECT_FALSE(s.switches.empty());
        } else {
            call_routine(kUpdate);
        }
        std::vector<uint32_t> out;
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        for (uint32_t i = 4; i < 52; ++i) out.insert(out.end(), {word(rec(i)), byte(rec(i) + 0x6D)});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

// ---- Free record search -------------------------------------------------------

TEST_F(ObjectUpdate, FreeRecordSearchTakesTheFirstFreeObjectRecord) {
    struct Case {
        std::initializer_list<uint32_t> free;
        uint32_t v0, a0;
    };
    const Case cases[] = {
        {{}, 0, 48},
        {{51}, rec(51), 47},
        {{4, 9}, rec(4), 0},
        {{17, 33}, rec(17), 13},
    };
    for (const Case& k : cases) {
        fill_records(k.free);
        set_word(rec(0) + 0x54, 0);  // characters are never looked at
        EXPECT_EQ(call_routine(kFreeRecord), k.v0);
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], k.a0);
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], k.v0 ? k.v0 : 0x800DCB64u);
    }
}

// ---- Sprite spawner --------------------------------------------------------------

class SpriteSpawner : public ObjectsMachine {
protected:
    // Calls the spawner with the speeds on the guest stack.
    uint32_t spawn(uint32_t src, uint32_t code, uint32_t kind, uint32_t heading, uint32_t speed, uint32_t vy) {
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        set_word(sp + 0x10, speed);
        set_word(sp + 0x14, vy);
        return call_routine(kSpawnSprite, src, code, kind, heading);
    }
    void SetUp() override {
        ObjectsMachine::SetUp();
        src_part = give_part(2, 9, 4);
        set_halves(src_part + 0x1A, {-5});
        set_halves(src_part + 0x1E, {-300});
        set_halves(src_part + 0x22, {1234});
        set_byte(rec(2) + 0x6D, 3);
        set_byte(rec(2) + 0x6E, 1);
        set_half(0x800CE624u, 0x4321);
        set_word(0x80080B9Cu, 0xCAFE0001u);
    }
    uint32_t src_part = 0;
};

TEST_F(SpriteSpawner, FillsTheFirstFreeRecordByKind) {
    struct Case {
        uint32_t kind;
        uint16_t offset, height, radius, draw;
    };
    for (const Case& k : {Case{0, 0x240, 0x480, 0x240, 0x1000}, Case{4, 0x130, 0x260, 0x130, 0x1800}}) {
        fill_records({6, 7});
        calls.clear();
        const uint32_t r = spawn(rec(2), 0xF6, k.kind, 0x400, 0x00C00000u, 0);
        ASSERT_EQ(r, rec(6));
        const uint32_t p = word(r + 0x54);
        ASSERT_NE(p, 0u);
        EXPECT_EQ(half(p + 0x0C), 1);
        EXPECT_EQ(byte(r + 0x6D), 3);
        EXPECT_EQ(byte(r + 0x6E), 1);
        EXPECT_EQ(half(r + 0x64), k.offset);
        EXPECT_EQ(half(r + 0x66), k.height);
        EXPECT_EQ(half(r + 0x68), k.radius);
        EXPECT_EQ(half(kObjSides + 4 * 6), 0x64);
        EXPECT_EQ(half(kObjSides + 4 * 6 + 2), 0x1E);
        EXPECT_EQ(half(p + 0x12), 0x0034);
        EXPECT_EQ(byte(p + 0x30), 0x30);
        EXPECT_EQ(byte(p + 0x31), 0x18);
        EXPECT_EQ(byte(p + 0x08), 1);
        EXPECT_EQ(half(p + 0x10), 1);
        EXPECT_EQ(half(p + 0x14), 0x130);
        EXPECT_EQ(half(p + 0x16), 0xF6);
        for (uint32_t o : {0x09u, 0x0Au, 0x0Bu}) EXPECT_EQ(byte(p + o), 0x80);
        EXPECT_EQ(sword(r + 0x18), -5);
        EXPECT_EQ(sword(r + 0x1C), -300);
        EXPECT_EQ(sword(r + 0x20), 1234);
        EXPECT_EQ(shalf(p + 0x1E), -300);
        // Heading 0x400: sine 0x1000, cosine 0; k = -(0xC00000 >> 12) = -0xC00.
        EXPECT_EQ(sword(p + 0x24), -0xC00 * 0x1000);
        EXPECT_EQ(sword(p + 0x2C), 0);
        EXPECT_EQ(word(p + 0x28), 0u);
        EXPECT_EQ(word(p + 0x34), 0xCAFE0001u);
        EXPECT_EQ(word(p + 0x38), 0x80172000u + 0x10 * k.kind);
        EXPECT_EQ(half(p + 0x4A), k.draw);
        EXPECT_EQ(half(p + 0x0E), 0x12);
        EXPECT_EQ(half(p + 0x52), 0x4321);
        EXPECT_EQ(half(p + 0x44), 0xFFFF);
        EXPECT_EQ(half(p + 0x46), 0);
        EXPECT_EQ(half(p + 0x42), 4);
        ASSERT_EQ(count(kTpage), 1);
        EXPECT_EQ(of(kTpage)[0].a2, 0x240u);
        EXPECT_EQ(of(kTpage)[0].a3, 0x100u);
    }
}

TEST_F(SpriteSpawner, NoRecordOrNodeWritesNothing) {
    for (int no_node = 0; no_node < 2; ++no_node) {
        fill_records(no_node ? std::initializer_list<uint32_t>{12} : std::initializer_list<uint32_t>{});
        nodes_left = no_node ? 0 : 1000;
        const std::vector<uint8_t> before(ram + 0xDB000, ram + 0xDD000);
        calls.clear();
        EXPECT_EQ(spawn(rec(2), 0xFF, 0, 0, 0, 0), 0u);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
        EXPECT_EQ(count(kTpage), 0);
        EXPECT_EQ(count(kFirstNode), no_node);
    }
}

TEST_F(SpriteSpawner, TheSpeedShiftRoundsDown) {
    struct Case {
        uint32_t speed;
        int32_t k;
    };
    // Heading 0xC00: sine -0x1000, so the x speed is -0x1000 x k... negated.
    for (const Case& c : {Case{0, 0}, Case{0xFFF, 0}, Case{0xFFFFFFFFu, 1}, Case{0x2000, -2}}) {
        fill_records({5});
        const uint32_t r = spawn(rec(2), 0xF5, 0, 0xC00, c.speed, 0x777);
        const uint32_t p = word(r + 0x54);
        EXPECT_EQ(sword(p + 0x24), -0x1000 * c.k) << c.speed;
        EXPECT_EQ(word(p + 0x28), 0x777u);
    }
}

}  // namespace
}  // namespace Tamarind::test
