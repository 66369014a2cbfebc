// The self relaunch: Windows command-line quoting and joining (so that a
// program splitting the line gets its arguments back unchanged), this
// process's own arguments, and a relaunch that starts the new process with
// those arguments and the extra ones, then ends this one.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/startup/self_relaunch.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

std::string quoted(const char* arg) {
    char buf[256];
    const size_t n = psx_win_cmdline_quote(arg, buf, sizeof buf);
    EXPECT_EQ(n, std::string(buf).size());
    return buf;
}

TEST(WindowsCommandLine, QuotingByTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"C:\\Program Files\\x", "\"C:\\Program Files\\x\""},
        {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"back\\slash", "back\\slash"},
        {"tab\there", "\"tab\there\""},
        {"x\\y z", "\"x\\y z\""},
    };
    for (const auto& [arg, want] : cases) EXPECT_EQ(quoted(arg), want) << arg;
    EXPECT_EQ(quoted(nullptr), "\"\"") << "a null argument is empty";
    char small[4];
    EXPECT_EQ(psx_win_cmdline_quote("abcdefghij", small, sizeof small), 10u);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(psx_win_cmdline_quote("a b", nullptr, 0), 5u) << "measuring only";
}

TEST(WindowsCommandLine, Join) {
    const char* args[] = {"prog.exe", "--disc", "C:\\Games\\Disc 1.cue", ""};
    char* line = psx_win_cmdline_join(4, args);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "prog.exe --disc \"C:\\Games\\Disc 1.cue\" \"\"");
    std::free(line);
    line = psx_win_cmdline_join(0, args);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "");
    std::free(line);
}

TEST(SelfRelaunch, OwnArgumentsComeFromTheSystem) {
    char name[] = "ignored";
    char* argv[] = {name};
    const std::vector<std::string> own = psx_relaunch_own_arguments(1, argv);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(std::filesystem::path(own[0]).filename(), "host_tests");
}

TEST(SelfRelaunch, FailureReturnsZeroAndKeepsRunning) {
    psx_relaunch_set_program_for_test("/nonexistent/program");
    char name[] = "prog";
    char* argv[] = {name};
    errno = 0;
    EXPECT_EQ(psx_relaunch_self(1, argv), 0);
    EXPECT_NE(errno, 0);
    self_relaunch_reset();
}

// The child process relaunches; the new process (a stand-in program) writes
// down what it received.
TEST(SelfRelaunch, NewProcessGetsTheArgumentsFollowedByTheExtraOnes) {
    const std::filesystem::path python = Tamarind::platform::find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3";
    Tamarind::test::TempDir dir;
    const std::filesystem::path out = dir / "argv.txt";
    const std::vector<std::string> own = {
        "Ruckus_Zovirarodu", "-c",
        // Written whole under another name and renamed, so that the file is
        // complete once it is there.
        "import os, sys\nopen('" + out.string() + ".tmp', 'w').write(repr(sys.argv[1:]))\nos.rename('" + out.string() +
            ".tmp', '" + out.string() + "')\n",
        "caf\xc3\xa9 \"quoted\" arg"};
    const auto relaunch = [&] {
        psx_relaunch_set_program_for_test(python.c_str());
        psx_relaunch_set_arguments_for_test(&own);
        const char* extra[] = {"--no-launcher", "--disc", "/path with spaces/disc.cue"};
        psx_relaunch_self_with(0, nullptr, extra, 3);
        std::exit(3);  // not reached: a started relaunch ends the process
    };
    EXPECT_EXIT(relaunch(), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return std::filesystem::exists(out); }));
    EXPECT_EQ(Tamarind::test::read_file(out),
              "['caf\xc3\xa9 \"quoted\" arg', '--no-launcher', '--disc', '/path with spaces/disc.cue']");
}

// Only standard input, output and error reach the new process: a file the
// old one held open (a lock file, say) is not left open in its successor.
TEST(SelfRelaunch, TheNewProcessGetsNoneOfTheOldOnesOpenFiles) {
    const std::filesystem::path python = Tamarind::platform::find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3";
    Tamarind::test::TempDir dir;
    const std::filesystem::path held = dir / "held.lock", out = dir / "fds.txt";
    Tamarind::test::write_file(held, "");
    const auto relaunch = [&] {
        const int fd = ::open(held.c_str(), O_RDONLY);  // inheritable
        if (fd < 0) std::exit(4);
        // Each descriptor's target; the listing's own descriptor is gone by
        // the time it is read.
        const std::string script =
            "import os\n"
            "names = []\n"
            "for f in os.listdir('/proc/self/fd'):\n"
            "    try:\n"
            "        names.append(os.readlink('/proc/self/fd/' + f))\n"
            "    except OSError:\n"
            "        pass\n"
            "open('" + out.string() + ".tmp', 'w').write(' '.join(names))\n"
            "os.rename('" + out.string() + ".tmp', '" + out.string() + "')\n";
        const std::vector<std::string> own = {"Ruckus_Zovirarodu", "-c", script};
        psx_relaunch_set_program_for_test(python.c_str());
        psx_relaunch_set_arguments_for_test(&own);
        psx_relaunch_self_with(0, nullptr, nullptr, 0);
        std::exit(3);  // not reached: a started relaunch ends the process
    };
    EXPECT_EXIT(relaunch(), testing::ExitedWithCode(0), "");
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return std::filesystem::exists(out); }));
    const std::string fds = Tamarind::test::read_file(out);
    EXPECT_EQ(fds.find(held.string()), std::string::npos) << fds;
}

// With no argument of its own to pass on (none from the system, none handed
// in), the new process still gets a program name first, so the first extra
// argument arrives as an argument and not as the program's name.
TEST(SelfRelaunch, WithoutOwnArgumentsTheExtraOnesFollowAProgramName) {
    const std::filesystem::path python = Tamarind::platform::find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3";
    Tamarind::test::TempDir dir;
    const std::filesystem::path out = dir / "ran.txt";
    const std::vector<std::string> none;
    const std::string script = "import os\nopen('" + out.string() + ".tmp', 'w').write('ran')\nos.rename('" +
                               out.string() + ".tmp', '" + out.string() + "')\n";
    const auto relaunch = [&] {
        psx_relaunch_set_program_for_test(python.c_str());
        psx_relaunch_set_arguments_for_test(&none);
        const char* extra[] = {"-c", script.c_str()};
        psx_relaunch_self_with(0, nullptr, extra, 2);
        std::exit(3);  // not reached: a started relaunch ends the process
    };
    EXPECT_EXIT(relaunch(), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return std::filesystem::exists(out); }))
        << "python ran the script only when \"-c\" came after a program name";
}

}  // namespace
