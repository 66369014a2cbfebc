// The geometry library's matrices on the machine's GTE: loads and
// read-back of the three register sets, the rotation stack with its full
// and empty reports, the seven matrix products and four matrix-vector
// products against the 1.3.12 model, and the CPU's axis rotations,
// scalings, transposition and translation set.
#include "gte_lib_machine.h"

#include <random>

namespace Tamarind::test {
namespace {

using gte::mat_vec;
using gte::kIdentity;
using gte::product;

constexpr uint32_t kA = 0x80100000u, kB = 0x80100040u, kC = 0x80100080u, kV = 0x801000C0u, kW = 0x801000E0u;
constexpr uint32_t kStackOffset = 0x8009669Cu, kStackBase = 0x800966A0u;
constexpr uint32_t kFullText = 0x80096920u, kEmptyText = 0x80096951u;
constexpr uint32_t kPush = 0x80060D40u, kPop = 0x80060DE0u;
constexpr uint32_t kSinCos = 0x80097324u;

class GteMatrix : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        set_text(kFullText, "stack full");
        set_text(kEmptyText, "stack empty");
        set_word(kStackOffset, 0);
    }
    Mat random_matrix(std::mt19937& rng, int range = 8192) {
        std::uniform_int_distribution<int> d(-range, range);
        Mat m{};
        for (auto& e : m) e = static_cast<int16_t>(d(rng));
        return m;
    }
};

TEST_F(GteMatrix, LoadsAndReadBackOfTheThreeSets) {
    const Mat m{100, -200, 300, -400, 500, -600, 700, -800, 0x1000};
    struct Set {
        uint32_t load, read;
        unsigned base;
    } sets[] = {{0x800617E8u, 0x80060E80u, 0}, {0x80061818u, 0x80060EC8u, 8}, {0x80061848u, 0x80060F10u, 16}};
    for (const Set& s : sets) {
        set_matrix(kA, m, {0x12345678, -0x1000, 0x7FFFFFFF});
        set_half(kA + 18, 0xFFFF);  // the pad is not loaded
        call_routine(s.load, kA);
        EXPECT_EQ(gte_matrix(s.base), m) << s.base;
        EXPECT_EQ(gte_read_ctrl(&ctx, s.base + 4), 4096u);
        for (unsigned k = 0; k < 3; ++k) gte_write_ctrl(&ctx, s.base + 5 + k, 0x00ABCDEFu + k);
        for (uint32_t a = kB; a < kB + 32; a += 4) set_word(a, 0xA5A5A5A5u);
        call_routine(s.read, kB);
        EXPECT_EQ(matrix(kB), m);
        EXPECT_EQ(half(kB + 18), 0u) << "the pad holds m22's sign";
        // Vector registers whole: a background colour of 0x00ABCDEF stays.
        EXPECT_EQ(words3(kB + 20), (Vec3{0x00ABCDEF, 0x00ABCDF0, 0x00ABCDF1}));
    }
    // Negative m22: the pad reads 0xFFFF; the translation loader takes words whole.
    set_matrix(kA, {1, 2, 3, 4, 5, 6, 7, 8, -9}, {0x12345678, -0x1000, 0x7FFFFFFF});
    call_routine(0x80061878u, kA);
    call_routine(0x800617E8u, kA);
    call_routine(0x80060E80u, kB);
    EXPECT_EQ(half(kB + 18), 0xFFFFu);
    EXPECT_EQ(words3(kB + 20), (Vec3{0x12345678, -0x1000, 0x7FFFFFFF}));
}

TEST_F(GteMatrix, TwentyPushesFitAndTheStackReportsFullAndEmpty) {
    for (int i = 0; i < 20; ++i) {
        load_rotation({static_cast<int16_t>(i), 1, 2, 3, 4, 5, 6, 7, static_cast<int16_t>(-1 - i)}, {i, -i, 1000 * i});
        call_routine(kPush);
        ASSERT_EQ(word(kStackOffset), 32u * (i + 1));
        EXPECT_EQ(half(kStackBase + 32 * i + 18), 0xFFFFu) << "the entry's pad holds m22's sign";
    }
    EXPECT_TRUE(printed.empty());
    // The 21st push only prints: offset, registers and entries unchanged.
    const uint32_t after = word(kStackBase + 32 * 19);
    load_rotation(kIdentity, {7, 8, 9});
    call_routine(kPush);
    EXPECT_EQ(printed, std::vector<std::string>{"stack full"});
    EXPECT_EQ(word(kStackOffset), 640u);
    EXPECT_EQ(word(kStackBase + 32 * 19), after);
    EXPECT_EQ(text(kFullText), "stack full") << "nothing written past the last entry";
    EXPECT_EQ(gte_matrix(0), kIdentity);
    // Pops give the entries back in reverse order, exactly.
    for (int i = 19; i >= 0; --i) {
        call_routine(kPop);
        ASSERT_EQ(word(kStackOffset), 32u * i);
        EXPECT_EQ(gte_matrix(0), (Mat{static_cast<int16_t>(i), 1, 2, 3, 4, 5, 6, 7, static_cast<int16_t>(-1 - i)}));
        EXPECT_EQ(gte_read_ctrl(&ctx, 7), static_cast<uint32_t>(1000 * i));
        EXPECT_EQ(gte_read_ctrl(&ctx, 6), static_cast<uint32_t>(-i));
    }
    // Empty: reported, the registers stay.
    load_rotation(kIdentity, {7, 8, 9});
    call_routine(kPop);
    EXPECT_EQ(printed.back(), "stack empty");
    EXPECT_EQ(word(kStackOffset), 0u);
    EXPECT_EQ(gte_matrix(0), kIdentity);
    EXPECT_EQ(gte_read_ctrl(&ctx, 5), 7u);
    // A negative offset counts as empty.
    set_word(kStackOffset, 0xFFFFFFE0u);
    call_routine(kPop);
    EXPECT_EQ(printed.size(), 3u);
    EXPECT_EQ(word(kStackOffset), 0xFFFFFFE0u);
}

