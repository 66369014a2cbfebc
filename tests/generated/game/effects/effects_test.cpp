// The game's sprite effects on synthetic guest memory: the node pool and
// its five chained lists laid out as the start-up leaves them, the real pool
// routines underneath, the handler table poked with the handlers' addresses,
// and the callees outside (arctangent, sine, cosine, random numbers, the
// scene lights, the shared shrink step) answered by models through the
// override hook.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "generated/game/game_machine.h"
#include "generated/game/node_pool.h"
#include "runtime/dispatch/guest_calls.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHeads = 0x800EAD00u, kHead3 = 0x800EAF64u, kHead4 = 0x800EB030u;
constexpr uint32_t kFreeHead = 0x8010ED2Cu, kNode = 0xCC, kHandlerTable = 0x800792F4u;
constexpr uint32_t kRunner = 0x80043EB8u, kRandom = 0x800586C8u;
constexpr uint32_t kLights = 0x80016078u, kShrinkStep = 0x80039C70u;
constexpr uint32_t kTake = 0x80013BF8u, kRelease = 0x80013C90u;
constexpr uint32_t kFixed = 0x80043F24u, kTriple = 0x80044004u, kAttach = 0x80044230u, kFollow = 0x800446E8u;
constexpr uint32_t kShrinking = 0x800448E0u, kDrift = 0x80044C54u, kSpan = 0x80044E34u, kSolid = 0x8004510Cu;
constexpr uint32_t kLight = 0x800453D8u, kContact = 0x80044A78u;
constexpr uint32_t kHandlers[9] = {0,           0x800441F0u, 0x80044318u, 0x80044824u, 0x80044A50u,
                                   0x80044D34u, 0x80044F60u, 0x800451E8u, 0x80045410u};
constexpr uint32_t kRecords = 0x800DB164u, kSides = 0x800DCB64u, kNestedReturn = 0x80FE4030u;
constexpr uint32_t rec(uint32_t i) { return kRecords + 0x80 * i; }
constexpr uint32_t node(uint32_t i) { return kFreeHead + kNode * i; }  // pool node i = 1..191

