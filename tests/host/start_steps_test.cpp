// The start steps between the checks and the guest, seen in a real headless
// run of the game program on the native-boot test disc: the player's
// settings at start (a Vulkan request, a broken settings file set aside),
// the renderer choice, the video start-up options read from the environment
// and the disc speed of game.toml.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

Tamarind::test::GameRun run_one_frame(const fs::path& dir, const std::vector<std::string>& env = {}) {
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    return Tamarind::test::run_game_program(dir, {"--headless", "--disc", disc, "--exit-at-frame", "1"}, env);
}

bool has_line(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(StartSteps, SettingsRendererVideoOptionsAndDiscSpeedReachTheMachine) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(), "[runtime]\ndisc_speed = \"2x\"\n");
    write_file(dir / "settings.toml", "[video]\nrenderer = \"vulkan\"\n");
    const Tamarind::test::GameRun r = run_one_frame(dir.path(), {"PSX_INTERNAL_RESOLUTION=1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "tamarind: settings requested Vulkan, but this game does not offer Vulkan in the "
                                "launcher; using OpenGL."))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "tamarind: renderer backend requested: software (headless)")) << r.out;
    EXPECT_TRUE(has_line(r.out, "tamarind: PSX_INTERNAL_RESOLUTION=1 not understood (native, 720p, 1080p, 1440p, "
                                "4k, 5k, 8k, display, or lines)"))
        << r.out;
    EXPECT_NE(r.out.find("tamarind: disc speed divisor=2 (applied post-BIOS, instant budget "), std::string::npos)
        << r.out;
}

TEST(StartSteps, ABrokenSettingsFileIsSetAsideAndTheRunGoesOn) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write_file(dir / "settings.toml", "[video\nrenderer = = \"opengl\"\n");
    write_file(dir / "settings.toml.bad", "an older broken file\n");
    const Tamarind::test::GameRun r = run_one_frame(dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir / "settings.toml.bad"), "[video\nrenderer = = \"opengl\"\n") << "the old .bad replaced";
    const std::string warning =
        "Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it were ignored this run "
        "(renderer, BIOS/disc paths, everything).\n\nThe broken file was preserved as:\n" +
        (dir / "settings.toml.bad").string() +
        "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a fresh "
        "settings.toml will be written).";
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.out, "tamarind: renderer backend requested: software (headless)")) << r.out;
}

}  // namespace
