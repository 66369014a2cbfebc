// Debris pieces and the objects that break, ride and are collected, on
// synthetic guest memory: the records and their side data, the kind and
// collection tables poked with the routines' addresses, and every callee
// outside (free record, part node, record release, random numbers, trig,
// texture page, audio, collision scans, hand-over, binding) answered by a
// model through the override hook, each call logged.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "generated/game/game_machine.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kRecords = 0x800DB164u, kSideTable = 0x800DCBB4u, kSides = 0x800DCB64u;
constexpr uint32_t kBreakUp = 0x80042E20u, kThrow = 0x80042EE8u, kDispatch = 0x80043208u;
constexpr uint32_t kShrink = 0x80043C60u, kGrow = 0x80043280u, kFlash = 0x80043428u, kBounce = 0x800435D8u;
constexpr uint32_t kSettle = 0x8004382Cu, kAimedBounce = 0x800439C4u, kCollect = 0x80043CB8u;
constexpr uint32_t kFromBlock = 0x8004524Cu, kCarried = 0x8004531Cu, kToSprite = 0x80044590u;
constexpr uint32_t kCollectors[5] = {0x80043D28u, 0x80043D64u, 0x80043DC4u, 0x80043E24u, 0x80043E80u};
constexpr uint32_t kFreeRecord = 0x80038FC8u, kFirstNode = 0x8002F948u, kRelease = 0x8002F88Cu;
constexpr uint32_t kRandom = 0x800586C8u;
constexpr uint32_t kTpage = 0x8005C484u, kAudio = 0x80024ECCu, kScanPush = 0x80030920u, kScan = 0x80030858u;
constexpr uint32_t kPush = 0x800301D4u, kNearest = 0x8002C174u, kHandover = 0x80042458u, kBind = 0x8002F4CCu;
constexpr uint32_t kMotion = 0x8002F660u, kMatrix = 0x800632E0u, kEffectAt = 0x80043F24u;
constexpr uint32_t kNodes = 0x80150000u;
constexpr uint32_t rec(uint32_t i) { return kRecords + 0x80 * i; }

class Debris : public GameMachine {
protected:
    struct Call {
        uint32_t target, a0, a1, a2, a3;
    };

    void SetUp() override {
        GameMachine::SetUp();
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        for (uint32_t k = 0; k < 6; ++k) {
            set_byte(0x80078A50u + k, static_cast<uint8_t>(0x10 + k));
            set_halves(0x80078A58u + 6 * k, {static_cast<int>(0x20 + k), static_cast<int>(0x40 + k), 0x30});
            set_half(0x80078A98u + 2 * k, static_cast<uint16_t>(0xF0 + k));
        }
        set_word(0x800806F0u, 0x80170000u);
        set_word(0x800806F4u, 0x80170100u);
        set_word(0x80170100u, 0x80171000u);
        set_word(0x80170104u, 0x80171100u);
        set_word(0x80080B9Cu, 0x80170200u);
        set_word(0x80080BA0u, 0x80170300u);
        for (uint32_t k = 0; k < 12; ++k) set_word(0x80170300u + 4 * k, 0x80172000u + 0x10 * k);
        set_byte(0x800DB0FCu, 0x80);
        set_byte(0x800DB0FDu, 0x40);
        set_byte(0x800DB0FEu, 0xFF);
        const uint32_t kinds[6] = {kGrow, kFlash, kBounce, kSettle, kAimedBounce, kFlash};
        for (uint32_t k = 0; k < 6; ++k) set_word(0x80079318u + 4 * k, kinds[k]);
        for (uint32_t k = 0; k < 5; ++k) set_word(0x80079330u + 4 * k, kCollectors[k]);
        install_models();
    }