class Effects : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        lay_out_pool();
        for (uint32_t t = 1; t <= 8; ++t) set_word(kHandlerTable + 4 * t, kHandlers[t]);
        stub(kRandom, [this](CPUState& c) {
            ++random_calls;
            uint32_t v = 0x1234;
            if (!randoms.empty()) {
                v = randoms.front();
                randoms.pop_front();
            }
            c.gpr[PSX_REG_V0] = v;
        });
        trig::stand_in_angle_routines(
            [this](uint32_t at, auto answer) { stub(at, [answer](CPUState& c) { answer(c); }); });
        stub(kLights, [this](CPUState& c) {
            lights.push_back({c.gpr[PSX_REG_A0], byte(0x800CE514u), byte(0x800CE515u), byte(0x800CE516u)});
        });
        // The shared shrink step as its description gives it (record 0 here).
        stub(kShrinkStep, [this](CPUState& c) {
            const uint32_t n = c.gpr[PSX_REG_A1];
            const int32_t step = static_cast<int32_t>(c.gpr[PSX_REG_A2]);
            const uint32_t w = byte(n + 0x30);
            if (step < static_cast<int32_t>(w)) {
                const uint8_t nw = static_cast<uint8_t>(w - step);
                set_byte(n + 0x30, nw);
                set_byte(n + 0x31, nw >> 1);
                const uint8_t q = static_cast<uint8_t>(nw / 3 + 0x40);
                for (uint32_t o : {0x0Bu, 0x0Au, 0x09u}) set_byte(n + o, q);
            } else {
                nested_call(c, kRelease, n);
            }
        });
        set_word(0x80080754u, 0x80170000u);
        set_word(0x80080758u, 0x80170100u);
        set_word(0x80080B9Cu, 0x80170200u);
        set_word(0x80080BA0u, 0x80170300u);
        for (uint32_t k = 0; k < 12; ++k) {
            set_word(0x80170100u + 4 * k, 0x80171000u + 0x10 * k);
            set_word(0x80170300u + 4 * k, 0x80172000u + 0x10 * k);
        }
        for (uint32_t t = 0; t < 16; ++t) set_byte(0x8007888Cu + t, static_cast<uint8_t>(0x10 + 4 * t));
    }

    // The pool as the start-up leaves it: five head records chained, the
    // 191 nodes on the free list in address order.
    void lay_out_pool() {
        lay_out_node_pool([this](uint32_t a, uint32_t v) { set_word(a, v); },
                          [this](uint32_t a, uint16_t v) { set_half(a, v); });
    }
    // The nodes of list 3 in chain order.
    std::vector<uint32_t> list3() const {
        std::vector<uint32_t> out;
        for (uint32_t a = word(kHead3 + 4); a != kHead4 && a != 0 && out.size() < 200; a = word(a + 4))
            out.push_back(a);
        return out;
    }
    uint32_t free_count() const {
        uint32_t n = 0;
        for (uint32_t a = word(kFreeHead + 4); a != 0 && n < 300; a = word(a + 4)) ++n;
        return n;
    }
    // A guest routine called with a0 from inside a stand-in, the registers
    // kept; its v0.
    static uint32_t nested_call(CPUState& c, uint32_t routine, uint32_t a0) {
        uint32_t saved[32];
        std::memcpy(saved, c.gpr, sizeof saved);
        c.gpr[PSX_REG_A0] = a0;
        c.gpr[PSX_REG_RA] = kNestedReturn;
        psx_dispatch_call(&c, routine, kNestedReturn);
        const uint32_t v0 = c.gpr[PSX_REG_V0];
        std::memcpy(c.gpr, saved, sizeof saved);
        return v0;
    }
    // A record at (x, y, z) with a first part of kind `kind`.
    uint32_t place(uint32_t i, int16_t x, int16_t y, int16_t z, uint32_t part, uint16_t kind = 3) {
        const uint32_t r = rec(i);
        set_word(r + 0x18, static_cast<uint32_t>(static_cast<int32_t>(x)) | 0x7FFF0000u);
        set_word(r + 0x1C, static_cast<uint32_t>(static_cast<int32_t>(y)));
        set_word(r + 0x20, static_cast<uint32_t>(static_cast<int32_t>(z)));
        set_word(r + 0x54, part);
        set_byte(r + 0x60, static_cast<uint8_t>(i));
        if (part) set_half(part + 0x0C, kind);
        return r;
    }
    uint32_t run_effects() { return call_routine(kRunner); }

    struct Light {
        uint32_t block, r, g, b;
        bool operator==(const Light&) const = default;
    };
    std::deque<uint32_t> randoms;
    int random_calls = 0;
    std::vector<Light> lights;
    static constexpr uint32_t kPart = 0x80160000u, kPart2 = 0x80160100u;
};

// ---- Pool and lists ---------------------------------------------------------------

TEST_F(Effects, PoolTakesAllThenNothingAndReusesLastFreedFirst) {
    std::vector<uint32_t> taken;
    for (int i = 0; i < 191; ++i) taken.push_back(call_routine(kLight));
    EXPECT_EQ(taken.front(), 0x10u);
    EXPECT_EQ(list3().size(), 191u);
    EXPECT_EQ(word(kFreeHead + 4), 0u);
    const std::vector<uint8_t> before(ram, ram + 0x200000);
    EXPECT_EQ(call_routine(kLight), 8u) << "an empty pool";
    size_t changed = 0;
    for (uint32_t a = 0x0E0000; a < 0x120000; ++a) changed += before[a] != ram[a];
    EXPECT_EQ(changed, 0u);
    const std::vector<uint32_t> nodes = list3();
    ctx.gpr[PSX_REG_A0] = nodes[10];
    call_routine(kRelease, nodes[10]);
    call_routine(kRelease, nodes[20]);
    EXPECT_EQ(call_routine(kTake, 3), nodes[20]) << "last in, first out";
    EXPECT_EQ(call_routine(kTake, 3), nodes[10]);
    EXPECT_EQ(word(kHead3 + 4), nodes[0]);
    EXPECT_EQ(word(kHead3), nodes[10]) << "the last of list 3";
    EXPECT_EQ(word(nodes[10] + 4), kHead4) << "heads stay linked";
    EXPECT_EQ(word(kHeads + 2 * kNode + 4), kHead3);
}

