// The single-command wrappers of the geometry library on the machine's
// GTE: each routine's stores and result against the same command run on
// the GTE directly, the back-face test's partial stores, the flags of two
// commands ORed, and the lighting, normal-clip and average routines.
#include "generated/game/gte/gte_lib_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kV = 0x80100000u;   // four short vectors
constexpr uint32_t kOut = 0x80100100u; // eleven result words
constexpr uint32_t kArgs = 0x80100200u;

class GteWrappers : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        // A camera: identity rotation, the scene 1000 in front, distance 500,
        // screen centre (160, 120), a constant depth cue of 0.5, the
        // averages at their start values.
        load_rotation(gte::kIdentity, {0, 0, 1000});
        gte_write_ctrl(&ctx, 24, 160u << 16);
        gte_write_ctrl(&ctx, 25, 120u << 16);
        gte_write_ctrl(&ctx, 26, 500);
        gte_write_ctrl(&ctx, 27, 0);
        gte_write_ctrl(&ctx, 28, 0x00800000u);
        gte_write_ctrl(&ctx, 29, 0x155);
        gte_write_ctrl(&ctx, 30, 0x100);
        for (uint32_t a = kOut; a < kOut + 64; a += 4) set_word(a, 0xEEEEEEEEu);
    }
    // The caller's stack words from sp + 16: the fifth argument on.
    void stack_args(std::initializer_list<uint32_t> words) {
        uint32_t a = ctx.gpr[PSX_REG_SP] + 16;
        for (uint32_t w : words) {
            set_word(a, w);
            a += 4;
        }
    }
    uint32_t out(int i) const { return word(kOut + 4 * i); }
    // The screen coordinate of a point straight from the GTE.
    uint32_t project(int x, int y, int z, uint32_t* depth = nullptr, uint32_t* flags = nullptr) {
        gte_write_data(&ctx, 0, (static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x));
        gte_write_data(&ctx, 1, static_cast<uint32_t>(z));
        gte_execute(&ctx, 0x00180001u);
        if (depth) *depth = gte_read_data(&ctx, 19);
        if (flags) *flags = gte_read_ctrl(&ctx, 31);
        return gte_read_data(&ctx, 14);
    }
};

TEST_F(GteWrappers, OnePointProjection) {
    set_short_vector(kV, 100, -50, 0);
    EXPECT_EQ(call_routine(0x8006263Cu, kV, kOut, kOut + 4, kOut + 8), 250u) << "depth 1000 >> 2";
    EXPECT_EQ(out(0), project(100, -50, 0));
    EXPECT_EQ(out(0), (static_cast<uint32_t>(120 - 25) << 16) | (160 + 50));
    EXPECT_EQ(out(1), gte_read_data(&ctx, 8));
    EXPECT_EQ(out(2), 0u);
    set_short_vector(kV, 0, 0, -997);
    EXPECT_EQ(call_routine(0x8006263Cu, kV, kOut, kOut + 4, kOut + 8), 0u) << "depth 3";
    EXPECT_NE(out(2), 0u) << "the flags of the near point";
}

TEST_F(GteWrappers, ThreeAndFourPointProjections) {
    set_short_vector(kV, 10, 20, 0);
    set_short_vector(kV + 8, -30, 40, 500);
    set_short_vector(kV + 16, 50, -60, 1000);
    set_short_vector(kV + 24, 5, 5, 200);
    stack_args({kOut + 4, kOut + 8, kOut + 12, kOut + 16});
    EXPECT_EQ(call_routine(0x80062668u, kV, kV + 8, kV + 16, kOut), 2000u / 4) << "the third depth, not an average";
    const uint32_t dq3 = gte_read_data(&ctx, 8);
    EXPECT_EQ(out(0), project(10, 20, 0));
    EXPECT_EQ(out(1), project(-30, 40, 500));
    EXPECT_EQ(out(2), project(50, -60, 1000));
    EXPECT_EQ(out(3), dq3);
    EXPECT_EQ(out(4), 0u);
    // Four points: the fourth alone raises a flag (its x saturates), and the
    // stored word ORs both commands' flags.
    set_short_vector(kV + 24, 32000, 5, -990);
    stack_args({kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16, kOut + 20});
    uint32_t depth4, flags4;
    const uint32_t sxy4 = project(32000, 5, -990, &depth4, &flags4);
    ASSERT_NE(flags4, 0u);
    EXPECT_EQ(call_routine(0x800628ECu, kV, kV + 8, kV + 16, kV + 24), depth4 >> 2);
    EXPECT_EQ(out(2), project(50, -60, 1000));
    EXPECT_EQ(out(3), sxy4);
    EXPECT_EQ(out(5), flags4);
}

TEST_F(GteWrappers, FourPointsWithTheBackFaceTest) {
    auto run = [&](int x1, int y1) {
        set_short_vector(kV, 0, 0, 0);
        set_short_vector(kV + 8, x1, y1, 0);
        set_short_vector(kV + 16, 0, 100, 0);
        set_short_vector(kV + 24, 100, 100, 200);
        for (uint32_t a = kOut; a < kOut + 64; a += 4) set_word(a, 0xEEEEEEEEu);
        stack_args({kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16, kOut + 20, kOut + 24});
        return static_cast<int32_t>(call_routine(0x80062D10u, kV, kV + 8, kV + 16, kV + 24));
    };
    // Collinear and opposite winding: only the flag word is stored.
    for (auto [x1, y1] : {std::pair{0, 50}, std::pair{-100, 0}}) {
        const int32_t v = run(x1, y1);
        EXPECT_LE(v, 0) << x1;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out(i), 0xEEEEEEEEu) << i;
        EXPECT_EQ(out(6), 0u);
    }
    EXPECT_EQ(run(0, 50), 0);
    // The other winding: all seven outputs, the average of all four depths.
    const int32_t v = run(100, 0);
    EXPECT_GT(v, 0);
    EXPECT_EQ(out(0), project(0, 0, 0));
    EXPECT_EQ(out(3), project(100, 100, 200));
    EXPECT_EQ(out(5), (0x100u * (1000 * 3 + 1200)) >> 12);
    EXPECT_EQ(out(6), 0u);
    EXPECT_EQ(run(-100, 0), -v) << "the same area, the other sign";
}

