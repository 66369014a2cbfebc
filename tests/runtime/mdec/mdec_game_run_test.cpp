// The movie decoder as a game's movie player reaches it in the running
// program: a guest program on a made disc uploads the tables through the data
// port and decodes one block twice, through the data port and through DMA
// channels 0 and 1; both give the samples the tables make.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MovieDecoderRun, ABlockDecodesAlikeThroughTheDataPortAndThroughDma) {
    Tamarind::test::TempDir dir;
    const Tamarind::test::GameRun r = Tamarind::test::run_test_program(dir.path(), "mdec");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Output pending after the decode, none once its 16 words were read.
    EXPECT_NE(r.out.find("mdec port: 1 e4e4e4e4 1\n"), std::string::npos) << r.out << r.err;
    // Both channels finish; the words DMA wrote are the same samples.
    EXPECT_NE(r.out.find("mdec dma: 1 1 1 e4e4e4e4\n"), std::string::npos) << r.out;
}

}  // namespace
