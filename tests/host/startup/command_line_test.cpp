#include "host/startup/command_line.h"
#include "runtime/core/switches.h"

#include "host/startup/start_flags.h"
#include "state/session_services.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        g_headless = g_headless_opengl = g_hidden_window = 0;
        s_start_interactive = false;
        psx_capture_reset_for_test();
        psx_switch_set(PSX_SW_HEADLESS, nullptr);
        psx_switch_set(PSX_SW_HIDDEN_WINDOW, nullptr);
        psx_switch_set(PSX_SW_NO_LAUNCHER, nullptr);
        psx_netplay_config_defaults(&netplay);
    }
    void TearDown() override { SetUp(); }

    CommandLine parse(std::vector<std::string> args) {
        args.insert(args.begin(), "game");
        text = args;
        argv.clear();
        for (std::string& s : text) argv.push_back(s.data());
        CommandLine cli;
        command_line_main_pass(static_cast<int>(argv.size()), argv.data(), cli, netplay);
        return cli;
    }

    PsxNetplayConfig netplay{};
    std::vector<std::string> text;
    std::vector<char*> argv;
};

TEST_F(CommandLineTest, DefaultsWithoutArguments) {
    CommandLine cli = parse({});
    EXPECT_EQ(cli.bios_path, "bios/Zovirarodu.BIN");
    EXPECT_FALSE(cli.bios_selected);
    EXPECT_EQ(cli.renderer, -1);
    EXPECT_EQ(cli.debug_port, -1);
    EXPECT_EQ(cli.game_mode, -1);
    EXPECT_FALSE(cli.disc_given);
}

TEST_F(CommandLineTest, PathSplitAtBlanksIsRebuiltWhenItExists) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    write_file(dir / "my bios dump v2.bin", "x");
    CommandLine cli = parse({"--bios", "my", "bios", "dump", "v2.bin", "--disc", "d.cue"});
    EXPECT_EQ(cli.bios_path, "my bios dump v2.bin");
    EXPECT_TRUE(cli.bios_selected);
    EXPECT_EQ(cli.disc, "d.cue") << "the pass continues after the last joined argument";
}

TEST_F(CommandLineTest, MissingPathIsTheNextArgumentAlone) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    CommandLine cli = parse({"--bios", "absent.bin", "--game", "g.toml"});
    EXPECT_EQ(cli.bios_path, "absent.bin");
    EXPECT_TRUE(cli.game_config_given);
    EXPECT_EQ(cli.game_config, "g.toml");
}

TEST_F(CommandLineTest, APathValueTakesTheNextArgumentAndJoinsOnlyUpToTheNextOption) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // The value's first argument is taken even when it looks like an option.
    CommandLine cli = parse({"--disc", "--game", "g.toml"});
    EXPECT_EQ(cli.disc, "--game");
    EXPECT_FALSE(cli.game_config_given);
    EXPECT_EQ(cli.bios_path, "g.toml") << "the pass goes on after the value";
    // A join never takes in the next option, even when the longer name exists.
    write_file(dir / "a b", "x");
    write_file(dir / "a b --window-title t", "x");
    cli = parse({"--disc", "a", "b", "--window-title", "t"});
    EXPECT_EQ(cli.disc, "a b");
    EXPECT_TRUE(cli.window_title_given);
    EXPECT_EQ(cli.window_title, "t");
}

TEST_F(CommandLineTest, PositionalArguments) {
    testing::internal::CaptureStderr();
    CommandLine cli = parse({"first.bin", "second.bin"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cli.bios_path, "first.bin");
    EXPECT_EQ(err, "tamarind: ignoring unexpected positional argument after BIOS selection: second.bin\n");

    testing::internal::CaptureStderr();
    cli = parse({"--bios", "x.bin", "y.bin"});
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cli.bios_path, "x.bin");
    EXPECT_EQ(err, "tamarind: ignoring unexpected positional argument after BIOS selection: y.bin\n");
}

