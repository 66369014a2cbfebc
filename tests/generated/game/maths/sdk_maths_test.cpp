// The geometry library's fixed-point maths over synthetic tables at the
// game's addresses: sine and cosine of every angle against the model and
// the edge list, the rotation matrices in their rounding order, the axis
// rotations (their fall-throughs run natively and through the dispatcher,
// with the same results), and the textured four-point packet.
#include "generated/game/game_machine.h"
#include "sdk_maths_models.h"

#include <random>

namespace Tamarind::test {
namespace {

using namespace maths;

constexpr uint32_t kQuarter = 0x8009B334u, kWords = 0x80097324u;
constexpr uint32_t kSine = 0x80063E3Cu, kCosine = 0x80063F18u, kLookup = 0x80063E78u;
constexpr uint32_t kAngles = 0x80100000u, kMatrix = 0x80100100u;

class GameMaths : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        set_quarter(smooth_quarter());
        // The word table agrees with the quarter wave (so the two
        // Rx·Ry·Rz routines can be compared) except where a test says.
        for (uint32_t i = 0; i < 4096; ++i) set_word(kWords + 4 * i, (cosine(q_, i) << 16) | (sine(q_, i) & 0xFFFF));
    }
    void set_quarter(const Quarter& q) {
        q_ = q;
        for (uint32_t i = 0; i < 1025; ++i) set_half(kQuarter + 2 * i, static_cast<uint16_t>(q[i]));
    }
    uint32_t entry(uint32_t i) const { return static_cast<uint32_t>(static_cast<int32_t>(q_[i])); }

    void set_matrix(uint32_t at, const Matrix& m) {
        for (int i = 0; i < 9; ++i) set_half(at + 2 * i, static_cast<uint16_t>(m[i]));
    }
    Matrix matrix(uint32_t at) const {
        Matrix m{};
        for (int i = 0; i < 9; ++i) m[i] = static_cast<int16_t>(half(at + 2 * i));
        return m;
    }
    void set_angles(int x, int y, int z) { set_halves(kAngles, {x, y, z}); }
    Trig trig(int x, int y, int z) const {
        auto a = [](int v) { return static_cast<uint32_t>(v); };
        return {sine(q_, a(x)), cosine(q_, a(x)), sine(q_, a(y)), cosine(q_, a(y)), sine(q_, a(z)), cosine(q_, a(z))};
    }

    Quarter q_{};
};

TEST_F(GameMaths, SineAndCosineOfEveryAngleFollowTheModel) {
    for (uint32_t a = 0; a < 4096; ++a) {
        for (uint32_t angle : {a, 0u - a, a + 4096u * 37u}) {
            ASSERT_EQ(call_routine(kSine, angle), sine(q_, angle)) << std::hex << angle;
            const uint32_t magnitude = (static_cast<int32_t>(angle) < 0 ? 0u - angle : angle) & 0xFFF;
            EXPECT_EQ(ctx.gpr[PSX_REG_A0], magnitude) << "the masked angle passed to the look-up";
            ASSERT_EQ(call_routine(kCosine, angle), cosine(q_, angle)) << std::hex << angle;
            EXPECT_EQ(ctx.gpr[PSX_REG_A0], magnitude);
        }
    }
}

