// The launcher's entry with its real window on the X display (the suite runs
// under xvfb-run): an automation script sizes the window, takes a picture and
// ends the run, which comes back as "no play" with the size remembered.
#include "launcher/model/c_api.h"
#include "launcher/ui/entry.h"
#include "launcher/ui/platform.h"
#include "launcher/model/setup_files.h"

#include "support/golden_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using Tamarind::test::read_file;
using Tamarind::test::TempDir;

TEST(LauncherEntryWindow, ScriptedRunEndsTheWindow) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
    TempDir dir;
    launcher_setup_files_set_program_folder(dir.path().string().c_str());
    const std::string shot = (dir / "entry.png").string();
    // A few frames first: the growing panels settle before the picture.
    const std::string script = "size:900x700;wait:12;shot:" + shot + ";quit";
    setenv("DUD_SCRIPT", script.c_str(), 1);
    setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
    unsetenv("RECOMP_NETPLAY_LAUNCH");
    const std::string config = (dir / "config.ini").string();
    const std::string keybinds = (dir / "keybinds.ini").string();
    RecompLauncherCGameInfo info{};
    info.title = "Ruckus";
    info.platform_name = "PLAYSTATION";
    info.platform_key = "psx";
    info.config_path = config.c_str();
    info.keybinds_path = keybinds.c_str();
    RecompLauncherCSettings settings{};
    settings.volume = 64;
    char out[1024] = "unchanged";
    testing::internal::CaptureStderr();
    const int result =
        recomp_launcher_run_window("Ruckus - Launcher", &settings, &info, nullptr, nullptr, out, sizeof out);
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("DUD_SCRIPT");
    unsetenv("DUD_FORCE_USABLE_BOUNDS");
    launcher_setup_files_set_program_folder(nullptr);
    EXPECT_EQ(result, 1) << log;
    EXPECT_EQ(settings.volume, 64);
    EXPECT_NE(log.find("[dbg] shot -> " + shot + " (900x700)"), std::string::npos) << log;
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(shot.c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 700);
    // The frame loop draws the shell over the model: header, empty body, footer.
    if (w == 900 && h == 700)
        Tamarind::test::expect_rgba_matches_golden(rgba, w, h, "tests/launcher/ui/expected/entry_shell_900x700.png");
    launcher_image_free(rgba);
    // The binding stores loaded beside the host's files before the first frame.
    EXPECT_NE(read_file(keybinds).find("[player5]\n"), std::string::npos);
    EXPECT_NE(read_file(dir / "input.ini").find("[mapping]\n"), std::string::npos);
    // The script set the window's size, the player did not: it is not remembered.
    EXPECT_FALSE(std::filesystem::exists(dir / "launcher-window.ini"));
}