// ---- Spawners -------------------------------------------------------------------

TEST_F(Effects, SpawnerFieldsByMember) {
    const uint32_t r = place(6, 100, -50, 200, kPart, 5);
    set_half(r + 0x66, 0x41);
    set_half(r + 0x68, 30);
    set_word(r + 0x78, place(7, 1, 2, 3, kPart2, 9));
    set_byte(kPart + 0x30, 0x30);
    struct Case {
        uint32_t routine, row, variant, result_type;
        uint16_t page, flags, bias, semi, palette_row;
        uint8_t w, h;
        int y;
        uint32_t sets, script;
    } cases[] = {
        {kFixed, 0, 0, 1, 0x39, 0x1000, 0, 1, 0xF0, 0x18, 0x0C, -50 - 0x100, 0x80170000u, 0x80171000u},
        {kAttach, 0xF3, 2, 2, 0x39, 0x1800, 0x80, 1, 0xF3, 0, 0, 0, 0x80170200u, 0x80172020u},
        {kFollow, 0xF9, 1, 3, 0x59, 0x1000, 0x80, 1, 0xF9, 0x24, 0x12, -50, 0x80170200u, 0x80172010u},
        {kFollow, 0x100F9, 1, 3, 0x39, 0x1800, 0x80, 1, 0xF9, 0x24, 0x12, -50, 0x80170200u, 0x80172010u},
        {kShrinking, 0x100F9, 1, 4, 0x59, 0x1000, 0x80, 1, 0xF9, 0x30, 0x18, -50, 0x80170200u, 0x80172010u},
        {kShrinking, 0xF4, 0, 4, 0x39, 0x1800, 0x80, 1, 0xF4, 0x18, 0x0C, -50, 0x80170200u, 0x80172000u},
        {kDrift, 0, 0, 5, 0x39, 0x1000, 0, 1, 0xF0, 8, 4, -50, 0x80170000u, 0x80171030u},
        {kSpan, 0xF9, 5, 6, 0x59, 0x1000, 0x80, 1, 0xF9, 0x10, 8, -50 - 0x20, 0x80170200u, 0x80172050u},
        {kSolid, 0, 0, 7, 0x39, 0x1000, 0x80, 0, 0xF0, 0x30, 0x18, -50, 0x80170200u, 0x80172090u},
    };
    for (const Case& c : cases) {
        lay_out_pool();
        set_half(node(1) + 0x4A, 0x4000);  // a taken node's model flag: cleared by some members
        const uint32_t v0 = call_routine(c.routine, r, c.row, c.variant);
        const uint32_t n = node(1);
        ASSERT_EQ(list3(), std::vector<uint32_t>{n}) << std::hex << c.routine;
        EXPECT_EQ(half(n + 0x0C), c.result_type);
        const bool returns_type = c.routine == kFollow || c.routine == kSpan || c.routine == kSolid;
        EXPECT_EQ(v0, returns_type ? c.result_type : n);
        EXPECT_EQ(half(n + 0x12), c.page) << std::hex << c.routine << " row " << c.row;
        const bool clears_model = c.routine == kFollow || c.routine == kSpan || c.routine == kSolid;
        EXPECT_EQ(half(n + 0x4A), c.flags | (clears_model ? 0 : 0x4000));
        EXPECT_EQ(byte(n + 0x08), c.bias);
        EXPECT_EQ(half(n + 0x10), c.semi);
        EXPECT_EQ(half(n + 0x14), 0x130u);
        EXPECT_EQ(half(n + 0x16), c.palette_row);
        EXPECT_EQ(byte(n + 0x30), c.w);
        EXPECT_EQ(byte(n + 0x31), c.h);
        EXPECT_EQ(word(n + 0x34), c.sets);
        EXPECT_EQ(word(n + 0x38), c.script);
        if (c.routine != kAttach) {
            EXPECT_EQ(half(n + 0x1A), 100u);
            EXPECT_EQ(static_cast<int16_t>(half(n + 0x1E)), c.y);
            EXPECT_EQ(half(n + 0x22), 200u);
        }
        if (c.routine == kAttach) {
            EXPECT_EQ(word(n + 0x58), r);
            EXPECT_EQ(word(n + 0x60), 0x10u + 4 * 9) << "the size of the made-at record's part kind";
        }
        if (c.routine == kFollow || c.routine == kSpan || c.routine == kSolid) {
            EXPECT_EQ(word(n + 0x4C), r);
        }
        if (c.routine == kShrinking) {
            EXPECT_EQ(half(n + 0x52), 4u);
        }
    }
}

