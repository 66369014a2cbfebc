// The precision timeline: the geometry-correction cache that RTPS/RTPT
// write, its lookups for the screen words the GPU receives, invalidation,
// checkpoints and the replay sandbox.
#include <cstdlib>

#include "gte_settings_fixture.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

namespace Tamarind::gte_test {
namespace {

class GtePrecision : public GteSettings {
protected:
    void SetUp() override {
        GteSettings::SetUp();
        pgxp_set_tolerance(-1.0f);  // every position that matches its word
        gte_geometry_correction_set(1);
        ASSERT_TRUE(gte_geometry_correction_enabled());
        ASSERT_TRUE(pgxp_active());
    }
    void TearDown() override {
        pgxp_set_tolerance(0.5f);
        GteSettings::TearDown();
    }
    int32_t lookups() {
        int32_t n = 0;
        gte_geometry_correction_stats(&n, nullptr, nullptr, nullptr);
        return n;
    }
};

TEST_F(GtePrecision, RtptVerticesAreFoundAgainForTheirScreenWords) {
    wc(24, (160 << 16) + 0x1234);  // OFX with a fraction the integer word loses
    const int16_t xs[3] = {100, -200, 30}, ys[3] = {50, 30, -60};
    const uint32_t zs[3] = {300, 500, 0x90};
    for (int i = 0; i < 3; ++i) vertex(i, xs[i], ys[i], (int16_t)zs[i]);
    gte_execute(&ctx, kSf | kRTPT);
    constexpr uint32_t kBase = 0x80001000;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t sxy = rd(12 + i);
        SCOPED_TRACE(i);
        int32_t x = 0, y = 0;
        ASSERT_EQ(gte_geometry_correction_lookup(sxy, &x, &y), 1);
        EXPECT_EQ(x >> 16, sx_of(sxy));
        EXPECT_EQ(y >> 16, sy_of(sxy));
        // The exact position behind the word: q * IR + OF in 16.16.
        EXPECT_EQ(x, (int32_t)(quotient(0x100, zs[i]) * xs[i] + (160 << 16) + 0x1234));
        EXPECT_EQ(y, (int32_t)(quotient(0x100, zs[i]) * ys[i] + (120 << 16)));
        // The GPU's view: by the screen word alone (no packet address) from
        // the cache, and by the word the game stored from the register.
        int32_t px, py;
        uint16_t z;
        EXPECT_EQ(pgxp_get_precise_vertex(0xFFFFFFFF, sxy, sx_of(sxy), sy_of(sxy), &px, &py, &z), 1);
        EXPECT_EQ(px, x);
        gte_precision_store_word(kBase + 4 * i, 12 + i);
        EXPECT_EQ(pgxp_get_precise_vertex(kBase + 4 * i, sxy, sx_of(sxy), sy_of(sxy), &px, &py, &z), 2);
        EXPECT_EQ(px, x);
        EXPECT_EQ(py, y);
        EXPECT_EQ(z, rd(17 + i));
    }
    // A stale timeline: every lookup misses cleanly.
    gte_precision_timeline_invalidate();
    int32_t unrecognised0, unrecognised1;
    gte_geometry_correction_stats(nullptr, nullptr, &unrecognised0, nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t sxy = rd(12 + i);
        int32_t px = 7, py = 7;
        EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
        EXPECT_EQ(pgxp_get_precise_vertex(kBase + 4 * i, sxy, sx_of(sxy), sy_of(sxy), &px, &py, nullptr), 0);
        EXPECT_EQ(px, sx_of(sxy) * 65536);
        EXPECT_EQ(py, sy_of(sxy) * 65536);
    }
    gte_geometry_correction_stats(nullptr, nullptr, &unrecognised1, nullptr);
    EXPECT_EQ(unrecognised1 - unrecognised0, 6);
}

TEST_F(GtePrecision, TwoPositionsForOnePointAreAmbiguous) {
    const uint32_t sxy = rtps(1, 1, 0x100);
    wc(24, (160 << 16) + 0x100);  // the same integer point, another position
    ASSERT_EQ(rtps(1, 1, 0x100), sxy);
    int32_t ambiguous0, ambiguous1;
    gte_geometry_correction_stats(nullptr, nullptr, nullptr, &ambiguous0);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
    gte_geometry_correction_stats(nullptr, nullptr, nullptr, &ambiguous1);
    EXPECT_EQ(ambiguous1 - ambiguous0, 1);
    // The probe answers the same and counts nothing.
    const int32_t n = lookups();
    EXPECT_EQ(gte_geometry_correction_lookup_probe(sxy, nullptr, nullptr), 0);
    EXPECT_EQ(lookups(), n);
}

TEST_F(GtePrecision, SaturatedPointsAreNeverCached) {
    const uint32_t right = rtps(2000, 0, 0x100);
    ASSERT_EQ(sx_of(right), 1023);
    const uint32_t top = rtps(0, -2000, 0x100);
    ASSERT_EQ(sy_of(top), -1024);
    EXPECT_EQ(gte_geometry_correction_lookup(right, nullptr, nullptr), 0);
    EXPECT_EQ(gte_geometry_correction_lookup(top, nullptr, nullptr), 0);
}

TEST_F(GtePrecision, CheckpointRollbackRestoresTheCache) {
    const uint32_t sxy = rtps(3, 4, 0x100);
    int32_t x0, y0;
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, &x0, &y0), 1);
    const uint32_t generation = gte_geometry_generation();
    EXPECT_EQ(gte_precision_checkpoint_begin(), 0u);
    gte_precision_timeline_invalidate();  // a pass that starts a new timeline
    wc(24, (160 << 16) + 0x8000);
    ASSERT_EQ(rtps(3, 4, 0x100), sxy);
    int32_t x1;
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, &x1, nullptr), 1);
    EXPECT_NE(x1, x0);
    gte_precision_checkpoint_rollback();
    EXPECT_EQ(gte_geometry_generation(), generation);
    int32_t x2, y2;
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, &x2, &y2), 1);
    EXPECT_EQ(x2, x0);
    EXPECT_EQ(y2, y0);
}

