// The boot program's byte fill and fixed-point maths against C++ models:
// the cosine table's recurrence and look-up, rotation matrices, products,
// scaling, matrix times vector, the depth row, the Q24 division and the
// colour blend.
#include <array>
#include <cmath>
#include <random>

#include "boot_machine.h"
#include "boot_models.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kFill = boot_ram(0xB160), kCosBuild = boot_ram(0xB8CC), kCos = boot_ram(0xC354),
                   kRotation = boot_ram(0xC3C0), kProduct = boot_ram(0xC4A8), kScale = boot_ram(0xC828),
                   kMatVec = boot_ram(0xC970), kDepthRow = boot_ram(0xCAB0), kDivide = boot_ram(0xCB20),
                   kBlend = boot_ram(0xC2C8);
constexpr uint32_t kTable = 0x80044598u, kA = 0x80100000u, kB = 0x80100100u, kC = 0x80100200u;

class BootMaths : public BootMachine {
protected:
    void build_table() { call_routine(kCosBuild); }
    void put_matrix(uint32_t a, const Matrix& m) {
        for (int i = 0; i < 9; ++i) set_word(a + 4 * i, static_cast<uint32_t>(m[i]));
    }
    Matrix matrix(uint32_t a) const {
        Matrix m{};
        for (int i = 0; i < 9; ++i) m[i] = sword(a + 4 * i);
        return m;
    }
    Matrix random_matrix(std::mt19937& rng) {
        std::uniform_int_distribution<int32_t> d(-2 * kOne, 2 * kOne);
        Matrix m{};
        for (int32_t& v : m) v = d(rng);
        return m;
    }
};

TEST_F(BootMaths, ByteFillStoresTheLowByteAndReturnsTheStart) {
    struct Case {
        uint32_t start, value, count;
    };
    for (const Case c : {Case{0x80100001u, 0x1234u, 7}, Case{0x80100100u, 0xFFu, 0}, Case{0x80100200u, 0, 384}}) {
        for (uint32_t i = 0; i < c.count + 2; ++i) set_byte(c.start - 1 + i, 0xAA);
        EXPECT_EQ(call_routine(kFill, c.start, c.value, c.count), c.start);
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], c.start + c.count + 1);
        EXPECT_EQ(ctx.gpr[PSX_REG_A2], c.start + c.count);
        EXPECT_EQ(byte(c.start - 1), 0xAA);
        for (uint32_t i = 0; i < c.count; ++i) ASSERT_EQ(byte(c.start + i), c.value & 0xFF) << i;
        EXPECT_EQ(byte(c.start + c.count), 0xAA);
    }
}

TEST_F(BootMaths, CosineTableFollowsItsRecurrenceAndTheCosine) {
    build_table();
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], kTable);  // the preset routine's default case relies on it
    const Table model = cos_model();
    for (int i = 0; i < 512; ++i) ASSERT_EQ(sword(kTable + 4 * i), model[i]) << i;
    EXPECT_EQ(model[0], kOne);
    for (int i = 0; i < 511; ++i)
        EXPECT_NEAR(model[i] / double(kOne), std::cos(i * 2 * M_PI / 2048), 0.004) << i;  // its step is 2 pi / 2047.4
}

TEST_F(BootMaths, CosineLooksUpTheQuarterWaveWithItsMirrors) {
    build_table();
    const Table t = cos_model();
    struct Case {
        uint32_t angle;
        int32_t expected;
    };
    for (const Case c : {Case{0, kOne}, Case{512, 0}, Case{1024, -kOne}, Case{1536, 0}, Case{2048, kOne},
                         Case{511, 0}, Case{513, -t[510]}, Case{1537, t[510]}, Case{0xFFFFF800u, kOne}})
        EXPECT_EQ(static_cast<int32_t>(call_routine(kCos, c.angle)), c.expected) << c.angle;
    for (uint32_t a = 0; a < 4096; a += 7) ASSERT_EQ(static_cast<int32_t>(call_routine(kCos, a)), cos_lookup(t, a)) << a;
}

