// Native pickers: the filter check, the dialog programs' argument vectors
// (a stand-in dialog program records them) and the self-test.
#include "launcher/ui/pickers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/ui/services.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

TEST(LauncherPickerFilter, ExtensionsByPattern) {
    const char* cue_bin[] = {"*.cue", "*.bin"};
    const char* any[] = {"", nullptr, "*"};
    const char* any_dot[] = {"*.*"};
    const char* odd[] = {"cue", "*.", "*cue"};
    struct Case {
        const char* path;
        const char* const* patterns;
        int count;
        int allowed;
    } cases[] = {
        {"/games/Game.CUE", cue_bin, 2, 1},     {"/games/game.cue.bak", cue_bin, 2, 0},
        {"C:\\games\\disc.Bin", cue_bin, 2, 1}, {"/games.cue/README", cue_bin, 2, 0},
        {"/games/README", any, 3, 1},           {"/games/README", any_dot, 1, 1},
        {"/games/game.cue", odd, 3, 0},         {"/games/game.cuex", cue_bin, 2, 0},
        {"/games/game.cue", cue_bin, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launcher_picker_file_allowed(c.path, c.patterns, c.count), c.allowed) << c.path;
}

// A dialog program of the given name that records its arguments one a line
// in args.txt, prints answer.txt and exits with the status in code.txt.
class FakeDialog : public testing::Test {
protected:
    void install(const std::string& name) {
        const fs::path p = dir_ / name;
        write_file(
            p,
            "#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$d/args.txt\"\n"
            "printf '%s' \"$(cat \"$d/answer.txt\")\"\nexit \"$(cat \"$d/code.txt\")\"\n");
        fs::permissions(p, fs::perms::owner_all);
        answer("", 1);
        launcher_pickers_set_program_folder(dir_.path().string().c_str());
    }
    void answer(const std::string& text, int code) {
        write_file(dir_ / "answer.txt", text);
        write_file(dir_ / "code.txt", std::to_string(code));
        fs::remove(dir_ / "args.txt");
    }
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        if (!fs::exists(dir_ / "args.txt")) return lines;
        std::istringstream in(read_file(dir_ / "args.txt"));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    void TearDown() override { launcher_pickers_set_program_folder(nullptr); }
    TempDir dir_;
};

TEST_F(FakeDialog, NoProgramMeansTheBuiltInPicker) {
    launcher_pickers_set_program_folder(dir_.path().string().c_str());
    EXPECT_EQ(launcher_native_file_picker_available(), 0);
    char buf[64] = "stale";
    EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, nullptr, 10), -1);
    EXPECT_EQ(launcher_try_pick_folder("t", buf, 0), -1);
    EXPECT_EQ(launcher_try_pick_save_file("t", nullptr, 0, nullptr, nullptr, 0), -1);
    EXPECT_EQ(launcher_pick_file(nullptr, nullptr, 0, nullptr, nullptr, 10), 0);
    EXPECT_EQ(launcher_pick_folder("t", nullptr, 10), 0);
}

