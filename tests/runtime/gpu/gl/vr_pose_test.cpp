// VR pose and geometry maths: the eye view record, relative transforms, the
// bounded inverse, the box-in-view test and the ray-box intersection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/gl/vr_pose.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const double kIdentityQ[4] = {0, 0, 0, 1};
const double kOrigin[3] = {0, 0, 0};
const double kFov45[4] = {-kPi / 4, kPi / 4, kPi / 4, -kPi / 4};

int view(const double* eye_q, const double* eye_p, const double* fov, double units, int w, int h, VrViewRecord* out,
         const double* ref_q = kIdentityQ, const double* ref_p = kOrigin) {
    return vr_pose_to_view(ref_q, ref_p, eye_q, eye_p, fov, units, w, h, out);
}

TEST(VrPoseView, IdenticalPosesGiveTheIdentityViewAndASymmetricProjection) {
    VrViewRecord v;
    std::memset(&v, 0xAB, sizeof v);
    ASSERT_EQ(view(kIdentityQ, kOrigin, kFov45, 100.0, 512, 240, &v), 1);
    EXPECT_EQ(v.size, 176u);
    const int32_t ident[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v.rotation[i], ident[i]) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v.translation[i], 0);
    EXPECT_EQ(v.has_projection, 1u);
    EXPECT_EQ(v.reserved, 0u);
    EXPECT_EQ(v.projection[0], 256 * 65536);
    EXPECT_EQ(v.projection[1], 120 * 65536);
    EXPECT_EQ(v.projection[2], 0);
    EXPECT_EQ(v.projection[3], 0);
    EXPECT_EQ(v.has_precise, 1u);
    EXPECT_DOUBLE_EQ(v.precise_rotation[0], 1.0);
    EXPECT_DOUBLE_EQ(v.precise_rotation[4], 1.0);
    EXPECT_DOUBLE_EQ(v.precise_rotation[8], 1.0);
}

