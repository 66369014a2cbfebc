// The native bridge and source tags.
#include <cmath>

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

// Switching tracking off and on inside a pass starts a fresh tag table; the
// rollback must not fill it with tags from the table that was dropped.
TEST_F(PgxpNative, ARollbackKeepsOldTagsOutOfARestartedTable) {
    ASSERT_EQ(pgxp_set_source_tracking(1), 1);
    const uint32_t w = word(10, 20);
    s_gte[14] = precise(w, fx(10.5), fx(20.5), PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z, 100);
    ASSERT_EQ(pgxp_tag_gte_source(2, w, 0xABCu), 1);
    ASSERT_EQ(tag_of(&s_gte[14]), 0xABCu);
    pgxp_checkpoint_begin();
    ASSERT_EQ(pgxp_set_source_tracking(0), 1);
    ASSERT_EQ(pgxp_set_source_tracking(1), 1);
    pgxp_checkpoint_rollback();
    for (int r = 0; r < 32; ++r) EXPECT_EQ(tag_of(&s_gte[r]), 0u) << "gte register " << r;
}

// The same holds for a word journaled before tracking restarted, and for a
// register tagged in the restarted table: the rollback puts back records of
// the earlier session, which no tag of either table describes.
TEST_F(PgxpNative, ARollbackAcrossARestartLeavesRestoredRecordsUntagged) {
    ASSERT_EQ(pgxp_set_source_tracking(1), 1);
    const uint32_t w = word(10, 20);
    *slot(kA) = precise(w, fx(10.5), fx(20.5));
    ASSERT_EQ(pgxp_tag_word_source(kA, w, 0x111u), 1);
    pgxp_checkpoint_begin();
    ASSERT_EQ(pgxp_tag_word_source(kA, w, 0x222u), 1);  // journals the word with its tag 0x111
    ASSERT_EQ(pgxp_set_source_tracking(0), 1);
    ASSERT_EQ(pgxp_set_source_tracking(1), 1);
    s_gte[14] = precise(w, fx(10.5), fx(20.5), PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z, 100);
    ASSERT_EQ(pgxp_tag_gte_source(2, w, 0xDEFu), 1);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(tag_of(slot(kA)), 0u) << "the word's tag came from the dropped table";
    EXPECT_EQ(tag_of(&s_gte[14]), 0u) << "the tag was made for a record the rollback replaced";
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

// A clobber leaves the masked general registers plain records of the words
// handed over, without scalars and out of the plain mask; the masked GTE data
// registers (whose words are not handed over) keep no record at all, and the
// screen FIFO's bits are ignored.
TEST_F(PgxpNative, AClobberLeavesPlainRegistersAndEndsGteRecords) {
    pgxp_set_cpu_mode(1);
    s_gpr[5] = precise(10, fx(10.5), fx(0.25));
    s_gpr_s[5] = make_scalar(10.5, 10);
    s_gpr[0] = precise(0, 0, 0);
    s_gte[9] = precise(40, fx(40.5), 0);
    set_gte_scalar(9, 40.5, 40);
    s_gte[13] = precise(word(1, 2), fx(1.5), fx(2.5));
    psx_pgxp_plain_mask = (1u << 5) | (1u << 6);
    uint32_t regs[32] = {};
    regs[5] = 77;
    const PGXPHookStats h0 = hooks();
    pgxp_native_clobber(regs, (1u << 5) | 1u, (1u << 9) | (1u << 13));
    EXPECT_TRUE(live(s_gpr[5]));
    EXPECT_EQ(s_gpr[5].value, 77u);
    EXPECT_EQ(s_gpr[5].flags & (PGXP_VALID_X | PGXP_VALID_Y), 0);
    EXPECT_FALSE(live(s_gpr_s[5]));
    EXPECT_EQ(psx_pgxp_plain_mask, 1u << 6);
    EXPECT_EQ(s_gpr[0].x, 0) << "register 0 is never written";
    EXPECT_FALSE(live(s_gte[9]));
    EXPECT_FALSE(live(s_gte_s[9]));
    EXPECT_TRUE(live(s_gte[13]));
    EXPECT_EQ(s_gte[13].x, fx(1.5));
    EXPECT_EQ(hooks().native_clobbers - h0.native_clobbers, 1u);
}

// Exact records hold the word's own halves; region materialising makes only
// the halves its masks name exact, the CPU-mode pair in CPU mode.
TEST_F(PgxpNative, ExactAndMaterialisedRegistersHoldTheirWordsHalves) {
    uint32_t regs[32] = {};
    regs[6] = 0xFFFE0003u;
    regs[7] = 0x00050006u;
    pgxp_native_exact_gpr(regs, 1u << 6);
    EXPECT_EQ(s_gpr[6].value, 0xFFFE0003u);
    EXPECT_EQ(s_gpr[6].x, 3 << 16);
    EXPECT_EQ(s_gpr[6].y, (int32_t)0xFFFE0000u);
    EXPECT_EQ(s_gpr[6].flags & (PGXP_VALID_X | PGXP_VALID_Y), PGXP_VALID_X | PGXP_VALID_Y);
    const struct {
        int cpu;
        uint16_t flags;
    } cases[] = {{0, PGXP_VALID_X}, {1, PGXP_VALID_Y}};
    for (const auto& c : cases) {
        pgxp_set_cpu_mode(c.cpu);
        psx_pgxp_plain_mask = 1u << 7;
        psx_pgxp_region_materialize(regs, 1u << 7, 1u << 7, 0, 0, 1u << 7);
        EXPECT_EQ(s_gpr[7].value, 0x00050006u) << c.cpu;
        EXPECT_EQ(s_gpr[7].flags & (PGXP_VALID_X | PGXP_VALID_Y), c.flags) << c.cpu;
        EXPECT_EQ(psx_pgxp_plain_mask, 0u) << c.cpu;
    }
    EXPECT_EQ(s_gpr[7].y, 5 << 16);
}

// Scalars: set when finite, dropped otherwise; read back in CPU mode only,
// and only for the value they were set with. HI and LO are registers 32, 33.
TEST_F(PgxpNative, ScalarsAreSetReadAndDroppedByValue) {
    uint32_t regs[34] = {};
    regs[33] = 1234;
    pgxp_set_cpu_mode(1);
    double out = 0;
    ASSERT_EQ(pgxp_native_scalar_gpr(regs, 33, 1234.75, 1), 1);
    ASSERT_EQ(pgxp_native_gpr_scalar(33, 1234, &out), 1);
    EXPECT_EQ(out, 1234.75);
    EXPECT_EQ(pgxp_native_gpr_scalar(33, 1235, &out), 0);
    EXPECT_EQ(pgxp_native_scalar_gpr(regs, 34, 1.0, 1), 0);
    EXPECT_EQ(pgxp_native_scalar_gpr(regs, 0, 1.0, 1), 0);
    pgxp_set_cpu_mode(0);
    EXPECT_EQ(pgxp_native_gpr_scalar(33, 1234, &out), 0) << "outside CPU mode";
    pgxp_set_cpu_mode(1);
    ASSERT_EQ(pgxp_native_scalar_gpr(regs, 33, std::nan(""), 1), 1);
    EXPECT_EQ(pgxp_native_gpr_scalar(33, 1234, &out), 0) << "a NaN drops the scalar";

    ASSERT_EQ(pgxp_native_scalar_data(9, 40, 40.5, 1), 1);
    ASSERT_EQ(pgxp_native_gte_scalar(9, 40, &out), 1);
    EXPECT_EQ(out, 40.5);
    ASSERT_EQ(pgxp_native_scalar_data(9, 40, 0.0, 0), 1);
    EXPECT_EQ(pgxp_native_gte_scalar(9, 40, &out), 0);
    for (uint32_t g : {12u, 15u, 32u}) EXPECT_EQ(pgxp_native_scalar_data(g, 40, 1.0, 1), 0) << g;
}

// A captured record goes back only inside a checkpoint that is not lossy, to
// its own address (or, relocated, to another), for the word it was taken of.
TEST_F(PgxpNative, CapturedRecordsAreRestoredOnlyInsideACheckpoint) {
    const uint32_t w = word(5, 6);
    *slot(kA) = precise(w, fx(5.5), fx(6.5));
    PGXPWordCapture cap{};
    ASSERT_EQ(pgxp_capture_word_shadow(kA, w, &cap), 1);
    ASSERT_EQ(cap.present, 1u);
    *slot(kA) = plain(w);
    EXPECT_EQ(pgxp_restore_word_shadow(kA, w, &cap), 0) << "no checkpoint";
    pgxp_checkpoint_begin();
    EXPECT_EQ(pgxp_restore_word_shadow(kA, w + 1, &cap), 0) << "another word";
    EXPECT_EQ(pgxp_restore_word_shadow(kB, w, &cap), 0) << "another address";
    ASSERT_EQ(pgxp_restore_word_shadow(kA, w, &cap), 1);
    EXPECT_EQ(slot(kA)->x, fx(5.5));
    ASSERT_EQ(pgxp_restore_relocated_word_shadow(kB, w, &cap), 1);
    EXPECT_EQ(slot(kB)->y, fx(6.5));
    pgxp_checkpoint_rollback();
    EXPECT_NE(slot(kA)->x, fx(5.5)) << "the journal puts the slot back";
}

// A missing array or record is refused (or does nothing) instead of being
// read through a null pointer.
TEST_F(PgxpNative, MissingArraysAndRecordsAreRefused) {
    s_gpr[5] = precise(10, fx(10.5), 0);
    s_gte[9] = precise(40, fx(40.5), 0);
    const PGXPHookStats h0 = hooks();
    const uint32_t addrs[1] = {kA}, words[1] = {1};
    PGXPWordCapture cap{};
    EXPECT_EQ(pgxp_native_capture_words(nullptr, words, &cap, 1), 0);
    EXPECT_EQ(pgxp_native_capture_words(addrs, nullptr, &cap, 1), 0);
    EXPECT_EQ(pgxp_native_capture_words(addrs, words, nullptr, 1), 0);
    EXPECT_EQ(pgxp_capture_word_shadow(kA, 1, nullptr), 0);
    EXPECT_EQ(pgxp_native_publish_words(nullptr, &cap, 1), 0);
    EXPECT_EQ(pgxp_native_publish_words(addrs, nullptr, 1), 0);
    EXPECT_EQ(pgxp_native_import_gpr(5, nullptr), 0);
    EXPECT_EQ(pgxp_native_import_control(3, nullptr), 0);
    EXPECT_EQ(pgxp_native_scalar_gpr(nullptr, 5, 1.0, 1), 0);
    EXPECT_EQ(pgxp_restore_word_shadow(kA, 1, nullptr), 0);
    pgxp_native_clobber(nullptr, 1u << 5, 1u << 9);
    pgxp_native_exact_gpr(nullptr, 1u << 5);
    psx_pgxp_region_materialize(nullptr, 1u << 5, 1u << 5, 0, 0, 0);
    psx_pgxp_region_add_immediates(nullptr, nullptr, 1);
    EXPECT_EQ(s_gpr[5].x, fx(10.5));
    EXPECT_TRUE(live(s_gte[9])) << "a clobber without its registers ends no GTE record either";
    EXPECT_EQ(hooks().native_words_captured, h0.native_words_captured);
    EXPECT_EQ(hooks().native_words_published, h0.native_words_published);
    EXPECT_EQ(hooks().native_gpr_imports, h0.native_gpr_imports);
    EXPECT_EQ(hooks().native_clobbers, h0.native_clobbers);
}

}  // namespace
}  // namespace Tamarind::pgxp_test