TEST_F(CommandLineTest, UnknownOptionsAndBadValuesAreRefusedEachByName) {
    testing::internal::CaptureStderr();
    CommandLine cli = parse({"--renderer", "metal", "--debug-port", "abc", "--window-title", "T", "--unknown", "-v"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: bad --renderer 'metal' (software, opengl or vulkan)\n"
              "tamarind: bad --debug-port 'abc' (not a whole number)\n"
              "tamarind: unknown option --unknown\n"
              "tamarind: unknown option -v\n");
    EXPECT_TRUE(cli.refused);
    EXPECT_EQ(cli.renderer, -1);
    EXPECT_FALSE(cli.bios_selected) << "a refused value is not taken as a positional argument";
    EXPECT_EQ(cli.debug_port, -1) << "a refused port is not used";
    EXPECT_EQ(cli.window_title, "T");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parse({"--renderer", "vulkan", "--window-title", "-x"}).refused);
    EXPECT_EQ(parse({"--renderer", "vulkan"}).renderer, 2);
    EXPECT_EQ(parse({"--renderer", "software"}).renderer, 0);
    // Read before the main pass; known, so never refused here.
    EXPECT_FALSE(parse({"--setup-selfcheck", "--audit-mod-plugins", "--help", "-h", "--version"}).refused);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Every numeric option goes through one reader: C locale, whole text,
// its range; the edges are taken, one past them is refused.
TEST_F(CommandLineTest, NumericOptionsTakeTheirRangeAndRefuseTheRest) {
    const struct {
        const char* option;
        const char* value;
        const char* error;  // nullptr: taken
    } kCases[] = {
        {"--debug-port", "0", nullptr},
        {"--debug-port", "65535", nullptr},
        {"--debug-port", "99999", "tamarind: bad --debug-port '99999' (out of range: 0 to 65535)\n"},
        {"--debug-port", "-1", "tamarind: bad --debug-port '-1' (out of range: 0 to 65535)\n"},
        {"--debug-port", " 80", "tamarind: bad --debug-port ' 80' (not a whole number)\n"},
        {"--debug-port", "+80", "tamarind: bad --debug-port '+80' (not a whole number)\n"},
        {"--debug-port", "80x", "tamarind: bad --debug-port '80x' (not a whole number)\n"},
        {"--debug-port", "0x50", "tamarind: bad --debug-port '0x50' (not a whole number)\n"},
        {"--debug-port", "", "tamarind: bad --debug-port '' (not a whole number)\n"},
        {"--net-slot", "4", nullptr},
        {"--net-slot", "5", "tamarind: bad --net-slot '5' (out of range: 0 to 4)\n"},
        {"--net-input-player", "-1", nullptr},
        {"--net-input-player", "-2", "tamarind: bad --net-input-player '-2' (out of range: -1 to 4)\n"},
        {"--net-delay", "20", nullptr},
        {"--net-delay", "1", "tamarind: bad --net-delay '1' (out of range: 2 to 20)\n"},
        {"--net-session-id", "4294967295", nullptr},
        {"--net-session-id", "4294967296", "tamarind: bad --net-session-id '4294967296' (out of range: 0 to 4294967295)\n"},
        {"--net-session-id", "-1", "tamarind: bad --net-session-id '-1' (out of range: 0 to 4294967295)\n"},
        {"--exit-at-frame", "9223372036854775807", nullptr},
        {"--exit-at-frame", "-1", "tamarind capture: bad --exit-at-frame '-1' (out of range: 0 to 9223372036854775807)\n"},
        {"--exit-at-frame", "123456789012345678901234567890",
         "tamarind capture: bad --exit-at-frame '123456789012345678901234567890' (out of range: 0 to "
         "9223372036854775807)\n"},
        {"--exit-at-frame", "abc", "tamarind capture: bad --exit-at-frame 'abc' (not a whole number)\n"},
        {"--capture-from", "1.5", "tamarind capture: bad --capture-from '1.5' (not a whole number)\n"},
        {"--capture-to", "1e3", "tamarind capture: bad --capture-to '1e3' (not a whole number)\n"},
        {"--capture-every", "0", nullptr},
        {"--capture-every", "-2", "tamarind capture: bad --capture-every '-2' (out of range: 0 to 9223372036854775807)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.option) + " '" + c.value + "'");
        psx_capture_reset_for_test();
        psx_netplay_config_defaults(&netplay);
        testing::internal::CaptureStderr();
        CommandLine cli = parse({c.option, c.value, "--headless"});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error ? c.error : "");
        EXPECT_EQ(cli.refused, c.error != nullptr);
        EXPECT_FALSE(cli.bios_selected) << "the value is read with its option, never as a BIOS";
        EXPECT_EQ(g_headless, 1) << "the pass goes on after the value";
        g_headless = 0;
    }
    // A taken value is the number given.
    EXPECT_EQ(parse({"--debug-port", "65535"}).debug_port, 65535);
    parse({"--net-session-id", "4000000000", "--net-delay", "7", "--net-input-player", "-1"});
    EXPECT_EQ(netplay.session_id, 4000000000u);
    EXPECT_EQ(netplay.input_delay, 7);
    EXPECT_EQ(netplay.input_player, -1);
}

TEST_F(CommandLineTest, AnOptionWithoutItsValueIsRefused) {
    testing::internal::CaptureStderr();
    CommandLine cli = parse({"--netplay-query"});
    EXPECT_FALSE(cli.launcher_requested);
    EXPECT_TRUE(cli.refused);
    cli = parse({"--netplay-query", "x"});
    EXPECT_TRUE(cli.launcher_requested);
    EXPECT_FALSE(cli.refused);
    cli = parse({"--disc"});
    EXPECT_FALSE(cli.disc_given);
    EXPECT_TRUE(cli.refused);
    // The capture reader names its own options.
    EXPECT_TRUE(parse({"--exit-at-frame"}).refused);
    EXPECT_TRUE(parse({"--net-slot"}).refused);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: --netplay-query needs a value (TEXT)\n"
              "tamarind: --disc needs a value (PATH)\n"
              "tamarind capture: --exit-at-frame needs a value\n"
              "tamarind: --net-slot needs a value (N)\n");
}