    void log(uint32_t target, const CPUState& c) {
        calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
    }
    void model(uint32_t target, std::function<void(CPUState&)> fn) {
        stub(target, [this, target, fn](CPUState& c) {
            log(target, c);
            if (fn) fn(c);
        });
    }
    void install_models() {
        model(kFreeRecord, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            for (uint32_t i = 4; i < 52; ++i)
                if (word(rec(i) + 0x54) == 0) {
                    c.gpr[PSX_REG_V0] = rec(i);
                    break;
                }
        });
        model(kFirstNode, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            c.gpr[PSX_REG_V0] = 0;
            if (r == 0) return;
            uint32_t n = 0;
            if (nodes_left > 0) {
                --nodes_left;
                n = kNodes + 0xCC * next_node++;
                for (uint32_t o = 0; o < 0xCC; o += 4) set_word(n + o, 0);
            }
            set_word(r + 0x54, n);
            if (n && byte(r + 0x62) == 0) set_byte(r + 0x62, 1);
            c.gpr[PSX_REG_V0] = n;
        });
        model(kRelease, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            const uint32_t n = word(r + 0x54);
            if (n) {
                for (uint32_t o = 8; o < 0x7C; ++o) set_byte(n + o, 0);
            }
            const uint8_t index = byte(r + 0x60);
            for (uint32_t o = 0; o < 0x80; ++o) set_byte(r + o, 0);
            set_byte(r + 0x60, index);
            if (r < rec(4)) {
                for (uint32_t o = 0; o < 21; ++o) set_byte(kSides + 24 * index + o, 0);
            } else {
                set_word(kSideTable + 4 * index, 0);
            }
        });
        model(kRandom, [this](CPUState& c) {
            uint32_t v = 0x0777;
            if (!randoms.empty()) {
                v = randoms.front();
                randoms.pop_front();
            }
            c.gpr[PSX_REG_V0] = v;
        });
        trig::stand_in_angle_routines(
            [this](uint32_t at, auto answer) { model(at, [answer](CPUState& c) { answer(c); }); });
        model(kTpage, [](CPUState& c) {
            const int32_t x = static_cast<int32_t>(c.gpr[PSX_REG_A2]), y = static_cast<int32_t>(c.gpr[PSX_REG_A3]);
            c.gpr[PSX_REG_V0] = ((c.gpr[PSX_REG_A0] & 3) << 7) | ((c.gpr[PSX_REG_A1] << 5) & 0x60) |
                                ((y >> 4) & 0x10) | ((x >> 6) & 0xF) | ((y << 2) & 0x800);
        });
        model(kAudio, {});
        model(kPush, {});
        model(kEffectAt, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });
        model(kMatrix, {});
        model(kScanPush, [this](CPUState& c) { c.gpr[PSX_REG_V0] = scan_push_result; });
        model(kScan, [this](CPUState& c) { c.gpr[PSX_REG_V0] = scan_result; });
        model(kNearest, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nearest; });
        model(kHandover, [this](CPUState& c) {
            if (word(c.gpr[PSX_REG_A0] + 0x78) == 0) set_half(c.gpr[PSX_REG_A1] + 0x42, 6);
        });
        model(kBind, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            set_word(r + 0x50, c.gpr[PSX_REG_A1]);
            set_byte(r + 0x62, static_cast<uint8_t>(bind_parts));
            if (bind_parts) set_word(r + 0x54, kNodes + 0xCC * next_node++);
        });
        model(kMotion, {});
    }

    std::vector<uint32_t> of(uint32_t target) const {
        std::vector<uint32_t> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c.a0);
        return out;
    }
    int count(uint32_t target) const { return static_cast<int>(of(target).size()); }
    // Object records 4..51 all taken but `free` ones.
    void fill_records(std::initializer_list<uint32_t> free = {}) {
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0x80160000u);
        for (uint32_t i : free) set_word(rec(i) + 0x54, 0);
    }
    // A debris piece of kind k at record i with a fresh node.
    uint32_t piece(uint32_t i, uint32_t kind) {
        const uint32_t r = rec(i), n = kNodes + 0xCC * next_node++;
        for (uint32_t o = 0; o < 0xCC; o += 4) set_word(n + o, 0);
        set_word(r + 0x54, n);
        set_word(n + 0x64, kind);
        set_half(n + 0x0C, 7);
        return n;
    }

    std::vector<Call> calls;
    std::deque<uint32_t> randoms;
    int nodes_left = 1000;
    uint32_t next_node = 0;
    uint32_t scan_push_result = 0xFFFFFFFFu, scan_result = 0xFFFFFFFFu, nearest = 0, bind_parts = 1;
};

// ---- Thrower ----------------------------------------------------------------------

TEST_F(Debris, ThrowerWithNoRecordOrNodeChangesNoGameData) {
    const uint32_t src = rec(2);
    for (int no_node = 0; no_node < 2; ++no_node) {
        fill_records(no_node ? std::initializer_list<uint32_t>{9} : std::initializer_list<uint32_t>{});
        nodes_left = no_node ? 0 : 1000;
        const std::vector<uint8_t> before(ram + 0xDB000, ram + 0x180000);
        calls.clear();
        EXPECT_EQ(call_routine(kThrow, src, 2), 7u);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
        EXPECT_EQ(count(kRandom), 0);
        EXPECT_EQ(count(kTpage), 0);
    }
}

