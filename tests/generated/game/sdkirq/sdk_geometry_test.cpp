// The geometry library's coprocessor routines on the machine's GTE over a
// synthetic reciprocal-square-root table and axis jump table at the game's
// addresses: the normaliser and the reciprocal-square-root split against a
// model of their rules, the command wrappers, the orthonormal builders and
// the rotation-axis frame (each against models composed from the same
// rules), the near-identity test, and the CD position conversion.
#include "generated/game/game_machine.h"
#include "generated/fixture_contract.h"
#include "psx_gte_ops.h"
#include "generated/game/maths/sdk_maths_models.h"

#include <array>
#include <cmath>
#include <random>

extern "C" void func_80065310(CPUState*);
extern "C" void func_80065414(CPUState*);

namespace Tamarind::test {
namespace {

using Vec = std::array<int32_t, 3>;
using Mat = std::array<int16_t, 9>;

constexpr uint32_t kTable = 0x8009BB4Cu, kAxisTable = 0x800112F0u;
constexpr uint32_t kNormLong = 0x80064840u, kNormLongShort = 0x8006482Cu, kNormShort = 0x8006486Cu;
constexpr uint32_t kSplit = 0x800647A0u, kCross = 0x80064B84u, kCrossRaw = 0x80064BDCu;
constexpr uint32_t kBuildFrame = 0x80064440u, kBuildRegs = 0x80064958u, kKeepRow1 = 0x80064560u;
constexpr uint32_t kKeepRow2 = 0x80064680u, kAxisFrame = 0x80063FC8u, kNearIdentity = 0x80064370u;
constexpr uint32_t kIn = 0x80100000u, kOut = 0x80100100u, kIn2 = 0x80100200u;

class GameGeometry : public GameMachine {
protected:
    // A call that must keep the calling contract (the routines left out of
    // the random-data check: the normalisers keep their return address in a3,
    // the axis frame reads its rows through the game's jump table).
    uint32_t kept_call(uint32_t routine, uint32_t a0, uint32_t a1) {
        const FixtureContract contract(ctx, ram, routine ^ a0);
        const uint32_t v0 = call_routine(routine, a0, a1);
        contract.expect_kept();
        return v0;
    }
    void SetUp() override {
        GameMachine::SetUp();
        // 64 words of something else before the table: a zero vector's read.
        for (uint32_t k = 0; k < 64; ++k) set_half(kTable - 128 + 2 * k, static_cast<uint16_t>(0x7000 + k));
        for (uint32_t k = 0; k < 192; ++k)
            set_half(kTable + 2 * k, static_cast<uint16_t>(std::lround(32768.0 / std::sqrt(64.0 + k))));
        const uint32_t entries[3] = {0x8006426Cu, 0x80064258u, 0x80064238u};  // rows (1, 2), (0, 2), (0, 1)
        for (uint32_t k = 0; k < 9; ++k) set_word(kAxisTable + 4 * k, entries[k / 3]);
    }

    // The table entry at the even index a normaliser computes (may lie
    // before the table).
    int32_t entry(uint32_t index2) const {
        return static_cast<int16_t>(half(0x800A0000u + index2 - 0x44B4u));
    }
    static uint32_t leading(uint32_t v) {
        uint32_t n = 0;
        const uint32_t sign = v >> 31;
        while (n < 32 && ((v >> (31 - n)) & 1u) == sign) ++n;
        return n;
    }
    // The normaliser's rule on the low 16 bits of each component.
    struct Norm {
        Vec v;
        uint32_t squared;
    };
    Norm normalise(const Vec& in) const {
        int32_t c[3];
        uint32_t sq = 0;
        for (int i = 0; i < 3; ++i) {
            c[i] = static_cast<int16_t>(in[i]);
            sq += static_cast<uint32_t>(c[i] * c[i]);
        }
        const uint32_t n = leading(sq) & ~1u;
        const uint32_t shift = static_cast<uint32_t>(static_cast<int32_t>(31 - n) >> 1) & 31u;
        const int32_t t3 = static_cast<int32_t>(n) - 24;
        const uint32_t m = t3 >= 0 ? sq << t3 : static_cast<uint32_t>(static_cast<int32_t>(sq) >> (-t3));
        const int32_t t = entry(2 * m - 128);
        Norm out{{}, sq};
        for (int i = 0; i < 3; ++i) out.v[i] = (t * c[i]) >> shift;
        return out;
    }
    static Vec cross(const Vec& a, const Vec& b) {
        const int64_t x[3] = {int16_t(a[0]), int16_t(a[1]), int16_t(a[2])};
        const int64_t y[3] = {int16_t(b[0]), int16_t(b[1]), int16_t(b[2])};
        return {static_cast<int32_t>((x[1] * y[2] - x[2] * y[1]) >> 12),
                static_cast<int32_t>((x[2] * y[0] - x[0] * y[2]) >> 12),
                static_cast<int32_t>((x[0] * y[1] - x[1] * y[0]) >> 12)};
    }

