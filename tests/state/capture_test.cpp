// The capture input script: lines are read whole, so a line beyond the
// length limit is refused with its line number instead of its tail passing
// for a line of its own.
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

class CaptureScript : public testing::Test {
protected:
    void SetUp() override { psx_capture_reset_for_test(); }
    void TearDown() override { psx_capture_reset_for_test(); }

    // Begins a capture playing the script; answers what went to stderr.
    std::string begin(const std::string& script) {
        const std::string path = (dir_ / "input.txt").string();
        write_file(path, script);
        std::vector<std::string> text{"game", "--input-script", path};
        std::vector<char*> argv;
        for (std::string& s : text) argv.push_back(s.data());
        int index = 1;
        EXPECT_EQ(psx_capture_parse_arg(int(argv.size()), argv.data(), &index), 1);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        psx_capture_begin();
        (void)testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    }
    TempDir dir_;
};

TEST_F(CaptureScript, ALineOfTheLimitIsReadWhole) {
    // 511 characters, then a line with a button on player 2.
    const std::string first = "0 START" + std::string(504, ' ');
    ASSERT_EQ(first.size(), 511u);
    EXPECT_EQ(begin(first + "\n0 2:cross\n"), "");
    ASSERT_FALSE(psx_capture_failed());
    int port1 = 0, port2 = 0;
    EXPECT_EQ(psx_capture_input(&port1, &port2), 1);
    EXPECT_EQ(port1, 0xFFFF & ~0x0008);
    EXPECT_EQ(port2, 0xFFFF & ~0x4000);
}

TEST_F(CaptureScript, ALongerLineIsRefusedNotSplit) {
    // A comment whose tail, read apart, would press START at frame 5.
    const std::string comment = "# " + std::string(509, 'x') + "5 START";
    const std::string err = begin("0 SELECT\n" + comment + "\n");
    EXPECT_EQ(err, "tamarind capture: " + (dir_ / "input.txt").string() + ":2: line longer than 511 characters\n");
    EXPECT_TRUE(psx_capture_failed());
    int port1 = 0, port2 = 0;
    EXPECT_EQ(psx_capture_input(&port1, &port2), 0);
    EXPECT_EQ(port2, -1);
}

}  // namespace