TEST_F(Effects, ShrinkingEffectOnCharactersAndModelParts) {
    struct Case {
        uint32_t record;
        uint16_t part_flags;
        uint8_t part_size;
        uint32_t variant;
        uint8_t w;
        int y;
        uint16_t step;
    } cases[] = {
        {0, 0, 0x30, 0, 0x18, -0x200, 1}, {1, 0, 0x30, 1, 0x30, -0x200, 1},
        {8, 0x4000, 0x30, 0, 0x20, 0, 4},  {8, 0x4000, 0x30, 3, 0x20, 0, 4},
    };
    for (const Case& c : cases) {
        lay_out_pool();
        const uint32_t r = place(c.record, 5, 0, 7, kPart);
        set_half(kPart + 0x4A, c.part_flags);
        set_byte(kPart + 0x30, c.part_size);
        const uint32_t n = call_routine(kShrinking, r, 0xF0, c.variant);
        EXPECT_EQ(byte(n + 0x30), c.w) << c.record << " variant " << c.variant;
        EXPECT_EQ(byte(n + 0x31), c.w >> 1);
        EXPECT_EQ(static_cast<int16_t>(half(n + 0x1E)), c.y);
        EXPECT_EQ(half(n + 0x52), c.step);
    }
}

TEST_F(Effects, TripleEffectAndExhaustedPools) {
    const uint32_t r = place(9, 300, 40, -20, kPart);
    set_half(r + 0x68, 25);
    EXPECT_EQ(call_routine(kTriple, r), node(3));
    const std::vector<uint32_t> l = list3();
    ASSERT_EQ(l, (std::vector<uint32_t>{node(1), node(2), node(3)}));
    EXPECT_EQ(half(node(1) + 0x1A), 275u);
    EXPECT_EQ(half(node(1) + 0x1E), 0u);
    EXPECT_EQ(word(node(1) + 0x38), 0x80171010u);
    for (uint32_t off = 8; off < kNode; off += 2) {
        if (off != 0x1A) {
            EXPECT_EQ(half(node(2) + off), half(node(1) + off)) << std::hex << off;
        }
    }
    EXPECT_EQ(half(node(2) + 0x1A), 325u);
    EXPECT_EQ(half(node(3) + 0x1E), static_cast<uint16_t>(40 - 0x100));
    EXPECT_EQ(word(node(3) + 0x38), 0x80171000u);

    struct Case {
        uint32_t routine, result;
    } cases[] = {{kFixed, 0},   {kTriple, 0}, {kAttach, 0}, {kFollow, 0xF9}, {kShrinking, 0},
                 {kDrift, 0},   {kSpan, 0xF9}, {kSolid, 0x39}, {kLight, 8}, {kContact, 0}};
    for (const Case& c : cases) {
        lay_out_pool();
        set_word(kFreeHead + 4, 0);
        random_calls = 0;
        const std::vector<uint8_t> before(ram + 0xDB000, ram + 0x120000);
        EXPECT_EQ(call_routine(c.routine, r, 0xF3, 1, rec(10)), c.result) << std::hex << c.routine;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000)) << std::hex << c.routine;
        EXPECT_EQ(random_calls, 0);
    }
}

