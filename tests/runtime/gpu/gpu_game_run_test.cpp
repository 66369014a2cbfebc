// An ordering table as a game sends it reaches the GPU in the running
// program: a guest program on a made disc sends one by DMA (an empty entry,
// a fill, an upload whose data runs on into the next node) and reads both
// rectangles back through GPUREAD.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OrderingTableRun, AListSentByDmaFillsAndUploadsAcrossNodes) {
    Tamarind::test::TempDir dir;
    const Tamarind::test::GameRun r = Tamarind::test::run_test_program(dir.path(), "ordtab");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Red in 15 bits twice, the four uploaded pixels, and the channel's
    // address left at the end marker.
    EXPECT_NE(r.out.find("ordering table: 1f001f 22221111 44443333 ffffff\n"), std::string::npos) << r.out << r.err;
}

}  // namespace