// A BIOS the command line names must be a file that can be read; one that
// is missing or a folder is refused, never passed over for another image.
TEST_F(CommandLineTest, ABiosThatIsNoReadableFileIsRefused) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    write_file(dir / "bios.bin", "x");
    std::filesystem::create_directories(dir / "folder");
    const std::string argv0 = (dir / "game").string();
    const struct {
        std::vector<std::string> args;
        const char* error;
    } kCases[] = {
        {{"--bios", "bios.bin"}, nullptr},
        {{"bios.bin"}, nullptr},
        {{}, nullptr},
        {{"--bios", "absent.bin"}, "tamarind: bad --bios 'absent.bin' (could not be opened: No such file or directory)\n"},
        {{"--bios", "folder"}, "tamarind: bad --bios 'folder' (is a folder, not a file)\n"},
        {{"absent.bin"}, "tamarind: bad BIOS 'absent.bin' (could not be opened: No such file or directory)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        CommandLine cli = parse(c.args);
        testing::internal::CaptureStderr();
        EXPECT_EQ(command_line_check_bios(cli, argv0.c_str()), c.error == nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error ? c.error : "");
        EXPECT_EQ(cli.refused, c.error != nullptr);
    }
}

TEST_F(CommandLineTest, HeadlessDisablesLauncherAndInteraction) {
    CommandLine cli = parse({"--headless"});
    command_line_after_pass(cli);
    EXPECT_EQ(g_headless, 1);
    EXPECT_TRUE(cli.no_launcher);
    EXPECT_FALSE(s_start_interactive);
}