TEST_F(GameMaths, SineAndCosineEdgeList) {
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    struct Case {
        uint32_t routine, angle, want;
    } cases[] = {
        {kSine, 0, entry(0)},         {kSine, 1024, entry(1024)},         {kSine, 2048, entry(0)},
        {kSine, 3072, 0u - entry(1024)}, {kSine, 4096, entry(0)},        {kSine, 0u - 1024u, 0u - entry(1024)},
        {kSine, 0u - 4097u, 0u - entry(1)}, {kSine, 0x80000000u, 0u - entry(0)},
        {kCosine, 0, entry(1024)},    {kCosine, 1024, entry(0)},          {kCosine, 2048, 0u - entry(1024)},
        {kCosine, 3072, 0u - entry(0)}, {kCosine, 0u - 4097u, entry(1023)}, {kCosine, 0x80000000u, entry(1024)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call_routine(c.routine, c.angle), c.want) << std::hex << c.routine << " " << c.angle;
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp) << "the sine's frame is released";
    }
    for (uint32_t a = 0; a < 4096; a += 7) EXPECT_EQ(call_routine(kCosine, a), call_routine(kCosine, 0u - a));

    // $at names the entry read: the direct quadrant, the fourth.
    call_routine(kLookup, 5);
    EXPECT_EQ(ctx.gpr[PSX_REG_AT], kQuarter + 10);
    call_routine(kLookup, 4000);
    EXPECT_EQ(ctx.gpr[PSX_REG_AT], 0x8009D334u - 8000);
    call_routine(kCosine, 3000);
    EXPECT_EQ(ctx.gpr[PSX_REG_AT], kQuarter + 2 * 72);

    // An entry of -32768: 32-bit results, not truncated to 16 bits.
    Quarter q = q_;
    q[5] = -32768;
    set_quarter(q);
    EXPECT_EQ(call_routine(kSine, 5), 0xFFFF8000u);
    EXPECT_EQ(call_routine(kSine, 0u - 5u), 32768u);
    EXPECT_EQ(call_routine(kCosine, 2048 + 1024 - 5), 32768u);

    // Entries past 1024 are never read.
    for (uint32_t i = 1025; i < 1100; ++i) set_half(kQuarter + 2 * i, 0x7777);
    for (uint32_t a = 0; a < 4096; a += 13) {
        EXPECT_EQ(call_routine(kSine, a), sine(q_, a));
        EXPECT_EQ(call_routine(kCosine, a), cosine(q_, a));
    }
}

// The pieces that run on into the next one: the negative sine's return
// point, the second and third quadrants of the look-up, the look-up's
// delay-slot entry. Refused native fall-throughs give the same results.
TEST_F(GameMaths, FallThroughsAgreeWhenTheNextPieceIsRefused) {
    struct Probe {
        uint32_t routine, angle;
    } probes[] = {{kSine, 0u - 300u}, {kSine, 1500}, {kSine, 2500}, {kSine, 0u - 2500u},
                  {kLookup, 1500},    {kLookup, 2100}, {kLookup, 3500}, {0x80063F14u, 700}};
    auto run = [&] {
        std::vector<uint32_t> out;
        for (const Probe& p : probes) {
            out.push_back(call_routine(p.routine, p.angle));
            out.push_back(ctx.gpr[PSX_REG_AT]);
            out.push_back(ctx.gpr[PSX_REG_SP]);
        }
        return out;
    };
    const std::vector<uint32_t> native = run();
    EXPECT_EQ(native[0], sine(q_, 0u - 300u));
    EXPECT_EQ(native[21], cosine(q_, 700));
    for (uint32_t next : {0x80063E68u, 0x80063EA8u, 0x80063F10u, 0x80063F18u}) refuse_native(next);
    EXPECT_EQ(run(), native);
    EXPECT_GE(refused_runs(), 8);
}

TEST_F(GameMaths, WordTableMatrixFollowsTheModel) {
    std::mt19937 rng(45);
    std::uniform_int_distribution<int> angle(-32768, 32767);
    for (int i = 0; i < 300; ++i) {
        const int x = angle(rng), y = angle(rng), z = angle(rng);
        set_angles(x, y, z);
        EXPECT_EQ(call_routine(0x800632E0u, kAngles, kMatrix), kMatrix);
        ASSERT_EQ(matrix(kMatrix), xyz(trig(x, y, z))) << x << " " << y << " " << z;
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], kAngles);
    }
}