TEST_F(GtePrecision, SpeculativePassAnswersNothing) {
    const uint32_t sxy = rtps(3, 4, 0x100);
    gte_precision_speculative_begin();
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
    EXPECT_EQ(gte_precision_load_word(0x80001000, (int)sxy, nullptr, nullptr, nullptr), 0);
    gte_precision_timeline_invalidate();  // deferred to the end of the pass
    gte_precision_speculative_end();
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
}

TEST_F(GtePrecision, SandboxDoesNotNestAndRestoresTheCaller) {
    gte_set_display_aspect(16, 9);  // projection hooks record the caller
    ctx.gpr[31] = 0x80020008;
    const uint32_t sxy = rtps(5, 5, 0x180);  // x = 160 + 3.33
    EXPECT_EQ(gte_replay_side_effects_begin(), 1);
    EXPECT_EQ(gte_replay_side_effects_begin(), 0);
    ctx.gpr[31] = 0x80030008;
    wc(24, (160 << 16) + 0x4000);
    EXPECT_EQ(rtps(5, 5, 0x180), sxy);
    EXPECT_EQ(gte_replay_side_effects_end(), 0x80020008u);
    EXPECT_EQ(gte_replay_side_effects_end(), 0u);
    // The sandboxed run left the cache alone.
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 1);
}

TEST_F(GtePrecision, StoreCompanionIgnoresOtherRegisters) {
    const uint32_t sxy = rtps(5, 6, 0x100);
    PGXPValue* slot = Tamarind::PGXP::slot_of(0x80001100);
    *slot = Tamarind::PGXP::plain(sxy);
    gte_precision_store_word(0x80001100, 16);
    EXPECT_EQ(slot->flags, 0);
    gte_precision_store_word(0x80001100, 14);
    EXPECT_EQ(slot->flags & (PGXP_VALID_X | PGXP_VALID_Y), PGXP_VALID_X | PGXP_VALID_Y);
}

// When the generation counter wraps the whole cache is cleared: an entry
// written long ago under generation 1 must not come back to life.
TEST_F(GtePrecision, AWrappedGenerationClearsTheCache) {
    Tamarind::GTE::s_geom_generation = 1;
    const uint32_t sxy = rtps(7, 8, 0x100);
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 1);
    Tamarind::GTE::s_geom_generation = 0xFFFFFFFFu;
    gte_precision_timeline_invalidate();
    EXPECT_EQ(gte_geometry_generation(), 1u) << "generation 0 never occurs";
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
}

// A counter that wraps inside a checkpoint cannot go back to the recorded
// generation: the rollback moves on to a fresh one, and what the pass wrote
// stays invisible.
TEST_F(GtePrecision, ARollbackAfterAWrapTakesAFreshGeneration) {
    Tamarind::GTE::s_geom_generation = 0xFFFFFFFEu;
    const uint32_t sxy = rtps(9, 10, 0x100);
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 1);
    gte_precision_checkpoint_begin();
    gte_precision_timeline_invalidate();
    gte_precision_timeline_invalidate();  // 0xFFFFFFFF, then the wrap to 1
    ASSERT_EQ(gte_geometry_generation(), 1u);
    const uint32_t other = rtps(11, 12, 0x100);
    ASSERT_EQ(gte_geometry_correction_lookup(other, nullptr, nullptr), 1);
    gte_precision_checkpoint_rollback();
    EXPECT_EQ(gte_geometry_generation(), 2u);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
    EXPECT_EQ(gte_geometry_correction_lookup(other, nullptr, nullptr), 0);
}