TEST_F(Debris, ThrowerFillsThePieceByKind) {
    const uint32_t src = rec(2);
    set_word(src + 0x18, 0x00012345u);
    set_word(src + 0x1C, 0xFFFFFF00u);
    set_word(src + 0x20, 0x00000777u);
    struct Case {
        uint32_t kind;
        uint8_t w, h;
        uint16_t palette_x, palette_row;
        uint32_t sets, script;
        int tpages;
    } cases[] = {
        {0, 0, 0, 0x100, 0xF0, 0x80170000u, 0x80171000u, 1},
        {3, 0x20, 0x10, 0x100, 0xF3, 0x80170000u, 0x80171100u, 1},
        {5, 0x20, 0x10, 0x130, 0xF0, 0x80170200u, 0x80172000u + 0xA0, 2},
    };
    for (const Case& c : cases) {
        fill_records({20});
        calls.clear();
        randoms = {0x1ABC, 7, 11};
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        const uint32_t v0 = call_routine(kThrow, src, c.kind);
        // The speeds and the remainders by 5 go through the multiply unit:
        // hi and lo keep the last, the second draw's product with 5's
        // reciprocal.
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(uint64_t{11} * 0x66666667u)) << c.kind;
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>((uint64_t{11} * 0x66666667u) >> 32)) << c.kind;
        const uint32_t r = rec(20), n = word(r + 0x54);
        ASSERT_NE(n, 0u);
        const uint32_t cc = 7 % 5 + 11 % 5 + 4;
        EXPECT_EQ(v0, 8 * cc) << c.kind;
        EXPECT_EQ(count(kRandom), 3) << "three draws per piece";
        EXPECT_EQ(count(kTpage), c.tpages);
        EXPECT_EQ(half(n + 0x12), c.kind == 5 ? 0x19u : 0x38u) << "the last page word";
        EXPECT_EQ(half(n + 0x0C), 7u);
        EXPECT_EQ(half(n + 0x42), 3u);
        EXPECT_EQ(word(n + 0x64), c.kind);
        EXPECT_EQ(half(n + 0x0E), 4u);
        EXPECT_EQ(half(n + 0x4A), 0x1000u);
        EXPECT_EQ(byte(n + 0x30), c.w);
        EXPECT_EQ(byte(n + 0x31), c.h);
        EXPECT_EQ(half(n + 0x14), c.palette_x);
        EXPECT_EQ(half(n + 0x16), c.palette_row);
        EXPECT_EQ(word(n + 0x34), c.sets);
        EXPECT_EQ(word(n + 0x38), c.script);
        EXPECT_EQ(byte(n + 0x09), 0x80u);
        EXPECT_EQ(byte(n + 0x0B), 0xFFu);
        EXPECT_EQ(half(n + 0x1A), 0x2345u);
        EXPECT_EQ(static_cast<int32_t>(word(r + 0x1C)), -0x100 - (0x20 + static_cast<int>(c.kind)) - 1);
        EXPECT_EQ(half(n + 0x1E), static_cast<uint16_t>(word(r + 0x1C)));
        EXPECT_EQ(half(n + 0x22), 0x777u);
        EXPECT_EQ(word(r + 0x74), 0xABCu);
        EXPECT_EQ(word(r + 0x70), 0x600000u);
        EXPECT_EQ(byte(r + 0x63), 0x10u + c.kind);
        EXPECT_EQ(half(kSideTable + 4 * 20), 0x4D2u);
        EXPECT_EQ(word(n + 0x24), static_cast<uint32_t>(-trig::sine(0xABC)) * 0x600u);
        EXPECT_EQ(word(n + 0x2C), static_cast<uint32_t>(-trig::cosine(0xABC)) * 0x600u);
        EXPECT_EQ(static_cast<int32_t>(word(n + 0x28)), -7 * static_cast<int32_t>(cc) * 0x40000);
        set_word(r + 0x54, 0);
    }
}