TEST_F(CommandLineTest, InteractiveRules) {
    EXPECT_TRUE(start_is_interactive(false, false, false));
    EXPECT_TRUE(start_is_interactive(true, true, true)) << "a requested launcher wins";
    EXPECT_FALSE(start_is_interactive(false, true, false));
    EXPECT_FALSE(start_is_interactive(false, false, true));
    psx_switch_set(PSX_SW_NO_LAUNCHER, "0");
    EXPECT_FALSE(start_is_interactive(false, false, false)) << "any value counts, even 0";
    g_hidden_window = 1;
    EXPECT_FALSE(start_is_interactive(true, false, false));
}

TEST_F(CommandLineTest, CaptureHidesTheWindowAndForcesOpenGL) {
    CommandLine cli = parse({"--renderer", "software", "--capture-out", "frames"});
    command_line_after_pass(cli);
    EXPECT_TRUE(cli.capture_requested);
    EXPECT_TRUE(cli.no_launcher);
    EXPECT_EQ(g_hidden_window, 1);
    EXPECT_EQ(cli.renderer, 0) << "the override to OpenGL happens when overrides are applied";
    CommandLine plain = parse({});
    plain.capture_requested = true;
    command_line_after_pass(plain);
    EXPECT_EQ(plain.renderer, 1);
}

TEST_F(CommandLineTest, CaptureOptionMessages) {
    testing::internal::CaptureStderr();
    CommandLine cli = parse({"--capture-size", "64x10", "--capture-frobs", "v", "--capture-out"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "tamarind capture: bad --capture-size '64x10' (want WxH)\n"
              "tamarind capture: unknown option --capture-frobs\n"
              "tamarind capture: --capture-out needs a value\n");
    EXPECT_TRUE(cli.refused);
    EXPECT_FALSE(cli.capture_requested);
    EXPECT_FALSE(cli.bios_selected) << "a refused option's value is not read again as a positional argument";
    // A name the reader does not know is called unknown even as the last
    // argument: adding a value to it would not make it an option.
    testing::internal::CaptureStderr();
    cli = parse({"--capture-frobs"});
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tamarind capture: unknown option --capture-frobs\n");
    EXPECT_TRUE(cli.refused);
    cli = parse({"--capture-size", "640x480"});
    EXPECT_TRUE(cli.capture_requested);
    EXPECT_FALSE(cli.refused);
    int w = 0, h = 0;
    psx_capture_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(CommandLineTest, NetplayOptionsEnableNetplay) {
    CommandLine cli = parse({"--net-slot", "2", "--net-bind", std::string(80, 'b'), "--net-session-id", "4000000000"});
    (void)cli;
    EXPECT_EQ(netplay.enabled, 1);
    EXPECT_EQ(netplay.slot, 2);
    EXPECT_EQ(std::string(netplay.bind), std::string(63, 'b'));
    EXPECT_EQ(netplay.session_id, 4000000000u);
}

TEST_F(CommandLineTest, EnvironmentAfterThePass) {
    psx_switch_set(PSX_SW_HEADLESS, "0");
    CommandLine cli = parse({});
    command_line_after_pass(cli);
    EXPECT_EQ(g_headless, 0) << "a value beginning with 0 is off";
    psx_switch_set(PSX_SW_HEADLESS, "yes");
    psx_switch_set(PSX_SW_HIDDEN_WINDOW, "1");
    command_line_after_pass(cli);
    EXPECT_EQ(g_headless, 1);
    EXPECT_EQ(g_hidden_window, 1);
    EXPECT_TRUE(cli.no_launcher);
}

TEST_F(CommandLineTest, AuditIndex) {
    parse({"--launcher", "--audit-mod-plugins", "a"});
    EXPECT_EQ(command_line_audit_index(static_cast<int>(argv.size()), argv.data()), 2);
    parse({"--launcher"});
    EXPECT_EQ(command_line_audit_index(static_cast<int>(argv.size()), argv.data()), -1);
}

}  // namespace