TEST_F(Effects, ContactPointAndRandomRow) {
    struct Case {
        int16_t ax, az, bx, bz, radius;
        int16_t ay, a64, a66, by, b64, b66;
        uint32_t random;
        int x, y, z;
        uint16_t row;
    } cases[] = {
        {0, 0, 100, 0, 40, 0, 0, 100, 0, 0, 50, 1, 40, -25, 0, 0xF4},
        {10, 10, 10, 10, 0, 0, 0, 10, -20, 0, 10, 2, 10, -15, 10, 0xF2},
        {0, 0, 0, 100, 30, 0, 0, 10, -100, 0, 10, 3, 0, -55, 30, 0xF4},  // spans apart
    };
    for (const Case& c : cases) {
        lay_out_pool();
        const uint32_t a = place(4, c.ax, c.ay, c.az, kPart), b = place(5, c.bx, c.by, c.bz, kPart2);
        set_half(a + 0x64, static_cast<uint16_t>(c.a64));
        set_half(a + 0x66, static_cast<uint16_t>(c.a66));
        set_half(a + 0x68, static_cast<uint16_t>(c.radius));
        set_half(b + 0x64, static_cast<uint16_t>(c.b64));
        set_half(b + 0x66, static_cast<uint16_t>(c.b66));
        randoms = {c.random};
        random_calls = 0;
        EXPECT_EQ(call_routine(kContact, a, b), 0x1800u);
        const uint32_t n = node(1);
        EXPECT_EQ(random_calls, 1);
        EXPECT_EQ(static_cast<int16_t>(half(n + 0x1A)), c.x);
        EXPECT_EQ(static_cast<int16_t>(half(n + 0x1E)), c.y);
        EXPECT_EQ(static_cast<int16_t>(half(n + 0x22)), c.z);
        EXPECT_EQ(half(n + 0x16), c.row);
        EXPECT_EQ(half(n + 0x0C), 1u);
        EXPECT_EQ(word(n + 0x38), 0x80171020u);
        EXPECT_EQ(byte(n + 0x08), 1u);
        EXPECT_EQ(byte(n + 0x30), 0x30u);
    }
}

// ---- Runner --------------------------------------------------------------------------

TEST_F(Effects, RunnerWalksFromHeadThreeToTheChainsEnd) {
    std::vector<uint32_t> seen;
    for (uint32_t t = 1; t <= 8; ++t) stub(kHandlers[t], [&seen](CPUState& c) { seen.push_back(c.gpr[PSX_REG_A0]); });
    run_effects();
    EXPECT_TRUE(seen.empty()) << "heads 3 and 4 have type 0";
    for (int i = 0; i < 4; ++i) call_routine(kTake, 3);
    call_routine(kTake, 4);
    set_half(node(1) + 0x0C, 2);
    set_half(node(3) + 0x0C, 5);
    set_half(node(4) + 0x0C, 8);
    set_half(node(5) + 0x0C, 1);  // on list 4: the walk goes on past list 3
    run_effects();
    EXPECT_EQ(seen, (std::vector<uint32_t>{node(1), node(3), node(4), node(5)}));
}

