// The command line as a player types it, through the real program: --help
// lists the options and touches nothing, a mistyped option or a bad value is
// refused before anything starts, the renderer option wins over settings.toml in a windowed run
// and the log says once which renderer draws, and without a display the
// start is refused at once instead of waiting behind a window nobody sees.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::GameRun;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

const fs::path& hello_disc() { return Tamarind::test::native_boot_disc("hello").cue; }

std::set<std::string> folder_listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
    return names;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class HelpOption : public testing::TestWithParam<const char*> {};

TEST_P(HelpOption, ListsEveryOptionOnALineAndTouchesNothing) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const std::set<std::string> before = folder_listing(dir.path());
    // No display either: help never opens a window.
    const GameRun r = Tamarind::test::run_game_program(dir.path(), {"--disc", hello_disc().string(), GetParam()},
                                                       {"SDL_VIDEODRIVER="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder_listing(dir.path()), before) << "no file written";
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Usage: ", 0), 0u) << r.out;
    // Every option the program reads, each at the head of its own line.
    for (const char* option :
         {"--replay", "--replay-verdict", "--replay-fast", "--bios", "--game", "--disc", "--debug-port",
          "--memcard-dir", "--renderer", "--window-title", "--netplay-query", "--launcher-disc-check", "--launcher",
          "--no-launcher", "--game-mode", "--no-game-mode", "--headless-opengl", "--headless", "--hidden-window",
          "--capture-out", "--capture-size", "--capture-from", "--capture-to", "--capture-every", "--capture-format",
          "--capture-wav", "--input-script", "--load-state", "--exit-at-frame", "--netplay", "--net-slot",
          "--net-input-player", "--net-bind", "--net-peer", "--net-delay", "--net-session-id", "--audit-mod-plugins",
          "--setup-selfcheck", "--help", "--version"}) {
        size_t heads = 0;
        for (const std::string& line : lines) {
            const std::string head = "  " + std::string(option);
            heads += line.rfind(head, 0) == 0 && (line.size() == head.size() || line[head.size()] == ' ');
        }
        EXPECT_EQ(heads, 1u) << option << "\n" << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Player, HelpOption, testing::Values("--help", "-h"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[1] == '-' ? "long" : "short");
                         });

// --version names the release and the build in one line, before anything
// else runs: no display is needed and no file is written.
TEST(CommandLineRun, VersionNamesTheReleaseAndTheBuildAndTouchesNothing) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const std::set<std::string> before = folder_listing(dir.path());
    const GameRun r = Tamarind::test::run_game_program(dir.path(), {"--disc", hello_disc().string(), "--version"},
                                                       {"SDL_VIDEODRIVER="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(folder_listing(dir.path()), before) << "no file written";
    const std::string head = "Ruckus_Zovirarodu 0.1.0 (ENHANCED build, generated sources ";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_EQ(r.out.size(), head.size() + 12 + 2) << "twelve digits of the identity, \")\" and a line end: " << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 2), ")\n") << r.out;
}

