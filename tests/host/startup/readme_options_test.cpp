// The README's list of options is the program's: every option --help prints
// is named there, so a new option cannot ship unexplained to the player.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The options at the head of --help's lines ("  --name ...").
std::vector<std::string> printed_options(const std::string& help) {
    std::vector<std::string> options;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  --", 0) != 0) continue;
        const size_t end = line.find(' ', 2);
        options.push_back(line.substr(2, end == std::string::npos ? std::string::npos : end - 2));
    }
    return options;
}

bool names_option(const std::string& readme, const std::string& option) {
    // A whole word: "--replay" must not be found only inside "--replay-fast".
    for (size_t at = readme.find(option); at != std::string::npos; at = readme.find(option, at + 1)) {
        const size_t after = at + option.size();
        const bool starts = at == 0 || readme[at - 1] == ' ' || readme[at - 1] == '`' || readme[at - 1] == '\n';
        const bool ends = after == readme.size() || readme[after] == ' ' || readme[after] == '`' ||
                          readme[after] == ',' || readme[after] == '\n';
        if (starts && ends) return true;
    }
    return false;
}

TEST(ReadmeOptions, EveryOptionTheProgramPrintsIsInTheReadme) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(dir.path(), {"--help"}, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> options = printed_options(r.out);
    ASSERT_GT(options.size(), 30u) << r.out;
    const std::string readme = read_text(fs::path(TAMARIND_SOURCE_DIR) / "README.md");
    ASSERT_FALSE(readme.empty());
    for (const std::string& option : options) EXPECT_TRUE(names_option(readme, option)) << option << " is not in README.md";
    EXPECT_TRUE(names_option(readme, "-h"));
}

// A disc named on the command line still opens the launcher (the launcher's
// script quits it at once), and --help and the README say so.
TEST(ReadmeOptions, ADiscOnTheCommandLineStillOpensTheLauncherAsHelpAndReadmeSay) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::GameRun help = Tamarind::test::run_game_program(dir.path(), {"--help"}, {});
    EXPECT_NE(help.out.find("The launcher opens first, with the disc and BIOS given here chosen in it;"), std::string::npos)
        << help.out;
    const std::string readme = read_text(fs::path(TAMARIND_SOURCE_DIR) / "README.md");
    EXPECT_NE(readme.find("`build/Ruckus_Zovirarodu --disc Ruckus.cue` opens the launcher too"), std::string::npos);
    EXPECT_EQ(readme.find("starts **the game directly**"), std::string::npos);
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
    std::vector<std::string> env = {std::string("DISPLAY=") + display, "SDL_VIDEODRIVER=x11", "DUD_SCRIPT=wait:2;quit"};
    if (const char* x = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + x);
    const Tamarind::test::GameRun r =
        Tamarind::test::run_game_program(dir.path(), {"--disc", (dir / "missing.cue").string()}, env);
    EXPECT_NE(r.out.find("tamarind: launcher closed; exiting."), std::string::npos) << r.out << r.err;
}

// --exit-at-frame alone makes the run a capture (the window hidden, the
// renderer OpenGL): --help says so on its line.
TEST(ReadmeOptions, ExitAtFrameIsSaidToMakeTheRunACapture) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::GameRun help = Tamarind::test::run_game_program(dir.path(), {"--help"}, {});
    ASSERT_EQ(help.status, 0) << help.err;
    const size_t at = help.out.find("  --exit-at-frame N ");
    ASSERT_NE(at, std::string::npos) << help.out;
    const std::string line = help.out.substr(at, help.out.find('\n', at) - at);
    for (const char* word : {"capture", "window hidden", "OpenGL"}) EXPECT_NE(line.find(word), std::string::npos) << line;
}

TEST(ReadmeOptions, AWholeWordIsNeeded) {
    EXPECT_TRUE(names_option("    --replay FILE  play", "--replay"));
    EXPECT_FALSE(names_option("    --replay-fast  play", "--replay"));
    EXPECT_TRUE(names_option("`--help`, -h", "--help"));
}

}  // namespace