// The reports of a full push and an empty pop resume after the print.
TEST_F(GteMatrix, StackReportsResumeAfterTheirPrint) {
    set_word(kStackOffset, 640);
    SwitchedCall out = switching_call(kPush);
    EXPECT_TRUE(out.returned) << out.fatal;
    EXPECT_FALSE(out.switches.empty());
    set_word(kStackOffset, 0);
    out = switching_call(kPop);
    EXPECT_TRUE(out.returned) << out.fatal;
    EXPECT_EQ(printed, (std::vector<std::string>{"stack full", "stack empty"}));
    EXPECT_EQ(word(kStackOffset), 0u);
}

// Each product member against the model: where A comes from, where P goes.
TEST_F(GteMatrix, ProductsFollowTheModel) {
    std::mt19937 rng(44);
    for (int round = 0; round < 60; ++round) {
        const Mat a = random_matrix(rng, round < 30 ? 6000 : 32767), b = random_matrix(rng, round < 30 ? 6000 : 32767);
        const Mat p = product(a, b);
        struct Member {
            uint32_t routine, a0, a1, a2, dest;
            bool preload;
        } members[] = {
            {0x800613DCu, kA, kB, 0, kA, false}, {0x800614E8u, kA, kB, 0, kB, false},
            {0x800606A4u, kA, kB, kC, kC, false}, {0x80060544u, kA, kB, kC, kC, false},
            {0x80060894u, kB, 0, 0, kB, true},   {0x800607B0u, kB, kC, 0, kC, true},
        };
        for (const Member& m : members) {
            set_matrix(kA, a, {1, 2, 3});
            set_matrix(kB, b, {4, 5, 6});
            set_word(kC + 16, 0xA5A5A5A5u);
            set_words3(kC + 20, {9, 9, 9});
            if (m.preload) load_rotation(a);
            EXPECT_EQ(call_routine(m.routine, m.a0, m.a1, m.a2), m.dest) << std::hex << m.routine;
            ASSERT_EQ(matrix(m.dest), p) << std::hex << m.routine << " round " << round;
            EXPECT_EQ(half(m.dest + 18), p[8] < 0 ? 0xFFFFu : 0u) << std::hex << m.routine;
            EXPECT_EQ(gte_matrix(0), a) << "A stays loaded";
        }
        // Into the rotation registers, memory untouched.
        set_matrix(kA, a);
        set_matrix(kB, b);
        EXPECT_EQ(call_routine(0x8006097Cu, kA, kB), kA);
        EXPECT_EQ(gte_matrix(0), p);
        EXPECT_EQ(matrix(kA), a);
    }
}