TEST_F(FakeDialog, ZenityOpenWithFilterAndTitlesThatLookLikeOptions) {
    install("zenity");
    EXPECT_EQ(launcher_native_file_picker_available(), 1);
    const char* pats[] = {"*.cue", "*.bin"};
    answer("/games/My Game.CUE\n", 0);
    char buf[256];
    ASSERT_EQ(launcher_try_pick_file("--help; rm -rf /", pats, 2, "PlayStation discs", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/games/My Game.CUE");
    const std::vector<std::string> want{"--file-selection", "--title=--help; rm -rf /",
                                        "--file-filter=PlayStation discs | *.cue *.bin"};
    EXPECT_EQ(calls(), want);

    // A refused type: the warning box, an empty buffer, 0.
    answer("/games/game.cue.bak", 0);
    EXPECT_EQ(launcher_try_pick_file(nullptr, pats, 2, nullptr, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    const std::vector<std::string> got = calls();
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[3], "--warning");
    EXPECT_EQ(got[4], "--title=Select file");

    // A cancel, and a path that does not fit, are both 0 and leave nothing.
    answer("", 1);
    EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, buf, sizeof buf), 0);
    answer("/a/very/long/path.cue", 0);
    char small[8];
    EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

// A refused type is said in the warning box and, for the log, on standard
// error; a path longer than the caller's buffer is no choice.
TEST_F(FakeDialog, ARefusedTypeIsLoggedAndALongPathIsNoChoice) {
    install("zenity");
    const char* pats[] = {"*.cue"};
    char buf[256] = "stale";
    answer("/games/readme.txt", 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(launcher_try_pick_file("Disc", pats, 1, nullptr, buf, sizeof buf), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[launcher] That file type is not allowed for this picker.\nPlease choose a file matching the filter "
              "(for PlayStation discs, select the .cue sheet).\n");
    EXPECT_STREQ(buf, "");
    const char* blanks[] = {nullptr, ""};
    EXPECT_EQ(launcher_try_pick_file(nullptr, blanks, 2, nullptr, buf, sizeof buf), 1)
        << "a list of empty patterns is no filter";
    EXPECT_STREQ(buf, "/games/readme.txt");
    const std::string fits = "/g/abcdef.cue";
    answer(fits, 0);
    char exact[14];
    ASSERT_EQ(fits.size() + 1, sizeof exact);
    EXPECT_EQ(launcher_try_pick_file(nullptr, pats, 1, nullptr, exact, sizeof exact), 1);
    EXPECT_STREQ(exact, fits.c_str());
    answer(fits + "x", 0);
    EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, exact, sizeof exact), 0) << "one byte too long";
    EXPECT_STREQ(exact, "") << "nothing cut is left behind";
}

TEST_F(FakeDialog, SaveAndFolderDialogs) {
    install("zenity");
    char buf[256];
    answer("/saves/out.mcd\n", 0);
    EXPECT_EQ(launcher_try_pick_save_file(nullptr, nullptr, 0, nullptr, buf, sizeof buf), 1);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"--file-selection", "--title=Save file", "--save", "--confirm-overwrite"}));
    answer("/games\n", 0);
    EXPECT_EQ(launcher_try_pick_folder_in(nullptr, "/home/player", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/games");
    EXPECT_EQ(calls(), (std::vector<std::string>{"--file-selection", "--title=Select folder", "--directory",
                                                 "--filename=/home/player/"}));
}

TEST_F(FakeDialog, KdialogArguments) {
    install("kdialog");
    const char* pats[] = {"*.cue"};
    char buf[256];
    answer("/games/a.cue\n", 0);
    EXPECT_EQ(launcher_try_pick_file("Pick", pats, 1, "Cue sheets", buf, sizeof buf), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"--title=Pick", "--getopenfilename", ".", "*.cue|Cue sheets"}));
    answer("/x\n", 0);
    EXPECT_EQ(launcher_try_pick_folder_in(nullptr, "-rf", buf, sizeof buf), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"--title=Select folder", "--getexistingdirectory", "./-rf"}));
}

TEST_F(FakeDialog, SelfTestRunsInPlaceOfTheLauncher) {
    install("zenity");
    answer("/games/Ruckus.cue\n", 0);
    unsetenv("VAZEVO_ZE_PICKER_SELFTEST");
    EXPECT_EQ(launcher_file_picker_selftest(), 0);
    for (const char* off : {"", "0", "false"}) {
        setenv("VAZEVO_ZE_PICKER_SELFTEST", off, 1);
        EXPECT_EQ(launcher_file_picker_selftest(), 0) << off;
    }
    setenv("VAZEVO_ZE_PICKER_SELFTEST", "1", 1);
    testing::internal::CaptureStdout();
    char out[64];
    const int result = recomp_launcher_run_window("t", nullptr, nullptr, "", "", out, sizeof out);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(printed,
              "[picker-selftest] native_available=1\n[picker-selftest] result=1 path=[/games/Ruckus.cue]\n"
              "[picker-selftest] builtin_fallback=no\n");
    EXPECT_EQ(calls(), (std::vector<std::string>{"--file-selection", "--title=Select game file"}));

    launcher_pickers_set_program_folder((dir_ / "none").string().c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher_file_picker_selftest(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[picker-selftest] native_available=0\n[picker-selftest] result=0 path=[]\n"
              "[picker-selftest] builtin_fallback=yes\n");
    unsetenv("VAZEVO_ZE_PICKER_SELFTEST");
}

}  // namespace