// Only the outermost checkpoint records and restores; a nested one answers
// the depth it found and its rollback changes nothing.
TEST_F(GtePrecision, NestedCheckpointsRestoreOnlyAtTheOutermost) {
    const uint32_t sxy = rtps(13, 14, 0x100);
    int32_t x0;
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, &x0, nullptr), 1);
    const uint32_t generation = gte_geometry_generation();
    EXPECT_EQ(gte_precision_checkpoint_begin(), 0u);
    EXPECT_EQ(gte_precision_checkpoint_begin(), 1u);
    EXPECT_EQ(gte_precision_checkpoint_begin(), 2u);
    gte_precision_timeline_invalidate();
    wc(24, (160 << 16) + 0x8000);
    ASSERT_EQ(rtps(13, 14, 0x100), sxy);
    gte_precision_checkpoint_rollback();
    gte_precision_checkpoint_rollback();
    int32_t x1;
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, &x1, nullptr), 1);
    EXPECT_NE(x1, x0) << "nested rollbacks restore nothing";
    EXPECT_NE(gte_geometry_generation(), generation);
    gte_precision_checkpoint_rollback();
    EXPECT_EQ(gte_geometry_generation(), generation);
    int32_t x2;
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, &x2, nullptr), 1);
    EXPECT_EQ(x2, x0);
    // Without a checkpoint a rollback is harmless.
    gte_precision_checkpoint_rollback();
    EXPECT_EQ(gte_geometry_generation(), generation);
}

// An invalidation inside nested speculative passes waits for the outermost
// one to close; the generation does not move before that.
TEST_F(GtePrecision, NestedSpeculativePassesDeferTheInvalidationToTheOutermost) {
    const uint32_t sxy = rtps(15, 16, 0x100);
    const uint32_t generation = gte_geometry_generation();
    gte_precision_speculative_begin();
    gte_precision_speculative_begin();
    gte_precision_timeline_invalidate();
    EXPECT_EQ(gte_geometry_generation(), generation);
    gte_precision_speculative_end();
    EXPECT_EQ(gte_geometry_generation(), generation) << "an inner pass closed";
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0) << "still speculative";
    gte_precision_speculative_end();
    EXPECT_EQ(gte_geometry_generation(), generation + 1);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0);
    gte_precision_speculative_end();  // none open: nothing happens
    EXPECT_EQ(gte_geometry_generation(), generation + 1);
    // A pass without an invalidation leaves the entries valid.
    const uint32_t again = rtps(15, 16, 0x100);
    gte_precision_speculative_begin();
    gte_precision_speculative_end();
    EXPECT_EQ(gte_geometry_correction_lookup(again, nullptr, nullptr), 1);
}

void* no_memory(size_t, size_t) { return nullptr; }
void* no_growth(void*, size_t) { return nullptr; }

// A journal that cannot grow misses a change: the rollback cannot restore
// the cache, so it drops the whole timeline by moving to a new generation.
TEST_F(GtePrecision, ALossyCheckpointDropsTheTimelineOnRollback) {
    const uint32_t sxy = rtps(17, 18, 0x100);
    ASSERT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 1);
    const uint32_t generation = gte_geometry_generation();
    Tamarind::GTE::geometry_journal_set_realloc_for_test(no_growth);
    struct Restore {
        ~Restore() { Tamarind::GTE::geometry_journal_set_realloc_for_test(nullptr); }
    } restore;
    gte_precision_checkpoint_begin();
    gte_precision_timeline_invalidate();
    wc(24, (160 << 16) + 0x8000);
    ASSERT_EQ(rtps(17, 18, 0x100), sxy);
    gte_precision_checkpoint_rollback();
    EXPECT_NE(gte_geometry_generation(), generation);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy, nullptr, nullptr), 0) << "nothing of the pass or before it is trusted";
}

TEST_F(GtePrecision, CacheAllocationFailureLeavesCorrectionOff) {
    Tamarind::GTE::geometry_cache_set_calloc_for_test(no_memory);
    gte_geometry_correction_set(1);
    EXPECT_EQ(gte_geometry_correction_enabled(), 0);
    Tamarind::GTE::geometry_cache_set_calloc_for_test(nullptr);
    gte_geometry_correction_set(1);
    EXPECT_EQ(gte_geometry_correction_enabled(), 1);
}

}  // namespace
}  // namespace Tamarind::gte_test
