// NCLIP with precise positions: culling correction, the latches behind the
// branch-site queries, statistics, and agreement with the integer formula
// where no shadow exists.
#include <map>
#include <random>
#include <string>

#include "gte_settings_fixture.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"

namespace Tamarind::gte_test {
namespace {

inline uint32_t word(int16_t x, int16_t y) { return (uint16_t)x | ((uint32_t)(uint16_t)y << 16); }
inline int32_t fx(double v) { return (int32_t)(v * 65536.0); }

class GteNclip : public GteSettings {
protected:
    void SetUp() override {
        GteSettings::SetUp();
        pgxp_set_culling(0);
        pgxp_set_preserve_projection(0);
        pgxp_set_tolerance(0.5f);
        gte_geometry_correction_set(1);
        ASSERT_TRUE(pgxp_active());
        for (unsigned r = 17; r <= 19; ++r) wd(r, 0x200);  // SZ1..SZ3
    }
    void TearDown() override {
        pgxp_set_culling(0);
        pgxp_set_preserve_projection(0);
        pgxp_set_tolerance(0.5f);
        GteSettings::TearDown();
    }
    // Native screen words, then the precise positions behind them.
    void triangle(const uint32_t native[3], const double precise[3][2]) {
        for (int i = 0; i < 3; ++i) wd(12 + i, native[i]);
        for (uint32_t i = 0; i < 3; ++i)
            pgxp_test_seed_gte_sxy(i, native[i], fx(precise[i][0]), fx(precise[i][1]), 0x200, 1);
    }
    int32_t nclip() {
        gte_execute(&ctx, kNCLIP);
        return (int32_t)rd(24);
    }
};

TEST_F(GteNclip, CullingTakesThePreciseSign) {
    const uint32_t native[3] = {word(3, 1), word(2, 6), word(1, 6)};
    const double precise[3][2] = {{7.25, -2.0}, {5.75, 6.25}, {5.25, 10.0}};  // area -1.5
    pgxp_set_preserve_projection(1);  // the wide match window
    pgxp_set_tolerance(-1.0f);
    PGXPStats before, after;
    pgxp_get_stats(&before);
    triangle(native, precise);
    EXPECT_EQ(nclip(), 5);  // culling off: only counted
    pgxp_set_culling(1);
    triangle(native, precise);
    EXPECT_EQ(nclip(), -2);
    pgxp_get_stats(&after);
    EXPECT_EQ(after.nclip_disagree - before.nclip_disagree, 2u);
    EXPECT_EQ(after.nclip_corrected - before.nclip_corrected, 1u);
}

TEST_F(GteNclip, ZeroAnswersPositiveOnlyWhileItIsTheLatestActivity) {
    want_precise_nclip();
    const uint32_t native[3] = {word(0, 0), word(1, 1), word(2, 2)};
    const double precise[3][2] = {{0.0, 0.5}, {1.0, 1.0}, {2.0, 2.0}};  // area +0.5
    triangle(native, precise);
    ASSERT_EQ(nclip(), 0);
    EXPECT_EQ(gte_nclip_zero_positive(0, 7), 1);
    EXPECT_EQ(gte_nclip_zero_positive(1, 7), 0);
    wd(0, 0);  // any register write ends it
    EXPECT_EQ(gte_nclip_zero_positive(0, 7), 0);
    triangle(native, precise);
    nclip();
    gte_execute(&ctx, kSf | 0x2D);  // and any further command
    EXPECT_EQ(gte_nclip_zero_positive(0, 7), 0);

    GTENclipStatEntry sites[4];
    ASSERT_EQ(gte_nclip_site_stats(sites, 4), 1);
    EXPECT_EQ(sites[0].key, 7u);
    EXPECT_EQ(sites[0].calls, 4u);
    EXPECT_EQ(sites[0].second, 1u);  // the one positive answer
    EXPECT_EQ(sites[0].third, 3u);   // the others had no precise answer
}

TEST_F(GteNclip, SaturatedVertexAnswersTheWideSign) {
    want_precise_nclip();
    const uint32_t native[3] = {word(1023, 0), word(0, 10), word(0, -10)};
    const double precise[3][2] = {{1100.0, 0.0}, {0.0, 10.0}, {0.0, -10.0}};
    triangle(native, precise);
    const int32_t m = nclip();
    int32_t sign = 0;
    ASSERT_EQ(gte_nclip_native_wide_sign(m, &sign), 1);
    EXPECT_EQ(sign, 1);  // the precise winding: (-1100)(-10) - (10)(-1100) > 0
    EXPECT_EQ(gte_nclip_native_wide_sign(m + 1, &sign), 0);
    // The next NCLIP moves it to the previous latches.
    nclip();
    EXPECT_EQ(gte_nclip_native_wide_previous_sign(m, &sign), 1);
    gte_precision_timeline_invalidate();
    EXPECT_EQ(gte_nclip_native_wide_sign(m, &sign), 0);
    EXPECT_EQ(gte_nclip_native_wide_previous_sign(m, &sign), 0);
}

// The widened normal-clip branches take the precise sign of a triangle the
// screen edge squashed: natively its three vertices sit on x 1023 (a line,
// area 0), precisely it is wound either way or a line too. A decision that
// differs from the guest's is a rescue; a site marked for the previous sign
// answers from the NCLIP before the last.
TEST_F(GteNclip, NormalClipBranchesTakeThePreciseSignOfASquashedTriangle) {
    want_precise_nclip();
    struct Reset {
        ~Reset() { psx_mod_set_native_wide_nclip_sites(nullptr, nullptr, 0); }
    } reset;
    const uint32_t addr[] = {0x80060000u, 0x80060010u, 0x80060020u, 0x80060030u, 0x80060040u};
    const uint32_t insn[] = {0x18400004u /* blez v0 */, 0x1C400004u /* bgtz v0 */, 0x04400004u /* bltz v0 */,
                             0x04410004u /* bgez v0 */, 0x18400004u};
    psx_mod_set_native_wide_nclip_sites(addr, insn, 5);
    psx_mod_set_native_wide_nclip_previous_site(addr[4], insn[4]);

    // The guest's own decisions for an area of 0: BLEZ and BGEZ taken.
    const int vanilla[4] = {1, 0, 0, 1};
    const uint32_t squashed[3] = {word(1023, 0), word(1023, 10), word(1023, -10)};
    struct Case {
        const char* name;
        double precise[3][2];
        int taken[4];  // BLEZ, BGTZ, BLTZ, BGEZ
        uint32_t rescues;
    } cases[] = {
        {"wound negative", {{1100.0, 0.0}, {1150.0, 10.0}, {1120.0, -10.0}}, {1, 0, 1, 0}, 2},
        {"a line", {{1100.0, 0.0}, {1100.0, 10.0}, {1100.0, -10.0}}, {1, 0, 0, 1}, 0},
        {"wound positive", {{1100.0, 0.0}, {1050.0, 10.0}, {1040.0, -10.0}}, {0, 1, 0, 1}, 2},
    };
    uint32_t rescues = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        triangle(squashed, c.precise);
        ASSERT_EQ(nclip(), 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(psx_ws_nclip_branch(addr[k], insn[k], 0, vanilla[k]), c.taken[k]) << "site " << k;
        rescues += c.rescues;
        EXPECT_EQ(gpu_ws_native_wide_nclip_rescues(), rescues);
    }

    const uint32_t plain[3] = {word(0, 0), word(10, 0), word(0, 10)};
    const double same[3][2] = {{0.0, 0.0}, {10.0, 0.0}, {0.0, 10.0}};
    triangle(plain, same);
    ASSERT_GT(nclip(), 0);
    EXPECT_EQ(psx_ws_nclip_branch(addr[4], insn[4], 0, 1), 0) << "the squashed triangle's sign, one NCLIP back";
    EXPECT_EQ(psx_ws_nclip_branch(addr[0], insn[0], 0, 1), 1) << "the last NCLIP has no such sign";
    EXPECT_EQ(gpu_ws_native_wide_nclip_rescues(), rescues + 1);
    gpu_ws_set_margin_override(0);
    EXPECT_EQ(psx_ws_nclip_branch(addr[4], insn[4], 0, 1), 1) << "without widening the guest's decision";
    psx_mod_set_native_wide_nclip_sites(addr, insn, 5);
    EXPECT_EQ(gpu_ws_native_wide_nclip_rescues(), 0u) << "setting the sites starts the count again";
}

// An NCLIP replayed in the side-effect sandbox still shifts the latches, but
// it hands no precise mark on to the previous ones, evaluates nothing and
// counts no fallback; the queries answer nothing while the sandbox runs.
TEST_F(GteNclip, ASandboxedNclipHandsNoPreciseMarkOn) {
    want_precise_nclip();
    for (int i = 0; i < 3; ++i) wd(12 + i, word(5, 5));  // no precise positions
    nclip();
    const uint32_t native[3] = {word(1023, 0), word(0, 10), word(0, -10)};
    const double precise[3][2] = {{1100.0, 0.0}, {0.0, 10.0}, {0.0, -10.0}};
    triangle(native, precise);
    const int32_t m = nclip();
    int32_t sign = 0;
    ASSERT_EQ(gte_nclip_native_wide_sign(m, &sign), 1);
    uint64_t hits0, fallbacks0, hits1, fallbacks1;
    gte_nclip_precise_stats(&hits0, &fallbacks0, nullptr);
    ASSERT_EQ(gte_replay_side_effects_begin(), 1);
    EXPECT_EQ(nclip(), m);
    EXPECT_EQ(gte_nclip_native_wide_previous_sign(m, &sign), 0) << "nothing is answered in the sandbox";
    gte_replay_side_effects_end();
    gte_nclip_precise_stats(&hits1, &fallbacks1, nullptr);
    EXPECT_EQ(hits1, hits0);
    EXPECT_EQ(fallbacks1, fallbacks0);
    EXPECT_EQ(gte_nclip_native_wide_sign(m, &sign), 0) << "the sandboxed NCLIP has no precise sign";
    EXPECT_EQ(gte_nclip_native_wide_previous_sign(m, &sign), 0) << "its precise mark was not handed on";
    // Outside the sandbox the same NCLIP hands it on.
    triangle(native, precise);
    nclip();
    nclip();
    EXPECT_EQ(gte_nclip_native_wide_previous_sign(m, &sign), 1);
}

TEST_F(GteNclip, ExactSignFollowsTheSwitchAndTheSiteTableFills) {
    want_precise_nclip();
    const uint32_t native[3] = {word(0, 0), word(1, 1), word(2, 2)};
    const double precise[3][2] = {{0.0, 0.5}, {1.0, 1.0}, {2.0, 2.0}};
    triangle(native, precise);
    nclip();
    EXPECT_EQ(gte_nclip_exact_sign(0, 1), 1);
    gte_nclip_exact_set_enabled(0);
    EXPECT_EQ(gte_nclip_exact_sign(0, 1), 0);
    EXPECT_EQ(gte_nclip_exact_sign(-3, 1), -1);
    GTENclipStatEntry e{};
    ASSERT_EQ(gte_nclip_site_stats(&e, 1), 1);
    EXPECT_EQ(e.calls, 3u);
    EXPECT_EQ(e.second, 1u);
    EXPECT_EQ(e.third, 2u);

    for (int32_t site = 2; site <= 257; ++site) gte_nclip_exact_sign(1, site);
    std::vector<GTENclipStatEntry> all(300);
    EXPECT_EQ(gte_nclip_site_stats(all.data(), 300), 256);  // the 257th site is dropped
    gte_nclip_stats_reset();
    EXPECT_EQ(gte_nclip_site_stats(all.data(), 300), 0);
}

// Site 0 is counted under 1, since a key of 0 marks a free slot: its counts
// are listed and are not handed to the next site claiming that slot.
TEST_F(GteNclip, SiteZeroIsCountedUnderOne) {
    gte_nclip_stats_reset();
    gte_nclip_exact_sign(1, 0);
    GTENclipStatEntry rows[4] = {};
    ASSERT_EQ(gte_nclip_site_stats(rows, 4), 1);
    EXPECT_EQ(rows[0].key, 1u);
    EXPECT_EQ(rows[0].calls, 1u);
    EXPECT_EQ(rows[0].third, 1u) << "no precise sign";
    gte_nclip_exact_sign(1, 233);  // starts its probe at slot 0, where key 0 would fall
    ASSERT_EQ(gte_nclip_site_stats(rows, 4), 2);
    for (const GTENclipStatEntry& r : {rows[0], rows[1]}) EXPECT_EQ(r.calls, 1u) << r.key;
    gte_nclip_stats_reset();
}

// Each precise evaluation is counted under the guest PC of the last store:
// a precise sign against the native one as a disagreement, a native
// coordinate at a screen limit as the third count; a PC of 0 under 1.
TEST_F(GteNclip, FunctionTableCountsDisagreementsAndScreenLimits) {
    want_precise_nclip();
    const uint32_t saved_pc = g_debug_last_store_pc;
    const uint32_t against[3] = {word(3, 1), word(2, 6), word(1, 6)};  // native MAC0 5
    const double against_precise[3][2] = {{7.25, -2.0}, {5.75, 6.25}, {5.25, 10.0}};  // area -1.5
    const uint32_t edge[3] = {word(1023, 0), word(0, 10), word(0, -10)};
    const double edge_precise[3][2] = {{1100.0, 0.0}, {0.0, 10.0}, {0.0, -10.0}};
    uint64_t dis0, dis1;
    gte_nclip_precise_stats(nullptr, nullptr, &dis0);
    g_debug_last_store_pc = 0x80012340u;
    triangle(against, against_precise);
    EXPECT_EQ(nclip(), 5);
    g_debug_last_store_pc = 0;
    triangle(edge, edge_precise);
    nclip();
    g_debug_last_store_pc = saved_pc;
    gte_nclip_precise_stats(nullptr, nullptr, &dis1);
    EXPECT_EQ(dis1 - dis0, 1u);
    GTENclipStatEntry rows[4] = {};
    ASSERT_EQ(gte_nclip_func_stats(rows, 4), 2);
    for (const GTENclipStatEntry& r : {rows[0], rows[1]}) {
        EXPECT_EQ(r.calls, 1u) << r.key;
        if (r.key == 0x80012340u) {
            EXPECT_EQ(r.second, 1u);
            EXPECT_EQ(r.third, 0u);
        } else {
            EXPECT_EQ(r.key, 1u);
            EXPECT_EQ(r.second, 0u);
            EXPECT_EQ(r.third, 1u) << "SX at 1023";
        }
    }
}

// A listing given no array copies nothing and says so, even with rows held.
TEST_F(GteNclip, StatisticsListingIntoNoArrayCopiesNothing) {
    gte_nclip_exact_sign(1, 5);
    GTENclipStatEntry row{};
    ASSERT_EQ(gte_nclip_site_stats(&row, 1), 1);
    EXPECT_EQ(gte_nclip_site_stats(nullptr, 4), 0);
    EXPECT_EQ(gte_nclip_func_stats(nullptr, 4), 0);
    EXPECT_EQ(gte_nclip_site_stats(&row, 0), 0);
}

std::map<std::string, int>& render_counts() {
    static std::map<std::string, int> counts;
    return counts;
}

// In a projective render pass the winding comes from the homogeneous
// vertices: a triangle inside one pixel (native MAC0 0) takes the sign of
// their determinant, and a triangle without records keeps its native MAC0.
TEST_F(GteNclip, ProjectivePassTakesTheWindingOfTheHomogeneousVertices) {
    static const GteHostHooks hooks = {[](const char* name, int n) { render_counts()[name] += n; }, nullptr, nullptr};
    render_counts().clear();
    gte_set_host_hooks(&hooks);
    pgxp_set_projection_tracking(1);
    pgxp_invalidate_all();
    GTERenderPose pose{};
    pose.projective = 1;
    pose.scale_x = pose.scale_y = 1 << 16;
    gte_render_pose_set(&pose);
    enter_projective_pass();
    wc(5, 0);
    wc(6, 0);
    wc(7, 300);
    // Screen x = 160 + X / 400, y = 120 + Y / 400: all three land on (160, 120).
    struct Case {
        int16_t x1, y1, x2, y2;
        int32_t mac0;
    } const cases[] = {{111, 30, 110, 31, 1}, {110, 31, 111, 30, -1}};
    for (const Case& c : cases) {
        for (unsigned r = 0; r < 6; ++r) wd(r, 0);
        wd(0, 110 | (30u << 16));
        wd(1, 100);
        wd(2, (uint16_t)c.x1 | ((uint32_t)(uint16_t)c.y1 << 16));
        wd(3, 100);
        wd(4, (uint16_t)c.x2 | ((uint32_t)(uint16_t)c.y2 << 16));
        wd(5, 100);
        gte_execute(&ctx, kSf | kRTPT);
        EXPECT_EQ(rd(12), rd(14));
        EXPECT_EQ(rd(13), rd(14));
        EXPECT_EQ(nclip(), c.mac0) << c.x1;
    }
    EXPECT_EQ(render_counts()["vr.nclip.render.precise"], 2);
    EXPECT_EQ(render_counts()["vr.nclip.render.corrected"], 2);
    EXPECT_EQ(render_counts()["vr.nclip.render.positive"], 1);
    EXPECT_EQ(render_counts()["vr.nclip.render.negative"], 1);
    // Screen words written by hand carry no records.
    const uint32_t native[3] = {word(0, 0), word(0, 0), word(0, 0)};
    for (int i = 0; i < 3; ++i) wd(12 + i, native[i]);
    EXPECT_EQ(nclip(), 0);
    EXPECT_EQ(render_counts()["vr.nclip.render.miss"], 1);
    EXPECT_EQ(render_counts()["vr.nclip.render.zero"], 1);
    EXPECT_EQ(render_counts()["vr.nclip.render.total"], 3);
    // Outside the pass nothing is counted.
    g_psx_render_pass_active = 0;
    nclip();
    EXPECT_EQ(render_counts()["vr.nclip.render.total"], 3);
    gte_set_host_hooks(nullptr);
    pgxp_set_projection_tracking(0);
    pgxp_invalidate_all();
}

// Without shadows every extension falls back to the integer formula.
TEST_F(GteNclip, AgreesWithTheIntegerFormulaWhereNoShadowExists) {
    want_precise_nclip();
    pgxp_set_culling(1);
    uint64_t hits0, fallbacks0, dis0, hits1, fallbacks1, dis1;
    gte_nclip_precise_stats(&hits0, &fallbacks0, &dis0);
    std::mt19937 rng(6);
    for (int n = 0; n < 1000; ++n) {
        int64_t x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            const uint32_t w = rng();
            wd(12 + i, w);
            x[i] = (int16_t)w;
            y[i] = (int16_t)(w >> 16);
        }
        const int64_t v = x[0] * (y[1] - y[2]) + x[1] * (y[2] - y[0]) + x[2] * (y[0] - y[1]);
        ASSERT_EQ(nclip(), (int32_t)v);
        ASSERT_EQ(gte_nclip_exact_sign((int32_t)v, 9), ((int32_t)v > 0) - ((int32_t)v < 0));
    }
    gte_nclip_precise_stats(&hits1, &fallbacks1, &dis1);
    EXPECT_EQ(hits1 - hits0, 0u);
    EXPECT_EQ(fallbacks1 - fallbacks0, 1000u);
}

}  // namespace
}  // namespace Tamarind::gte_test