// The plugin audit wins over every other option: asked with the help or
// the version, it still runs and answers for itself.
TEST(CommandLineRun, ThePluginAuditWinsOverHelpAndVersion) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    for (const char* other : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(other);
        const GameRun r = Tamarind::test::run_game_program(dir.path(), {"--audit-mod-plugins", other},
                                                           {"SDL_VIDEODRIVER="});
        EXPECT_EQ(r.status, 1) << "no folder to audit, or \"-h\" taken for one that is not there, fails\n" << r.out << r.err;
        EXPECT_NE(r.out.find("mod plugin audit: FAIL\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Usage: "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Ruckus_Zovirarodu "), std::string::npos) << r.out;
    }
}

// A mistyped option or a value the program cannot take ends the run at
// once with status 2, each named, before a window, a game or a listening
// port: a run that would go on for ever, end at once or listen on another
// port than the one asked for is never started.
TEST(CommandLineRun, MistypedOptionsAndBadValuesAreRefusedBeforeAnythingStarts) {
    const struct {
        std::vector<std::string> args;
        const char* line;
    } kCases[] = {
        {{"--fullscren"}, "tamarind: unknown option --fullscren\n"},
        {{"-v"}, "tamarind: unknown option -v\n"},
        {{"-V"}, "tamarind: unknown option -V\n"},
        {{"--renderer", "sofware"}, "tamarind: bad --renderer 'sofware' (software, opengl or vulkan)\n"},
        {{"--debug-port"}, "tamarind: --debug-port needs a value (N)\n"},
        {{"--debug-port", "99999"}, "tamarind: bad --debug-port '99999' (out of range: 0 to 65535)\n"},
        {{"--debug-port", "-1"}, "tamarind: bad --debug-port '-1' (out of range: 0 to 65535)\n"},
        {{"--exit-at-frame", "-1"},
         "tamarind capture: bad --exit-at-frame '-1' (out of range: 0 to 9223372036854775807)\n"},
        {{"--exit-at-frame", "123456789012345678901234567890"},
         "tamarind capture: bad --exit-at-frame '123456789012345678901234567890' (out of range: 0 to "
         "9223372036854775807)\n"},
        {{"--exit-at-frame", "abc"}, "tamarind capture: bad --exit-at-frame 'abc' (not a whole number)\n"},
        {{"--net-delay", "many"}, "tamarind: bad --net-delay 'many' (not a whole number)\n"},
        {{"--bios", "absent.bin"}, "tamarind: bad --bios 'absent.bin' (could not be opened: No such file or directory)\n"},
        {{"--bios", "bios"}, "tamarind: bad --bios 'bios' (is a folder, not a file)\n"},
    };
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    fs::create_directories(dir / "bios");
    const std::set<std::string> before = folder_listing(dir.path());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> args = {"--headless", "--disc", hello_disc().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const GameRun r = Tamarind::test::run_game_program(dir.path(), args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("tamarind: nothing was started: the command line has the mistakes named above (--help "
                             "lists the options)\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("hello from the guest"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("debug server LISTENING"), std::string::npos) << r.out;
        std::set<std::string> after = folder_listing(dir.path());
        after.erase("psx_last_run_report.json");
        EXPECT_EQ(after, before) << "nothing but the run report is written";
    }
}

// SDL finds no display (nothing in DISPLAY, no driver named) and would fall
// back to windows nobody sees: the launcher and a direct start refuse at
// once, as a window that cannot be opened does; a compile worker started
// for the game's code cache is joined before the program ends.
TEST(CommandLineRun, WithoutADisplayTheStartIsRefusedAtOnce) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* game_tail;
    } cases[] = {
        {"launcher", {}, ""},
        {"direct start", {"--no-launcher", "--disc", hello_disc().string()}, ""},
        {"launcher with the code cache", {}, "[runtime]\noverlay_cache = true\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path(), c.game_tail);
        const GameRun r = Tamarind::test::run_game_program(dir.path(), c.args, {"SDL_VIDEODRIVER="});
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("SDL_Init failed: no display found (DISPLAY and WAYLAND_DISPLAY are not set)\n"),
                  std::string::npos)
            << c.name << "\n" << r.err;
        // No library's own error line about its runtime folder comes before
        // the reason (the test's environment has no XDG_RUNTIME_DIR).
        EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(Tamarind::test::refusal_json_of(r.report),
                  Tamarind::test::refusal_record("video_init", "Game window could not be opened",
                                                 "The video system could not be started, so the game cannot start."
                                                 "\n\nSDL_Init: no display was found to show the window on (DISPLAY "
                                                 "and WAYLAND_DISPLAY are not set)."))
            << c.name;
        EXPECT_EQ(r.out.find("hello from the guest"), std::string::npos) << c.name;
    }
}

// A display that is named but cannot be opened is named in the refusal, not
// reported as missing.
TEST(CommandLineRun, ADisplayThatCannotBeOpenedIsNamed) {
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4071")) << "display :4071 must not exist for this case";
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const GameRun r = Tamarind::test::run_game_program(dir.path(), {"--no-launcher", "--disc", hello_disc().string()},
                                                       {"SDL_VIDEODRIVER=", "DISPLAY=:4071"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("SDL_Init failed: no display found (the display DISPLAY=:4071 could not be opened)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
    EXPECT_NE(Tamarind::test::refusal_json_of(r.report).find("(the display DISPLAY=:4071 could not be opened)."),
              std::string::npos)
        << r.report;
}

// A capture renders with OpenGL whatever the command line asked, and says so.
TEST(CommandLineRun, ACaptureSaysItSetsTheRendererAside) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--renderer", "software", "--disc", hello_disc().string(), "--exit-at-frame", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: renderer = opengl for the capture (software set aside)\n"), std::string::npos)
        << r.out;
}

// A capture draws and paces on the emulation thread alone: the player's
// render thread (and present thread) from settings.toml is set aside with
// the renderer, so the run never tries to start one.
TEST(CommandLineRun, ACaptureSetsThePlayersRenderThreadAside) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write_file(dir / "settings.toml", "[video]\nrender_thread = true\npresent_thread = true\nvsync = \"on\"\n");
    const GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--disc", hello_disc().string(), "--capture-out", "frames", "--exit-at-frame", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind capture: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("render thread"), std::string::npos) << r.out;
    // The same settings outside a capture do ask for the render thread.
    const GameRun plain =
        Tamarind::test::run_game_program(dir.path(), {"--headless", "--disc", hello_disc().string()});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_NE(plain.out.find("tamarind: render thread requested but not started"), std::string::npos) << plain.out;
}