TEST_F(GameMaths, WordTableMatrixEdges) {
    // (0, 0, 0): word 0 gives the identity; the bytes after the record stay.
    set_word(kMatrix + 0x10, 0xA5A5A5A5u);
    set_word(kMatrix + 0x14, 0xA5A5A5A5u);
    set_angles(0, 0, 0);
    call_routine(0x800632E0u, kAngles, kMatrix);
    EXPECT_EQ(matrix(kMatrix), (Matrix{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}));
    EXPECT_EQ(half(kMatrix + 0x12), 0xA5A5u);
    EXPECT_EQ(word(kMatrix + 0x14), 0xA5A5A5A5u);
    // -32768 reads word 0 and negates its sine; 4096 reads word 0 too. With
    // a word 0 of sine 100 the difference shows.
    set_word(kWords, (4096u << 16) | 100u);
    Trig t{};
    auto word_trig = [&](int a) {
        const uint32_t w = word(kWords + 4 * ((static_cast<uint32_t>(a < 0 ? -a : a)) & 0xFFF));
        const uint32_t s = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w & 0xFFFF)));
        return std::pair<uint32_t, uint32_t>{a < 0 ? 0u - s : s, static_cast<uint32_t>(static_cast<int32_t>(w) >> 16)};
    };
    std::tie(t.sx, t.cx) = word_trig(-32768);
    std::tie(t.sy, t.cy) = word_trig(4096);
    std::tie(t.sz, t.cz) = word_trig(-100);
    set_angles(-32768, 4096, -100);
    call_routine(0x800632E0u, kAngles, kMatrix);
    EXPECT_EQ(matrix(kMatrix), xyz(t));
    EXPECT_EQ(static_cast<uint16_t>(matrix(kMatrix)[2]), 100u) << "m02 is sy itself";
}

TEST_F(GameMaths, ThreeAngleOrdersFollowTheModel) {
    std::mt19937 rng(4501);
    std::uniform_int_distribution<int> angle(-32768, 32767);
    ctx.gpr[16] = 0x1600u;
    ctx.gpr[17] = 0x1700u;
    ctx.gpr[21] = 0x2100u;
    for (int i = 0; i < 100; ++i) {
        const int x = angle(rng), y = angle(rng), z = angle(rng);
        const Trig t = trig(x, y, z);
        set_angles(x, y, z);
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        EXPECT_EQ(call_routine(0x80063570u, kAngles, kMatrix), kMatrix);
        ASSERT_EQ(matrix(kMatrix), zyx(t));
        call_routine(0x80063868u, kAngles, kMatrix);
        ASSERT_EQ(matrix(kMatrix), yxz(t));
        call_routine(0x800636E8u, kAngles, kMatrix);
        const Matrix m = matrix(kMatrix);
        ASSERT_EQ(m, xyz(t));
        // The same formulas as the word-table routine, whose table agrees.
        call_routine(0x800632E0u, kAngles, kMatrix);
        EXPECT_EQ(matrix(kMatrix), m);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        EXPECT_EQ(ctx.gpr[16], 0x1600u);
        EXPECT_EQ(ctx.gpr[17], 0x1700u);
        EXPECT_EQ(ctx.gpr[21], 0x2100u);
    }
    // The matrix may lie over the angles: every value is read first.
    set_angles(300, -700, 1900);
    call_routine(0x80063570u, kAngles, kAngles);
    EXPECT_EQ(matrix(kAngles), zyx(trig(300, -700, 1900)));
    // A sine of -32768 negated and stored unshifted: 0x8000.
    Quarter q = q_;
    q[1] = -32768;
    set_quarter(q);
    set_angles(5, 1, 0);
    call_routine(0x80063570u, kAngles, kMatrix);
    EXPECT_EQ(static_cast<uint16_t>(matrix(kMatrix)[6]), 0x8000u);
}

TEST_F(GameMaths, AxisRotationsFollowTheModel) {
    std::mt19937 rng(4502);
    std::uniform_int_distribution<int> element(-32768, 32767);
    const uint32_t routines[3] = {0x800639E0u, 0x80063B54u, 0x80063CC8u};
    for (int i = 0; i < 200; ++i) {
        Matrix m{};
        for (int16_t& e : m) e = static_cast<int16_t>(i < 100 ? element(rng) / 8 : element(rng));
        const uint32_t a = static_cast<uint32_t>(element(rng)) + (i % 3 == 0 ? 0x10000u : 0u);
        for (int axis = 0; axis < 3; ++axis) {
            set_matrix(kMatrix, m);
            set_half(kMatrix + 0x12, 0x5A5A);
            const uint32_t sx = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(a & 0xFFFF)));
            EXPECT_EQ(call_routine(routines[axis], a, kMatrix), kMatrix);
            ASSERT_EQ(matrix(kMatrix), rotate(m, axis, cosine(q_, sx), sine(q_, sx))) << axis << " " << i;
            EXPECT_EQ(half(kMatrix + 0x12), 0x5A5Au);
        }
    }
}