TEST_F(GteMatrix, ProductEdges) {
    const Mat b{1, -2, 3, -4, 5, -6, 7, -8, -9};
    // Identity: B back, the sign of B22 in the pad.
    set_matrix(kA, kIdentity);
    set_matrix(kB, b);
    call_routine(0x800606A4u, kA, kB, kC);
    EXPECT_EQ(matrix(kC), b);
    EXPECT_EQ(half(kC + 18), 0xFFFFu);
    // 1.5 x 1.5 x 3 fits; 2 x 2 x 3 saturates.
    const Mat half15{6144, 6144, 6144, 6144, 6144, 6144, 6144, 6144, 6144};
    set_matrix(kA, half15);
    call_routine(0x800613DCu, kA, kA);  // squares in place
    EXPECT_EQ(matrix(kA), (Mat{27648, 27648, 27648, 27648, 27648, 27648, 27648, 27648, 27648}));
    const Mat two{8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192};
    set_matrix(kA, two);
    call_routine(0x800613DCu, kA, kA);
    EXPECT_EQ(matrix(kA), (Mat{32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}));
    const Mat negative{-8192, -8192, -8192, 8192, 8192, 8192, 0, 0, 0};
    set_matrix(kA, negative);
    set_matrix(kB, two);
    call_routine(0x800614E8u, kA, kB);
    EXPECT_EQ(matrix(kB), (Mat{-32768, -32768, -32768, 32767, 32767, 32767, 0, 0, 0}));
    // Translations compose from the low halves of B's: 0x00012345 as 0x2345,
    // 0x0000F000 as -4096; A's translation added in 32 bits.
    set_matrix(kA, {8192, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0x7FFFFFFF, 10, -10});
    set_matrix(kB, kIdentity, {0x00012345, 0x0000F000, 100});
    call_routine(0x80060544u, kA, kB, kC);
    EXPECT_EQ(words3(kC + 20), (Vec3{static_cast<int32_t>(0x7FFFFFFFu + 2u * 0x2345u), -4086, 90}));
    EXPECT_EQ(matrix(kC), (Mat{8192, 0, 0, 0, 4096, 0, 0, 0, 4096}));
    EXPECT_EQ(gte_read_ctrl(&ctx, 5), 0u) << "the translation registers are not used";
    // A and B of the composition in place: a2 == a1.
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        const Mat a = random_matrix(rng), m = random_matrix(rng);
        std::uniform_int_distribution<int> t(-30000, 30000);
        const Vec3 ta{t(rng) * 1000, t(rng), t(rng)}, tb{t(rng), t(rng), t(rng)};
        set_matrix(kA, a, ta);
        set_matrix(kB, m, tb);
        call_routine(0x80060544u, kA, kB, kB);
        EXPECT_EQ(matrix(kB), product(a, m));
        const Vec3 at = mat_vec(a, tb);
        EXPECT_EQ(words3(kB + 20), (Vec3{at[0] + ta[0], at[1] + ta[1], at[2] + ta[2]}));
    }
}

TEST_F(GteMatrix, MatrixVectorProducts) {
    // The long form is exact: identity gives the vector back.
    set_matrix(kA, kIdentity);
    for (int32_t c : {0, -1, 1, 100000, -100000, 32767, 32768, -32768, 0x3FFFFFFF, -0x3FFFFFFF}) {
        set_words3(kV, {c, -c, c / 3});
        EXPECT_EQ(call_routine(0x80060A8Cu, kA, kV, kW), kW);
        EXPECT_EQ(words3(kW), (Vec3{c, -c, c / 3})) << c;
    }
    std::mt19937 rng(3);
    std::uniform_int_distribution<int32_t> comp(-2000000, 2000000);
    std::uniform_int_distribution<int> el(-4096, 4096);
    for (int i = 0; i < 200; ++i) {
        Mat m{};
        for (auto& e : m) e = static_cast<int16_t>(el(rng));
        const Vec3 v{comp(rng), comp(rng), comp(rng)};
        set_matrix(kA, m);
        set_words3(kV, v);
        call_routine(0x80060A8Cu, kA, kV, kW);
        ASSERT_EQ(words3(kW), mat_vec(m, v)) << i;
        EXPECT_EQ(gte_matrix(0), m);
    }
    // Short forms: 2.0 x 20000 is 40000 in MAC, 32767 in IR; the pad stays.
    set_matrix(kA, {8192, 0, 0, 0, 4096, 0, 0, 0, 4096});
    set_short_vector(kV, 20000, -3, 7, 0x1234);
    set_words3(kW, {0, 0, 0});
    EXPECT_EQ(call_routine(0x800615F4u, kA, kV, kW), kW);
    EXPECT_EQ(words3(kW), (Vec3{40000, -3, 7}));
    set_short_vector(kW, 0, 0, 0, 0x5A5A);
    EXPECT_EQ(call_routine(0x80061644u, kA, kV, kW), kW);
    EXPECT_EQ(half(kW), 32767u);
    EXPECT_EQ(half(kW + 2), 0xFFFDu);
    EXPECT_EQ(half(kW + 4), 7u);
    EXPECT_EQ(half(kW + 6), 0x5A5Au);
    // The loaded matrix: v0 stays, IR words sign-extended.
    load_rotation({-4096, 0, 0, 0, 4096, 0, 0, 0, 4096});
    ctx.gpr[PSX_REG_V0] = 0xDEADBEEFu;
    EXPECT_EQ(call_routine(0x80060BECu, kV, kW, 0x1234u), 0x1234u) << "v0 is the caller's a2";
    EXPECT_EQ(words3(kW), (Vec3{-20000, -3, 7}));
}