    void set_long(uint32_t a, const Vec& v) {
        for (int i = 0; i < 3; ++i) set_word(a + 4 * i, static_cast<uint32_t>(v[i]));
    }
    Vec get_long(uint32_t a) const {
        return {int32_t(word(a)), int32_t(word(a + 4)), int32_t(word(a + 8))};
    }
    void set_short(uint32_t a, const Vec& v) {
        for (int i = 0; i < 3; ++i) set_half(a + 2 * i, static_cast<uint16_t>(v[i]));
    }
    Vec get_short(uint32_t a) const {
        return {int16_t(half(a)), int16_t(half(a + 2)), int16_t(half(a + 4))};
    }
    void set_matrix(uint32_t a, const Mat& m) {
        for (int i = 0; i < 9; ++i) set_half(a + 2 * i, static_cast<uint16_t>(m[i]));
    }
    Mat get_matrix(uint32_t a) const {
        Mat m{};
        for (int i = 0; i < 9; ++i) m[i] = static_cast<int16_t>(half(a + 2 * i));
        return m;
    }
    static Mat rows(const Vec& r0, const Vec& r1, const Vec& r2) {
        Mat m{};
        for (int j = 0; j < 3; ++j) {
            m[j] = static_cast<int16_t>(r0[j]);
            m[3 + j] = static_cast<int16_t>(r1[j]);
            m[6 + j] = static_cast<int16_t>(r2[j]);
        }
        return m;
    }
    // The builder of two short vectors through memory: rows W x (V x W), W,
    // V x W, normalised.
    Mat two_vector_model(const Vec& v, const Vec& w) const {
        const Vec z = cross(v, w), x = cross(w, z);
        return rows(normalise(x).v, normalise(w).v, normalise(z).v);
    }
    // The rotation-axis frame, with the table's natural rows per index.
    Mat axis_model(const Mat& m) const {
        int32_t a[9];
        for (int k = 0; k < 9; ++k) a[k] = static_cast<int16_t>(m[k] - (k % 4 == 0 ? 4096 : 0));
        auto d = [&](int p, int q, int r, int s) {
            return static_cast<int32_t>(static_cast<uint32_t>(a[p] * a[q]) - static_cast<uint32_t>(a[r] * a[s]));
        };
        const int32_t v[9] = {d(4, 8, 5, 7), d(3, 8, 2, 6), d(3, 7, 4, 6), d(1, 8, 2, 7), d(0, 8, 2, 6),
                              d(0, 7, 1, 6), d(1, 8, 2, 7), d(0, 5, 2, 3), d(0, 4, 1, 3)};
        int best = 0;
        uint32_t top = static_cast<uint32_t>(v[0] < 0 ? -int64_t(v[0]) : v[0]);
        for (int k = 0; k < 9; ++k) {
            const int32_t mag = v[k] < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v[k])) : v[k];
            if (static_cast<int32_t>(top) < mag) top = static_cast<uint32_t>(mag), best = k;
        }
        const int p = best < 3 ? 1 : 0, q = best < 6 ? 2 : 1;
        const Vec pr{a[3 * p], a[3 * p + 1], a[3 * p + 2]}, qr{a[3 * q], a[3 * q + 1], a[3 * q + 2]};
        const Vec n = normalise(cross(pr, qr)).v, u = normalise(pr).v;
        const Vec w = normalise(cross(n, u)).v;
        Mat out{};
        for (int i = 0; i < 3; ++i) {
            out[3 * i] = static_cast<int16_t>(n[i]);
            out[3 * i + 1] = static_cast<int16_t>(u[i]);
            out[3 * i + 2] = static_cast<int16_t>(w[i]);
        }
        return out;
    }

