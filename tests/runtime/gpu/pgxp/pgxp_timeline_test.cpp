#include "pgxp_fixture.h"

namespace Tamarind::pgxp_test {
namespace {

using PgxpTimeline = PgxpTest;

TEST_F(PgxpTimeline, ReplacingTheCpuStateDropsEveryShadow) {
    s_gpr[3] = precise(1, fx(1.5), 0);
    *slot_of(0x100) = precise(1, fx(1.5), 0);
    const uint32_t geometry = gte_geometry_generation();
    ctx.gte_data[1] = 0x00008000;  // as a raw state image could hold it
    gte_canonicalize_cpu_state(&ctx);
    EXPECT_EQ(ctx.gte_data[1], 0xFFFF8000u);
    EXPECT_FALSE(live(s_gpr[3]));
    EXPECT_FALSE(live(*slot_of(0x100)));
    EXPECT_EQ(gte_geometry_generation(), geometry + 1);
}

TEST_F(PgxpTimeline, SpeculativePassDefersTheInvalidation) {
    const uint32_t geometry = gte_geometry_generation();
    gte_precision_speculative_begin();
    EXPECT_FALSE(pgxp_active());
    gte_precision_timeline_invalidate();
    EXPECT_EQ(gte_geometry_generation(), geometry);
    gte_precision_speculative_end();
    EXPECT_EQ(gte_geometry_generation(), geometry + 1);
    EXPECT_TRUE(pgxp_active());
    gte_precision_speculative_end();  // none open: nothing
    EXPECT_EQ(gte_geometry_generation(), geometry + 1);
}

TEST_F(PgxpTimeline, PrecisionCheckpointRollsBackBothLayers) {
    s_gpr[4] = precise(0x00020002, fx(2.5), fx(2.5));
    const uint32_t geometry = gte_geometry_generation();
    gte_precision_checkpoint_begin();
    EXPECT_EQ(gte_precision_checkpoint_begin(), 1u);  // nested: the previous depth
    gte_precision_timeline_invalidate();
    s_gpr[4] = plain(9);
    gte_precision_checkpoint_rollback();
    gte_precision_checkpoint_rollback();
    EXPECT_EQ(gte_geometry_generation(), geometry);
    EXPECT_EQ(s_gpr[4].x, fx(2.5));
    EXPECT_TRUE(live(s_gpr[4]));
}

}  // namespace
}  // namespace Tamarind::pgxp_test