// The CPU's rotations about one axis over the word table.
TEST_F(GteMatrix, AxisRotationsFollowTheTable) {
    auto tw = [](uint32_t k) {
        return (static_cast<uint32_t>(static_cast<uint16_t>(3000 - static_cast<int>(k))) << 16) |
               static_cast<uint16_t>(static_cast<int>(k) - 2000);
    };
    for (uint32_t k = 0; k < 4096; ++k) set_word(kSinCos + 4 * k, tw(k));
    auto trig = [&](int32_t a, int32_t& c, int32_t& s) {
        const uint32_t w = tw((a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a)) & 0xFFF);
        c = static_cast<int16_t>(w >> 16);
        s = static_cast<int16_t>(w);
        if (a < 0) s = -s;
    };
    const Mat m{1000, -2000, 3000, 4096, -4096, 123, -32768, 32767, 5};
    struct Axis {
        uint32_t routine;
        int p, q, sp, sq;
    } axes[] = {{0x8005F5A4u, 1, 2, -1, 1}, {0x8005F744u, 0, 2, 1, -1}, {0x8005F8E4u, 0, 1, -1, 1}};
    for (const Axis& ax : axes) {
        for (int32_t angle : {0, -1024, 4096, -4096, 5000, -3192, 777, -1}) {
            set_matrix(kA, m, {11, 12, 13});
            set_half(kA + 18, 0x7777);
            EXPECT_EQ(call_routine(ax.routine, static_cast<uint32_t>(angle), kA), kA);
            int32_t c, s;
            trig(angle, c, s);
            Mat want = m;
            for (int j = 0; j < 3; ++j) {
                const int32_t mp = m[3 * ax.p + j], mq = m[3 * ax.q + j];
                want[3 * ax.p + j] = static_cast<int16_t>((int32_t)(static_cast<uint32_t>(mp * c) + static_cast<uint32_t>(ax.sp * mq * s)) >> 12);
                want[3 * ax.q + j] = static_cast<int16_t>((int32_t)(static_cast<uint32_t>(mq * c) + static_cast<uint32_t>(ax.sq * mp * s)) >> 12);
            }
            EXPECT_EQ(matrix(kA), want) << std::hex << ax.routine << std::dec << " " << angle;
            EXPECT_EQ(half(kA + 18), 0x7777u);
            EXPECT_EQ(words3(kA + 20), (Vec3{11, 12, 13}));
        }
    }
}

TEST_F(GteMatrix, ScalingTransposeAndTranslation) {
    // Rows by (4096, 8192, 2048): row 1 doubled (20000 wraps), row 2 halved.
    const Mat m{100, 200, 300, 20000, -5, 7, 4000, -4000, -3};
    set_matrix(kA, m);
    set_words3(kV, {4096, 8192, 2048});
    EXPECT_EQ(call_routine(0x80060C1Cu, kA, kV), kA);
    EXPECT_EQ(matrix(kA), (Mat{100, 200, 300, -25536, -10, 14, 2000, -2000, -2}));
    EXPECT_EQ(half(kA + 18), 0xFFFFu) << "the pad takes the scaled m22's high half";
    // Columns by the same vector.
    set_matrix(kA, m);
    EXPECT_EQ(call_routine(0x800616C4u, kA, kV), kA);
    EXPECT_EQ(matrix(kA), (Mat{100, 400, 150, 20000, -10, 3, 4000, -8000, -2}));
    // A large factor: m22 = 3 scaled by 2^16 is stored whole, its high bits
    // in the pad.
    set_matrix(kA, m);
    set_half(kA + 16, 3);
    set_words3(kV, {0, 0, 0x10000000});
    call_routine(0x800616C4u, kA, kV);
    EXPECT_EQ(word(kA + 16), 0x00030000u);
    // Transpose into another record: translation and pad untouched.
    set_matrix(kA, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    set_matrix(kB, kIdentity, {5, 6, 7});
    set_half(kB + 18, 0x4444);
    EXPECT_EQ(call_routine(0x80060F64u, kA, kB), kB);
    EXPECT_EQ(matrix(kB), (Mat{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    EXPECT_EQ(half(kB + 18), 0x4444u);
    EXPECT_EQ(words3(kB + 20), (Vec3{5, 6, 7}));
    // In place the library's order does not transpose: +2 is written first.
    call_routine(0x80060F64u, kA, kA);
    EXPECT_EQ(matrix(kA), (Mat{1, 4, 7, 4, 5, 8, 7, 8, 9}));
    // Translation set.
    set_words3(kV, {-1, 0x7FFFFFFF, 3});
    EXPECT_EQ(call_routine(0x800616A0u, kB, kV), kB);
    EXPECT_EQ(words3(kB + 20), (Vec3{-1, 0x7FFFFFFF, 3}));
    EXPECT_EQ(matrix(kB), (Mat{1, 4, 7, 2, 5, 8, 3, 6, 9}));
}

}  // namespace
}  // namespace Tamarind::test
