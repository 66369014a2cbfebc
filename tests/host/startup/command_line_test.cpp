#include "host/startup/command_line.h"
#include "runtime/core/switches.h"

#include "host/startup/start_flags.h"
#include "state/session_services.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

TEST_F(CommandLineTest, ValuesAndUnknownWords) {
    testing::internal::CaptureStderr();
    CommandLine cli = parse({"--renderer", "metal", "--debug-port", "abc", "--window-title", "T", "--unknown"});
    // Nothing is refused, but a word that changes nothing is named.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: ignoring --renderer metal (software, opengl or vulkan)\n"
              "tamarind: ignoring unknown option --unknown (--help lists the options)\n");
    EXPECT_EQ(cli.renderer, -1) << "an unknown renderer name is consumed and changes nothing";
    EXPECT_FALSE(cli.bios_selected) << "nor is it taken as a positional argument";
    EXPECT_EQ(cli.debug_port, 0) << "text that is not a number reads as 0";
    EXPECT_EQ(cli.window_title, "T");
    EXPECT_EQ(parse({"--renderer", "vulkan"}).renderer, 2);
    EXPECT_EQ(parse({"--renderer", "software"}).renderer, 0);
}

TEST_F(CommandLineTest, OptionWithoutItsValueIsIgnored) {
    testing::internal::CaptureStderr();
    CommandLine cli = parse({"--netplay-query"});
    EXPECT_FALSE(cli.launcher_requested);
    cli = parse({"--netplay-query", "x"});
    EXPECT_TRUE(cli.launcher_requested);
    cli = parse({"--disc"});
    EXPECT_FALSE(cli.disc_given);
    // The capture reader names its own options.
    parse({"--exit-at-frame"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: ignoring --netplay-query: it needs a value (TEXT)\n"
              "tamarind: ignoring --disc: it needs a value (PATH)\n"
              "tamarind capture: --exit-at-frame needs a value\n");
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
              "tamarind: ignoring unexpected positional argument after BIOS selection: v\n"
              "tamarind capture: --capture-out needs a value\n");
    EXPECT_FALSE(cli.capture_requested);
    EXPECT_EQ(cli.bios_path, "64x10") << "a refused option's value goes on as a positional argument";
    cli = parse({"--capture-size", "640x480"});
    EXPECT_TRUE(cli.capture_requested);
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
