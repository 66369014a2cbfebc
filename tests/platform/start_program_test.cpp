// Starting a program without waiting for it: the argument vector and the
// environment reach it as given, and a program that cannot be started is
// reported with its errno.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

using Tamarind::platform::find_program;
using Tamarind::platform::start_program;

TEST(StartProgram, ArgumentsAndEnvironmentReachTheProgram) {
    const std::filesystem::path python = find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3";
    Tamarind::test::TempDir dir;
    const std::filesystem::path out = dir / "seen.txt";
    const std::vector<std::string> argv = {
        "any-name", "-c",
        "import os, sys\nopen('" + out.string() + "', 'w').write(repr((sys.argv[1:], os.environ.get('ONLY'))))\n",
        "a b", "$(not a shell)"};
    int child = 0;
    std::string error;
    ASSERT_EQ(start_program(python, argv, std::vector<std::string>{"ONLY=yes"}, &error, &child), 0) << error;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Tamarind::test::read_file(out), "(['a b', '$(not a shell)'], 'yes')");
}

TEST(StartProgram, FailuresAreReported) {
    std::string error;
    EXPECT_EQ(start_program("/nonexistent/program", {"x"}, std::nullopt, &error), ENOENT);
    EXPECT_NE(error.find("cannot start '/nonexistent/program'"), std::string::npos) << error;
    EXPECT_EQ(start_program("/bin/true", {}, std::nullopt), EINVAL) << "no argument vector";
    EXPECT_EQ(start_program("/bin/true", {"true"}, std::vector<std::string>{"NOEQUALS"}), EINVAL);
}

}  // namespace