TEST_F(BootMaths, RotationMatricesAboutEachAxis) {
    build_table();
    const Table t = cos_model();
    for (int axis = 0; axis < 3; ++axis) {
        for (uint32_t angle : {0u, 100u, 512u, 700u, 1300u, 2047u, 5000u}) {
            call_routine(kRotation, kA, angle, static_cast<uint32_t>(axis));
            EXPECT_EQ(matrix(kA), rotation_model(t, angle, axis)) << axis << " " << angle;
        }
    }
    put_matrix(kB, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    call_routine(kRotation, kB, 300, 3);
    EXPECT_EQ(matrix(kB), (Matrix{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(BootMaths, ProductScaleAndVectorsMatchTheModels) {
    std::mt19937 rng(35);
    for (int round = 0; round < 20; ++round) {
        const Matrix a = random_matrix(rng), b = random_matrix(rng);
        put_matrix(kA, a);
        put_matrix(kB, b);
        call_routine(kProduct, kA, kB, kC);
        EXPECT_EQ(matrix(kC), product_model(a, b));
        call_routine(kProduct, kA, kB, kA);  // the result may replace an input
        EXPECT_EQ(matrix(kA), product_model(a, b));

        const int32_t factor = std::uniform_int_distribution<int32_t>(-3 * kOne, 3 * kOne)(rng);
        put_matrix(kA, a);
        call_routine(kScale, kA, static_cast<uint32_t>(factor));
        for (int i = 0; i < 9; ++i) ASSERT_EQ(sword(kA + 4 * i), q24_product(a[i], factor));

        const int32_t v[3] = {std::uniform_int_distribution<int32_t>(-kOne, kOne)(rng), 12345, -kOne / 3};
        put_matrix(kA, a);
        set_words(kB, {static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2])});
        call_routine(kMatVec, kA, kB, kC);
        for (int row = 0; row < 3; ++row) EXPECT_EQ(sword(kC + 4 * row), row_model(a, row, v)) << row;
        EXPECT_EQ(static_cast<int32_t>(call_routine(kDepthRow, kA, kB)), row_model(a, 2, v));
    }
}

TEST_F(BootMaths, DivisionIsTruncatedQ24) {
    struct Case {
        int32_t x, y, q;
    };
    for (const Case c : {Case{kOne, 2 * kOne, kOne / 2}, Case{-kOne, 2 * kOne, -kOne / 2},
                         Case{0x0C000000, 0x0D000000, divide_model(0x0C000000, 0x0D000000)}, Case{7, -3 * kOne, -2},
                         Case{0x7FFFFFFF, 1, divide_model(0x7FFFFFFF, 1)}})
        EXPECT_EQ(static_cast<int32_t>(call_routine(kDivide, static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y))), c.q)
            << c.x << " / " << c.y;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> d(-0x7FFFFFFF, 0x7FFFFFFF);
    for (int i = 0; i < 300; ++i) {
        const int32_t x = d(rng), y = d(rng) >> (i % 31);
        if (y == 0) continue;
        ASSERT_EQ(static_cast<int32_t>(call_routine(kDivide, static_cast<uint32_t>(x), static_cast<uint32_t>(y))),
                  divide_model(x, y))
            << x << " / " << y;
    }
}

TEST_F(BootMaths, DivisionByZeroBreaksAtItsTrapSite) {
    ctx.gpr[PSX_REG_A0] = kOne;
    ctx.gpr[PSX_REG_A1] = 0;
    const Outcome o = call(kDivide);
    EXPECT_FALSE(o.returned);
    EXPECT_NE(o.fatal.find("BREAK @ PC=0x8003265C, code=0x01C00"), std::string::npos) << o.fatal;
}

TEST_F(BootMaths, ColourBlendWeighsTwoColours) {
    struct Case {
        uint32_t t;
        uint8_t r, g, b;
    };
    for (const Case c : {Case{0, 10, 200, 255}, Case{256, 250, 20, 0}, Case{128, 130, 110, 127}}) {
        stack_arg(0, 0x1FA);  // only the low byte counts
        stack_arg(1, 20);
        stack_arg(2, 0);
        stack_arg(3, c.t);
        set_word(kC, 0xEEEEEEEEu);
        call_routine(kBlend, kC, 10, 200, 255);
        EXPECT_EQ(byte(kC), c.r) << c.t;
        EXPECT_EQ(byte(kC + 1), c.g) << c.t;
        EXPECT_EQ(byte(kC + 2), c.b) << c.t;
        EXPECT_EQ(byte(kC + 3), 0xEE);
    }
}

}  // namespace
}  // namespace Tamarind::test
