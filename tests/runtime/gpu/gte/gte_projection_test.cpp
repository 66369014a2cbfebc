// Widescreen and field-of-view hooks of RTPS/RTPT: where projected points
// land, what the hooks count and publish, and that neutral settings keep
// the console's own results bit for bit.
#include <cstring>
#include <random>

#include "gte_settings_fixture.h"
#include "runtime/gpu/gte/gte_hooks.h"

namespace Tamarind::gte_test {
namespace {

using GteProjection = GteSettings;

// SX the x-scale b/d puts a vertex (x, ., z) at, with H = 0x100, OFX = 160.
int16_t expected_sx(int16_t x, int16_t z, int64_t b, int64_t d) {
    const int64_t product = quotient(0x100, (uint32_t)z) * x;
    return sat(((int64_t)((__int128)product * b / d) + (160 << 16)) >> 16);
}

TEST_F(GteProjection, DisplayAspectScalesTheHorizontalProductOfATriangle) {
    struct Case {
        int num, den;
        int64_t b, d;
    };
    const Case cases[] = {{16, 9, 3, 4}, {4, 3, 1, 1}, {21, 9, 4, 7}, {0, 9, 1, 1}, {-16, 9, 1, 1}, {16, 0, 1, 1}};
    const int16_t xs[3] = {-300, 37, 1000}, ys[3] = {-90, 15, 40}, zs[3] = {400, 0x100, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.num << ":" << c.den);
        gte_set_display_aspect(c.num, c.den);
        for (int i = 0; i < 3; ++i) vertex(i, xs[i], ys[i], zs[i]);
        gte_execute(&ctx, kSf | kRTPT);
        for (int i = 0; i < 3; ++i) {
            const uint32_t sxy = rd(12 + i);
            EXPECT_EQ(sx_of(sxy), expected_sx(xs[i], zs[i], c.b, c.d)) << "vertex " << i;
            // The vertical axis is never scaled.
            EXPECT_EQ(sy_of(sxy), sat((quotient(0x100, zs[i]) * ys[i] + (120 << 16)) >> 16)) << "vertex " << i;
        }
    }
}

// Ratios whose terms do not fit 32 bits, even reduced, fall back to 1:1
// (a display aspect of 1:1000000001 would squeeze by 4000000004:3).
TEST_F(GteProjection, RatiosBeyondThirtyTwoBitsFallBackToOneToOne) {
    gte_set_display_aspect(1, 1000000001);
    EXPECT_EQ(sx_of(rtps(800, 0, 500)), expected_sx(800, 500, 1, 1));
    gte_set_display_aspect(16, 9);
    gte_ws_set_suppress(1);
    gte_ws_set_dome_expand(1, 1000000000, 1);
    EXPECT_EQ(sx_of(rtps(800, 0, 900)), expected_sx(800, 900, 1, 1));
    gte_ws_set_dome_expand(1, 16, 9);
    EXPECT_EQ(sx_of(rtps(800, 0, 900)), expected_sx(800, 900, 48, 36));
}

TEST_F(GteProjection, FieldOfViewScalesTheProjectionDistance) {
    // Projecting with ratio 1000:1250 at H equals projecting at H' without.
    struct Case {
        uint32_t h, h_scaled;
        int num, den;
    };
    const Case cases[] = {{320, 256, 1000, 1250}, {1, 1, 1000, 1250}, {0x8000, 0xFFFF, 2000, 1000}, {0, 0, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.num << ":" << c.den);
        CPUState plain = ctx;
        gte_write_ctrl(&plain, 26, c.h_scaled);
        vertex(0, 123, -45, 300);
        vertex(1, -700, 80, 0x90);
        vertex(2, 5, 5, 2000);
        std::memcpy(plain.gte_data, ctx.gte_data, sizeof ctx.gte_data);
        gte_execute(&plain, kSf | kRTPT);
        wc(26, c.h);
        gte_set_fov_scale(c.num, c.den);
        gte_execute(&ctx, kSf | kRTPT);
        gte_set_fov_scale(1, 1);
        EXPECT_EQ(0, std::memcmp(plain.gte_data, ctx.gte_data, sizeof ctx.gte_data));
        EXPECT_EQ(plain.gte_ctrl[31], ctx.gte_ctrl[31]);
    }
}

// While netplay runs (as the installed hooks tell) the field-of-view scale
// is ignored, so every peer projects the same points.
TEST_F(GteProjection, FieldOfViewScaleIsIgnoredWhileNetplayRuns) {
    static const GteHostHooks netplay = {nullptr, nullptr, [] { return 1; }};
    vertex(0, 123, -45, 300);
    vertex(1, -700, 80, 0x90);
    vertex(2, 5, 5, 2000);
    wc(26, 320);
    CPUState plain = ctx;
    gte_execute(&plain, kSf | kRTPT);
    gte_set_host_hooks(&netplay);
    gte_set_fov_scale(1000, 1250);
    gte_execute(&ctx, kSf | kRTPT);
    gte_set_fov_scale(1, 1);
    gte_set_host_hooks(nullptr);
    EXPECT_EQ(0, std::memcmp(plain.gte_data, ctx.gte_data, sizeof ctx.gte_data));
}

TEST_F(GteProjection, FarGeometryKeepsItsWidthOrTakesTheDomeRatio) {
    gte_set_display_aspect(16, 9);
    gte_ws_set_suppress(1);
    EXPECT_EQ(gte_ws_get_far_threshold(), 900);
    int32_t mn, mx, n, far;
    gte_ws_get_sz_stats(&mn, &mx, &n, &far);
    EXPECT_EQ((std::vector<int32_t>{mn, mx, n, far}), (std::vector<int32_t>{0, 0, 0, 0}));

    EXPECT_EQ(sx_of(rtps(800, 0, 899)), expected_sx(800, 899, 3, 4));
    EXPECT_EQ(sx_of(rtps(800, 0, 900)), expected_sx(800, 900, 1, 1));
    gte_ws_get_sz_stats(&mn, &mx, &n, &far);
    EXPECT_EQ((std::vector<int32_t>{mn, mx, n, far}), (std::vector<int32_t>{899, 900, 2, 1}));

    // 16:9 gives the dome ratio 48:36; 4:3 gives none (12 is not above 12).
    gte_ws_set_dome_expand(1, 16, 9);
    EXPECT_EQ(sx_of(rtps(800, 0, 900)), expected_sx(800, 900, 48, 36));
    EXPECT_EQ(sx_of(rtps(800, 0, 899)), expected_sx(800, 899, 3, 4));
    gte_ws_set_dome_expand(1, 4, 3);
    EXPECT_EQ(sx_of(rtps(800, 0, 900)), expected_sx(800, 900, 1, 1));

    // A frame presented at native 4:3 is never widened (the decision means
    // something only while widescreen is on).
    gte_ws_set_suppress(0);
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(sx_of(rtps(800, 0, 500)), expected_sx(800, 500, 3, 4));
    gpu_ws_set_native_scene_predicate([] { return 1; });
    EXPECT_EQ(sx_of(rtps(800, 0, 500)), expected_sx(800, 500, 1, 1));
}

TEST_F(GteProjection, DomeSitesAreExemptFromTheXScale) {
    gte_set_display_aspect(16, 9);
    const uint32_t sites[] = {0x80012340};
    gte_ws_configure_dome_sites(sites, 1);
    ctx.gpr[31] = 0x80012348;  // returns past the call and its delay slot
    EXPECT_EQ(sx_of(rtps(800, 0, 500)), expected_sx(800, 500, 1, 1));
    ctx.gpr[31] = 0x80012350;
    EXPECT_EQ(sx_of(rtps(800, 0, 500)), expected_sx(800, 500, 3, 4));
}

TEST_F(GteProjection, DomeProbeKeepsFortyEightSites) {
    gte_dome_probe(1, 100);
    for (uint32_t k = 0; k < 50; ++k) {
        ctx.gpr[31] = 0x80010000 + 8 * k;
        rtps(1, 1, k == 0 ? 300 : 200);
        rtps(1, 1, 50);  // nearer than the threshold: not recorded
    }
    ctx.gpr[31] = 0x80010000;
    rtps(1, 1, 250);
    int32_t sites[64], counts[64], depths[64];
    ASSERT_EQ(gte_dome_probe_dump(sites, counts, depths, 64), 48);
    EXPECT_EQ((uint32_t)sites[0], 0x80010000u);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(depths[0], 300);
    EXPECT_EQ((uint32_t)sites[47], 0x80010000u + 8 * 47);
    EXPECT_EQ(gte_dome_probe_dump(sites, counts, depths, 0), 0);
}

TEST_F(GteProjection, PostEffectRecordIsPublishedOnChange) {
    uint32_t out[3] = {};
    const uint32_t off = gte_postfx_projection_enable(1);
    EXPECT_EQ(gte_postfx_projection_enable(1), (off + 2) | 1);
    EXPECT_EQ(gte_postfx_projection_read(out), 0);  // nothing published yet
    rtps(10, 10, 300);
    ASSERT_EQ(gte_postfx_projection_read(out), 1);
    EXPECT_EQ(out[0], 0x100u);
    EXPECT_EQ(out[1], 160u << 16);
    EXPECT_EQ(out[2], 120u << 16);
    gte_postfx_projection_enable(0);
    EXPECT_EQ(gte_postfx_projection_read(out), 0);
    gte_postfx_projection_enable(1);  // a new generation must be published again
    EXPECT_EQ(gte_postfx_projection_read(out), 0);
}

TEST_F(GteProjection, PresentationCaptureAnswersForTheMatchingPoint) {
    gte_set_display_aspect(16, 9);
    gte_set_fov_scale(2000, 1000);  // H' = 2 * H (a scale of 0.5)
    gte_presentation_capture(1);
    const uint32_t sxy = rtps(10, 20, 600);
    double out[5];
    ASSERT_EQ(gte_presentation_projection(2, sxy, 600, out), 1);
    EXPECT_DOUBLE_EQ(out[0], 0x200 * 3.0 / 4.0);
    EXPECT_DOUBLE_EQ(out[1], 0x200);
    EXPECT_DOUBLE_EQ(out[2], 160.0);
    EXPECT_DOUBLE_EQ(out[3], 120.0);
    EXPECT_DOUBLE_EQ(out[4], 256.0);
    EXPECT_EQ(gte_presentation_projection(2, sxy ^ 1, 600, out), 0);
    EXPECT_EQ(gte_presentation_projection(1, sxy, 600, out), 0);  // empty entry
    EXPECT_EQ(gte_presentation_projection(3, sxy, 600, out), 0);
}

// Random register files through RTPS/RTPT: with a projection setting in
// force that changes nothing (an observer), the hooked transform must
// leave every register exactly as the console's own.
TEST_F(GteProjection, NeutralHooksKeepEveryResult) {
    std::mt19937 rng(28);
    for (int n = 0; n < 4000; ++n) {
        CPUState a{};
        for (unsigned r = 0; r < 32; ++r) gte_write_data(&a, r, rng() >> (rng() % 32));
        for (unsigned r = 0; r < 32; ++r) gte_write_ctrl(&a, r, rng() >> (rng() % 32));
        CPUState b = a;
        const unsigned command = (n & 1 ? kRTPT : kRTPS) | (n & 2 ? kSf : 0) | (n & 4 ? kLm : 0);
        gte_execute(&a, command);
        gte_postfx_projection_enable(1);
        gte_execute(&b, command);
        gte_postfx_projection_enable(0);
        ASSERT_EQ(0, std::memcmp(a.gte_data, b.gte_data, sizeof a.gte_data)) << "case " << n;
        ASSERT_EQ(0, std::memcmp(a.gte_ctrl, b.gte_ctrl, sizeof a.gte_ctrl)) << "case " << n;
    }
}

}  // namespace
}  // namespace Tamarind::gte_test
