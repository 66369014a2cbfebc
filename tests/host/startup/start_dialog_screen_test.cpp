// Starts in a window, on an X screen of the test's own: with files that are
// no game's disc the player is told why the game did not start, and the
// freeze watchdog does not take the wait for OK for a freeze; with a damaged
// game.toml the player is told why, with the line, in the launcher's start
// and without it. The dialogs are answered with the Return key, as a player
// would; every wait is on a window appearing, a file changing or the program
// ending.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/game_toml_fixture.h"
#include "platform/process.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait.h"
#include "support/x_screen.h"

using Tamarind::test::PrivateXScreen;
using Tamarind::test::RunningGame;
using Tamarind::test::TempDir;
namespace fs = std::filesystem;

namespace {

class StartDialogOnScreen : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
        ASSERT_EQ(screen_.error(), "");
        Tamarind::test::install_test_game_folder(dir_.path());
    }
    // The desktop message box of the window library draws nothing under
    // C.UTF-8 on this X server (its helper waits unseen): the plain C locale.
    std::unique_ptr<RunningGame> start(const std::string& disc) {
        return std::make_unique<RunningGame>(dir_.path(), std::vector<std::string>{"--no-launcher", "--disc", disc},
                                             std::vector<std::string>{"SDL_VIDEODRIVER=x11", "LC_ALL=C",
                                                                      screen_.display_env()});
    }
    // Answers the dialog and checks the start ended refused, of this kind.
    void answer_and_expect_refusal(RunningGame& game, const std::string& dialog, const char* kind) {
        ASSERT_TRUE(screen_.type(dialog, "Return"));
        ASSERT_TRUE(game.ended_within(120.0)) << game.output();
        const Tamarind::platform::ProcessResult ended = game.stop();
        EXPECT_EQ(ended.exit_code, 1) << game.output();
        const std::string report = Tamarind::test::read_file(dir_ / "psx_last_run_report.json");
        EXPECT_NE(report.find("\"exit_origin\": \"start_refused\""), std::string::npos) << report;
        EXPECT_NE(Tamarind::test::refusal_json_of(report).find(std::string("\"kind\": \"") + kind + "\""),
                  std::string::npos)
            << report;
        EXPECT_NE(game.output().find(std::string("tamarind: start refused (") + kind + ")\n"), std::string::npos)
            << game.output();
    }
    // Freeze dumps beside the program or in its diagnostics folder.
    int freeze_dumps() const {
        int n = 0;
        for (const fs::path& folder : {dir_.path(), dir_ / "diagnostics"}) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(folder, ec))
                n += e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0;
        }
        return n;
    }

    PrivateXScreen screen_{1024, 768};
    TempDir dir_;
};

