#include "pgxp_fixture.h"

#include <cstring>

namespace Tamarind::pgxp_test {
namespace {

constexpr unsigned kSf = 1u << 19;

class PgxpGte : public PgxpTest {
protected:
    void SetUp() override {
        PgxpTest::SetUp();
        gte_write_ctrl(&ctx, 0, 0x1000);
        gte_write_ctrl(&ctx, 2, 0x1000);
        gte_write_ctrl(&ctx, 4, 0x1000);
        gte_write_ctrl(&ctx, 24, 0x8000);  // OFX = 0.5
        gte_write_ctrl(&ctx, 25, 0x4000);  // OFY = 0.25
        gte_write_ctrl(&ctx, 26, 0x100);
    }
    // In CPU mode, an MVMVA whose rotation element RT11 = 1 has 1.5 behind
    // it: MAC1 and IR1 = 10 get the real value 15.
    void precise_mvmva() {
        pgxp_set_cpu_mode(1);
        s_gtc[0] = precise(0x00000001, fx(1.5), 0);
        gte_write_ctrl(&ctx, 0, 1);
        gte_write_ctrl(&ctx, 2, 0);
        gte_write_ctrl(&ctx, 4, 0);
        gte_write_data(&ctx, 0, 10);
        gte_write_data(&ctx, 1, 0);
        gte_execute(&ctx, 0x12 | (3u << 13));  // rotation * V0, no translation
    }
    // Projects (x, y, z) at H = z, so the screen point is (x + 0.5, y + 0.25).
    void rtps(int16_t x, int16_t y, int16_t z, unsigned cmd = kSf | 0x01) {
        gte_write_data(&ctx, 0, (uint16_t)x | ((uint32_t)(uint16_t)y << 16));
        gte_write_data(&ctx, 1, (uint16_t)z);
        gte_execute(&ctx, cmd);
    }
};

TEST_F(PgxpGte, PerspectiveTransformPushesPrecisePoints) {
    rtps(10, 20, 0x100);
    rtps(30, 40, 0x100);
    EXPECT_EQ(s_gte[14].value, gte_read_data(&ctx, 14));
    EXPECT_EQ(s_gte[14].x, fx(30.5));
    EXPECT_EQ(s_gte[14].y, fx(40.25));
    EXPECT_EQ(s_gte[14].z, 0x100);
    EXPECT_EQ(s_gte[14].flags, PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z);
    EXPECT_EQ(s_gte[13].x, fx(10.5));
    EXPECT_EQ(0, std::memcmp(&s_gte[15], &s_gte[14], sizeof(PGXPValue)));
}

TEST_F(PgxpGte, PreciseReprojectionOnlyWithTheShift) {
    pgxp_set_preserve_projection(1);
    PGXPStats a{}, b{};
    pgxp_get_stats(&a);
    rtps(10, 20, 0x100, 0x01);  // sf = 0
    pgxp_get_stats(&b);
    EXPECT_EQ(b.produced, a.produced + 1);
    EXPECT_EQ(b.ppp_produced + b.ppp_window_fallback, a.ppp_produced + a.ppp_window_fallback);
    rtps(10, 20, 0x100);
    pgxp_get_stats(&a);
    EXPECT_EQ(a.ppp_produced, b.ppp_produced + 1);
    EXPECT_EQ(s_gte[14].x, fx(10.5));
}

TEST_F(PgxpGte, ProjectionVerdicts) {
    pgxp_set_preserve_projection(1);
    int32_t x = 0, y = 0;
    const int64_t Z = 0x100 << 12;
    // H >= 2 * SZ3: the GTE's own division saturated.
    EXPECT_EQ(pgxp_project_precise(10 << 12, 0, Z, 12, 10, 0, 0x100, 0x200, 0, 0, 1, 1, &x, &y), 0);
    EXPECT_EQ(pgxp_project_precise(10 << 12, 0, Z, 12, 10, 0, 0x100, 0x100, 0, 0, 1, 1, &x, &y), 1);
    EXPECT_EQ(x, 10 << 16);
    // IR1 saturated while X stays inside 44 bits: unclamped verdict.
    const int64_t X = (int64_t)0xFFFE << 12;
    EXPECT_EQ(pgxp_project_precise(X, 0, Z, 12, 0x7FFF, 0, 0x100, 0x100, 0, 0, 1, 1, &x, &y), 2);
    EXPECT_EQ(x, 0x0FFFFFFF);  // limited to the 16.16 window
    EXPECT_EQ(pgxp_project_precise(X, 0, Z, 0, 0x7FFF, 0, 0x100, 0x100, 0, 0, 1, 1, &x, &y), 0);

    gte_write_ctrl(&ctx, 0, 0x2000);  // RT11 = 2.0
    rtps(0x7FFF, 0, 0x100);
    EXPECT_TRUE(s_gte[14].flags & PGXP_UNCLAMPED);
    EXPECT_EQ(s_gte[14].projection[2], 256.0f);
    EXPECT_TRUE(s_gte[15].flags & PGXP_UNCLAMPED);
}

// The wide agreement window holds only away from the screen's horizontal
// edge: with SX at the edge, Y is held to its integer too, while a point
// nearer the middle may sit a few pixels off on either axis.
TEST_F(PgxpGte, TheVerticalWindowOfAProjectionIsWideOnlyWhenTheHorizontalOneIs) {
    pgxp_set_preserve_projection(1);
    const auto word = [](int16_t sx, int16_t sy) { return (uint32_t)(uint16_t)sx | ((uint32_t)(uint16_t)sy << 16); };
    const struct {
        int16_t sx, sy;
        double px, py;
        int accepted;
    } cases[] = {
        {500, 100, 500.5, 102.5, 1},    // both axes inside: both windows wide
        {1023, 100, 1023.5, 102.5, 0},  // SX at the edge: Y must match its integer
        {1023, 100, 1023.5, 100.5, 1},  // ... which it does here
        {-1024, 100, -1023.5, 97.5, 0},
        {500, 1023, 501.5, 1023.5, 1},  // SY at the edge only narrows Y
        {500, 1023, 502.5, 1024.5, 0},
    };
    for (const auto& c : cases) {
        PGXPStats a{}, b{};
        pgxp_get_stats(&a);
        EXPECT_EQ(pgxp_ppp_accept(fx(c.px), fx(c.py), word(c.sx, c.sy)), c.accepted) << c.sx << "," << c.sy;
        pgxp_get_stats(&b);
        EXPECT_EQ(b.ppp_produced - a.ppp_produced, uint64_t(c.accepted)) << c.sx << "," << c.sy;
        EXPECT_EQ(b.ppp_window_fallback - a.ppp_window_fallback, uint64_t(1 - c.accepted)) << c.sx << "," << c.sy;
    }
}

TEST_F(PgxpGte, ProjectionRecordWhileTracking) {
    pgxp_set_projection_tracking(1);
    rtps(10, 20, 0x100);
    float p[4];
    const uint32_t sxy = gte_read_data(&ctx, 14);
    ASSERT_EQ(pgxp_get_gte_projection(2, sxy, p), 1);
    EXPECT_FLOAT_EQ(p[2], 256.0f);
    EXPECT_FLOAT_EQ(p[3], 128.0f);
    EXPECT_EQ(pgxp_get_gte_projection(2, sxy + 1, p), 0);
    EXPECT_EQ(pgxp_get_gte_projection(4, sxy, p), 0);
}

TEST_F(PgxpGte, PreciseNormalClip) {
    const uint32_t w[3] = {0x00000000, 0x0000000A, 0x000A0000};
    pgxp_test_seed_gte_sxy(0, w[0], fx(0.25), fx(0.25), 0, 1);
    pgxp_test_seed_gte_sxy(1, w[1], fx(10.25), fx(0.0), 0, 1);
    pgxp_test_seed_gte_sxy(2, w[2], fx(0.0), fx(10.5), 0, 1);
    int64_t out = 0;
    ASSERT_EQ(pgxp_gte_nclip_precise(w, &out), 1);
    const int64_t x0 = fx(0.25), y0 = fx(0.25), x1 = fx(10.25), y1 = 0, x2 = 0, y2 = fx(10.5);
    EXPECT_EQ(out, (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0));
    pgxp_set_tolerance(0.1f);  // 0.25 away from the native point
    EXPECT_EQ(pgxp_gte_nclip_precise(w, &out), 0);
    pgxp_set_tolerance(-1.0f);
    EXPECT_EQ(pgxp_gte_nclip_precise(w, &out), 1);
    pgxp_gte_reg_written(12, w[0]);  // a plain write
    EXPECT_EQ(pgxp_gte_nclip_precise(w, &out), 0);
}

TEST_F(PgxpGte, MvmvaScalarsInCpuMode) {
    s_gte_s[25] = make_scalar(1.0, 1);
    PGXPMvmva m{};
    m.translation = 2;
    m.mac[0] = 7;
    pgxp_gte_mvmva(&m);
    EXPECT_FALSE(live(s_gte_s[25]));
    EXPECT_EQ(s_gte[25].value, 7u);
    EXPECT_EQ(s_gte[25].flags, 0);

    precise_mvmva();
    ASSERT_EQ(gte_read_data(&ctx, 25), 10u);
    ASSERT_TRUE(live(s_gte_s[25]));
    EXPECT_DOUBLE_EQ(s_gte_s[25].real, 15.0);
    EXPECT_DOUBLE_EQ(s_gte_s[9].real, 15.0);
    EXPECT_FALSE(live(s_gte_s[24]));
}

TEST_F(PgxpGte, AnMvmvaNoticeWithoutItsRecordChangesNothing) {
    s_gte_s[25] = make_scalar(1.0, 1);
    s_gte[25] = precise(0x00010001, fx(1.5), fx(1.5));
    pgxp_gte_mvmva(nullptr);
    EXPECT_TRUE(live(s_gte_s[25])) << "no result was reset";
    EXPECT_EQ(s_gte[25].x, fx(1.5));
}

TEST_F(PgxpGte, CommandEndDropsStaleScalars) {
    auto seed = [] {
        for (int r : {8, 9, 24, 25}) s_gte_s[r] = make_scalar(1.0, 1);
    };
    seed();
    pgxp_gte_op_end(0x01);
    EXPECT_FALSE(live(s_gte_s[8]) || live(s_gte_s[9]) || live(s_gte_s[24]) || live(s_gte_s[25]));
    for (uint32_t cmd : {0x06u, 0x12u, 0x2Du, 0x2Eu}) {
        seed();
        pgxp_gte_op_end(cmd);
        EXPECT_FALSE(live(s_gte_s[24]));
        EXPECT_TRUE(live(s_gte_s[8]) && live(s_gte_s[9]) && live(s_gte_s[25])) << cmd;
    }
}

// The GTE skips the end-of-command notice while no IR or MAC scalar can be
// live; every way a scalar comes to life must re-arm it.
TEST_F(PgxpGte, CommandEndNoticeFollowsLiveScalars) {
    precise_mvmva();
    ASSERT_TRUE(live(s_gte_s[25]) && live(s_gte_s[9]));
    EXPECT_NE(g_pgxp_gte_scalars_live, 0u);
    gte_execute(&ctx, 0x2D);  // AVSZ3 keeps them
    EXPECT_TRUE(live(s_gte_s[25]) && live(s_gte_s[9]));

    pgxp_checkpoint_begin();
    gte_execute(&ctx, kSf | 0x28);  // SQR drops them
    EXPECT_FALSE(live(s_gte_s[25]) || live(s_gte_s[9]));
    EXPECT_EQ(g_pgxp_gte_scalars_live, 0u);
    gte_execute(&ctx, kSf | 0x28);
    pgxp_checkpoint_rollback();  // brings them back
    ASSERT_TRUE(live(s_gte_s[25]) && live(s_gte_s[9]));
    gte_execute(&ctx, kSf | 0x01);
    EXPECT_FALSE(live(s_gte_s[25]) || live(s_gte_s[9]));

    // MTC2 of a general register with a real value behind it.
    s_gpr_s[5] = make_scalar(2.5, 3);
    gte_write_data(&ctx, 8, 3);
    psx_pgxp_cop2(&ctx, cop2(4, 5, 8), 3, 0);
    ASSERT_TRUE(live(s_gte_s[8]));
    EXPECT_NE(g_pgxp_gte_scalars_live, 0u);
    gte_execute(&ctx, kSf | 0x30);
    EXPECT_FALSE(live(s_gte_s[8]));
}

TEST_F(PgxpGte, ReplaySandboxKeepsThePrecisionLayerOut) {
    rtps(10, 20, 0x100);
    const PGXPValue before = s_gte[14];
    ASSERT_EQ(gte_replay_side_effects_begin(), 1);
    EXPECT_EQ(gte_replay_side_effects_begin(), 0);
    rtps(30, 40, 0x100);
    gte_write_data(&ctx, 15, 0x00050005);
    gte_replay_side_effects_end();
    EXPECT_EQ(0, std::memcmp(&before, &s_gte[14], sizeof before));
    EXPECT_EQ(gte_read_data(&ctx, 14), 0x00050005u);  // integer results are unchanged
}

}  // namespace
}  // namespace Tamarind::pgxp_test
