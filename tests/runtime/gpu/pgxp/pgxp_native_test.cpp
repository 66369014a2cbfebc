// The native bridge and source tags.
#include "pgxp_fixture.h"

namespace Tamarind::pgxp_test {
namespace {

constexpr uint32_t kA = 0x80003000, kB = 0x80003004;
constexpr uint32_t kLW = 0x23, kSW = 0x2B, kSB = 0x28;

inline uint32_t word(int16_t x, int16_t y) { return (uint16_t)x | ((uint32_t)(uint16_t)y << 16); }

class PgxpNative : public PgxpTest {
protected:
    void TearDown() override {
        pgxp_set_source_tracking(0);
        pgxp_set_cpu_mode(0);
        PgxpTest::TearDown();
    }
    PGXPHookStats hooks() {
        PGXPHookStats h;
        pgxp_get_hook_stats(&h);
        return h;
    }
};

TEST_F(PgxpNative, SourceTagsTravelWithTheirRecords) {
    ASSERT_EQ(pgxp_set_source_tracking(1), 1);
    const uint32_t w = word(10, 20);
    s_gte[14] = precise(w, fx(10.5), fx(20.5), PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z, 100);
    s_gte[15] = s_gte[14];
    ASSERT_EQ(pgxp_tag_gte_source(2, w, 0xABCu), 1);
    EXPECT_EQ(pgxp_tag_gte_source(2, w + 1, 0xABCu), 0);
    // The game stores SXY2, loads it into a register and stores it on.
    gte_precision_store_word(kA, 15);
    EXPECT_EQ(pgxp_load_source(kA, w), 0xABCu);
    EXPECT_EQ(pgxp_load_source(kA + 2, w), 0xABCu);  // the aligned word
    EXPECT_EQ(pgxp_load_source(kA, w + 1), 0u);
    load(kLW, 5, kA, w);
    store(kSW, 5, kB, w);
    EXPECT_EQ(pgxp_load_source(kB, w), 0xABCu);
    // A checkpoint puts an overwritten tag back.
    pgxp_checkpoint_begin();
    ASSERT_EQ(pgxp_tag_word_source(kB, w, 0x55u), 1);
    EXPECT_EQ(pgxp_load_source(kB, w), 0x55u);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(pgxp_load_source(kB, w), 0xABCu);
    // A byte store rewrites the word: no source any more.
    store(kSB, 5, kB, 0x33);
    EXPECT_EQ(pgxp_load_source(kB, (w & ~0xFFu) | 0x33u), 0u);
    ASSERT_EQ(pgxp_set_source_tracking(0), 1);
    EXPECT_EQ(pgxp_load_source(kA, w), 0u);
}

TEST_F(PgxpNative, CapturedWordsPublishBackInTheSameTimeline) {
    const uint32_t addrs[2] = {kA, kB}, words[2] = {word(1, 2), word(3, 4)};
    *slot(kA) = precise(words[0], fx(1.25), fx(2.25), PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z, 50);
    *slot(kB) = plain(words[1]);
    const PGXPHookStats h0 = hooks();
    PGXPWordCapture cap[2];
    ASSERT_EQ(pgxp_native_capture_words(addrs, words, cap, 2), 1);
    EXPECT_EQ(cap[0].present, 1u);
    EXPECT_EQ(cap[0].x, fx(1.25));
    EXPECT_EQ(cap[0].address, kA & 0x1FFFFF);
    EXPECT_EQ(cap[1].present, 1u);  // a live plain record is still a record
    *slot(kA) = plain(7);
    ASSERT_EQ(pgxp_native_publish_words(addrs, cap, 2), 1);
    EXPECT_EQ(slot(kA)->x, fx(1.25));
    EXPECT_EQ(slot(kA)->value, words[0]);
    EXPECT_TRUE(live(*slot(kA)));
    const PGXPHookStats h1 = hooks();
    EXPECT_EQ(h1.native_words_captured - h0.native_words_captured, 2u);
    EXPECT_EQ(h1.native_words_published - h0.native_words_published, 2u);
    // Records of an older timeline, bad addresses and counts are refused.
    pgxp_invalidate_all();
    EXPECT_EQ(pgxp_native_publish_words(addrs, cap, 2), 0);
    const uint32_t io[1] = {0x1F801000}, odd[1] = {kA + 2};
    EXPECT_EQ(pgxp_native_capture_words(io, words, cap, 1), 0);
    EXPECT_EQ(pgxp_native_capture_words(odd, words, cap, 1), 0);
    EXPECT_EQ(pgxp_native_capture_words(addrs, words, cap, 5), 0);
}

TEST_F(PgxpNative, ImportsReplaceRegisterRecords) {
    PGXPWordCapture c{};
    c.word = word(8, 9);
    c.generation = pgxp_test_generation();
    c.present = 1;
    c.x = fx(8.5);
    c.y = fx(9.5);
    c.flags = PGXP_VALID_X | PGXP_VALID_Y;
    psx_pgxp_plain_mask = 1u << 6;
    ASSERT_EQ(pgxp_native_import_gpr(6, &c), 1);
    EXPECT_EQ(s_gpr[6].x, fx(8.5));
    EXPECT_EQ(psx_pgxp_plain_mask, 0u);
    ASSERT_EQ(pgxp_native_import_sxy(14, &c), 1);
    EXPECT_EQ(s_gte[15].x, fx(8.5));  // SXYP mirrors SXY2
    EXPECT_EQ(pgxp_native_import_sxy(15, &c), 0);
    EXPECT_EQ(pgxp_native_import_data(13, &c), 0);
    EXPECT_EQ(pgxp_native_import_gpr(0, &c), 0);
    c.present = 2;
    EXPECT_EQ(pgxp_native_import_gpr(6, &c), 0);
}

TEST_F(PgxpNative, WritersDoNothingWhileTheHooksAreOff) {
    PGXPWordCapture c{};
    c.word = word(8, 9);
    c.address = kA & 0x1FFFFFFF;
    c.generation = pgxp_test_generation();
    c.present = 1;
    c.x = fx(8.5);
    c.y = fx(9.5);
    c.flags = PGXP_VALID_X | PGXP_VALID_Y;
    const PGXPValue before = s_gpr[6];
    pgxp_suppress_begin();  // a run no hook follows
    EXPECT_EQ(pgxp_native_import_gpr(6, &c), 0);
    EXPECT_EQ(pgxp_native_import_sxy(14, &c), 0);
    const uint32_t addrs[1] = {kA};
    EXPECT_EQ(pgxp_native_publish_words(addrs, &c, 1), 0);
    EXPECT_EQ(pgxp_native_word_exact(kA, c.word), 0);
    pgxp_suppress_end();
    EXPECT_EQ(s_gpr[6].x, before.x);
    EXPECT_EQ(s_gpr[6].flags, before.flags);
    int32_t live_out = 0;
    pgxp_debug_shadow(0, kA, &live_out, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(live_out, 0) << "the word keeps no record";
}

TEST_F(PgxpNative, FlaggedScreenWordKeepsItsPrecisePosition) {
    const uint32_t native = word(10, 20);
    s_gte[13] = precise(native, fx(10.25), fx(20.75), PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z, 300);
    const uint32_t flagged = native | 0x08000000u;  // a flag in bit 11 of the high half
    ASSERT_EQ(pgxp_store_flagged_gte_sxy(kA, 13, native, flagged), 1);
    EXPECT_EQ(slot(kA)->value, flagged);
    EXPECT_EQ(slot(kA)->x, fx(10.25));
    EXPECT_EQ(slot(kA)->y, fx(20.75) + 2048 * 65536);
    EXPECT_EQ(pgxp_store_flagged_gte_sxy(kA, 13, native, native + 1), 0);  // a coordinate bit
    EXPECT_EQ(pgxp_store_flagged_gte_sxy(kA + 2, 13, native, flagged), 0);
}

TEST_F(PgxpNative, RegionImmediatesFollowTheAddRule) {
    pgxp_set_cpu_mode(1);
    s_gpr[3] = precise(10, fx(10.5), 0);
    uint32_t regs[32] = {};
    regs[3] = 10;
    const PGXPImmediateAdd ops[2] = {{4, 3, 5}, {4, 4, -1}};
    psx_pgxp_region_add_immediates(regs, ops, 2);
    EXPECT_EQ(s_gpr[4].value, 14u);
    EXPECT_EQ(s_gpr[4].x, fx(14.5));
    // A zero immediate makes the whole batch invalid.
    const PGXPImmediateAdd bad[2] = {{5, 3, 1}, {6, 3, 0}};
    s_gpr[5] = plain(0);
    psx_pgxp_region_add_immediates(regs, bad, 2);
    EXPECT_EQ(s_gpr[5].value, 0u);
}

}  // namespace
}  // namespace Tamarind::pgxp_test