// A file without a disc's file system is refused at once with the reason,
// as a disc of another game is: no warning that the run will try it anyway
// waits for OK first; the one dialog is the refusal's own.
TEST_F(StartDialogOnScreen, AFileThatIsNoDiscIsRefusedAtOnceWithItsReason) {
    std::string noise;
    for (uint32_t i = 0, x = 12345; i < 300000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    Tamarind::test::write_file(dir_ / "noise.bin", noise);
    auto game = start("noise.bin");
    const std::string dialog = screen_.find_window("Disc verification failed");
    ASSERT_FALSE(dialog.empty()) << "the run ended without a word on screen:\n" << game->output();
    answer_and_expect_refusal(*game, dialog, "wrong_disc");
    EXPECT_EQ(game->output().find("Disc Image Warning"), std::string::npos) << game->output();
    EXPECT_NE(game->output().find("Disc verification failed: It is not a PlayStation disc image this program can "
                                  "read: no PlayStation file system (ISO 9660) was found in it."),
              std::string::npos)
        << game->output();
}

// However the launcher is skipped (the option, the environment variable, or
// "Skip this screen next time" in settings.toml), a disc the start refuses
// is refused in a window the player sees, once, and the run ends when the
// player has read it.
TEST_F(StartDialogOnScreen, ADiscRefusedWithoutTheLauncherIsShownInAWindow) {
    std::string noise;
    for (uint32_t i = 0, x = 4242; i < 300000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    const struct {
        const char* name;
        std::vector<std::string> args, env;
        const char* settings;
    } ways[] = {
        {"--no-launcher", {"--no-launcher"}, {}, nullptr},
        {"PSX_NO_LAUNCHER", {}, {"PSX_NO_LAUNCHER=1"}, nullptr},
        {"skip_launcher in settings.toml", {}, {}, "[launcher]\nskip_launcher = true\n"},
    };
    const struct {
        const char* name;
        bool other_serial;
        const char* said;
    } discs[] = {
        {"a disc of another serial", true, "Disc verification failed: This disc is TEST-00001. This build needs "
                                           "SLUS-99999."},
        {"a file of random bytes", false, "no PlayStation file system (ISO 9660) was found in it"},
    };
    for (const auto& way : ways) {
        for (const auto& disc : discs) {
            SCOPED_TRACE(std::string(way.name) + ", " + disc.name);
            TempDir dir;
            Tamarind::test::install_test_game_folder(dir.path());
            if (disc.other_serial) {
                std::string game = Tamarind::test::read_file(dir / "game.toml");
                game.insert(game.find("[game]\n") + 7, "id = \"SLUS-99999\"\n");
                Tamarind::test::write_file(dir / "game.toml", game);
            }
            Tamarind::test::write_file(dir / "noise.bin", noise);
            if (way.settings) Tamarind::test::write_file(dir / "settings.toml", way.settings);
            std::vector<std::string> args = way.args;
            args.insert(args.end(), {"--disc", disc.other_serial ? Tamarind::test::native_boot_disc("hello").cue.string()
                                                                 : (dir / "noise.bin").string()});
            std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "LC_ALL=C", screen_.display_env()};
            env.insert(env.end(), way.env.begin(), way.env.end());
            RunningGame game(dir.path(), args, env);
            const std::string dialog = screen_.find_window("Disc verification failed");
            ASSERT_FALSE(dialog.empty()) << "the run ended without a word on screen:\n" << game.output();
            ASSERT_TRUE(screen_.type(dialog, "Return"));
            ASSERT_TRUE(game.ended_within(120.0)) << "a second dialog waits:\n" << game.output();
            EXPECT_EQ(game.stop().exit_code, 1) << game.output();
            EXPECT_NE(game.output().find(disc.said), std::string::npos) << game.output();
            EXPECT_NE(game.output().find("tamarind: start refused (wrong_disc)\n"), std::string::npos) << game.output();
            // The dialog's window is a launcher window too; the launcher's
            // own screen says where the saves are.
            EXPECT_EQ(game.output().find("[launcher] saves:"), std::string::npos) << "the launcher opened:\n" << game.output();
        }
    }
}

// A disc with a file system but no game on it is refused once the machine
// is built, with the watchdog running: the seconds the refusal waits for OK
// are no freeze, and no freeze dump is written.
TEST_F(StartDialogOnScreen, AMessageWaitingForOkIsNoFreeze) {
    std::string header_only(600 * 1024, '\0');
    header_only.replace(16 * 2048, 7, std::string("\x01" "CD001" "\x01", 7));
    Tamarind::test::write_file(dir_ / "header.iso", header_only);
    auto game = start("header.iso");
    const std::string reason = screen_.find_window("Disc Could Not Be Started");
    ASSERT_FALSE(reason.empty()) << "the run ended without a word on screen:\n" << game->output();
    // The watchdog judges a window of 2 s of its ticks: 4 s of them pass
    // with the message up.
    const fs::path heartbeat = dir_ / "psx_freeze_heartbeat.json";
    auto epoch = [&] {
        const nlohmann::json j = nlohmann::json::parse(Tamarind::test::read_file(heartbeat), nullptr, false);
        return j.is_object() ? j.value("wall_clock_epoch", 0ll) : 0ll;
    };
    long long first = 0;
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return (first = epoch()) > 0; }, 120.0, std::chrono::milliseconds(50))) << game->output();
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return epoch() >= first + 4; }, 120.0, std::chrono::milliseconds(50))) << game->output();
    EXPECT_EQ(freeze_dumps(), 0) << game->output();
    answer_and_expect_refusal(*game, reason, "disc_not_bootable");
    EXPECT_EQ(freeze_dumps(), 0) << game->output();
}

// The test folder's game.toml with another executable name.
std::string with_exe(const std::string& exe) {
    std::string text = Tamarind::test::minimal_game("", "bios_config = \"bios.toml\"");
    return text.replace(text.find("SLUS_999.99"), 11, exe);
}

// The damage a hand edit (or a cut copy) does to game.toml, with what the
// refusal must point at.
struct Damage {
    const char* name;
    std::string bytes;
    const char* where;
};

