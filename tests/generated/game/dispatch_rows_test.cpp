// The game's dispatch rows as this build has them: only the code before the
// executable's data region has rows, every row names one code range that
// holds its address (a shared body's extra entry its owner's), and the
// index finds each row at its own word and nothing elsewhere.
#include <gtest/gtest.h>

#include "runtime/dispatch/game_dispatch.h"

namespace {

constexpr uint32_t kDataRegion = 0x80077BF8u;  // tables the disc loads, no code

TEST(GameDispatchRows, OnlyTheCodeBeforeTheDataRegionHasRows) {
    const PsxGameTables& t = k_psx_game_tables;
    ASSERT_GT(t.row_count, 0u);
    uint32_t entries = 0, previous = 0;
    for (uint32_t i = 0; i < t.row_count; ++i) {
        const PsxGameDispatchEntry& row = t.rows[i];
        SCOPED_TRACE(testing::Message() << std::hex << row.guest_address);
        EXPECT_LT(row.guest_address, kDataRegion);
        EXPECT_GT(row.guest_address, previous) << "sorted, unique";
        previous = row.guest_address;
        EXPECT_TRUE(row.resume_pc == 0 || row.resume_pc == row.guest_address);
        if (row.resume_pc == 0) ++entries;
        ASSERT_EQ(row.range_count, 1u);
        ASSERT_LT(row.first_range, t.range_count);
        const PsxCodeRange& r = t.ranges[row.first_range];
        EXPECT_GE(row.guest_address, r.start);
        EXPECT_LT(row.guest_address, r.start + r.length);
        const uint32_t word = ((row.guest_address & 0x1FFFFFFFu) - t.span_lo) / 4;
        ASSERT_LT(word, t.index_count);
        EXPECT_EQ(t.index[word], i + 1);
    }
    uint32_t indexed = 0;
    for (uint32_t w = 0; w < t.index_count; ++w) indexed += t.index[w] != 0;
    EXPECT_EQ(indexed, t.row_count) << "words without a row hold 0";
    EXPECT_LE(t.range_count, entries) << "extra entries share their owner's range";
    EXPECT_EQ(t.span_lo + 4 * (t.index_count - 1), t.rows[t.row_count - 1].guest_address & 0x1FFFFFFFu)
        << "the index ends at the last row";
}

}  // namespace