TEST_F(GteWrappers, MatrixVectorProducts) {
    load_rotation({4096, 0, 0, 0, -4096, 0, 0, 0, 8192}, {1, 2, 3});
    set_short_vector(kV, 100, 200, -300);
    EXPECT_EQ(call_routine(0x800626BCu, kV, kOut, kOut + 12), gte_read_ctrl(&ctx, 31));
    EXPECT_EQ(words3(kOut), (Vec3{101, -198, -597}));
    EXPECT_EQ(out(3), 0u) << "the flags";
    // Light directions: negative products limited to 0.
    for (unsigned k = 0; k < 5; ++k) gte_write_ctrl(&ctx, 8 + k, k == 0 ? 0xF000F000u : k == 4 ? 0x1000u : 0u);
    set_short_vector(kV, 4096, 0, 2048);
    call_routine(0x800626E4u, kV, kOut);
    EXPECT_EQ(words3(kOut), (Vec3{0, 0, 2048}));
}

TEST_F(GteWrappers, SingleCommands) {
    // Normal clip: opposite orders give opposite signs, collinear 0.
    const int32_t a = static_cast<int32_t>(call_routine(0x80062898u, 0, 10, 10u << 16));
    const int32_t b = static_cast<int32_t>(call_routine(0x80062898u, 10u << 16, 10, 0));
    EXPECT_EQ(a, -b);
    EXPECT_EQ(std::abs(a), 100);
    EXPECT_EQ(call_routine(0x80062898u, 0, 0x00050005u, 0x000A000Au), 0u);
    gte_write_data(&ctx, 12, 0);
    gte_write_data(&ctx, 13, 10);
    gte_write_data(&ctx, 14, 10u << 16);
    EXPECT_EQ(static_cast<int32_t>(call_routine(0x800628BCu)), a);
    // Averages of the depths held.
    call_routine(0x80061214u, 400, 400, 400, 400);
    EXPECT_EQ(call_routine(0x800628CCu), 99u);
    EXPECT_EQ(call_routine(0x800628DCu), 100u);

    // Lighting: the colour's command byte travels into every result; the
    // routines without a colour keep the byte data 6 holds.
    for (unsigned k = 0; k < 5; ++k) gte_write_ctrl(&ctx, 8 + k, k == 0 ? 0x1000u : k == 2 ? 0x1000u : k == 4 ? 0x1000u : 0u);
    for (unsigned k = 0; k < 5; ++k) gte_write_ctrl(&ctx, 16 + k, k == 0 ? 0x1000u : k == 2 ? 0x1000u : k == 4 ? 0x1000u : 0u);
    for (unsigned k = 13; k < 16; ++k) gte_write_ctrl(&ctx, k, 0);
    set_short_vector(kV, 2048, 1024, 512);
    set_short_vector(kV + 8, 4096, 0, 0);
    set_short_vector(kV + 16, 0, 4096, 0);
    set_word(kArgs, 0x30808080u);
    gte_write_data(&ctx, 6, 0x2C000000u);
    call_routine(0x80062724u, kV, kOut);
    EXPECT_EQ(out(0) >> 24, 0x2Cu);
    EXPECT_EQ(out(0) & 0xFFFFFFu, 0x204080u);
    stack_args({kOut + 4, kOut + 8});
    call_routine(0x80062740u, kV, kV + 8, kV + 16, kOut);
    EXPECT_EQ(out(0) & 0xFFFFFFu, 0x204080u);
    EXPECT_EQ(out(1) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(out(2) & 0xFFFFFFu, 0x00FF00u);
    call_routine(0x800627E8u, kV, kArgs, kOut);
    EXPECT_EQ(out(0), 0x30102040u) << "lit, times the colour 0x80";
    stack_args({kOut, kOut + 4, kOut + 8});
    call_routine(0x80062808u, kV, kV + 8, kV + 16, kArgs);
    EXPECT_EQ(out(0), 0x30102040u);
    EXPECT_EQ(out(1) >> 24, 0x30u);
    // Depth cue by a2, and by the fifth word itself.
    call_routine(0x8006277Cu, kV, kArgs, 0, kOut);
    EXPECT_EQ(out(0), 0x30102040u) << "factor 0 keeps the colour";
    for (unsigned k = 21; k < 24; ++k) gte_write_ctrl(&ctx, k, 0);
    stack_args({4096, kOut, kOut + 4, kOut + 8});
    call_routine(0x800627A0u, kV, kV + 8, kV + 16, kArgs);
    EXPECT_EQ(out(0), 0x30000000u) << "factor 1.0 gives the far colour (0)";
    call_routine(0x80062708u, kArgs, 2048, kOut);
    EXPECT_EQ(out(0), 0x30404040u);
    // Intensities through the light colour matrix.
    set_words3(kV + 32, {4096, 2048, 0});
    call_routine(0x80062874u, kV + 32, kArgs, kOut);
    EXPECT_EQ(out(0), 0x30004080u);
    call_routine(0x8006284Cu, kV + 32, kArgs, 4096, kOut);
    EXPECT_EQ(out(0), 0x30000000u);
}

}  // namespace
}  // namespace Tamarind::test
