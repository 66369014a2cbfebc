// Runtime paths: the executable's folder, the bounded upward
// search, per-executable configuration, trimming.
#include "host/startup/remembered_paths.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "launcher/ui/pickers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

// Restores the real module path and APPIMAGE after each test.
class RuntimePaths : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("APPIMAGE"); }
    void TearDown() override {
        runtime_paths_set_module_path_for_test(nullptr, false);
        unsetenv("APPIMAGE");
    }
    // The process reports exe as its own path.
    void run_as(const fs::path& exe) { runtime_paths_set_module_path_for_test(exe.c_str(), true); }
};

// A remembered-path file beside the program that is no regular file is named
// and never waited on; none at all is the usual case and says nothing.
TEST_F(RuntimePaths, ARememberedPathFileThatIsNoFileIsNamed) {
    TempDir dir;
    const std::string exe = (dir / "game").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    ASSERT_EQ(::mkfifo((dir / "disc.cfg").c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(read_cached_path(exe.c_str(), "disc.cfg").empty());
    EXPECT_TRUE(read_cached_path(exe.c_str(), "bios.cfg").empty());
    const std::string said = testing::internal::GetCapturedStderr();
    runtime_paths_set_module_path_for_test(nullptr, false);
    EXPECT_EQ(said, "tamarind: " + (dir / "disc.cfg").string() +
                        " is a named pipe, not a file; nothing is remembered from it\n");
}

TEST_F(RuntimePaths, ExecutableFolderRules) {
    TempDir t;
    run_as(t / "Ruckus");
    EXPECT_EQ(exe_dir_from_argv("/ignored/argv0"), t.path());
    runtime_paths_set_module_path_for_test(nullptr, true);  // module path unreadable
    EXPECT_EQ(exe_dir_from_argv(nullptr), ".");
    EXPECT_EQ(exe_dir_from_argv(""), ".");
    EXPECT_EQ(exe_dir_from_argv("/opt/ruckus/Ruckus"), "/opt/ruckus");
    EXPECT_EQ(exe_dir_from_argv("bin/Ruckus"), fs::current_path() / "bin");
    setenv("APPIMAGE", "/apps/Ruckus.AppImage", 1);
    EXPECT_EQ(exe_dir_from_argv("/opt/ruckus/Ruckus"), "/apps");
    setenv("APPIMAGE", "", 1);
    EXPECT_EQ(exe_dir_from_argv("/opt/ruckus/Ruckus"), "/opt/ruckus");
    runtime_paths_set_module_path_for_test(nullptr, false);
    EXPECT_TRUE(exe_dir_from_argv(nullptr).is_absolute());  // the real module path
}

TEST_F(RuntimePaths, AnchoredPaths) {
    run_as("/opt/ruckus/Ruckus");
    EXPECT_EQ(anchor_on_exe_dir(nullptr, ""), "");
    EXPECT_EQ(anchor_on_exe_dir(nullptr, "cards"), "/opt/ruckus/cards");
    EXPECT_EQ(anchor_on_exe_dir(nullptr, "/abs/cards"), "/abs/cards");
    EXPECT_EQ(anchor_card_path(nullptr, "cards/../memcards/./a"), "/opt/ruckus/memcards/a");
    EXPECT_EQ(anchor_card_path(nullptr, "/x/../y"), "/x/../y");  // absolute: unchanged
    EXPECT_EQ(anchor_card_path(nullptr, ""), "");
}

TEST_F(RuntimePaths, FindUpwardStopsAtTheProjectRoot) {
    TempDir t;
    const fs::path root = t.path() / "checkout";
    const fs::path bin = root / "build/bin/x64";
    fs::create_directories(bin);
    write_file(root / "CMakeLists.txt", "");
    write_file(root / "game.toml", "");
    fs::create_directory(root / "build/bios");
    write_file(bin / "Ruckus", "");
    write_file(t / "planted.toml", "");  // above the project root

    EXPECT_EQ(find_upward(bin, "game.toml"), root);
    EXPECT_EQ(find_upward(bin / "Ruckus", "game.toml"), root);  // a file starts at its folder
    EXPECT_EQ(find_upward(bin, "bios"), root / "build");        // a folder counts
    EXPECT_EQ(find_upward(bin, "planted.toml"), fs::path());
    EXPECT_EQ(find_upward(bin, "nothing"), fs::path());

    // Without any marker the search stays in the start folder.
    const fs::path shipped = t.path() / "shipped/app";
    fs::create_directories(shipped);
    write_file(t.path() / "shipped/game.toml", "");
    EXPECT_EQ(find_upward(shipped, "game.toml"), fs::path());
}

TEST_F(RuntimePaths, ResolveExistingRuntimePath) {
    TempDir t;
    const fs::path root = t.path();
    const fs::path bin = root / "a/b/c";
    fs::create_directories(bin);
    write_file(root / ".gitignore", "");
    write_file(root / "game.toml", "");
    write_file(bin / "local.toml", "");
    run_as(bin / "Ruckus");
    EXPECT_EQ(resolve_existing_runtime_path("game.toml", nullptr), root / "game.toml");  // three folders up
    EXPECT_EQ(resolve_existing_runtime_path("local.toml", nullptr), bin / "local.toml");
    EXPECT_EQ(resolve_existing_runtime_path((root / "game.toml").c_str(), nullptr), root / "game.toml");
    EXPECT_EQ(resolve_existing_runtime_path((root / "missing.toml").c_str(), nullptr), fs::path());
    EXPECT_EQ(resolve_existing_runtime_path("missing.toml", nullptr), fs::path());
    EXPECT_EQ(resolve_existing_runtime_path("", nullptr), fs::path());
    EXPECT_EQ(resolve_existing_runtime_path(nullptr, nullptr), fs::path());
}

// A link whose target is gone names no file: an absolute value naming one
// resolves to nothing. Beside the program it is still the first entry the
// upward search meets, so the start names that link when it cannot read it
// rather than taking a game.toml further up.
TEST_F(RuntimePaths, ALinkWhoseTargetIsGoneIsNoExistingFile) {
    TempDir t;
    const fs::path root = t.path();
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    write_file(root / ".gitignore", "");
    write_file(root / "game.toml", "");
    fs::create_symlink(root / "gone.toml", bin / "game.toml");
    fs::create_symlink(root / "gone.toml", bin / "loose.toml");
    fs::create_symlink(root / "game.toml", bin / "kept.toml");
    run_as(bin / "Ruckus");
    EXPECT_EQ(resolve_existing_runtime_path((bin / "loose.toml").c_str(), nullptr), fs::path());
    EXPECT_EQ(resolve_existing_runtime_path((bin / "kept.toml").c_str(), nullptr), bin / "kept.toml");
    EXPECT_EQ(resolve_existing_runtime_path("game.toml", nullptr), bin / "game.toml");
    EXPECT_EQ(resolve_existing_runtime_path("loose.toml", nullptr), bin / "loose.toml");
}

TEST_F(RuntimePaths, ExeSpecificGameConfig) {
    TempDir t;
    write_file(t / "Ruckus.game.toml", "");
    write_file(t / "Copy.game.toml", "");
    write_file(t / "Tool.EXE.game.toml", "");
    run_as(t / "Ruckus");
    EXPECT_EQ(exe_specific_game_config(nullptr), t / "Ruckus.game.toml");
    run_as(t / "Copy.exe");
    EXPECT_EQ(exe_specific_game_config(nullptr), t / "Copy.game.toml");
    run_as(t / "Other");
    EXPECT_EQ(exe_specific_game_config(nullptr), fs::path());

    runtime_paths_set_module_path_for_test(nullptr, true);
    EXPECT_EQ(exe_specific_game_config((t / "Copy.exe").c_str()), t / "Copy.game.toml");
    // The ".exe" test is case-sensitive: "Tool.EXE" keeps its extension.
    EXPECT_EQ(exe_specific_game_config((t / "Tool.EXE").c_str()), t / "Tool.EXE.game.toml");
    EXPECT_EQ(exe_specific_game_config(""), fs::path());
}

// With neither a module path nor argv[0] the name is empty: the candidate
// is ".game.toml" in the folder the other rules give.
TEST_F(RuntimePaths, ExeSpecificGameConfigWithoutAnyName) {
    TempDir t;
    runtime_paths_set_module_path_for_test(nullptr, true);
    setenv("APPIMAGE", (t / "Ruckus.AppImage").c_str(), 1);
    EXPECT_EQ(exe_specific_game_config(nullptr), fs::path());
    write_file(t / ".game.toml", "");
    EXPECT_EQ(exe_specific_game_config(nullptr), t / ".game.toml");
}

TEST_F(RuntimePaths, TrimCopy) {
    EXPECT_EQ(trim_copy(" \t\r\n\v\f"), "");
    EXPECT_EQ(trim_copy("  a b \n"), "a b");
    EXPECT_EQ(trim_copy("x"), "x");
}

TEST_F(RuntimePaths, PickRuntimeFileWithoutADialog) {
    g_headless = 1;
    std::string out = "kept";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pick_runtime_file("BIOS image", "", out, "--bios"));
    const std::string err = testing::internal::GetCapturedStderr();
    g_headless = 0;
    EXPECT_EQ(err,
              "tamarind: headless \xE2\x80\x94 cannot prompt for 'BIOS image'.\n"
              "  Supply it on the command line:  --bios <path>   (or set it in game.toml).\n");
    EXPECT_EQ(out, "kept");
}

// With a window the desktop's open-file dialog asks the player: a choice
// is taken, a cancel leaves the value as it was; the dialog is told the
// filter's patterns.
TEST_F(RuntimePaths, PickRuntimeFileAsksTheDesktopDialog) {
    TempDir bin;
    namespace fs = std::filesystem;
    const fs::path zenity = bin / "zenity";
    const fs::path args = bin / "args.txt";
    struct Case {
        const char* answer;  // the dialog's script body after recording its arguments
        bool chosen;
        const char* out;
    } cases[] = {{"printf '%s' /games/Ruckus.cue\n", true, "/games/Ruckus.cue"}, {"exit 1\n", false, "kept"}};
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        write_file(zenity, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\n" + c.answer);
        fs::permissions(zenity, fs::perms::owner_all);
        std::string out = "kept";
        testing::internal::CaptureStderr();
        EXPECT_EQ(pick_runtime_file("Select disc", "PS1 Disc Images (*.cue;*.bin)", out, "--disc"), c.chosen);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(out, c.out);
        const std::string seen = Tamarind::test::read_file(args);
        EXPECT_NE(seen.find("--title=Select disc\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("*.cue *.bin"), std::string::npos) << seen;
    }
    launcher_pickers_set_program_folder(nullptr);
}

}  // namespace