TEST_F(Debris, ThrowerGoesOnThroughTheDispatcherWhenTheNextRoutineChanged) {
    const uint32_t src = rec(2);
    set_word(src + 0x20, 0x55);
    fill_records({30});
    randoms = {5, 6, 7};
    const uint32_t plain = call_routine(kThrow, src, 1);
    const std::vector<uint8_t> want(ram + 0xDB000, ram + 0x180000);
    set_word(rec(30) + 0x54, 0);
    next_node = 0;
    refuse_native(0x80042FFCu);
    refuse_native(0x800431E4u);
    randoms = {5, 6, 7};
    EXPECT_EQ(call_routine(kThrow, src, 1), plain);
    EXPECT_EQ(refused_runs(), 7) << "entered once, at its five call returns, and the exit";
    EXPECT_TRUE(std::equal(want.begin(), want.end(), ram + 0xDB000));
}

// ---- Break-up -----------------------------------------------------------------------

TEST_F(Debris, BreakUpThrowsTwoToFourPieces) {
    struct Case {
        std::deque<uint32_t> randoms;
        std::vector<uint32_t> kinds;
        std::vector<uint32_t> audio;
    } cases[] = {
        {{0, 1, 1, 2, 3, 3, 0}, {5, 1}, {0x100C, 0x100E}},
        {{1, 1, 1, 2, 2, 2, 0, 2, 1, 1, 1, 1}, {5, 5, 1, 4}, {0x100C, 0x100E, 0x1014}},
    };
    for (const Case& c : cases) {
        const uint32_t obj = rec(10);
        set_word(obj + 0x54, 0x80160000u);
        set_word(obj + 0x78, 0x1234);
        set_byte(0x800DCD6Bu, 0);
        calls.clear();
        // The randoms the break-up draws interleave with each throw's three.
        std::deque<uint32_t> rs;
        const uint32_t n = c.randoms[0] & 1;
        rs.push_back(c.randoms[0]);
        for (uint32_t p = 0; p <= n; ++p) rs.insert(rs.end(), {1, 2, 3});
        rs.insert(rs.end(), {9, c.kinds[n + 1]});
        rs.insert(rs.end(), {1, 2, 3});
        rs.push_back(c.kinds.size() > n + 2 ? 1 : 0);
        if (c.kinds.size() > n + 2) rs.insert(rs.end(), {1, 2, 3});
        randoms = rs;
        call_routine(kBreakUp, obj);
        std::vector<uint32_t> thrown;
        for (uint32_t i = 4; i < 52; ++i)
            if (i != 10 && word(rec(i) + 0x54)) thrown.push_back(word(word(rec(i) + 0x54) + 0x64));
        EXPECT_EQ(thrown, c.kinds);
        std::vector<uint32_t> audio = of(kAudio);
        EXPECT_EQ(audio, c.audio);
        EXPECT_EQ(of(kRelease), std::vector<uint32_t>{obj});
        EXPECT_EQ(of(kEffectAt), std::vector<uint32_t>{obj});
        EXPECT_EQ(byte(0x800DCD6Bu), 0xFFu) << "the count wraps";
        EXPECT_EQ(count(kRandom), 4 + 3 * static_cast<int>(c.kinds.size()));
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
    }
    // No free record: the count, effect, sounds and release still happen.
    fill_records();
    set_word(rec(10) + 0x54, 0x80160000u);
    calls.clear();
    randoms = {1, 0, 1, 1};
    call_routine(kBreakUp, rec(10));
    EXPECT_EQ(of(kAudio), (std::vector<uint32_t>{0x100C, 0x100E, 0x1014}));
    EXPECT_EQ(count(kRandom), 4);
    EXPECT_EQ(of(kRelease), std::vector<uint32_t>{rec(10)});
}

// ---- Kind dispatch and the timed kinds ------------------------------------------

TEST_F(Debris, DispatchCopiesThePositionAndShrinkReleases) {
    const uint32_t r = rec(12), n = piece(12, 0);
    set_word(0x80079318u, kShrink);
    struct Case {
        uint8_t size;
        bool released;
        uint8_t after, half;
    } cases[] = {{2, false, 1, 0}, {1, true, 0, 0}, {0, true, 0, 0}, {0x41, false, 0x40, 0x20}};
    for (const Case& c : cases) {
        set_word(r + 0x54, n);
        set_byte(n + 0x30, c.size);
        set_halves(n + 0x1A, {0x8001});
        set_halves(n + 0x1E, {5});
        set_halves(n + 0x22, {0x7FFF});
        calls.clear();
        call_routine(kDispatch, r, n, 7);
        EXPECT_EQ(count(kRelease), c.released ? 1 : 0) << int(c.size);
        if (c.released) {
            EXPECT_EQ(word(r + 0x54), 0u);
            EXPECT_EQ(word(r + 0x18), 0u) << "0 over 0 from the released node";
            continue;
        }
        EXPECT_EQ(byte(n + 0x30), c.after);
        EXPECT_EQ(byte(n + 0x31), c.half);
        EXPECT_EQ(word(r + 0x18), 0xFFFF8001u);
        EXPECT_EQ(word(r + 0x1C), 5u);
        EXPECT_EQ(word(r + 0x20), 0x7FFFu);
    }
}

