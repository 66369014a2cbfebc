// The test processes' own temporary folders: what a test process and the
// processes it starts leave behind goes when the test process ends, and no
// process it starts removes what the test process still uses.
#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// Run only by the test below, in a process of its own: it leaves a folder
// (a suite's disc made with new is never deleted), and death tests of both
// styles leave the ones their children make, one child ending through
// exit(), which runs the destructors of what it shares with this process.
TEST(TestTempFolders, DISABLED_LeaveFoldersBehind) {
    const TempDir kept;
    write_file(kept / "kept.txt", "kept");
    // Held by a static pointer, never deleted: the leak checker of a
    // sanitized build sees it reachable, and its folder stays behind.
    static TempDir* const leaked = new TempDir;
    write_file(*leaked / "leaked.txt", "leaked");
    const std::string style = GTEST_FLAG_GET(death_test_style);
    for (const char* s : {"fast", "threadsafe"}) {
        GTEST_FLAG_SET(death_test_style, s);
        EXPECT_EXIT(
            {
                const TempDir child;
                write_file(child / "child.txt", "child");
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << s;
        EXPECT_DEATH(
            {
                const TempDir child;
                write_file(child / "child.txt", "child");
                std::abort();
            },
            "")
            << s;
    }
    GTEST_FLAG_SET(death_test_style, style);
    // The children ended; what this process made is still there.
    EXPECT_EQ(Tamarind::test::read_file(kept / "kept.txt"), "kept");
    EXPECT_EQ(Tamarind::test::read_file(*leaked / "leaked.txt"), "leaked");
}

TEST(TestTempFolders, WhatATestProcessLeavesGoesWhenItEnds) {
    const TempDir tmp;
    Tamarind::platform::ProcessOptions options;
    options.environment.emplace();
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("TMPDIR=", 0) != 0) options.environment->push_back(*e);
    }
    options.environment->push_back("TMPDIR=" + tmp.path().string());
    options.timeout = std::chrono::minutes(2);
    const Tamarind::platform::ProcessResult r = Tamarind::platform::run_process(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=TestTempFolders.DISABLED_LeaveFoldersBehind",
         "--gtest_also_run_disabled_tests"},
        options);
    ASSERT_EQ(r.end, Tamarind::platform::ProcessEnd::exited) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path())) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.front();
}

}  // namespace