TEST_F(StartDialogOnScreen, ADamagedGameTomlIsExplainedInEveryWindowedStart) {
    PrivateXScreen& screen = screen_;
    std::string noise;
    for (uint32_t i = 0, x = 777; i < 300; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    const Damage kDamage[] = {
        {"cut", "[game]\nid = \"ab", "2 | id = \"ab"},
        {"empty", "", "missing [game]"},
        {"random", noise, "line 1"},
        {"latin1", "[game]\nname = \"caf\xE9\"\n", "line 2: byte 0xE9"},
        {"zeros", std::string(100, '\0'), "1 | "},
        {"duplicate key", "[game]\nid = \"x\"\nid = \"y\"\n", "3 | id = \"y\""},
        // An executable name that names no file (it once ended every start
        // asking for exabytes, before any window).
        {"empty exe", with_exe(""), "3 | exe = \"\""},
        {"folder exe", with_exe("bios"), "[game] exe \"bios\" names a folder, not a file"},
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

// Pixels of the box in the dark blue of the launcher's dialogs.
int dialog_blue_pixels(const Tamarind::test::ScreenShot& shot, const Tamarind::test::WindowBox& box) {
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
            const uint32_t c = shot.rgb(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            n += b >= r + 12 && b >= g + 8;
        }
    }
    return n;
}

// The running processes started from the program file exe: the program and
// the children it forked (they share its file). A process that has ended
// has no file.
std::vector<pid_t> processes_of(const fs::path& exe) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (fs::read_symlink(e.path() / "exe", ec) == exe && !ec) out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

// A dialog waiting for OK (the program's own window, or the desktop's
// message box, which a child of the program draws) goes with the program
// when the program is killed while it waits.
TEST_F(StartDialogOnScreen, AKilledProgramTakesItsWaitingDialogWithIt) {
    Tamarind::test::write_file(dir_ / "game.toml", "");
    RunningGame game(dir_.path(), {"--no-launcher"}, {"SDL_VIDEODRIVER=x11", "LC_ALL=C", screen_.display_env()});
    const std::string dialog = screen_.find_window("Configuration could not be read");
    ASSERT_FALSE(dialog.empty()) << game.output();
    const fs::path exe = fs::canonical(dir_ / "Ruckus_Zovirarodu");
    const std::vector<pid_t> running = processes_of(exe);
    ASSERT_GE(running.size(), 1u) << "the program";
    pid_t program = 0;
    for (pid_t pid : running) {
        const std::string stat = Tamarind::test::read_file("/proc/" + std::to_string(pid) + "/stat");
        const pid_t parent = static_cast<pid_t>(std::stol(stat.substr(stat.rfind(')') + 4)));
        if (std::find(running.begin(), running.end(), parent) == running.end()) program = pid;
    }
    ASSERT_NE(program, 0);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return processes_of(exe).empty(); }, 60.0,
                                           std::chrono::milliseconds(20)))
        << "a process of the program outlived it";
    EXPECT_EQ(game.stop().signal, SIGKILL);
    Tamarind::test::WindowBox box;
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return !screen_.window_box(dialog, &box); }, 60.0,
                                           std::chrono::milliseconds(20)))
        << "the dialog outlived the program";
}

}  // namespace

namespace {

// The start's dialogs before the game window are drawn by the program in a
// window of its own, with the launcher's font, not by the desktop's message
// box: that one draws with an X core font, and the one the X server hands
// it draws the square brackets of [program.image] and [recompiler] round.
TEST_F(StartDialogOnScreen, AStartDialogIsDrawnInTheProgramsOwnWindow) {
    Tamarind::test::write_file(dir_ / "game.toml", Tamarind::test::minimal_game());
    RunningGame game(dir_.path(), {"--no-launcher", "--disc", Tamarind::test::native_boot_disc("hello").cue.string()},
                     {"SDL_VIDEODRIVER=x11", "LC_ALL=C", screen_.display_env()});
    const std::string dialog = screen_.find_window("BIOS Profile Needed");
    ASSERT_FALSE(dialog.empty()) << "the run ended without a word on screen:\n" << game.output();
    EXPECT_EQ(processes_of(fs::canonical(dir_ / "Ruckus_Zovirarodu")).size(), 1u)
        << "a child of the program draws the dialog";
    Tamarind::test::WindowBox box;
    ASSERT_TRUE(screen_.window_box(dialog, &box));
    Tamarind::test::ScreenShot shot;
    EXPECT_TRUE(Tamarind::test::wait_until(
        [&] { return screen_.screenshot(&shot) && dialog_blue_pixels(shot, box) > box.w * box.h / 4; }, 120.0,
        std::chrono::milliseconds(100)))
        << "the dialog's window does not show the dialog";
    answer_and_expect_refusal(game, dialog, "no_bios");
}

}  // namespace