TEST_F(Debris, GrowingPiecePhasesFallAndContactSize) {
    const uint32_t r = rec(13), n = piece(13, 0);
    set_half(r + 0x64, 0x20);
    set_word(n + 0x1C, static_cast<uint32_t>(-0x100 << 16));
    set_word(n + 0x28, 0);
    int grow = 0, pulse = 0, shrink = 0;
    for (int f = 0; f < 400 && word(r + 0x54); ++f) {
        const int16_t sub = static_cast<int16_t>(half(n + 0x44));
        call_routine(kDispatch, r, n, 7);
        if (!word(r + 0x54)) break;
        (sub == 0 ? grow : sub == 1 ? pulse : shrink)++;
        EXPECT_EQ(byte(r + 0x63), static_cast<uint8_t>(byte(n + 0x30) << 2));
        if (sub == 1) {
            EXPECT_GE(byte(n + 0x30), 28u);
            EXPECT_LE(byte(n + 0x30), 36u);
        }
    }
    EXPECT_EQ(grow, 16);
    EXPECT_EQ(pulse, 300);
    EXPECT_GT(shrink, 25);
    EXPECT_EQ(word(r + 0x54), 0u) << "released";
    EXPECT_EQ(count(kScanPush), grow + pulse + shrink + 1);
}

TEST_F(Debris, FallStepLandsExactlyAndStays) {
    const uint32_t r = rec(14), n = piece(14, 0);
    set_word(0x80079318u, kFlash);
    set_half(r + 0x64, 0x10);
    set_word(n + 0x1C, static_cast<uint32_t>(-0x30 << 16));
    set_word(n + 0x28, 0x300000);
    set_word(n + 0x24, 0x10000);
    call_routine(kDispatch, r, n, 7);
    EXPECT_EQ(static_cast<int16_t>(half(n + 0x1E)), -0x10);
    EXPECT_EQ(word(n + 0x28), 0x300000u) << "no gravity on the landing frame";
    const uint32_t x = word(n + 0x18);
    call_routine(kDispatch, r, n, 7);
    EXPECT_EQ(word(n + 0x18), x) << "at rest nothing moves";
}

TEST_F(Debris, FlashingPieceColourFactors) {
    const uint32_t r = rec(15), n = piece(15, 1);
    const uint32_t factors[8] = {112, 144, 176, 208, 239, 207, 175, 143};
    for (uint32_t f = 0; f < 8; ++f) {
        set_word(0x800CE624u, 0x100 + f);
        call_routine(kFlash, r, n);
        EXPECT_EQ(byte(n + 0x09), static_cast<uint8_t>((0x80 * factors[f]) >> 7)) << f;
        EXPECT_EQ(byte(n + 0x0A), static_cast<uint8_t>((0x40 * factors[f]) >> 7));
        EXPECT_EQ(byte(n + 0x0B), static_cast<uint8_t>((0xFF * factors[f]) >> 7)) << "wraps";
        // The products went through the multiply unit: it keeps the last.
        EXPECT_EQ(ctx.lo, 0xFFu * factors[f]) << f;
        EXPECT_EQ(ctx.hi, 0u);
    }
    set_byte(r + 0x63, 0x44);
    set_half(n + 0x52, 299);
    call_routine(kFlash, r, n);
    EXPECT_EQ(byte(r + 0x63), 0u);
    EXPECT_EQ(half(n + 0x44), 1u);
}