struct RendererCase {
    const char* name;
    std::vector<std::string> args;
    const char* settings;  // settings.toml [video] renderer, or null
    bool opengl;
};

class WindowedRenderer : public testing::TestWithParam<RendererCase> {};

// A windowed run (no capture): the command line wins over settings.toml,
// which wins over the default; OpenGL is chosen before the GPU is reset and
// the log names the renderer once, never a fall-back that did not happen.
TEST_P(WindowedRenderer, TheChosenRendererDrawsAndTheLogSaysSoOnce) {
    const std::vector<std::string> env = Tamarind::test::x_display_env();
    if (env.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    const RendererCase& c = GetParam();
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    if (c.settings) write_file(dir / "settings.toml", std::string("[video]\nrenderer = \"") + c.settings + "\"\n");
    std::vector<std::string> args = {"--no-launcher", "--disc", hello_disc().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const GameRun r = Tamarind::test::run_game_program(dir.path(), args, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("exit 3"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("requested but unavailable"), std::string::npos) << r.out;
    const size_t window = r.out.find("tamarind: window: requested fullscreen=0");
    ASSERT_NE(window, std::string::npos) << r.out;
    const size_t flags_at = r.out.find("sdl_flags=0x", window) + 12;
    const unsigned long flags = std::strtoul(r.out.c_str() + flags_at, nullptr, 16);
    if (c.opengl) {
        EXPECT_EQ(count_of(r.out, "tamarind: renderer = opengl (opengl)\n"), 1u) << r.out;
        EXPECT_LT(r.out.find("tamarind: renderer = opengl (opengl)\n"),
                  r.out.find("tamarind: renderer backend requested: opengl\n"))
            << r.out;
        EXPECT_NE(flags & 0x2u, 0u) << "an OpenGL window";
        EXPECT_NE(r.err.find("tamarind: GL GPU pipeline ready"), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.out.find("renderer = opengl"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("tamarind: renderer backend requested: software\n"), std::string::npos) << r.out;
        EXPECT_EQ(flags & 0x2u, 0u) << "no OpenGL window";
        EXPECT_EQ(r.err.find("GL GPU pipeline"), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Player, WindowedRenderer,
    testing::Values(RendererCase{"default", {}, nullptr, true},
                    RendererCase{"command_line_software", {"--renderer", "software"}, nullptr, false},
                    RendererCase{"command_line_over_settings", {"--renderer", "opengl"}, "software", true},
                    RendererCase{"command_line_software_over_settings", {"--renderer", "software"}, "opengl", false},
                    RendererCase{"settings_software", {}, "software", false}),
    [](const testing::TestParamInfo<RendererCase>& info) { return std::string(info.param.name); });

// A word the GPU's drawing port cannot take as a command ends the run in the
// real program with its reason; a one-word command that does nothing lets
// the program go on to its end.
TEST(CommandLineRun, AGpuCommandWordThatIsNoCommandEndsTheRunWithItsReason) {
    const struct {
        const char* word;
        int status;
        const char* said;
    } cases[] = {
        {"0x1F000000", 1, "FATAL: GPU GP0 unimplemented command 0x1F (word 0x1F000000)"},
        {"0xF3001234", 1, "FATAL: GPU GP0 unknown command 0xF3 (word 0xF3001234)"},
        {"0xE7000000", 0, "gp0 word taken"},
        {"0xFF000000", 0, "gp0 word taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        const fs::path& disc = Tamarind::test::native_boot_disc("hello", {std::string("GP0_WORD=") + c.word}).cue;
        const GameRun r = Tamarind::test::run_game_program(dir.path(), {"--headless", "--disc", disc.string()});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.out.find("gp0 word taken"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
