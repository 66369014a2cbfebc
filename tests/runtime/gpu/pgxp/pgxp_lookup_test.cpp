// Precise vertices for the renderers: the vertex, word and depth queries and
// the rings the GPU core's outcomes go to.
#include "pgxp_fixture.h"

#include <cstring>

namespace Tamarind::pgxp_test {
namespace {

constexpr uint32_t kAddr = 0x80002000;

inline uint32_t word(int16_t x, int16_t y) { return (uint16_t)x | ((uint32_t)(uint16_t)y << 16); }

class PgxpLookup : public PgxpTest {
protected:
    void TearDown() override {
        pgxp_set_position_fallback(1);
        PgxpTest::TearDown();
    }
    // Vertex query of the word at kAddr; returns the result code.
    int query(uint32_t w, int32_t* x = nullptr, int32_t* y = nullptr, uint16_t* z = nullptr, uint32_t addr = kAddr) {
        int32_t nx = (int32_t)((uint32_t)w << 21) >> 21, ny = (int32_t)((w >> 16) << 21) >> 21;
        int32_t ox, oy;
        uint16_t oz;
        const int r = pgxp_get_precise_vertex(addr, w, nx, ny, &ox, &oy, &oz);
        if (x) *x = ox;
        if (y) *y = oy;
        if (z) *z = oz;
        return r;
    }
    PGXPStats stats() {
        PGXPStats s;
        pgxp_get_stats(&s);
        return s;
    }
};

TEST_F(PgxpLookup, ToleranceDecidesOnNonLooseHalves) {
    const uint32_t w = word(10, 20);
    struct Case {
        double x;
        uint16_t flags;
        float tolerance;
        int result;
    };
    const Case cases[] = {
        {10.25, PGXP_VALID_X | PGXP_VALID_Y, 0.5f, 2},
        {10.75, PGXP_VALID_X | PGXP_VALID_Y, 0.5f, 0},                 // distance 0.75
        {10.75, PGXP_VALID_X | PGXP_VALID_Y | PGXP_LOOSE_X, 0.5f, 2},  // loose: distance 0
        {10.75, PGXP_VALID_X | PGXP_VALID_Y, -1.0f, 2},                // no limit
        {11.25, PGXP_VALID_X | PGXP_VALID_Y, -1.0f, 0},                // the match test still holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        pgxp_set_tolerance(c.tolerance);
        *slot(kAddr) = precise(w, fx(c.x), fx(20.0), c.flags | PGXP_VALID_Z, 300);
        int32_t x, y;
        uint16_t z;
        EXPECT_EQ(query(w, &x, &y, &z), c.result);
        EXPECT_EQ(x, c.result ? fx(c.x) : 10 * 65536);
        EXPECT_EQ(y, fx(20.0));
        // A rejected shadow answer keeps its depth.
        EXPECT_EQ(z, c.result || c.x < 11 ? 300 : 0);
    }
}

TEST_F(PgxpLookup, FlagBitsAboveTheCoordinateAreFollowed) {
    // The packet word carries bits 11..15 that the GPU ignores.
    const uint32_t w = 0x00070FFBu;  // low half 4091 as 16 bits, -5 as the GPU's 11
    *slot(kAddr) = precise(w, fx(4091.25), fx(7.25), PGXP_VALID_X | PGXP_VALID_Y);
    int32_t x, y;
    ASSERT_EQ(query(w, &x, &y), 2);
    EXPECT_EQ(x, fx(-5 + 0.25));
    EXPECT_EQ(y, fx(7.25));
}

TEST_F(PgxpLookup, PreservedProjectionPassesUnclampedVertices) {
    pgxp_set_preserve_projection(1);
    const uint32_t w = word(1023, 0);
    PGXPValue r = precise(w, fx(1500.0), 0, PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z | PGXP_UNCLAMPED, 0xFFFF);
    r.projection[2] = 70000.0f;
    *slot(kAddr) = r;
    pgxp_set_tolerance(-1.0f);
    int32_t x;
    uint16_t z;
    ASSERT_EQ(query(w, &x, nullptr, &z), 2);
    EXPECT_EQ(x, fx(1500.0));
    EXPECT_EQ(z, 0xFFFF);
    EXPECT_EQ(pgxp_get_unclamped_depth(kAddr, w), 70000.0f);
    EXPECT_EQ(pgxp_get_unclamped_depth(kAddr, w + 1), 0.0f);
}

TEST_F(PgxpLookup, NoAddressGoesToTheGeometryCacheOrNowhere) {
    const PGXPStats before = stats();
    pgxp_set_position_fallback(0);
    int32_t x;
    EXPECT_EQ(query(word(3, 3), &x, nullptr, nullptr, 0xFFFFFFFF), 0);
    EXPECT_EQ(x, 3 * 65536);
    EXPECT_EQ(stats().native - before.native, 1u);
    // With the fallback the cache decides (it knows nothing here).
    pgxp_set_position_fallback(1);
    EXPECT_EQ(query(word(3, 3), &x, nullptr, nullptr, 0xFFFFFFFF), 0);
    // The probe form counts nothing.
    *slot(kAddr) = precise(word(3, 3), fx(3.25), fx(3.25));
    const PGXPStats mid = stats();
    EXPECT_EQ(pgxp_probe_precise_vertex(kAddr, word(3, 3), 3, 3), 2);
    EXPECT_EQ(pgxp_probe_precise_vertex(kAddr, word(9, 3), 9, 3), 0);
    const PGXPStats after = stats();
    EXPECT_EQ(0, std::memcmp(&mid, &after, sizeof mid));
}

TEST_F(PgxpLookup, WordQueryLogsItsMisses) {
    PGXPWordMiss* ring;
    uint32_t capacity;
    const uint64_t seq0 = pgxp_word_miss_ring(&ring, &capacity);
    EXPECT_EQ(capacity, 8192u);
    const uint32_t w = word(4, 5);
    int32_t x = 0, y = 0;
    uint16_t z = 1;
    // Both halves but no depth: the position is written, the answer is 0.
    *slot(kAddr) = precise(w, fx(4.5), fx(5.5));
    EXPECT_EQ(gte_precision_load_word(kAddr, (int)w, &x, &y, &z), 0);
    EXPECT_EQ(x, fx(4.5));
    EXPECT_EQ(z, 0);
    EXPECT_EQ(pgxp_word_miss_ring(&ring, &capacity), seq0 + 1);
    EXPECT_EQ(ring[seq0 & 0x1FFF].reason, 4);
    // Another word: a mismatch.
    EXPECT_EQ(pgxp_load_precise_word(kAddr, w + 1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ring[(seq0 + 1) & 0x1FFF].reason, 2);
    EXPECT_EQ(uint32_t{ring[(seq0 + 1) & 0x1FFF].shadow}, w);  // a copy: the record is packed
    // With a depth: found.
    *slot(kAddr) = precise(w, fx(4.5), fx(5.5), PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z, 99);
    EXPECT_EQ(pgxp_load_precise_word(kAddr, w, nullptr, nullptr, &z), 1);
    EXPECT_EQ(z, 99);
}

TEST_F(PgxpLookup, TrianglesNotedInACheckpointCarryThePass) {
    PGXPTriangleNote* ring;
    uint32_t capacity;
    const uint64_t seq0 = pgxp_tri_ring(&ring, &capacity);
    EXPECT_EQ(capacity, 65536u);
    PGXPTriangleNote note{};
    note.packet_addr = 0x1234;
    note.seq = 77;
    pgxp_note_triangle_detail(&note);
    pgxp_checkpoint_begin();
    pgxp_note_triangle_detail(&note);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(pgxp_tri_ring(&ring, &capacity), seq0 + 2);
    EXPECT_EQ(ring[seq0 & 0xFFFF].seq, seq0);
    EXPECT_EQ(ring[seq0 & 0xFFFF].pass, 0);
    EXPECT_EQ(ring[seq0 & 0xFFFF].packet_addr, 0x1234u);
    EXPECT_EQ(ring[(seq0 + 1) & 0xFFFF].pass, 1);
}

}  // namespace
}  // namespace Tamarind::pgxp_test