TEST_F(Effects, HandlersFreeTheirOwnNodeOrAddBehindTheLast) {
    for (int i = 0; i < 3; ++i) call_routine(kTake, 3);
    for (int i = 1; i <= 3; ++i) set_half(node(i) + 0x0C, 1);
    std::vector<uint32_t> seen;
    bool added = false;
    stub(kHandlers[1], [&](CPUState& c) {
        const uint32_t n = c.gpr[PSX_REG_A0];
        seen.push_back(n);
        if (n == node(2) && !added) nested_call(c, kRelease, n);  // frees itself
        if (n == node(3) && !added) {  // the last of list 3 adds a node: it waits a call
            added = true;
            set_half(nested_call(c, kTake, 3) + 0x0C, 1);
        }
    });
    run_effects();
    EXPECT_EQ(seen, (std::vector<uint32_t>{node(1), node(2), node(3)}));
    seen.clear();
    run_effects();
    EXPECT_EQ(seen, (std::vector<uint32_t>{node(1), node(3), node(2)})) << "the freed node came back last";
    // A node that refuses release stays and is handled again.
    set_half(node(1) + 0x4A, 0x8000);
    call_routine(kRelease, node(1));
    seen.clear();
    run_effects();
    EXPECT_EQ(seen.front(), node(1));
}

// ---- Handlers -----------------------------------------------------------------------

TEST_F(Effects, FollowingHandlersEndByTheirRecordsPart) {
    struct Case {
        uint32_t spawner;
        int16_t state;
        uint16_t part_flags;
        int32_t part68;
        bool freed, scales_copied;
    } cases[] = {
        {kFollow, 6, 0, 0, true, false},       {kFollow, 7, 0x4000, 0, false, false},
        {kFollow, 7, 0, 0, false, true},       {kFollow, 30, 0, -1, true, false},
        {kSolid, 0x18, 0, 0, false, false},    {kSolid, 0x17, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        lay_out_pool();
        const uint32_t r = place(12, 10, 20, 30, kPart);
        set_half(kPart + 0x42, static_cast<uint16_t>(c.state));
        set_half(kPart + 0x4A, c.part_flags);
        set_word(kPart + 0x68, static_cast<uint32_t>(c.part68));
        set_byte(kPart + 0x30, 0x44);
        set_byte(kPart + 0x31, 0x21);
        call_routine(c.spawner, r, 0xF0, 0);
        const uint32_t n = node(1);
        const uint8_t w = byte(n + 0x30);
        set_word(r + 0x18, 111);
        run_effects();
        EXPECT_EQ(list3().empty(), c.freed) << std::hex << c.spawner << " state " << c.state;
        if (c.freed) continue;
        EXPECT_EQ(half(n + 0x1A), 111u);
        EXPECT_EQ(byte(n + 0x30), c.scales_copied ? 0x44u : w);
    }
}

TEST_F(Effects, SpanEffectGrowsPulsesAndShrinks) {
    const uint32_t r = place(14, 0, 100, 0, kPart);
    set_half(r + 0x66, 0x41);
    set_half(kPart + 0x42, 20);
    set_byte(kSides + 24 * 14 + 0x15, 0x0E);
    call_routine(kSpan, r, 0xF0, 0);
    const uint32_t n = node(1);
    set_byte(n + 0x30, 0);
    std::vector<int> widths;
    for (int f = 0; f < 13; ++f) {
        run_effects();
        widths.push_back(byte(n + 0x30));
    }
    EXPECT_EQ(widths, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 96}));
    EXPECT_EQ(half(n + 0x42), 1u);
    EXPECT_EQ(static_cast<int16_t>(half(n + 0x1E)), 100 - 0x20);
    run_effects();
    EXPECT_EQ(half(n + 0x50), 1u);
    EXPECT_EQ(byte(n + 0x30), static_cast<uint32_t>(0x60 + (trig::sine(256) >> 8)));
    EXPECT_EQ(half(n + 0x42), 1u) << "type byte 14 with the part alive: the pulse goes on";
    set_word(kPart + 0x68, 0xFFFFFFFFu);
    run_effects();
    EXPECT_EQ(half(n + 0x42), 2u);
    set_byte(n + 0x30, 0x60);
    int frames = 0;
    while (!list3().empty() && frames < 40) {
        run_effects();
        ++frames;
    }
    EXPECT_EQ(frames, 21) << "0x5C, 0x58, ... freed at 0x0C";
}