TEST_F(Debris, BouncingPiecesOnGroundObjectsAndCharacters) {
    struct Case {
        uint32_t routine;
        int32_t y, speed;
        uint32_t hit;
        int16_t count;
        int draws;
        bool bounced, pushed;
        int16_t landed_y;
    } cases[] = {
        {kBounce, -0x10 << 16, 0x200000, 0xFFFFFFFFu, 0, 3, true, false, 0},     // sinks below: ground
        {kAimedBounce, -0x10 << 16, 0x200000, 0xFFFFFFFFu, 2, 2, true, false, 0},
        {kBounce, -0x100 << 16, 0x10000, 2, 0, 0, false, false, 0},           // a character: gravity
        {kBounce, -0x100 << 16, 0x10000, 20, 0, 3, true, false, -0x80 + 0x20 - 0x40 - 8},  // lands on 20
        {kBounce, -0x100 << 16, 0x10000, 21, 0, 0, false, true, 0},           // too low: pushed apart
    };
    const uint32_t o = rec(20), low = rec(21);
    set_word(o + 0x1C, static_cast<uint32_t>(-0x80));
    set_halves(o + 0x64, {0x20, 0x40});
    set_word(low + 0x1C, static_cast<uint32_t>(-0x1000));
    set_halves(low + 0x64, {0x20, 0x40});
    for (const Case& c : cases) {
        const uint32_t r = rec(16), n = piece(16, 2);
        set_half(r + 0x64, 8);
        set_word(r + 0x1C, static_cast<uint32_t>(c.y >> 16));
        set_word(n + 0x1C, static_cast<uint32_t>(c.y));
        nearest = 16;
        set_word(n + 0x28, static_cast<uint32_t>(c.speed));
        set_half(n + 0x50, static_cast<uint16_t>(c.count));
        scan_result = c.hit;
        calls.clear();
        randoms = {13, 0x25, 0x400, 0x800};
        call_routine(c.routine, r, n);
        EXPECT_EQ(count(kRandom), c.draws) << std::hex << c.routine << " hit " << c.hit;
        EXPECT_EQ(count(kEffectAt), c.bounced ? 1 : 0);
        EXPECT_EQ(of(kAudio), c.bounced ? std::vector<uint32_t>{0x100F} : std::vector<uint32_t>{});
        EXPECT_EQ(count(kPush), c.pushed ? 1 : 0);
        if (c.bounced) {
            const int k = c.routine == kBounce ? 5 : 4;
            EXPECT_EQ(static_cast<int32_t>(word(n + 0x28)), -7 * (13 % 6 + k) * 0x40000);
        } else {
            EXPECT_EQ(static_cast<int32_t>(word(n + 0x28)), c.speed + 0x1C0000);
        }
        if (c.y == (-0x10 << 16)) {
            EXPECT_EQ(word(n + 0x1C), 0u);
            EXPECT_EQ(word(r + 0x1C), 0u);
        }
        if (c.landed_y) {
            EXPECT_EQ(static_cast<int16_t>(half(n + 0x1E)), c.landed_y);
        }
        if (c.routine == kAimedBounce && c.count == 2) {
            EXPECT_EQ(of(kNearest), std::vector<uint32_t>{r});
            EXPECT_EQ(word(n + 0x24), static_cast<uint32_t>((0x25 & 0x1F) + 0x20) * 0x1000u << 4)
                << "aimed at itself: angle 0";
            EXPECT_EQ(word(n + 0x2C), 0u);
        }
        if (c.count == 0 && c.bounced) {
            EXPECT_EQ(half(n + 0x50), 1u);
        }
    }
}

