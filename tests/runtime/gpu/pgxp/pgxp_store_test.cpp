#include "pgxp_fixture.h"

#include "psx_memory.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace Tamarind::pgxp_test {
namespace {

enum { LB = 0x20, LH = 0x21, LWL = 0x22, LW = 0x23, LHU = 0x25, LWR = 0x26, SB = 0x28, SH = 0x29, SWL = 0x2A,
       SW = 0x2B, SWR = 0x2E };

using PgxpStore = PgxpTest;

TEST_F(PgxpStore, WordLoadKeepsOnlyUnchangedHalves) {
    PGXPValue p = precise(0x00200010, fx(16.25), fx(32.5), PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z, 77);
    p.projection[1] = 3.0f;
    *slot(0x80001000) = p;
    load(LW, 5, 0x80001000, 0x00200010);
    EXPECT_EQ(s_gpr[5].x, fx(16.25));
    EXPECT_EQ(s_gpr[5].y, fx(32.5));
    EXPECT_EQ(s_gpr[5].z, 77);
    EXPECT_EQ(s_gpr[5].projection[1], 3.0f);

    load(LW, 6, 0x80001000, 0x00210010);  // the high half changed in memory
    EXPECT_EQ(s_gpr[6].flags & (PGXP_VALID_X | PGXP_VALID_Y), PGXP_VALID_X);
    EXPECT_EQ(s_gpr[6].x, fx(16.25));
    EXPECT_EQ(s_gpr[6].value, 0x00210010u);
    EXPECT_EQ(slot(0x80001000)->value, 0x00210010u);  // the slot was re-keyed too
}

TEST_F(PgxpStore, UnalignedWordLoadsAreFullLoadsOnlyAtTheirWholeWordAlignment) {
    *slot(0x1000) = precise(0x00020001, fx(1.5), fx(2.5));
    struct Case {
        uint32_t op, addr;
        bool precise;
    } cases[] = {{LWL, 0x1003, true}, {LWR, 0x1000, true}, {LWL, 0x1001, false}, {LWR, 0x1002, false},
                 {LB, 0x1000, false}};
    for (const Case& c : cases) {
        load(c.op, 7, c.addr, 0x00020001);
        EXPECT_EQ((s_gpr[7].flags & PGXP_VALID_X) != 0, c.precise) << c.op << " " << c.addr;
        EXPECT_TRUE(live(s_gpr[7]));
    }
}

TEST_F(PgxpStore, HalfwordLoads) {
    load(LH, 8, 0x1F801000, 0xFFFF8000);  // I/O: no slot
    EXPECT_EQ(s_gpr[8].flags, PGXP_VALID_Y);
    EXPECT_EQ((uint32_t)s_gpr[8].y, 0xFFFF0000u);
    load(LHU, 8, 0x1F801000, 0x00008000);
    EXPECT_EQ(s_gpr[8].y, 0);

    *slot(0x2000) = precise(0x00300010, fx(16.75), fx(48.25), PGXP_VALID_X | PGXP_VALID_Y | PGXP_LOOSE_Y);
    load(LH, 9, 0x2002, 0x00000030);
    EXPECT_EQ(s_gpr[9].flags, PGXP_VALID_X | PGXP_VALID_Y | PGXP_LOOSE_X);
    EXPECT_EQ(s_gpr[9].x, fx(48.25));
    load(LH, 9, 0x2000, 0x00000011);  // another value than recorded
    EXPECT_EQ(s_gpr[9].flags, PGXP_VALID_Y);
}

TEST_F(PgxpStore, AddressesFoldOntoOneSlot) {
    ASSERT_EQ(g_psx_ram_mask, 0x1FFFFFu);
    PGXPValue* s = slot(0x00001234);
    for (uint32_t a : {0x80001234u, 0xA0001234u, 0x00201234u, 0x80601236u}) EXPECT_EQ(slot(a), s) << std::hex << a;
    EXPECT_EQ(slot(0x1F800010), slot(0x9F800013));
    EXPECT_EQ(slot(0x1F800010), &s_scratch[4]);
    EXPECT_NE(slot(0x00800000), nullptr);
    EXPECT_NE(slot(0x1F0FFFFC), nullptr);
    for (uint32_t a : {0x1F100000u, 0x1F801810u, 0xBFC00000u, 0x1F800400u}) EXPECT_EQ(slot(a), nullptr) << std::hex << a;
}

TEST_F(PgxpStore, WordStoreCarriesTheRegisterRecord) {
    s_gpr[4] = precise(0x00050006, fx(6.5), fx(5.25));
    store(SW, 4, 0x3000, 0x00050006);
    EXPECT_EQ(slot(0x3000)->x, fx(6.5));
    store(SW, 4, 0x3004, 0x00050007);  // the register changed: only the high half survives
    EXPECT_EQ(slot(0x3004)->flags & (PGXP_VALID_X | PGXP_VALID_Y), PGXP_VALID_Y);
    store(SW, 0, 0x3008, 0);
    EXPECT_TRUE(live(*slot(0x3008)));
    EXPECT_EQ(slot(0x3008)->flags, 0);
    store(SWL, 4, 0x3001, 0x00050007);
    EXPECT_FALSE(live(*slot(0x3000)));
    store(SWR, 4, 0x3004, 0x00050007);
    EXPECT_TRUE(live(*slot(0x3004)));
}

TEST_F(PgxpStore, ByteStoreKeepsTheOtherHalf) {
    *slot(0x4000) = precise(0x00200010, fx(16.5), fx(32.5));
    store(SB, 3, 0x4002, 0x7F);
    const PGXPValue& s = *slot(0x4000);
    EXPECT_EQ(s.value, 0x007F0010u);
    EXPECT_EQ(s.flags, PGXP_VALID_X);
    EXPECT_EQ(s.x, fx(16.5));
}

TEST_F(PgxpStore, HalfwordStorePublishesAPreciseHalf) {
    s_gpr[2] = precise(0x00000040, fx(64.75), 0);
    store(SH, 2, 0x5002, 0x0040);
    const PGXPValue& s = *slot(0x5000);
    EXPECT_EQ(s.value, 0x00400000u);
    EXPECT_EQ(s.flags, PGXP_VALID_Y);
    EXPECT_EQ(s.y, fx(64.75));
}

TEST_F(PgxpStore, NonCpuStoresDropTheWord) {
    *slot(0x6000) = precise(1, 0, 0);
    pgxp_invalidate_word(0x80006002);
    EXPECT_FALSE(live(*slot(0x6000)));
}

TEST_F(PgxpStore, GenerationWrapClearsEverything) {
    *slot(0x7000) = precise(1, fx(1), 0);
    s_gpr[3] = precise(1, fx(1), 0);
    pgxp_test_set_generation(0xFFFFFFFF);
    *slot(0x7004) = precise(2, fx(2), 0);  // recorded in the last generation
    pgxp_invalidate_all();
    EXPECT_EQ(pgxp_test_generation(), 1u);
    EXPECT_EQ(slot(0x7000)->generation, 0u);
    EXPECT_EQ(slot(0x7004)->generation, 0u);
    EXPECT_EQ(s_gpr[3].generation, 0u);
}

// When the generation wraps, a record of any store left with generation 1
// would be live again: the scalar and GTE stores are cleared with the rest,
// the plain-register mask is dropped and an open checkpoint cannot restore.
TEST_F(PgxpStore, GenerationWrapAlsoClearsScalarsGteStoresAndThePlainMask) {
    pgxp_test_set_generation(0xFFFFFFFF);
    s_gte[12] = precise(1, fx(1), 0);
    s_gtc[3] = precise(1, fx(1), 0);
    PGXPScalar old{1.5, 1, 1};  // recorded in generation 1 long ago
    s_gpr_s[4] = old;
    s_gte_s[9] = old;
    s_gtc_s[2] = old;
    psx_pgxp_plain_mask = 0x30;
    pgxp_checkpoint_begin();
    pgxp_invalidate_all();
    EXPECT_TRUE(checkpoint_lossy());
    pgxp_checkpoint_rollback();
    // The lossy checkpoint restores nothing it cannot vouch for: its
    // rollback invalidates everything again.
    EXPECT_FALSE(checkpoint_lossy());
    EXPECT_FALSE(live(s_gpr_s[4]));
    EXPECT_FALSE(live(s_gte[12]));
    pgxp_test_set_generation(0xFFFFFFFF);
    s_gpr_s[4] = s_gte_s[9] = s_gtc_s[2] = old;
    s_gte[12] = precise(1, fx(1), 0);
    s_gtc[3] = precise(1, fx(1), 0);
    psx_pgxp_plain_mask = 0x30;
    pgxp_invalidate_all();
    ASSERT_EQ(pgxp_test_generation(), 1u);
    EXPECT_FALSE(live(s_gpr_s[4]));
    EXPECT_FALSE(live(s_gte_s[9]));
    EXPECT_FALSE(live(s_gtc_s[2]));
    EXPECT_EQ(s_gte[12].generation, 0u);
    EXPECT_EQ(s_gtc[3].generation, 0u);
    EXPECT_EQ(psx_pgxp_plain_mask, 0u);
}

// In CPU mode a stored word or halfword whose register carries a real value
// close to it becomes a precise low (or addressed) half.
TEST_F(PgxpStore, CpuModeStoresTakeThePreciseHalfFromTheRegistersRealValue) {
    struct Case {
        uint32_t op, addr, value, scalar_value;
        double real;
        int cpu_mode;
        bool precise, loose;
        int32_t x;
    } cases[] = {
        {SW, 0x9000, 10, 10, 10.75, 1, true, false, fx(10.75)},
        {SW, 0x9000, 10, 10, 11.5, 1, true, true, fx(11.5)},          // floor differs: loose
        {SW, 0x9000, 0xFFFFFFF6u, 0xFFFFFFF6u, -10.5, 1, true, true, fx(-10.5)},
        {SW, 0x9000, 10, 10, 12.0, 1, false, false, 0},               // two or more away
        {SW, 0x9000, 10, 10, 9.0, 1, false, false, 0},                // one below
        {SW, 0x9000, 10, 11, 10.75, 1, false, false, 0},              // scalar of another value
        {SW, 0x9000, 0x00010000u, 0x00010000u, 65536.5, 1, false, false, 0},  // not a 16-bit value
        {SW, 0x9000, 10, 10, 10.75, 0, false, false, 0},              // CPU mode off
        {SH, 0x9002, 10, 10, 10.25, 1, true, false, fx(10.25)},
        {SH, 0x9000, 10, 10, 12.5, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        pgxp_set_cpu_mode(c.cpu_mode);
        pgxp_invalidate_all();
        s_gpr[4] = plain(c.value);
        s_gpr_s[4] = make_scalar(c.real, c.scalar_value);
        store(c.op, 4, c.addr, c.value);
        const PGXPValue& s = *slot(0x9000);
        const int half = c.op == SH ? (c.addr >> 1) & 1 : 0;
        const char* what = c.op == SH ? "SH" : "SW";
        ASSERT_TRUE(live(s)) << what << " " << c.real;
        EXPECT_EQ((s.flags & valid_flag(half)) != 0, c.precise) << what << " " << c.real;
        EXPECT_EQ((s.flags & loose_flag(half)) != 0, c.loose) << what << " " << c.real;
        if (c.precise) {
            EXPECT_EQ(half_precise(s, half), c.x) << what << " " << c.real;
        }
        if (c.precise && c.op == SW) {
            EXPECT_EQ(s.flags & PGXP_VALID_Y, PGXP_VALID_Y);
        }
    }
    pgxp_set_cpu_mode(0);
}

TEST_F(PgxpStore, StoreRingNotesWordAndHalfStores) {
    PGXPStoreNote* ring = nullptr;
    uint32_t cap = 0;
    const uint64_t before = pgxp_store_ring(&ring, &cap);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(cap, 262144u);
    uint32_t pc = 0x80012340;
    uint64_t frame = 0x100000009ull;  // the note keeps the low 32 bits
    pgxp_set_trace_sources(&pc, &frame);
    s_gpr[4] = precise(0x00010002, fx(2.5), fx(1.5));
    store(SW, 4, 0x8000, 0x00010002);
    store(SH, 4, 0x8006, 0x00010002);
    pgxp_set_trace_sources(nullptr, nullptr);
    EXPECT_EQ(pgxp_store_ring(nullptr, nullptr), before + 2);
    const PGXPStoreNote& w = ring[before & (cap - 1)];
    EXPECT_EQ(w.op, 43);
    EXPECT_EQ(w.pc, pc);
    EXPECT_EQ(w.frame, 9u);
    EXPECT_EQ(w.src_live, 1);
    EXPECT_EQ(w.x16, fx(2.5));
    const PGXPStoreNote& h = ring[(before + 1) & (cap - 1)];
    EXPECT_EQ(h.op, 41);
    EXPECT_EQ(h.v, 0x0002u);
}

TEST_F(PgxpStore, InactiveHooksDoNothing) {
    pgxp_set_enabled(0);
    PGXPHookStats a{}, b{};
    pgxp_get_hook_stats(&a);
    load(LW, 5, 0x1000, 1);
    store(SW, 5, 0x1000, 1);
    pgxp_get_hook_stats(&b);
    EXPECT_EQ(a.load, b.load);
    EXPECT_EQ(a.store, b.store);
    int32_t live_out = 0;
    EXPECT_EQ(pgxp_debug_shadow(1, 5, &live_out, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(pgxp_debug_shadow(1, 34, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(pgxp_debug_shadow(0, 0x1F801000, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// The screen-coordinate FIFO seeded and read back as the tests do: only its
// four records, a read-back that answers through its pointers alone.
TEST_F(PgxpStore, ScreenFifoSeedAndReadBack) {
    static_assert(std::is_void_v<decltype(pgxp_test_get_gte_sxy(0, nullptr, nullptr, nullptr, nullptr, nullptr))>,
                  "the read-back answers through its pointers only");
    pgxp_test_seed_gte_sxy(1, 0x00200010u, fx(16.5), fx(32.25), 0, 1);
    uint32_t word = 0;
    int32_t x = 0, y = 0;
    uint16_t z = 7;
    uint8_t valid = 0;
    pgxp_test_get_gte_sxy(1, &word, &x, &y, &z, &valid);
    EXPECT_EQ(word, 0x00200010u);
    EXPECT_EQ(x, fx(16.5));
    EXPECT_EQ(y, fx(32.25));
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(valid, 1u);
    EXPECT_EQ(s_gte[13].flags, PGXP_VALID_X | PGXP_VALID_Y) << "no depth, no depth flag";

    pgxp_test_seed_gte_sxy(2, 0x00300040u, fx(1.0), fx(2.0), 9, 0);
    EXPECT_EQ(s_gte[14].flags, PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z);
    pgxp_test_get_gte_sxy(2, nullptr, nullptr, nullptr, &z, &valid);
    EXPECT_EQ(z, 9u);
    EXPECT_EQ(valid, 0u) << "a record of no generation is not live";

    word = 0x12345678u;
    valid = 5;
    pgxp_test_seed_gte_sxy(4, 1, 1, 1, 1, 1);
    pgxp_test_get_gte_sxy(4, &word, nullptr, nullptr, nullptr, &valid);
    EXPECT_EQ(word, 0x12345678u) << "only the four FIFO records are read";
    EXPECT_EQ(valid, 5u);
    EXPECT_EQ(s_gte[16].value, 0u) << "nor written";
}

// A record from an older generation is still shown, with its fields, as not
// live.
TEST_F(PgxpStore, AnOlderGenerationsRecordIsShownAsNotLive) {
    pgxp_test_set_generation(5);
    s_gpr[5] = precise(0x00070003, fx(3.5), fx(7.25));
    pgxp_invalidate_all();
    int32_t live_out = -1, value = 0, flags = 0, x = 0, y = 0;
    int16_t z = -1;
    EXPECT_EQ(pgxp_debug_shadow(1, 5, &live_out, &value, &flags, &x, &y, &z), 1);
    EXPECT_EQ(live_out, 0);
    EXPECT_EQ(value, 0x00070003);
    EXPECT_EQ(flags, PGXP_VALID_X | PGXP_VALID_Y);
    EXPECT_EQ(x, fx(3.5));
    EXPECT_EQ(y, fx(7.25));
    EXPECT_EQ(z, 0);
}

// Run in a fresh process, where nothing has switched the layer on yet: the
// store ring is absent until the first enable, then holds 262,144 notes and
// its newest note overwrites the oldest.
TEST(PgxpStoreRing, IsAbsentBeforeTheFirstEnableAndWrapsAtItsCapacity) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int bad = 0;
            PGXPStoreNote* ring = reinterpret_cast<PGXPStoreNote*>(&bad);
            uint32_t cap = 7;
            bad |= pgxp_store_ring(&ring, &cap) != 0 || ring != nullptr || cap != 0 ? 1 : 0;
            pgxp_set_enabled(1);
            bad |= pgxp_store_ring(&ring, &cap) != 0 || ring == nullptr || cap != 262144u ? 2 : 0;
            CPUState ctx{};
            for (uint32_t n = 0; n < 262145u && !(bad & 2); ++n)
                psx_pgxp_store(&ctx, itype(0x2B, 0, 0, 0), 0x8000u + 4u * (n & 0xFFu), n);
            bad |= pgxp_store_ring(nullptr, nullptr) != 262145u ? 4 : 0;
            bad |= ring && (ring[0].seq != 262144u || ring[0].v != 262144u) ? 8 : 0;
            bad |= ring && (ring[1].seq != 1u || ring[1].v != 1u) ? 16 : 0;
            pgxp_set_enabled(0);
            std::fflush(stdout);
            std::_Exit(bad);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace Tamarind::pgxp_test

namespace Tamarind::pgxp_test {
namespace {

TEST(PgxpHooksTable, ListsTheHooksInOverlayOrder) {
    EXPECT_EQ(pgxp_hooks_table.load, &psx_pgxp_load);
    EXPECT_EQ(pgxp_hooks_table.store, &psx_pgxp_store);
    EXPECT_EQ(pgxp_hooks_table.alu, &psx_pgxp_alu);
    EXPECT_EQ(pgxp_hooks_table.muldiv, &psx_pgxp_muldiv);
    EXPECT_EQ(pgxp_hooks_table.cop2, &psx_pgxp_cop2);
}

}  // namespace
}  // namespace Tamarind::pgxp_test