TEST_F(Effects, AttachmentPointRidesTheMotionTable) {
    const uint32_t r = place(16, 1000, 500, 2000, kPart);
    set_word(r + 0x78, r);
    set_byte(r + 0x61, 4);
    set_half(r + 0x5A, 0);
    set_half(kPart + 0x3C, 2);
    set_half(kPart + 0x42, 30);
    set_byte(kPart + 0x31, 100);
    set_word(0x80148108u + 16, 0x80173000u);
    set_halves(0x80173000u + 16, {100, -100, 0, 0});
    call_routine(kAttach, r, 0xF0, 0);
    const uint32_t n = node(1);
    set_word(n + 0x60, 0x40);
    ctx.hi = ctx.lo = 0xDEADBEEFu;
    run_effects();
    // The turned point's products go through the multiply unit after the
    // point's scaling: the last, z's 0 x cosine, is what hi and lo keep.
    EXPECT_EQ(ctx.lo, 0u);
    EXPECT_EQ(ctx.hi, 0u);
    EXPECT_EQ(byte(n + 0x30), 8u);
    EXPECT_EQ(byte(n + 0x31), 4u);
    EXPECT_EQ(half(n + 0x1A), 1200u);
    EXPECT_EQ(static_cast<int16_t>(half(n + 0x1E)), 500 - 199);
    EXPECT_EQ(half(n + 0x22), 2000u);
    set_half(r + 0x5A, 0x400);  // a quarter turn: x moves by oz, z by -ox
    set_byte(kPart + 0x31, 40);   // becomes 70
    run_effects();
    EXPECT_EQ(half(n + 0x1A), 1000u);
    EXPECT_EQ(half(n + 0x22), static_cast<uint16_t>(2000 - 140));
    set_half(0x80173000u + 16 + 6, 0x7FFF);
    run_effects();
    EXPECT_TRUE(list3().empty());
    lay_out_pool();
    set_byte(r + 0x61, 0x1B);
    call_routine(kAttach, r, 0xF0, 0);
    run_effects();
    EXPECT_TRUE(list3().empty()) << "motion 0x1B";
}

TEST_F(Effects, DriftShrinkAndScriptHandlers) {
    const uint32_t r = place(20, 0, 0, 0, kPart);
    set_word(r + 0x70, 0x600000);
    set_word(0x800DB100u, r);
    call_routine(kDrift, place(21, 100, 0, 0, kPart2), 0, 0);
    const uint32_t n = node(1);
    int frames = 0;
    while (!list3().empty() && frames < 40) {
        run_effects();
        ++frames;
    }
    EXPECT_EQ(frames, 16);

    lay_out_pool();
    set_half(kPart2 + 0x4A, 0);
    set_byte(kPart2 + 0x30, 0x30);
    call_routine(kShrinking, rec(21), 0xF0, 1);
    std::vector<int> widths;
    while (!list3().empty() && widths.size() < 20) {
        run_effects();
        widths.push_back(byte(n + 0x30));
    }
    EXPECT_EQ(widths, (std::vector<int>{0x2C, 0x28, 0x24, 0x20, 0x1C, 0x18, 0x14, 0x10, 0x0C, 8, 4, 0}));

    lay_out_pool();
    call_routine(kFixed, rec(21));
    set_halves(0x80171000u, {3, 4, 5, 6, -1, 0});
    run_effects();
    EXPECT_EQ(list3().size(), 1u);
    set_half(n + 0x3C, 2);
    run_effects();
    EXPECT_TRUE(list3().empty()) << "the end mark at the current index";
}