TEST(VrPoseView, EyeOffsetsChangeToTheConsoleAxes) {
    struct Case {
        double p[3];
        int32_t t[3];
    } cases[] = {
        {{1, 0, 0}, {100, 0, 0}},
        {{0, 1, 0}, {0, -100, 0}},
        {{0, 0, 1}, {0, 0, -100}},
        {{0.005, 0, 0}, {1, 0, 0}},    // 0.5 units: halves away from zero
        {{-0.005, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        VrViewRecord v{};
        ASSERT_EQ(view(kIdentityQ, c.p, kFov45, 100.0, 512, 240, &v), 1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v.translation[i], c.t[i]) << c.p[0] << "," << c.p[1] << "," << c.p[2];
    }
}

TEST(VrPoseView, TheEyeOrientationIsSeenInTheReferenceFrame) {
    // The eye turned 90 degrees about the runtime's y (up) axis; the
    // reference turned the same way sees it unturned.
    const double s = std::sqrt(0.5);
    const double yaw[4] = {0, s, 0, s};
    VrViewRecord v{};
    ASSERT_EQ(view(yaw, kOrigin, kFov45, 100.0, 512, 240, &v), 1);
    // Ry(90) = [[0,0,1],[0,1,0],[-1,0,0]]; the axis change flips the signs
    // of the entries that mix x with y or z.
    const int32_t turned[9] = {0, 0, -4096, 0, 4096, 0, 4096, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v.rotation[i], turned[i]) << i;
    ASSERT_EQ(view(yaw, kOrigin, kFov45, 100.0, 512, 240, &v, yaw), 1);
    const int32_t ident[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v.rotation[i], ident[i]) << i;
    // Offsets are measured in the reference's axes: 1 m along the turned
    // reference's x is the world's -z.
    const double ahead[3] = {0, 0, -1};
    ASSERT_EQ(view(yaw, ahead, kFov45, 100.0, 512, 240, &v, yaw), 1);
    EXPECT_EQ(v.translation[0], 100);
    EXPECT_EQ(v.translation[1], 0);
    EXPECT_EQ(v.translation[2], 0);
}

TEST(VrPoseView, AnOffCentreFieldOfViewMovesTheCentre) {
    const double fov[4] = {-kPi / 4, std::atan(0.5), kPi / 4, -kPi / 4};
    VrViewRecord v{};
    ASSERT_EQ(view(kIdentityQ, kOrigin, fov, 100.0, 300, 200, &v), 1);
    // fx = 300 / 1.5 = 200, cx = 1 x 200 - 150 = 50.
    EXPECT_NEAR(v.projection[0], 200 * 65536, 1);
    EXPECT_NEAR(v.projection[2], 50 * 65536, 1);
    EXPECT_EQ(v.projection[3], 0);
}

TEST(VrPoseView, QuaternionLengthLimits) {
    struct Case {
        double q[4];
        int ok;
    } cases[] = {
        {{0, 0, 0, std::sqrt(0.5)}, 1},
        {{0, 0, 0, std::sqrt(1.5)}, 1},
        {{0, 0, 0, 0.7}, 0},  // 0.49
        {{0, 0, 0, std::sqrt(1.51)}, 0},
        {{0, 0, kNan, 1}, 0},
        {{kInf, 0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        VrViewRecord v{};
        EXPECT_EQ(view(c.q, kOrigin, kFov45, 100.0, 512, 240, &v), c.ok) << c.q[3];
        EXPECT_EQ(view(kIdentityQ, kOrigin, kFov45, 100.0, 512, 240, &v, c.q), c.ok) << c.q[3];
        double m[9], t[3];
        EXPECT_EQ(vr_pose_to_transform(c.q, kOrigin, kIdentityQ, kOrigin, 100.0, m, t), c.ok);
        EXPECT_EQ(vr_pose_to_transform(kIdentityQ, kOrigin, c.q, kOrigin, 100.0, m, t), c.ok);
        if (c.ok) {
            // Normalised first: a pure scale of the identity stays the identity.
            EXPECT_EQ(view(c.q, kOrigin, kFov45, 100.0, 512, 240, &v), 1);
            EXPECT_EQ(v.rotation[0], 4096);
        }
    }
}

TEST(VrPoseView, RefusedInputsLeaveTheRecordUntouched) {
    const double small_fov[4] = {0, std::atan(0.0499), kPi / 4, -kPi / 4};
    const double wide_fov[4] = {-1.56, 0.5, 0.5, -0.5};
    const double nan_fov[4] = {kNan, 0.5, 0.5, -0.5};
    const double flat_fov[4] = {-0.5, 0.5, 0.01, -0.01};
    const double far_p[3] = {65536.5, 0, 0};
    const double offside_fov[4] = {-1.55, std::atan(std::tan(-1.55) + 0.1), kPi / 4, -kPi / 4};
    const double nan_p[3] = {0, kNan, 0};
    struct Case {
        const char* what;
        const double* eye_p;
        const double* fov;
        double units;
        int w, h;
    } cases[] = {
        {"fov angle 1.56", kOrigin, wide_fov, 100, 512, 240},
        {"fov angle NaN", kOrigin, nan_fov, 100, 512, 240},
        {"tangents 0.0499 apart", kOrigin, small_fov, 100, 512, 240},
        {"vertical tangents 0.02 apart", kOrigin, flat_fov, 100, 512, 240},
        {"translation 65536.5", far_p, kFov45, 1, 512, 240},
        {"position NaN", nan_p, kFov45, 100, 512, 240},
        {"units 0.5", kOrigin, kFov45, 0.5, 512, 240},
        {"units 65537", kOrigin, kFov45, 65537, 512, 240},
        {"units NaN", kOrigin, kFov45, kNan, 512, 240},
        {"width 0", kOrigin, kFov45, 100, 0, 240},
        {"width 1025", kOrigin, kFov45, 100, 1025, 240},
        {"height 513", kOrigin, kFov45, 100, 512, 513},
        {"cx beyond 32767", kOrigin, offside_fov, 100, 1024, 240},
    };
    for (const Case& c : cases) {
        VrViewRecord v;
        std::memset(&v, 0x5A, sizeof v);
        EXPECT_EQ(view(kIdentityQ, c.eye_p, c.fov, c.units, c.w, c.h, &v), 0) << c.what;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof v; ++i) ASSERT_EQ(b[i], 0x5A) << c.what;
    }
    EXPECT_EQ(view(kIdentityQ, kOrigin, kFov45, 100, 512, 240, nullptr), 0);
    // Positions so far apart that their difference overflows: each axis of
    // the translation is then no number, which no rounding turns into units.
    const double apart_eye[3] = {1e308, 1e308, 0}, apart_ref[3] = {-1e308, -1e308, 0};
    VrViewRecord apart;
    std::memset(&apart, 0x5A, sizeof apart);
    EXPECT_EQ(view(kIdentityQ, apart_eye, kFov45, 1, 512, 240, &apart, kIdentityQ, apart_ref), 0);
    EXPECT_EQ(apart.size, 0x5A5A5A5Au) << "a refusal leaves the record untouched";
    // A pose, position or field of view not given is refused, not read.
    EXPECT_EQ(view(nullptr, kOrigin, kFov45, 100, 512, 240, &apart), 0);
    EXPECT_EQ(view(kIdentityQ, nullptr, kFov45, 100, 512, 240, &apart), 0);
    EXPECT_EQ(view(kIdentityQ, kOrigin, nullptr, 100, 512, 240, &apart), 0);
    EXPECT_EQ(view(kIdentityQ, kOrigin, kFov45, 100, 512, 240, &apart, kIdentityQ, nullptr), 0);
    EXPECT_EQ(apart.size, 0x5A5A5A5Au);
    // The limits themselves are accepted: 65536 units, tangents 0.0501 apart.
    const double edge_p[3] = {65536, 0, 0};
    const double ok_fov[4] = {0, std::atan(0.0501), kPi / 4, -kPi / 4};
    VrViewRecord v{};
    EXPECT_EQ(view(kIdentityQ, edge_p, kFov45, 1, 512, 240, &v), 1);
    EXPECT_EQ(v.translation[0], 65536);
    EXPECT_EQ(view(kIdentityQ, kOrigin, ok_fov, 100, 1, 240, &v), 1);
}

TEST(VrPoseView, TheRecordIsARenderPoseARenderPassAccepts) {
    const double s = std::sqrt(0.5);
    const double yaw[4] = {0, s, 0, s};
    const double p[3] = {0.03, -0.01, 0.2};
    VrViewRecord v{};
    ASSERT_EQ(view(yaw, p, kFov45, 100.0, 512, 240, &v), 1);
    GTERenderPose pose{};
    ASSERT_EQ(render_pass_pose_from_record(&v, &pose), 1);
    EXPECT_EQ(pose.rotation[0][2], v.rotation[2]);
    EXPECT_EQ(pose.view[2], v.translation[2]);
    EXPECT_EQ(pose.projective, 1);
    EXPECT_EQ(pose.scale_x, v.projection[0]);
    EXPECT_EQ(pose.offset_y, v.projection[3]);
    EXPECT_EQ(pose.float_matrix, 1);
    EXPECT_DOUBLE_EQ(pose.translation[0], v.precise_translation[0]);
}

TEST(VrPoseTransform, PoseASeenInPoseB) {
    const double s = std::sqrt(0.5);
    const double yaw[4] = {0, s, 0, s};
    const double a_p[3] = {1, 2, 3}, b_p[3] = {1, 1, 3};
    double m[9], t[3];
    ASSERT_EQ(vr_pose_to_transform(yaw, a_p, kIdentityQ, b_p, 10.0, m, t), 1);
    EXPECT_DOUBLE_EQ(t[0], 0.0);
    EXPECT_DOUBLE_EQ(t[1], -10.0);
    EXPECT_DOUBLE_EQ(t[2], 0.0);
    const double turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], turned[i], 1e-12) << i;
    // Refusals write nothing.
    double m2[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7}, t2[3] = {7, 7, 7};
    const double far_p[3] = {6553.7, 0, 0};
    EXPECT_EQ(vr_pose_to_transform(kIdentityQ, far_p, kIdentityQ, kOrigin, 10.0, m2, t2), 0);
    EXPECT_EQ(vr_pose_to_transform(kIdentityQ, a_p, kIdentityQ, b_p, 0.0, m2, t2), 0);
    EXPECT_EQ(vr_pose_to_transform(kIdentityQ, a_p, kIdentityQ, b_p, 10.0, nullptr, t2), 0);
    EXPECT_EQ(vr_pose_to_transform(nullptr, a_p, kIdentityQ, b_p, 10.0, m2, t2), 0);
    EXPECT_EQ(vr_pose_to_transform(kIdentityQ, a_p, kIdentityQ, nullptr, 10.0, m2, t2), 0);
    for (double d : m2) EXPECT_EQ(d, 7);
    for (double d : t2) EXPECT_EQ(d, 7);
}

TEST(VrInverse, LimitsOfTheDeterminantAndTheElements) {
    const double ident[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double scaled[9] = {2, 0, 0, 0, 4, 0, 0, 0, 0.5};  // det 4, inverse up to 2
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    const double with_nan[9] = {1, 0, 0, 0, kNan, 0, 0, 0, 1};
    struct Case {
        const char* what;
        const double* m;
        double limits[3];
        int ok;
    } cases[] = {
        {"identity, limits 1 1 1", ident, {1, 1, 1}, 1},
        {"identity, minimum 1.0001", ident, {1.0001, 2, 1}, 0},
        {"scaled, unbounded", scaled, {0, kInf, kInf}, 1},
        {"scaled, element limit 1.5", scaled, {0, kInf, 1.5}, 0},
        {"scaled, determinant limit 3", scaled, {0, 3, kInf}, 0},
        {"singular", singular, {0, kInf, kInf}, 0},
        {"NaN element", with_nan, {0, kInf, kInf}, 0},
        {"negative minimum", ident, {-1, 2, 2}, 0},
        {"infinite minimum", ident, {kInf, kInf, kInf}, 0},
        {"NaN maximum", ident, {0, kNan, 2}, 0},
        {"zero element limit", ident, {0, 2, 0}, 0},
    };
    for (const Case& c : cases) {
        double out[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(psx_vr_inverse3x3(c.m, c.limits, out), c.ok) << c.what;
        if (!c.ok) {
            for (double d : out) ASSERT_EQ(d, 9) << c.what;
        }
    }
    const double m[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
    const double lim[3] = {1e-9, kInf, kInf};
    double inv[9];
    ASSERT_EQ(psx_vr_inverse3x3(m, lim, inv), 1);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += m[3 * r + k] * inv[3 * k + c];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
        }
    }
}

class VrBox : public ::testing::Test {
protected:
    int visible(const int16_t box[6], double tz = 0.0) {
        const double t[3] = {0, 0, tz};
        return psx_vr_box_visible(box, ident, zero, ident, t, 100, 100, 50, 50, 100, 100);
    }
    const double ident[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double zero[3] = {0, 0, 0};
};

TEST_F(VrBox, PlanesAndUnusableInput) {
    // The console's z points into the screen: positive depths are in front.
    const int16_t ahead[6] = {-1, -1, 10, 1, 1, 20};
    const int16_t behind[6] = {-1, -1, -20, 1, 1, -10};
    const int16_t far_left[6] = {-400, -1, 10, -300, 1, 20};
    const int16_t inverted[6] = {5, 0, 0, 4, 1, 1};
    EXPECT_EQ(visible(ahead), 1);
    EXPECT_EQ(visible(far_left), 0);
    EXPECT_EQ(visible(behind), 0);
    EXPECT_EQ(visible(inverted), -1);
    // A corner's view depth reaching 65530 is unusable; 65529 is not.
    const int16_t origin_box[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(visible(origin_box, 65530.0), -1);
    EXPECT_EQ(visible(origin_box, -65530.0), -1);
    EXPECT_NE(visible(origin_box, 65529.0), -1);
    const double t[3] = {0, 0, 0};
    EXPECT_EQ(psx_vr_box_visible(ahead, ident, zero, ident, t, 0, 100, 50, 50, 100, 100), -1);
    EXPECT_EQ(psx_vr_box_visible(ahead, ident, zero, ident, t, 100, 100, kNan, 50, 100, 100), -1);
    EXPECT_EQ(psx_vr_box_visible(ahead, ident, zero, ident, t, 100, 100, 50, 50, 0, 100), -1);
    EXPECT_EQ(psx_vr_box_visible(nullptr, ident, zero, ident, t, 100, 100, 50, 50, 100, 100), -1);
}

TEST(VrRayBox, EntryParameterAndMisses) {
    const int16_t box[6] = {-1, -1, 4, 1, 1, 6};
    const double inside_xy[3] = {0, 0, 0}, outside_x[3] = {2, 0, 0}, at_face[3] = {1, 0, 0};
    const double dz[3] = {0, 0, 1}, dx[3] = {1, 0, 0};
    double t = -1;
    EXPECT_EQ(psx_vr_ray_box(inside_xy, dz, box, 0, 100, &t), 1);
    EXPECT_DOUBLE_EQ(t, 4.0);
    EXPECT_EQ(psx_vr_ray_box(outside_x, dz, box, 0, 100, &t), 0);
    // Touching one face only: the entry equals the exit.
    const double touch[3] = {-5, 0, 4};
    EXPECT_EQ(psx_vr_ray_box(touch, dx, box, 0, 4, &t), 1);
    EXPECT_DOUBLE_EQ(t, 4.0);
    EXPECT_EQ(psx_vr_ray_box(at_face, dz, box, 0, 100, &t), 1);  // on the boundary of x
    EXPECT_EQ(psx_vr_ray_box(inside_xy, dz, box, 0, 3.5, &t), 0);
    EXPECT_EQ(psx_vr_ray_box(inside_xy, dz, box, 5, 4, &t), 0);
    EXPECT_EQ(psx_vr_ray_box(inside_xy, dz, box, kNan, 4, &t), 0);
    const int16_t inverted[6] = {1, -1, 4, 0, 1, 6};
    EXPECT_EQ(psx_vr_ray_box(inside_xy, dz, inverted, 0, 100, &t), 0);
    EXPECT_EQ(psx_vr_ray_box(inside_xy, dz, box, 0, 100, nullptr), 0);
}

}  // namespace
