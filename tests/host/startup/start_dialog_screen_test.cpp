// Starts in a window, on an X screen of the test's own: with a file that is
// no disc image the player is warned that the run will try it anyway, and
// after OK is told in a dialog of its own why the game did not start; with a
// damaged game.toml the player is told why, with the line, in the launcher's
// start and without it. The dialogs are answered with the Return key, as a
// player would; every wait is on a window appearing or the program ending.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/x_screen.h"

using Tamarind::test::PrivateXScreen;
using Tamarind::test::RunningGame;
using Tamarind::test::TempDir;

namespace {

TEST(StartDialogOnScreen, AFileThatIsNoDiscIsExplainedAfterItsWarning) {
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
    PrivateXScreen screen(1024, 768);
    ASSERT_EQ(screen.error(), "");
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    std::string noise;
    for (uint32_t i = 0, x = 12345; i < 300000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    Tamarind::test::write_file(dir / "noise.bin", noise);
    // The desktop message box of the window library draws nothing under
    // C.UTF-8 on this X server (its helper waits unseen): the plain C locale.
    RunningGame game(dir.path(), {"--no-launcher", "--disc", "noise.bin"},
                     {"SDL_VIDEODRIVER=x11", "LC_ALL=C", screen.display_env()});

    const std::string warning = screen.find_window("Disc Image Warning");
    ASSERT_FALSE(warning.empty()) << game.output();
    ASSERT_TRUE(screen.type(warning, "Return"));
    const std::string reason = screen.find_window("Disc Could Not Be Started");
    ASSERT_FALSE(reason.empty()) << "the run ended without a word on screen:\n" << game.output();
    ASSERT_TRUE(screen.type(reason, "Return"));
    ASSERT_TRUE(game.ended_within(120.0)) << game.output();
    const Tamarind::platform::ProcessResult ended = game.stop();
    EXPECT_EQ(ended.exit_code, 1) << game.output();
    const std::string report = Tamarind::test::read_file(dir / "psx_last_run_report.json");
    EXPECT_NE(report.find("\"exit_origin\": \"start_refused\""), std::string::npos) << report;
    EXPECT_NE(Tamarind::test::refusal_json_of(report).find("\"kind\": \"disc_not_bootable\""), std::string::npos)
        << report;
    EXPECT_NE(game.output().find("tamarind: start refused (disc_not_bootable)\n"), std::string::npos) << game.output();
}

// The damage a hand edit (or a cut copy) does to game.toml, with what the
// refusal must point at.
struct Damage {
    const char* name;
    std::string bytes;
    const char* where;
};

TEST(StartDialogOnScreen, ADamagedGameTomlIsExplainedInEveryWindowedStart) {
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
    PrivateXScreen screen(1024, 768);
    ASSERT_EQ(screen.error(), "");
    std::string noise;
    for (uint32_t i = 0, x = 777; i < 300; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    const Damage kDamage[] = {
        {"cut", "[game]\nid = \"ab", "2 | id = \"ab"},
        {"empty", "", "missing [game]"},
        {"random", noise, "line 1"},
        {"latin1", "[game]\nname = \"caf\xE9\"\n", "line 2: byte 0xE9"},
        {"zeros", std::string(100, '\0'), "1 | "},
        {"duplicate key", "[game]\nid = \"x\"\nid = \"y\"\n", "3 | id = \"y\""},
    };
    for (const Damage& d : kDamage) {
        for (const char* mode : {"--launcher", "--no-launcher"}) {
            SCOPED_TRACE(std::string(d.name) + " " + mode);
            TempDir dir;
            Tamarind::test::install_test_game_folder(dir.path());
            Tamarind::test::write_file(dir / "game.toml", d.bytes);
            RunningGame game(dir.path(), {mode}, {"SDL_VIDEODRIVER=x11", "LC_ALL=C", screen.display_env()});
            const std::string dialog = screen.find_window("Configuration could not be read");
            ASSERT_FALSE(dialog.empty()) << "the run ended without a word on screen:\n" << game.output();
            ASSERT_TRUE(screen.type(dialog, "Return"));
            ASSERT_TRUE(game.ended_within(120.0)) << game.output();
            EXPECT_EQ(game.stop().exit_code, 1) << game.output();
            const std::string report = Tamarind::test::read_file(dir / "psx_last_run_report.json");
            const std::string refusal = Tamarind::test::refusal_json_of(report);
            EXPECT_NE(refusal.find("\"kind\": \"config_unreadable\""), std::string::npos) << report;
            EXPECT_NE(refusal.find(Tamarind::test::json_text(d.where).substr(1, Tamarind::test::json_text(d.where).size() - 2)),
                      std::string::npos)
                << refusal;
        }
    }
}

}  // namespace
