// Disc description lines are read as sscanf reads them, except that a
// number past an int's range saturates instead of wrapping.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "runtime/disc/scan_line.h"

namespace {

using TamarindV4::scan_line;

TEST(ScanLine, ReadsAsSscanfDoesWithSaturatingNumbers) {
    const struct {
        const char* text;
        int fields, a, b, c;
    } cases[] = {
        {" INDEX 01 58:12:20", 4, 1, 58, 12},
        {"INDEX\t+2   00:02:00", 4, 2, 0, 2},
        {" INDEX 4294967297 00:00:00", 4, INT_MAX, 0, 0},   // sscanf gave 1
        {" INDEX -4294967297 00:00:00", 4, INT_MIN, 0, 0},  // sscanf gave -1
        {" INDEX 01 99999999999999999999:00:00", 4, 1, INT_MAX, 0},
        {" INDEX 01 00-02:00", 2, 1, 0, 0},  // stops at the first character that does not fit
        {" INDEX x 00:02:00", 0, 0, 0, 0},
        {" TRACK 01 00:00:00", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int num = 0, m = 0, s = 0, f = 0;
        EXPECT_EQ(scan_line(c.text, " INDEX %d %d:%d:%d", &num, &m, &s, &f), c.fields) << c.text;
        EXPECT_EQ(num, c.a) << c.text;
        EXPECT_EQ(m, c.b) << c.text;
        EXPECT_EQ(s, c.c) << c.text;
    }
}

TEST(ScanLine, WordsTakeAtMostTheirWidth) {
    int number = 0, frames = 0;
    char type[8] = {}, subtype[8] = {};
    EXPECT_EQ(scan_line("TRACK:3 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:4294967396", "TRACK:%d TYPE:%7s SUBTYPE:%7s FRAMES:%d",
                        &number, type, subtype, &frames),
              2)
        << "the type's tail is not \" SUBTYPE:\"";
    EXPECT_EQ(number, 3);
    EXPECT_EQ(std::string(type), "MODE2_R");
    EXPECT_EQ(scan_line("TRACK:3 TYPE:AUDIO SUBTYPE:NONE FRAMES:4294967396", "TRACK:%d TYPE:%7s SUBTYPE:%7s FRAMES:%d",
                        &number, type, subtype, &frames),
              4);
    EXPECT_EQ(std::string(subtype), "NONE");
    EXPECT_EQ(frames, INT_MAX) << "sscanf read 100";
    char mode[32] = {};
    EXPECT_EQ(scan_line(" TRACK 02", " TRACK %d %31s", &number, mode), 1) << "no word after the number";
}

}  // namespace