TEST_F(Debris, SettlingPieceHandsOverAtSixty) {
    const uint32_t r = rec(17), n = piece(17, 3);
    set_word(n + 0x1C, static_cast<uint32_t>(-0x40 << 16));
    set_half(n + 0x0E, 0x24);
    int frames = 0;
    while (half(n + 0x42) != 6 && frames < 100) {
        calls.clear();
        call_routine(kSettle, r, n);
        ++frames;
        if (frames == 31) {
            EXPECT_EQ(byte(n + 0x0B), static_cast<uint8_t>((30 << 7) / 60));
        }
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(of(kHandover), std::vector<uint32_t>{r});
    EXPECT_EQ(of(kAudio), std::vector<uint32_t>{0x1013});
    EXPECT_EQ(half(n + 0x0E), 1u) << "bits 2 and 5 cleared, bit 0 set";
    EXPECT_EQ(word(n + 0x60), 0xB40u);
    EXPECT_EQ(byte(n + 0x09), 0xA0u);
    EXPECT_EQ(half(kSideTable + 4 * 17 + 2), 40u);
    EXPECT_EQ(half(n + 0x1E), 0u) << "landed on the way";
    // A record held by another: the hand-over changes nothing, step 8 repeats.
    set_word(r + 0x78, rec(3));
    set_half(n + 0x42, 3);
    calls.clear();
    call_routine(kSettle, r, n);
    call_routine(kSettle, r, n);
    EXPECT_EQ(of(kAudio), (std::vector<uint32_t>{0x1013, 0x1013}));
}

// ---- Collection -------------------------------------------------------------------

TEST_F(Debris, CollectionRoutinesSoundAndRelease) {
    const uint32_t c = 1, part = 0x80161000u;
    set_word(rec(c) + 0x54, part);
    const uint32_t side = kSides + 24 * c;
    struct Case {
        uint32_t kind;
        std::function<void()> before, check;
    };
    const Case cases[] = {
        {0, [&] { set_half(side + 4, 1); }, [&] { EXPECT_EQ(byte(side + 0x12), 4u); EXPECT_EQ(byte(side + 0x13), 0x1Eu); }},
        {0, [&] { set_half(side + 4, 0); set_byte(side + 0x12, 9); }, [&] { EXPECT_EQ(byte(side + 0x12), 9u); }},
        {1, [&] { set_half(part + 0x0E, 0x2F00); }, [&] { EXPECT_EQ(half(part + 0x0E), 0x2900u); EXPECT_EQ(byte(side + 0x14), 0xB4u); }},
        {2, [&] { set_half(part + 0x0E, 0x0700); set_byte(side + 0x14, 7); }, [&] { EXPECT_EQ(half(part + 0x0E), 0u); EXPECT_EQ(byte(side + 0x14), 7u); }},
        {2, [&] { set_half(part + 0x0E, 0x0900); }, [&] { EXPECT_EQ(half(part + 0x0E), 0x0A00u); EXPECT_EQ(byte(side + 0x14), 0xF0u); }},
        {3, [&] { set_halves(side + 0x0C, {100, 70}); }, [&] { EXPECT_EQ(half(side + 0x0E), 100u); }},
        {3, [&] { set_halves(side + 0x0C, {101, 70}); }, [&] { EXPECT_EQ(half(side + 0x0E), 101u); }},
        {3, [&] { set_halves(side + 0x0C, {-10, 3}); }, [&] { EXPECT_EQ(static_cast<int16_t>(half(side + 0x0E)), -10); }},
        {4, [&] { set_byte(0x800DCCEDu, 0x44); }, [&] { EXPECT_EQ(byte(0x800DCCEDu), 0x45u); }},
        {4, [&] { set_byte(0x800DCCEDu, 0x45); }, [&] { EXPECT_EQ(byte(0x800DCCEDu), 0x45u); }},
    };
    for (const Case& k : cases) {
        const uint32_t obj = rec(25), objpart = 0x80162000u;
        set_word(obj + 0x54, objpart);
        set_word(objpart + 0x64, k.kind);
        k.before();
        calls.clear();
        call_routine(kCollect, c, 25);
        k.check();
        EXPECT_EQ(of(kAudio), std::vector<uint32_t>{0x1010});
        EXPECT_EQ(of(kRelease), std::vector<uint32_t>{obj});
    }
}

// ---- Made, carried and sprite objects ------------------------------------------

TEST_F(Debris, ObjectFromBlockCarriedAndTurnedIntoASprite) {
    const uint32_t src = rec(1);
    set_word(src + 0x18, 0x0000FF00u);
    set_word(src + 0x1C, 0x00000010u);
    set_word(src + 0x20, 0x00008000u);
    fill_records({33});
    const uint32_t made = call_routine(kFromBlock, src, 0x80180000u);
    ASSERT_EQ(made, rec(33));
    const uint32_t p = word(made + 0x54);
    EXPECT_EQ(word(made + 0x18), 0xFFFFFF00u);
    EXPECT_EQ(half(p + 0x1A), 0xFF00u);
    EXPECT_EQ(word(made + 0x20), 0xFFFF8000u);
    EXPECT_EQ(word(made + 0x78), src);
    EXPECT_EQ(half(p + 0x0C), 0x25u);
    EXPECT_EQ(half(p + 0x42), 1u);
    bind_parts = 0;
    set_word(rec(34) + 0x54, 0);
    set_word(made + 0x54, 0x80160000u);
    EXPECT_EQ(call_routine(kFromBlock, src, 0x80180000u), 0u) << "a block without parts";
    fill_records();
    EXPECT_EQ(call_routine(kFromBlock, src, 0x80180000u), 0u) << "no free record";

    // Carried: follows while its owner's first part is in state 7 or more.
    set_word(made + 0x54, p);
    const uint32_t owner_part = 0x80163000u;
    set_word(src + 0x54, owner_part);
    set_half(src + 0x5A, 0x123);
    set_word(src + 0x18, 0x8000);
    for (int16_t state : {7, 6}) {
        set_half(owner_part + 0x42, static_cast<uint16_t>(state));
        calls.clear();
        call_routine(kCarried, made, p);
        if (state == 7) {
            EXPECT_EQ(word(made + 0x18), 0xFFFF8000u);
            EXPECT_EQ(half(p + 0x1A), 0x8000u);
            EXPECT_EQ(half(made + 0x5A), 0x123u);
            ASSERT_EQ(calls.back().target, kMatrix);
            EXPECT_EQ(calls.back().a0, made + 0x58);
            EXPECT_EQ(calls.back().a1, made + 4);
        } else {
            EXPECT_EQ(of(kRelease), std::vector<uint32_t>{made});
        }
    }

    // Sprite: the first part's drawing fields, the record's extents.
    const uint32_t obj = rec(40), part = 0x80164000u;
    set_word(obj + 0x54, part);
    set_half(part + 0x4A, 0x4123);
    set_word(obj + 0x18, 0x11);
    for (uint32_t row : {0xF9u, 0xF3u}) {
        EXPECT_EQ(call_routine(kToSprite, obj, row, 2), 4u * 40);
        EXPECT_EQ(half(part + 0x12), row == 0xF9 ? 0x59u : 0x39u);
        EXPECT_EQ(half(part + 0x4A), 0x1923u);
        EXPECT_EQ(half(part + 0x16), row);
        EXPECT_EQ(half(part + 0x1A), 0x11u);
        EXPECT_EQ(word(part + 0x38), 0x80172020u);
        EXPECT_EQ(byte(obj + 0x63), 0xD0u);
        EXPECT_EQ(half(obj + 0x66), 0x260u);
        EXPECT_EQ(half(kSideTable + 4 * 40), 0x64u);
        EXPECT_EQ(half(kSideTable + 4 * 40 + 2), 0x1Eu);
    }
}

// ---- Resuming and random records -----------------------------------------------

TEST_F(Debris, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0);
        next_node = 0;
        set_byte(0x800DCD6Bu, 3);
        randoms.clear();
        for (uint32_t k = 0; k < 64; ++k) randoms.push_back(k * 0x1357 & 0x7FFF);
        calls.clear();
        set_word(rec(10) + 0x54, 0x80160000u);
        set_word(0x80160000u + 0x64, 3);
        std::vector<uint32_t> results;
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1) {
            if (!switching) return call_routine(routine, a0, a1);
            const SwitchedCall s = switching_call(routine, a0, a1);
            EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            return ctx.gpr[PSX_REG_V0];
        };
        run(kBreakUp, rec(10), 0);
        for (int f = 0; f < 3; ++f)
            for (uint32_t i = 4; i < 52; ++i) {
                const uint32_t n = word(rec(i) + 0x54);
                if (n) results.push_back(run(kDispatch, rec(i), n));
            }
        set_word(rec(1) + 0x54, 0x80161000u);
        set_word(rec(26) + 0x54, 0x80162000u);
        set_word(0x80162000u + 0x64, 3);
        run(kCollect, 1, 26);
        fill_records({44});
        results.push_back(run(kFromBlock, rec(2), 0x80180000u));
        results.push_back(run(kToSprite, rec(44), 0xF4));
        results.push_back(run(kCarried, rec(44), word(rec(44) + 0x54)));
        results.push_back(static_cast<uint32_t>(calls.size()));
        return std::make_pair(results, std::vector<uint8_t>(ram + 0xDB000, ram + 0x180000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Debris, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x2019);
    const uint32_t routines[] = {kDispatch, kGrow, kFlash, kBounce, kSettle, kAimedBounce, kCarried, kShrink};
    for (int round = 0; round < 30; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t n = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(n + o, static_cast<uint8_t>(rng()));
        set_word(n + 0x64, rng() % 6);
        scan_result = rng() % 60 - 4;
        nearest = rng() % 52;
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, n);
        call_routine(routines[rng() % 8], r, n, 7);
        const uint32_t collected = rng() % 52;
        set_word(rec(collected) + 0x54, kNodes + 0xCC * 901);
        set_word(kNodes + 0xCC * 901 + 0x64, rng() % 5);
        call_routine(kCollect, rng() % 4, collected);
    }
}

}  // namespace
}  // namespace Tamarind::test
