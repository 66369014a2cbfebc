// The text form of trace range lists.
#include "debug/trace_ranges.h"

#include <gtest/gtest.h>

namespace {

TEST(TraceRanges, ParsesAndRefuses) {
    PsxTraceRange r[4];
    const struct {
        const char* text;
        int max;
        int expect;
    } cases[] = {
        {"   ", 4, 0},         {"16,32; 0x40 ,0x50", 4, 2}, {"10,5", 4, -1},  {"10,10", 4, -1},
        {"-1,5", 4, -1},       {"1,2;", 4, -1},            {"1,2;3,4", 1, -2}, {"0x80000000,0xA0000000", 4, -1},
        {"1 2", 4, -1},        {"99999999999,1", 4, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(psx_debug_parse_trace_ranges(c.text, r, c.max), c.expect) << c.text;
    ASSERT_EQ(psx_debug_parse_trace_ranges("16,32; 0x40 ,0x50", r, 4), 2);
    EXPECT_EQ(r[1].lo, 0x40u);
    EXPECT_EQ(r[1].hi, 0x50u);
    ASSERT_EQ(psx_debug_parse_trace_ranges("0x80010000,0x80020000", r, 4), 1);
    EXPECT_EQ(r[0].lo, 0x10000u);
    EXPECT_EQ(r[0].hi, 0x20000u);
    EXPECT_EQ(psx_debug_parse_trace_ranges(nullptr, r, 4), -1);
}

}  // namespace