TEST_F(Effects, FlashingLightPattern) {
    struct Case {
        uint16_t counter, end;
        std::deque<uint32_t> randoms;
        uint32_t value;
        int randoms_drawn;
        bool freed;
    } cases[] = {{0x101, 0, {}, 0xFF, 0, false}, {0x100, 0, {}, 0, 0, false}, {0x1F3, 0, {4}, 0, 1, false},
                 {0x1F3, 0, {5}, 0xFF, 1, false}, {0x20, 0, {}, 0, 0, false}, {5, 2, {}, 0xFF, 0, true}};
    for (const Case& c : cases) {
        lay_out_pool();
        call_routine(kLight);
        set_half(node(1) + 0x50, c.counter);
        set_half(0x800DB0CCu, c.end);
        randoms = c.randoms;
        random_calls = 0;
        lights.clear();
        run_effects();
        EXPECT_EQ(random_calls, c.randoms_drawn) << std::hex << c.counter;
        ASSERT_EQ(lights.size(), c.freed ? 2u : 1u);
        EXPECT_EQ(lights[0], (Light{0x800CE4A8u, c.value, c.value, c.value}));
        EXPECT_EQ(word(0x800CE51Cu), 100u);
        EXPECT_EQ(list3().empty(), c.freed);
        if (c.freed) {
            EXPECT_EQ(lights[1], (Light{0x800CE4A8u, 0, 0, 0}));
        }
        if (!c.freed) {
            EXPECT_EQ(half(node(1) + 0x50), static_cast<uint16_t>(c.counter + 1));
        }
    }
}

// ---- Resuming and random nodes -----------------------------------------------------

// Every spawner and a runner pass over one node of each type give the same
// memory when every interrupt check switches away and back.
TEST_F(Effects, EveryCheckResumesToTheSameResult) {
    const uint32_t r = place(22, 50, 60, 70, kPart, 4);
    set_word(r + 0x78, r);
    set_half(r + 0x66, 0x20);
    set_half(r + 0x68, 12);
    set_word(r + 0x70, 0x12345);
    set_word(0x800DB100u, r);
    set_half(kPart + 0x42, 0x18);
    set_byte(kPart + 0x30, 0x22);
    set_word(0x80148108u, 0x80173000u);
    set_halves(0x80173000u, {10, 20, 30, 0});
    const uint32_t b = place(23, -40, 5, 90, kPart2);
    const uint32_t spawners[] = {kFixed, kTriple, kAttach, kFollow, kShrinking, kDrift, kSpan, kSolid, kLight};
    auto scenario = [&](bool switching) {
        lay_out_pool();
        randoms = {7, 6, 5};
        std::vector<uint32_t> results;
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2) {
            if (!switching) return call_routine(routine, a0, a1, a2);
            const SwitchedCall s = switching_call(routine, a0, a1, a2);
            EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            return ctx.gpr[PSX_REG_V0];
        };
        for (uint32_t s : spawners) results.push_back(run(s, r, 0xF2, 1));
        results.push_back(run(kContact, r, b, 0));
        set_half(0x800DB0CCu, 2);
        for (int f = 0; f < 3; ++f) results.push_back(run(kRunner, 0, 0, 0));
        results.push_back(free_count());
        return std::make_pair(results, std::vector<uint8_t>(ram + 0xEA000, ram + 0x120000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Effects, RandomNodesNeverFaultTheHost) {
    std::mt19937 rng(0x3659);
    for (int round = 0; round < 20; ++round) {
        lay_out_pool();
        for (int i = 0; i < 12; ++i) call_routine(kTake, 3);
        for (uint32_t i = 1; i <= 12; ++i)
            for (uint32_t off = 8; off < kNode; ++off) set_byte(node(i) + off, static_cast<uint8_t>(rng()));
        for (uint32_t i = 1; i <= 12; ++i) {
            set_half(node(i) + 0x0C, static_cast<uint16_t>(rng() % 9));
            set_half(node(i) + 0x4A, static_cast<uint16_t>(rng() & 0x7FFF));
        }
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        set_word(0x800DB100u, rec(rng() % 52));
        run_effects();
        run_effects();
        EXPECT_LE(list3().size(), 12u);
    }
}

}  // namespace
}  // namespace Tamarind::test