    std::mt19937 rng{1234};
    int32_t any(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
};

TEST_F(GameGeometry, NormalisersFollowTheModel) {
    const Vec cases[] = {{4096, 0, 0}, {0, 0, 0}, {0x11000, 0, 0}, {-3, 4, 12}, {1, 1, 1},
                         {26755, 26755, 26755}, {-32768, 0, 0}, {300, -7000, 150}};
    for (int round = 0; round < 200; ++round) {
        const Vec v = round < 8 ? cases[round] : Vec{any(-40000, 40000), any(-40000, 40000), any(-40000, 40000)};
        const Norm want = normalise(v);
        set_long(kIn, v);
        EXPECT_EQ(kept_call(kNormLong, kIn, kOut), want.squared) << round;
        EXPECT_EQ(get_long(kOut), want.v) << round;
        EXPECT_EQ(ctx.gpr[PSX_REG_A3], kSentinel);
        set_word(kOut + 4, 0xEEEEEEEEu);
        EXPECT_EQ(call_routine(kNormLongShort, kIn, kOut), want.squared) << round;
        EXPECT_EQ(get_short(kOut), (Vec{int16_t(want.v[0]), int16_t(want.v[1]), int16_t(want.v[2])})) << round;
        EXPECT_EQ(half(kOut + 6), 0xEEEEu);  // six bytes only
        set_short(kIn2, v);
        EXPECT_EQ(kept_call(kNormShort, kIn2, kIn2), want.squared) << round;  // in place
        EXPECT_EQ(get_short(kIn2), get_short(kOut)) << round;
    }
    // The edges of the rule: (4096, 0, 0) gives entry 0; zero gives zero.
    set_long(kIn, {4096, 0, 0});
    call_routine(kNormLong, kIn, kIn);
    EXPECT_EQ(get_long(kIn), (Vec{entry(0), 0, 0}));
    set_long(kIn, {0, 0, 0});
    EXPECT_EQ(call_routine(kNormLong, kIn, kOut), 0u);
    EXPECT_EQ(get_long(kOut), (Vec{0, 0, 0}));
}

// The short-vector entry runs on into the shared tail; refused, the
// dispatcher runs the tail with the same registers.
TEST_F(GameGeometry, ShortNormaliserFallThroughAgreesWhenRefused) {
    auto run = [&] {
        set_short(kIn2, {123, -4567, 890});
        const uint32_t v0 = call_routine(kNormShort, kIn2, kOut);
        std::vector<uint32_t> out{v0, ctx.gpr[PSX_REG_A3], ctx.gpr[PSX_REG_T0], ctx.gpr[14]};
        for (int32_t c : get_short(kOut)) out.push_back(static_cast<uint32_t>(c));
        return out;
    };
    const auto native = run();
    refuse_native(0x80064880u);
    EXPECT_EQ(run(), native);
    EXPECT_EQ(refused_runs(), 2);  // entered, then resumed after the core
}

TEST_F(GameGeometry, ReciprocalSquareRootSplit) {
    for (uint32_t v : {0u, 0xFFFFFFFFu}) {
        set_word(kOut, 0x1111u);
        set_word(kOut + 4, 0x2222u);
        EXPECT_EQ(call_routine(kSplit, v, kOut, kOut + 4), 0xFFFFFFFFu);
        EXPECT_EQ(word(kOut), 0x1111u);
        EXPECT_EQ(word(kOut + 4), 0x2222u);
    }
    for (uint32_t v : {1u, 2u, 3u, 64u, 0x00ABCDEFu, 0x7FFFFFFFu, 0x12345678u, 0x80000000u, 0xFFFF0000u}) {
        const uint32_t n = leading(v) & ~1u;
        const int32_t t3 = static_cast<int32_t>(n) - 24;
        const uint32_t m = t3 >= 0 ? v << t3 : static_cast<uint32_t>(static_cast<int32_t>(v) >> -t3);
        EXPECT_EQ(call_routine(kSplit, v, kOut, kOut + 4), 1u) << v;
        EXPECT_EQ(word(kOut), static_cast<uint32_t>(entry(2 * m - 128))) << v;
        EXPECT_EQ(word(kOut + 4), static_cast<uint32_t>(static_cast<int32_t>(31 - n) >> 1)) << v;
    }
    call_routine(kSplit, 1, kOut, kOut + 4);
    EXPECT_EQ(word(kOut), static_cast<uint32_t>(entry(0)));
    EXPECT_EQ(word(kOut + 4), 0u);
}

TEST_F(GameGeometry, CrossProductsKeepTheRotationDiagonal) {
    gte_write_ctrl(&ctx, 0, 0x11112222u);
    gte_write_ctrl(&ctx, 2, 0x33334444u);
    gte_write_ctrl(&ctx, 4, 0x5555u);
    struct Case {
        uint32_t routine;
        Vec a, b, want;
    };
    const Case cases[] = {
        {kCross, {4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}},
        {kCross, {0, 4096, 0}, {4096, 0, 0}, {0, 0, -4096}},
        {kCrossRaw, {4096, 0, 0}, {0, 4096, 0}, {0, 0, 16777216}},
        {kCross, {0x00010001, 0, 0}, {0, 4096, 0}, {0, 0, 1}},
        {kCross, {-300, 20000, 777}, {32000, -5, 9}, cross({-300, 20000, 777}, {32000, -5, 9})},
    };
    for (const Case& c : cases) {
        set_long(kIn, c.a);
        set_long(kIn2, c.b);
        call_routine(c.routine, kIn, kIn2, kOut);
        EXPECT_EQ(get_long(kOut), c.want);
        EXPECT_EQ(gte_read_ctrl(&ctx, 0), 0x11112222u);
        EXPECT_EQ(gte_read_ctrl(&ctx, 2), 0x33334444u);
        EXPECT_EQ(gte_read_ctrl(&ctx, 4), 0x5555u);
    }
}

// The wrappers that only load, run one command and store: the same as the
// command run on a context the test loads itself.
TEST_F(GameGeometry, CommandWrappersMatchTheirCommand) {
    set_long(kIn, {1200, -3400, 5600});
    set_word(kIn2, 0x20406080u);
    for (unsigned r = 0; r < 32; ++r) gte_write_ctrl(&ctx, r, 0x01000100u * (r + 1));
    gte_write_ctrl(&ctx, 29, 0x155);
    gte_write_ctrl(&ctx, 30, 0x100);
    CPUState ref = ctx;
    auto ir = [&](CPUState& c) {
        for (unsigned i = 0; i < 3; ++i) gte_write_data(&c, 9 + i, word(kIn + 4 * i));
    };
    auto same = [&](CPUState& c, unsigned reg) { return gte_read_data(&c, reg); };

    call_routine(0x80064AF0u, kIn, kOut);  // squares, shifted
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], kOut);
    ir(ref);
    gte_execute(&ref, 0xA80428u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(word(kOut + 4 * i), same(ref, 25 + i));
    EXPECT_EQ(word(kOut), (1200u * 1200u) >> 12);

    call_routine(0x80064A40u, kIn, kOut);  // colour matrix
    ir(ref);
    gte_execute(&ref, 0x4DA412u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(word(kOut + 4 * i), same(ref, 9 + i));

    call_routine(0x80064A68u, kIn, kIn2, 0x800, kOut);  // depth cue of a colour
    ir(ref);
    gte_write_data(&ref, 6, 0x20406080u);
    gte_write_data(&ref, 8, 0x800);
    gte_execute(&ref, 0x680029u);
    EXPECT_EQ(word(kOut), same(ref, 22));

    EXPECT_EQ(call_routine(0x80064C34u, 0), 32u);
    EXPECT_EQ(call_routine(0x80064C34u, 0xFFFFFFFFu), 32u);
    EXPECT_EQ(call_routine(0x80064C34u, 1), 31u);
    EXPECT_EQ(call_routine(0x80064C34u, 0x80000000u), 1u);
    // Average depths with the scale factors loaded: 0x155 x 3 x 1000 >> 12.
    EXPECT_EQ(call_routine(0x80064B40u, 1000, 1000, 1000), (0x155u * 3000u) >> 12);
    EXPECT_EQ(call_routine(0x80064B60u, 1000, 1000, 1000, 1000), (0x100u * 4000u) >> 12);
}

TEST_F(GameGeometry, TwoVectorBuildersFollowTheModel) {
    const Vec v0{4096, 0, 0}, w0{0, 4096, 0};
    const int16_t e = static_cast<int16_t>(entry(0));
    for (uint32_t routine : {kBuildFrame, kBuildRegs}) {
        set_short(kIn, v0);
        set_short(kIn + 6, w0);
        call_routine(routine, kIn, kOut);
        EXPECT_EQ(get_matrix(kOut), (Mat{e, 0, 0, 0, e, 0, 0, 0, e}));
    }
    for (int round = 0; round < 100; ++round) {
        const Vec v{any(-4000, 4000), any(-4000, 4000), any(-4000, 4000)};
        const Vec w{any(-4000, 4000), any(-4000, 4000), any(-4000, 4000)};
        set_short(kIn, v);
        set_short(kIn + 6, w);
        set_half(kOut + 18, 0xBEEF);
        call_routine(kBuildFrame, kIn, kOut);
        const Mat want = two_vector_model(v, w);
        EXPECT_EQ(get_matrix(kOut), want) << round;
        kept_call(kBuildRegs, kIn, kIn);  // in place, small enough not to saturate
        EXPECT_EQ(get_matrix(kIn), want) << round;
        EXPECT_EQ(half(kOut + 18), 0xBEEFu);
        // W parked in data registers 0-2.
        EXPECT_EQ(gte_read_data(&ctx, 0), static_cast<uint32_t>(int32_t(int16_t(w[0]))));
        EXPECT_EQ(gte_read_data(&ctx, 2), static_cast<uint32_t>(int32_t(int16_t(w[2]))));
    }
}

TEST_F(GameGeometry, RowKeepingBuildersFollowTheModel) {
    for (int round = 0; round < 100; ++round) {
        Mat m{};
        for (int16_t& x : m) x = static_cast<int16_t>(any(-4096, 4096));
        const Vec r0{m[0], m[1], m[2]}, r1{m[3], m[4], m[5]}, r2{m[6], m[7], m[8]};
        set_matrix(kIn, m);
        call_routine(kKeepRow1, kIn, kOut);
        {
            const Vec x = cross(r1, r2), z = cross(x, r1);
            EXPECT_EQ(get_matrix(kOut), rows(normalise(x).v, normalise(r1).v, normalise(z).v)) << round;
        }
        call_routine(kKeepRow2, kIn, kIn);  // over its own input
        {
            const Vec y = cross(r2, r0), x = cross(y, r2);
            EXPECT_EQ(get_matrix(kIn), rows(normalise(x).v, normalise(y).v, normalise(r2).v)) << round;
        }
    }
}

// The memory builder's two later pieces run on from each other; refused,
// the dispatcher runs them with the same frame.
TEST_F(GameGeometry, BuilderFallThroughsAgreeWhenRefused) {
    auto run = [&] {
        set_short(kIn, {1000, -2000, 300});
        set_short(kIn + 6, {-50, 70, 4000});
        call_routine(kBuildFrame, kIn, kOut);
        std::vector<uint32_t> out{ctx.gpr[PSX_REG_V0], ctx.gpr[PSX_REG_SP], ctx.gpr[PSX_REG_S0]};
        for (int16_t x : get_matrix(kOut)) out.push_back(static_cast<uint16_t>(x));
        return out;
    };
    const auto native = run();
    refuse_native(0x800644E0u);
    refuse_native(0x80064508u);
    EXPECT_EQ(run(), native);
    EXPECT_EQ(refused_runs(), 2);
}

TEST_F(GameGeometry, AxisFrameFollowsTheModel) {
    // The identity: nine zeros. A quarter turn about z: index 8, rows 0, 1.
    const Mat identity{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    set_matrix(kIn, identity);
    call_routine(kAxisFrame, kIn, kOut);
    EXPECT_EQ(get_matrix(kOut), Mat{});
    const Mat quarter{0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
    set_matrix(kIn, quarter);
    kept_call(kAxisFrame, kIn, kOut);
    const Mat got = get_matrix(kOut);
    EXPECT_EQ(got, axis_model(quarter));
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[3], 0);
    EXPECT_EQ(got[6], static_cast<int16_t>(normalise({0, 0, 8192}).v[2]));
    for (int round = 0; round < 200; ++round) {
        Mat m{};
        for (int16_t& x : m) x = static_cast<int16_t>(any(-32768, 32767));
        if (round % 2) m = {int16_t(any(3000, 4096)), int16_t(any(-900, 900)), int16_t(any(-900, 900)),
                            int16_t(any(-900, 900)), int16_t(any(3000, 4096)), int16_t(any(-900, 900)),
                            int16_t(any(-900, 900)), int16_t(any(-900, 900)), int16_t(-32768)};
        set_matrix(kIn, m);
        set_half(kOut + 18, 0xBEEF);
        call_routine(kAxisFrame, kIn, kOut);
        EXPECT_EQ(get_matrix(kOut), axis_model(m)) << round;
        EXPECT_EQ(half(kOut + 18), 0xBEEFu);
    }
}

TEST_F(GameGeometry, NearIdentityTest) {
    struct Case {
        Mat m;
        uint32_t want;
    };
    const Case cases[] = {
        {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 1},
        {{4096, 19, 0, 0, 4096, 0, 0, 0, 4096}, 1},
        {{4096, 20, 0, 0, 4096, 0, 0, 0, 4096}, 0},
        {{4086, 0, 0, 0, 4105, 0, 0, 0, 4096}, 1},
        {{4096, 0, 0, 0, 4096, -32768, 0, 0, 4096}, 0},
        {{4096, -5, 5, -4, 4096, 0, 0, 0, 4096}, 1},
        {{-32768, 0, 0, 0, 4096, 0, 0, 0, 4096}, 0},
    };
    for (const Case& c : cases) {
        set_matrix(kIn, c.m);
        EXPECT_EQ(call_routine(kNearIdentity, kIn), c.want) << c.m[1] << " " << c.m[5];
    }
}

TEST_F(GameGeometry, CdPositionsRoundTrip) {
    struct Case {
        int32_t sector;
        std::array<uint8_t, 3> bytes;
    };
    const Case cases[] = {{0, {0x00, 0x02, 0x00}},       {-150, {0x00, 0x00, 0x00}}, {333000, {0x74, 0x02, 0x00}},
                          {4349, {0x00, 0x59, 0x74}},    {4350, {0x01, 0x00, 0x00}}, {-151, {0x00, 0x00, 0xFF}},
                          {100 * 4500 - 150, {0xA0, 0x00, 0x00}}};
    for (const Case& c : cases) {
        EXPECT_EQ(call_routine(0x80065310u, static_cast<uint32_t>(c.sector), kOut), kOut);
        EXPECT_EQ((std::array<uint8_t, 3>{byte(kOut), byte(kOut + 1), byte(kOut + 2)}), c.bytes) << c.sector;
    }
    for (auto [bytes, sector] : {std::pair<uint32_t, int32_t>{0x563412u, 56456}, {0, -150}, {0xFFFFFFu, 754890}}) {
        set_word(kIn, bytes);
        EXPECT_EQ(static_cast<int32_t>(call_routine(0x80065414u, kIn)), sector);
    }
    // hi and lo hold the product of the minutes and the reciprocal of ten.
    call_routine(0x80065310u, 333000, kOut);
    EXPECT_EQ((uint64_t(ctx.hi) << 32) | ctx.lo, uint64_t(int64_t(74) * 0x66666667));
    // Every sector of a disc's span, forward and back (natively, as the
    // dispatcher would run the two routines).
    for (int32_t s = 0; s <= 449849; ++s) {
        ctx.gpr[PSX_REG_A0] = static_cast<uint32_t>(s);
        ctx.gpr[PSX_REG_A1] = kOut;
        ctx.pc = 0;
        func_80065310(&ctx);
        ASSERT_EQ((std::array<uint8_t, 3>{byte(kOut), byte(kOut + 1), byte(kOut + 2)}), maths::position(s)) << s;
        ctx.gpr[PSX_REG_A0] = kOut;
        ctx.pc = 0;
        func_80065414(&ctx);
        ASSERT_EQ(static_cast<int32_t>(ctx.gpr[PSX_REG_V0]), s);
    }
}

}  // namespace
}  // namespace Tamarind::test
