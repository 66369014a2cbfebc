#include <vector>

#include "pgxp_fixture.h"

#include <cstring>

namespace Tamarind::pgxp_test {
namespace {

constexpr uint32_t LW = 0x23, SW = 0x2B, ADDU = 0x21;

using PgxpLoadDelay = PgxpTest;

TEST_F(PgxpLoadDelay, DelaySlotSeesTheOldRecord) {
    const PGXPValue old_rec = precise(0x00010001, fx(1.5), fx(1.5));
    s_gpr[5] = old_rec;
    *slot_of(0x100) = precise(0x00090009, fx(9.25), fx(9.75));
    ASSERT_EQ(psx_pgxp_load_delay_prepare(5), 1);
    load(LW, 5, 0x100, 0x00090009);
    ASSERT_NE(psx_pgxp_load_delay_arm(5), 0);
    psx_pgxp_load_delay_begin(5);
    EXPECT_EQ(s_gpr[5].x, old_rec.x);  // what the delay-slot instruction reads
    psx_pgxp_alu(&ctx, rtype(ADDU, 5, 0, 6), 0x00010001, 0x00010001, 0);
    EXPECT_EQ(s_gpr[6].x, fx(1.5));
    psx_pgxp_load_delay_end(5, 0);
    EXPECT_EQ(s_gpr[5].x, fx(9.25));
}

TEST_F(PgxpLoadDelay, OverwrittenByTheDelaySlot) {
    *slot_of(0x100) = precise(0x00090009, fx(9.25), fx(9.75));
    psx_pgxp_load_delay_prepare(5);
    load(LW, 5, 0x100, 0x00090009);
    psx_pgxp_load_delay_arm(5);
    psx_pgxp_load_delay_begin(5);
    s_gpr[4] = precise(0x00030003, fx(3.5), fx(3.5));
    psx_pgxp_alu(&ctx, rtype(ADDU, 4, 0, 5), 0x00030003, 0x00030003, 0);
    psx_pgxp_load_delay_end(5, 1);
    EXPECT_EQ(s_gpr[5].x, fx(3.5));
}

TEST_F(PgxpLoadDelay, MismatchedRegistersAndZero) {
    EXPECT_EQ(psx_pgxp_load_delay_prepare(0), 0);
    EXPECT_EQ(psx_pgxp_load_delay_prepare(5), 1);
    EXPECT_EQ(psx_pgxp_load_delay_arm(6), 1);  // the active flag, nothing armed
    s_gpr[6] = precise(0x00020002, fx(2.5), 0);
    psx_pgxp_load_delay_begin(6);
    EXPECT_EQ(s_gpr[6].x, fx(2.5));
    // An invalidation between arming and landing abandons the mirroring.
    psx_pgxp_load_delay_prepare(7);
    ASSERT_NE(psx_pgxp_load_delay_arm(7), 0);
    pgxp_invalidate_all();
    s_gpr[7] = precise(0x00040004, fx(4.5), 0);
    psx_pgxp_load_delay_begin(7);
    psx_pgxp_load_delay_end(7, 0);
    EXPECT_EQ(s_gpr[7].x, fx(4.5));
}

// The interpreter arms a delayed load into $zero like any other (its value
// may differ from the old 0); register 0's record is never written, so such
// a load arms nothing and nothing is put back into it.
TEST_F(PgxpLoadDelay, ALoadIntoRegisterZeroArmsNothing) {
    // Dropping the shadows leaves the records' bytes; another test may have
    // put one in register 0's place.
    s_gpr[0] = PGXPValue{};
    s_gpr[5] = precise(0x00010001, fx(1.5), fx(1.5));
    ASSERT_EQ(psx_pgxp_load_delay_prepare(5), 1);
    ASSERT_EQ(psx_pgxp_load_delay_prepare(0), 0);
    EXPECT_EQ(psx_pgxp_load_delay_arm(0), 1);  // the active flag, nothing armed
    psx_pgxp_load_delay_begin(0);
    psx_pgxp_load_delay_end(0, 0);
    EXPECT_EQ(s_gpr[0].generation, 0u);
    EXPECT_EQ(s_gpr[0].x, 0);
}

// Each case starts with an empty journal: its growth depends on no other case.
class PgxpCheckpoint : public PgxpTest {
protected:
    void SetUp() override {
        PgxpTest::SetUp();
        checkpoint_drop_journal_for_test();
    }
    void TearDown() override {
        checkpoint_set_realloc_for_test(nullptr);
        checkpoint_drop_journal_for_test();
        PgxpTest::TearDown();
    }
};

TEST_F(PgxpCheckpoint, RollbackRestoresSlotsAndRegisters) {
    const PGXPValue before = precise(0x00010001, fx(1.5), fx(1.5));
    *slot_of(0x400) = before;
    s_gpr[4] = precise(0x00020002, fx(2.5), fx(2.5));
    const uint32_t gen = pgxp_test_generation();
    pgxp_checkpoint_begin();
    store(SW, 4, 0x400, 0x00020002);
    store(SW, 4, 0x404, 0x00020002);
    s_gpr[4] = plain(7);
    EXPECT_EQ(slot_of(0x400)->x, fx(2.5));
    pgxp_checkpoint_rollback();
    EXPECT_EQ(0, std::memcmp(slot_of(0x400), &before, sizeof before));
    EXPECT_FALSE(live(*slot_of(0x404)));
    EXPECT_EQ(s_gpr[4].x, fx(2.5));
    EXPECT_EQ(pgxp_test_generation(), gen);

    // The journal bit was cleared: a second pass journals the slot again.
    pgxp_checkpoint_begin();
    store(SW, 4, 0x400, 0x00020002);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(slot_of(0x400)->x, fx(1.5));
}

TEST_F(PgxpCheckpoint, OnlyTheOutermostPairRestores) {
    pgxp_checkpoint_rollback();  // nothing open: no effect
    *slot_of(0x500) = precise(0x00010001, fx(1.5), fx(1.5));
    s_gpr[4] = precise(0x00020002, fx(2.5), fx(2.5));
    pgxp_checkpoint_begin();
    pgxp_checkpoint_begin();
    store(SW, 4, 0x500, 0x00020002);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(slot_of(0x500)->x, fx(2.5));
    pgxp_checkpoint_rollback();
    EXPECT_EQ(slot_of(0x500)->x, fx(1.5));
}

TEST_F(PgxpCheckpoint, InvalidationInsideIsUndone) {
    s_gpr[9] = precise(0x00010001, fx(1.5), fx(1.5));
    const uint32_t gen = pgxp_test_generation();
    pgxp_checkpoint_begin();
    pgxp_set_enabled(0);
    pgxp_set_enabled(1);
    EXPECT_FALSE(live(s_gpr[9]));
    pgxp_checkpoint_rollback();
    EXPECT_EQ(pgxp_test_generation(), gen);
    EXPECT_TRUE(live(s_gpr[9]));
    EXPECT_TRUE(pgxp_active());
}

// The slots at the ends of the bitmap: the first and last scratchpad words
// and the last word of the expansion region.
TEST_F(PgxpCheckpoint, EdgeSlotsOfTheBitmapRollBack) {
    const uint32_t addrs[] = {0x1F800000u, 0x1F8003FCu, 0x1F0FFFFCu, 0x00000000u};
    s_gpr[4] = precise(0x00020002, fx(2.5), fx(2.5));
    for (uint32_t a : addrs) *slot_of(a) = precise(0x00010001, fx(1.5), fx(1.5));
    for (int pass = 0; pass < 2; ++pass) {
        pgxp_checkpoint_begin();
        for (uint32_t a : addrs) {
            journal(slot_of(a));
            *slot_of(a) = precise(0x00020002, fx(2.5), fx(2.5));
        }
        EXPECT_FALSE(checkpoint_lossy());
        pgxp_checkpoint_rollback();
        for (uint32_t a : addrs) EXPECT_EQ(slot_of(a)->x, fx(1.5)) << std::hex << a << " pass " << pass;
    }
}

// The journal grows by doubling, and a pass of many distinct words still
// rolls back exactly.
std::vector<size_t> g_grow_sizes;
TEST_F(PgxpCheckpoint, TheJournalGrowsByDoublingAndKeepsEveryWord) {
    g_grow_sizes.clear();
    checkpoint_set_realloc_for_test([](void* p, size_t n) -> void* {
        g_grow_sizes.push_back(n);
        return std::realloc(p, n);
    });
    constexpr uint32_t kWords = 140000, kBase = 0x10000;
    for (uint32_t i = 0; i < kWords; ++i) *slot_of(kBase + 4 * i) = precise(i, fx(1.5), fx(1.5));
    pgxp_checkpoint_begin();
    for (uint32_t i = 0; i < kWords; ++i) {
        journal(slot_of(kBase + 4 * i));
        slot_of(kBase + 4 * i)->generation = 0;
    }
    EXPECT_FALSE(checkpoint_lossy());
    pgxp_checkpoint_rollback();
    checkpoint_set_realloc_for_test(nullptr);
    ASSERT_EQ(g_grow_sizes.size(), 3u);  // 65,536, then 131,072 and 262,144 entries for 140,000
    for (size_t i = 1; i < g_grow_sizes.size(); ++i) EXPECT_EQ(g_grow_sizes[i], 2 * g_grow_sizes[i - 1]);
    for (uint32_t i = 0; i < kWords; i += 997) EXPECT_TRUE(live(*slot_of(kBase + 4 * i))) << i;
    EXPECT_TRUE(live(*slot_of(kBase + 4 * (kWords - 1))));
}

// The load window and the suppression state a pass changed are put back.
TEST_F(PgxpCheckpoint, LoadWindowAndSuppressionComeBack) {
    s_load_window.armed = 1;
    s_load_window.armed_reg = 5;
    s_load_window.prepared = 5;
    s_load_window.armed_generation = pgxp_test_generation();
    s_gpr[9] = precise(0x00010001, fx(1.5), fx(1.5));
    pgxp_checkpoint_begin();
    clear_load_window();
    EXPECT_EQ(s_load_window.armed, 0);
    pgxp_suppress_begin();
    pgxp_invalidate_all();  // deferred while suppressed
    EXPECT_EQ(s_deferred_invalidate, 1u);
    EXPECT_FALSE(pgxp_active());
    pgxp_checkpoint_rollback();
    EXPECT_EQ(s_load_window.armed, 1);
    EXPECT_EQ(s_load_window.armed_reg, 5u);
    EXPECT_EQ(s_load_window.prepared, 5u);
    EXPECT_EQ(s_suppress, 0u);
    EXPECT_EQ(s_deferred_invalidate, 0u);
    EXPECT_TRUE(pgxp_active());
    EXPECT_TRUE(live(s_gpr[9]));
    clear_load_window();
}

TEST_F(PgxpCheckpoint, JournalGrowthFailureInvalidatesEverything) {
    *slot_of(0x600) = precise(0x00010001, fx(1.5), fx(1.5));
    s_gpr[4] = precise(0x00020002, fx(2.5), fx(2.5));
    const uint32_t gen = pgxp_test_generation();
    checkpoint_set_realloc_for_test([](void*, size_t) -> void* { return nullptr; });
    pgxp_checkpoint_begin();
    // Fill the journal's current capacity with distinct slots, then one more.
    for (uint32_t a = 0x10000; a < 0x10000 + 4 * 70000; a += 4) store(SW, 4, a, 0x00020002);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(pgxp_test_generation(), gen + 1);
    EXPECT_FALSE(live(*slot_of(0x600)));
    // The lossy mark is gone: the next pass restores normally.
    checkpoint_set_realloc_for_test(nullptr);
    *slot_of(0x600) = precise(0x00010001, fx(1.5), fx(1.5));
    pgxp_checkpoint_begin();
    store(SW, 4, 0x600, 0x00020002);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(slot_of(0x600)->x, fx(1.5));
}

}  // namespace
}  // namespace Tamarind::pgxp_test
