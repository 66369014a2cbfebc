// The render pose: a camera applied to the game's own transform, and the
// pose's screen mappings.
#include <cmath>
#include <cstring>

#include "gte_settings_fixture.h"

namespace Tamarind::gte_test {
namespace {

class GteRenderPose : public GteSettings {
protected:
    GTERenderPose pose{};
    void SetUp() override {
        GteSettings::SetUp();
        for (int i = 0; i < 3; ++i) pose.rotation[i][i] = 4096;
        wc(5, 10);  // TR
        wc(6, -20);
        wc(7, 300);
        vertex(0, 100, 50, 100);
        vertex(1, -80, 20, 200);
        vertex(2, 7, -9, 50);
    }
    // The three data results of RTPT on a copy of this context.
    CPUState run(CPUState c, unsigned command = kSf | kRTPT) {
        gte_execute(&c, command);
        return c;
    }
    void expect_same_data(const CPUState& a, const CPUState& b) {
        EXPECT_EQ(0, std::memcmp(a.gte_data, b.gte_data, sizeof a.gte_data));
        EXPECT_EQ(a.gte_ctrl[31], b.gte_ctrl[31]);
    }
};

TEST_F(GteRenderPose, ViewOffsetMovesTheTranslationUnlessARotationCarriesIt) {
    const CPUState original = run(ctx);
    CPUState moved = ctx;
    gte_write_ctrl(&moved, 5, 10 + 4);
    gte_write_ctrl(&moved, 6, -20 - 6);
    gte_write_ctrl(&moved, 7, 300 + 100);
    const CPUState expected = run(moved);
    pose.view[0] = 4;
    pose.view[1] = -6;
    pose.view[2] = 100;
    // Identity rotation: the offset simply joins TR.
    pose.enabled = 1;
    EXPECT_EQ(gte_render_pose_set(&pose), 100);
    expect_same_data(run(ctx), expected);
    // A rotation with enabled = 0 is not in force either.
    pose.enabled = 0;
    pose.rotation[0][1] = 1;
    gte_render_pose_set(&pose);
    expect_same_data(run(ctx), expected);
    const int32_t view[3] = {0, 0, 0};
    EXPECT_EQ(gte_render_view_set(view), 0);
    expect_same_data(run(ctx), original);
    GTERenderPose back{};
    gte_render_pose_get(&back);
    EXPECT_EQ(back.view[2], 0);
    EXPECT_EQ(back.rotation[0][1], 1);
}

// Calls given no record change nothing and answer the view Z in force.
TEST_F(GteRenderPose, CallsGivenNoRecordKeepThePose) {
    pose.enabled = 1;
    pose.rotation[0][1] = 1;
    pose.view[0] = 4;
    pose.view[2] = 100;
    ASSERT_EQ(gte_render_pose_set(&pose), 100);
    const CPUState posed = run(ctx);
    EXPECT_EQ(gte_render_pose_set(nullptr), 100);
    EXPECT_EQ(gte_render_view_set(nullptr), 100);
    gte_render_pose_get(nullptr);
    gte_render_view_get(nullptr);
    GTERenderPose back{};
    gte_render_pose_get(&back);
    EXPECT_EQ(0, std::memcmp(&back, &pose, sizeof pose));
    int32_t view[3] = {0, 0, 0};
    gte_render_view_get(view);
    EXPECT_EQ(view[0], 4);
    EXPECT_EQ(view[2], 100);
    expect_same_data(run(ctx), posed);  // the rotation is still in force
}

TEST_F(GteRenderPose, RotationActsOnTheGamesSums) {
    // Swapping the camera's X and Y equals a game whose rotation and
    // translation rows are swapped.
    CPUState swapped = ctx;
    gte_write_ctrl(&swapped, 0, 0x10000000);  // RT11 = 0, RT12 = 0x1000
    gte_write_ctrl(&swapped, 1, 0x10000000);  // RT13 = 0, RT21 = 0x1000
    gte_write_ctrl(&swapped, 2, 0);           // RT22 = 0, RT23 = 0
    gte_write_ctrl(&swapped, 5, -20);
    gte_write_ctrl(&swapped, 6, 10);
    const CPUState expected = run(swapped);
    pose.enabled = 1;
    pose.rotation[0][0] = pose.rotation[1][1] = 0;
    pose.rotation[0][1] = pose.rotation[1][0] = 4096;
    gte_render_pose_set(&pose);
    expect_same_data(run(ctx), expected);
}

TEST_F(GteRenderPose, ProjectiveMappingReplacesTheScreenStep) {
    pose.projective = 1;
    pose.scale_x = 3 << 16;
    pose.scale_y = -(2 << 16);
    pose.offset_x = 5 << 16;
    pose.offset_y = 0;
    gte_render_pose_set(&pose);
    // Without a projection distance: scale * IR / SZ3, unscaled by H.
    const CPUState c = run(ctx, kSf | kRTPS);
    const int32_t ir1 = 100 + 10, ir2 = 50 - 20, sz3 = 100 + 300;
    const int64_t tx = (int64_t)pose.scale_x * ir1 / sz3, ty = (int64_t)pose.scale_y * ir2 / sz3;
    EXPECT_EQ(sx_of(c.gte_data[14]), sat(((160 << 16) + pose.offset_x + tx) >> 16));
    EXPECT_EQ(sy_of(c.gte_data[14]), sat(((120 << 16) + ty) >> 16));
    // With one: further times H / distance.
    pose.projection_distance = 0x80;
    gte_render_pose_set(&pose);
    const CPUState d = run(ctx, kSf | kRTPS);
    EXPECT_EQ(sx_of(d.gte_data[14]), sat(((160 << 16) + pose.offset_x + tx * 0x100 / 0x80) >> 16));
    // SZ3 = 0: the console's mapping (no division by zero).
    CPUState behind = ctx;
    gte_write_ctrl(&behind, 7, -1000);
    const CPUState e = run(behind, kSf | kRTPS);
    const GTERenderPose neutral{};
    gte_render_pose_set(&neutral);
    expect_same_data(e, run(behind, kSf | kRTPS));
}

TEST_F(GteRenderPose, FloatMatrixInAProjectivePass) {
    pose.projective = 1;
    pose.float_matrix = 1;
    pose.scale_x = 1 << 16;
    pose.scale_y = 1 << 16;
    pose.view[0] = 1000;  // ignored in float-matrix mode
    for (int i = 0; i < 3; ++i) pose.matrix[i][i] = 1.0;
    gte_render_pose_set(&pose);
    enter_projective_pass();
    // Identity matrix, no translation: the game's own sums; the float
    // override maps them with scale * X / Z.
    const CPUState c = run(ctx, kSf | kRTPS);
    const int64_t X = (100 + 10) * 4096, Y = (50 - 20) * 4096, Z = (100 + 300) * 4096;
    EXPECT_EQ((int32_t)c.gte_data[25], (int32_t)(X >> 12));
    EXPECT_EQ((int32_t)c.gte_data[27], (int32_t)(Z >> 12));
    EXPECT_EQ(sx_of(c.gte_data[14]), sat(((160 << 16) + (int64_t)std::llround(65536.0 * X / Z)) >> 16));
    EXPECT_EQ(sy_of(c.gte_data[14]), sat(((120 << 16) + (int64_t)std::llround(65536.0 * Y / Z)) >> 16));
    // Without sf the override stays off: the integer pose mapping holds.
    const CPUState d = run(ctx, kRTPS);
    const int64_t sz3 = 400;
    EXPECT_EQ(sx_of(d.gte_data[14]), sat(((160 << 16) + (int64_t)pose.scale_x * (int16_t)d.gte_data[9] / sz3) >> 16));
}

// In a projective pass with projection tracking on, each transform hands
// the precision layer the homogeneous form of its point: x / z and y / z are
// its screen position in pixels, z the depth, w 1. Outside the pass, or
// without sf, no record is made.
TEST_F(GteRenderPose, AProjectivePassHandsTheHomogeneousVertexToThePrecisionLayer) {
    const bool was_active = pgxp_active() != 0;
    pgxp_set_enabled(1);
    pgxp_set_projection_tracking(1);
    pgxp_invalidate_all();
    pose.projective = 1;
    pose.scale_x = 3 << 16;
    pose.scale_y = 2 << 16;
    pose.offset_x = 5 << 16;
    gte_render_pose_set(&pose);
    enter_projective_pass();
    // X, Y, Z = (110, 30, 400) x 4096; F = 1 without a projection distance.
    const CPUState c = run(ctx, kSf | kRTPS);
    float rec[4] = {};
    ASSERT_EQ(pgxp_get_gte_projection(2, c.gte_data[14], rec), 1);
    EXPECT_FLOAT_EQ(rec[0], 165.0f * 400.0f + 3.0f * 110.0f);
    EXPECT_FLOAT_EQ(rec[1], 120.0f * 400.0f + 2.0f * 30.0f);
    EXPECT_FLOAT_EQ(rec[2], 400.0f);
    EXPECT_FLOAT_EQ(rec[3], 1.0f);
    EXPECT_EQ(sx_of(c.gte_data[14]), (int16_t)std::floor(rec[0] / rec[2]));
    EXPECT_EQ(sy_of(c.gte_data[14]), (int16_t)std::floor(rec[1] / rec[2]));
    // With a projection distance the scale terms take H / distance.
    pose.projection_distance = 0x80;
    gte_render_pose_set(&pose);
    const CPUState d = run(ctx, kSf | kRTPS);
    ASSERT_EQ(pgxp_get_gte_projection(2, d.gte_data[14], rec), 1);
    EXPECT_FLOAT_EQ(rec[0], 165.0f * 400.0f + 2.0f * 3.0f * 110.0f);
    const CPUState e = run(ctx, kRTPS);
    EXPECT_EQ(pgxp_get_gte_projection(2, e.gte_data[14], rec), 0) << "sf clear";
    g_psx_render_pass_active = 0;
    const CPUState f = run(ctx, kSf | kRTPS);
    EXPECT_EQ(pgxp_get_gte_projection(2, f.gte_data[14], rec), 0) << "no pass";
    pgxp_set_projection_tracking(0);
    pgxp_invalidate_all();
    if (!was_active) pgxp_set_enabled(0);
}

// The camera takes the game's sums whole: the last addition of a row is not
// wrapped to 44 bits before it, and the overflow bits come from the camera's
// result alone.
TEST_F(GteRenderPose, TheCameraTakesTheLastAdditionUnwrapped) {
    pose.enabled = 1;
    pose.rotation[0][0] = 2048;  // halves X
    gte_render_pose_set(&pose);
    CPUState far = ctx;
    gte_write_ctrl(&far, 5, 0x7FFFFFFF);  // TRX * 0x1000 = 2^43 - 0x1000
    gte_write_ctrl(&far, 1, 0x1000);      // RT13 = 0x1000
    gte_write_data(&far, 0, 0);           // VX = 0, VY = 0
    gte_write_data(&far, 1, 1);           // VZ = 1: the third addition reaches 2^43
    const CPUState c = run(far, kSf | kRTPS);
    EXPECT_EQ(c.gte_data[25], 0x40000000u) << "(2^43 / 2) >> 12";
    EXPECT_EQ(c.gte_data[9], 0x7FFFu);
    EXPECT_EQ(c.gte_ctrl[31] & ((1u << 30) | (1u << 27)), 0u) << "the halved sum is inside the 44-bit range";
    EXPECT_NE(c.gte_ctrl[31] & (1u << 24), 0u) << "IR1 limited";
    // Without a camera the same addition wraps and is flagged.
    GTERenderPose neutral{};
    for (int i = 0; i < 3; ++i) neutral.rotation[i][i] = 4096;
    gte_render_pose_set(&neutral);
    const CPUState plain = run(far, kSf | kRTPS);
    EXPECT_EQ(plain.gte_data[25], 0x80000000u);
    EXPECT_NE(plain.gte_ctrl[31] & (1u << 30), 0u);
}

TEST_F(GteRenderPose, CameraSumsPast64BitsStayDefined) {
    // A rotation element of 2^31 - 1 on a sum of 2^40: the product needs
    // 71 bits and is taken whole.
    pose.enabled = 1;
    pose.rotation[0][0] = 0x7FFFFFFF;
    gte_render_pose_set(&pose);
    CPUState far = ctx;
    gte_write_ctrl(&far, 5, 0x10000000);
    const CPUState c = run(far, kSf | kRTPS);
    const int64_t X = (int64_t)0x10000000 * 4096 + 100 * 4096;
    const int64_t rotated = (int64_t)(((__int128)X * 0x7FFFFFFF) >> 12);
    EXPECT_EQ((int32_t)c.gte_data[25], (int32_t)(rotated >> 12));
    EXPECT_NE(c.gte_ctrl[31] & (1u << 30), 0u) << "the rotated sum is past the 44-bit range";
    // A float camera whose row is not a number gives a sum of 0, with no
    // overflow bit of that row.
    GTERenderPose flt{};
    flt.projective = 1;
    flt.float_matrix = 1;
    flt.scale_x = flt.scale_y = 1 << 16;
    for (int i = 0; i < 3; ++i) flt.matrix[i][i] = 1.0;
    flt.matrix[0][0] = std::nan("");
    gte_render_pose_set(&flt);
    enter_projective_pass();
    const CPUState d = run(ctx, kSf | kRTPS);
    EXPECT_EQ(d.gte_data[25], 0u);
    EXPECT_EQ(d.gte_ctrl[31] & ((1u << 30) | (1u << 27)), 0u);
}

}  // namespace
}  // namespace Tamarind::gte_test