TEST_F(GameMaths, AxisRotationEdges) {
    // One shift of the sum: c·M = 2048 and k·M = 2048 give 1; the untouched
    // row keeps its bytes. Angle 1024 about X: c = T[0], s = T[1024].
    Quarter q{};
    q[0] = 1;      // cosine of 1024
    q[1024] = 1;   // sine of 1024
    set_quarter(q);
    set_matrix(kMatrix, {7, -9, 11, 2048, 0, -1, 2048, 0, 0});
    call_routine(0x800639E0u, 1024, kMatrix);
    const Matrix m = matrix(kMatrix);
    EXPECT_EQ(m[0], 7);
    EXPECT_EQ(m[1], -9);
    EXPECT_EQ(m[2], 11);
    EXPECT_EQ(m[6], 1) << "(2048 + 2048) >> 12, not 0 + 0";
    EXPECT_EQ(m[5], -1) << "rounds toward minus infinity";
}

// The Z rotation's second piece takes the product its first piece started;
// refused, the dispatcher runs it with the same registers, hi and lo.
TEST_F(GameMaths, ZRotationFallThroughAgreesWhenRefused) {
    auto run = [&] {
        set_matrix(kMatrix, {1000, -2000, 3000, -4000, 5000, -6000, 7000, -8000, 9000});
        call_routine(0x80063CC8u, 333, kMatrix);
        std::vector<uint32_t> out;
        for (int16_t e : matrix(kMatrix)) out.push_back(static_cast<uint16_t>(e));
        out.push_back(ctx.hi);
        out.push_back(ctx.lo);
        for (int reg : {2, 3, 4, 5, 6, 7, 29}) out.push_back(ctx.gpr[reg]);
        return out;
    };
    const std::vector<uint32_t> native = run();
    refuse_native(0x80063D40u);
    EXPECT_EQ(run(), native);
    EXPECT_EQ(refused_runs(), 1);
}

TEST_F(GameMaths, QuadPacketIsLinkedInFrontOfTheEntry) {
    constexpr uint32_t kPoly = 0x80101000u, kOt = 0x80102000u, kVerts = 0x80103000u, kPackets = 0x80110000u;
    set_half(kPoly + 0xC, 0x7E12);
    set_half(kPoly + 0xE, 0x0035);
    set_word(kPoly + 0x10, 0x2C808080u);
    set_word(kPoly + 0x14, kOt);
    set_word(kOt, 0xAB123456u);  // a nonzero top byte lands in the tag's length byte
    for (uint32_t v = 0; v < 8; ++v) {
        set_half(kVerts + 0x20 * v + 8, static_cast<uint16_t>(0x1100 + v));
        set_word(kVerts + 0x20 * v + 0x10, 0x00400020u + v);
    }
    const uint32_t keep[] = {0x11u, 0x22u};
    ctx.gpr[PSX_REG_V0] = keep[0];
    ctx.gpr[PSX_REG_V1] = keep[1];
    for (int n = 0; n < 2; ++n) {
        for (int k = 0; k < 4; ++k) ctx.gpr[8 + k] = kVerts + 0x20 * (4 * n + k);
        call_routine(0x80063250u, kPackets + 0x28 * n, kPoly);
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], kPackets + 0x28 * (n + 1));
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], keep[0]);
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], keep[1]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(ctx.gpr[8 + k], kVerts + 0x20 * (4 * n + k));
    }
    const uint32_t first = kPackets, second = kPackets + 0x28;
    EXPECT_EQ(word(kOt), second & 0xFFFFFF);
    EXPECT_EQ(word(second), 0x09000000u | (first & 0xFFFFFF));
    EXPECT_EQ(word(first), 0xAB123456u | 0x09000000u);
    const uint32_t want[9] = {0x2C808080u, 0x00400020u, 0x7E121100u, 0x00400021u, 0x00351101u,
                              0x00400022u, 0x00001102u, 0x00400023u, 0x00001103u};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(word(first + 4 + 4 * i), want[i]) << i;
}

}  // namespace
}  // namespace Tamarind::test
