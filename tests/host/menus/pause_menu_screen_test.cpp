// The pause menu as a player sees it, on an X screen of the test's own: the
// real program shows a picture the guest drew once (a red field with a green
// square in its top-left corner); the OpenLauncher key opens the pause menu,
// and with either renderer the menu's dark backdrop covers the whole window
// around its panel. Every verdict waits for what the screen shows, with a
// long deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait.h"
#include "support/x_screen.h"

using Tamarind::test::PrivateXScreen;
using Tamarind::test::RunningGame;
using Tamarind::test::ScreenShot;
using Tamarind::test::TempDir;
using Tamarind::test::WindowBox;

namespace {

constexpr double kDeadline = 120.0;
const char kTitle[] = "Pause Menu Test";

int red(uint32_t rgb) { return int(rgb >> 16 & 255); }
int green(uint32_t rgb) { return int(rgb >> 8 & 255); }
int blue(uint32_t rgb) { return int(rgb & 255); }

// The menu's dark blue-grey backdrop (#10151C, under the menu's own dimming):
// no trace of the red field at a point the panel does not cover (the
// window's left edge, a third of the way down).
bool shows_backdrop(const ScreenShot& shot, const WindowBox& w, std::string* why) {
    const int x = w.x + 8, y = w.y + w.h / 3;
    const uint32_t got = shot.rgb(x, y);
    char text[120];
    std::snprintf(text, sizeof text, "(%d, %d) is #%06X in the %dx%d window at %d,%d", x, y, got, w.w, w.h, w.x, w.y);
    *why = text;
    return red(got) < 48 && green(got) < 48 && blue(got) < 48 && red(got) <= green(got) && green(got) <= blue(got) &&
           blue(got) > 0;
}

bool shows_game(const ScreenShot& shot, const WindowBox& w) {
    const uint32_t got = shot.rgb(w.x + 8, w.y + w.h / 3);
    return red(got) > 215 && green(got) < 40 && blue(got) < 40;
}

class PauseMenuOnScreen : public testing::TestWithParam<const char*> {};

TEST_P(PauseMenuOnScreen, TheMenusBackdropHidesTheGame) {
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import"})
        ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
    PrivateXScreen screen(1024, 768);
    ASSERT_EQ(screen.error(), "");
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    RunningGame game(dir.path(),
                     {"--no-launcher", "--renderer", GetParam(), "--disc",
                      Tamarind::test::native_boot_disc("still").cue.string(), "--window-title", kTitle},
                     {"SDL_VIDEODRIVER=x11", screen.display_env()});
    ASSERT_TRUE(Tamarind::test::wait_until(
        [&] { return game.output().find("still: drawn\n") != std::string::npos; }, kDeadline,
        std::chrono::milliseconds(20)))
        << game.output();
    const std::string window = screen.find_window(kTitle);
    ASSERT_FALSE(window.empty()) << game.output();
    WindowBox box;
    ScreenShot shot;
    ASSERT_TRUE(Tamarind::test::wait_until(
        [&] { return screen.window_box(window, &box) && screen.screenshot(&shot) && shows_game(shot, box); },
        kDeadline, std::chrono::milliseconds(50)))
        << "the game's picture never showed:\n" << game.output();

    ASSERT_TRUE(screen.type(window, "F10"));
    std::string why;
    EXPECT_TRUE(Tamarind::test::wait_until(
        [&] { return screen.window_box(window, &box) && screen.screenshot(&shot) && shows_backdrop(shot, box, &why); },
        kDeadline, std::chrono::milliseconds(100)))
        << "the menu's backdrop does not cover the game: " << why << "\n" << game.output();
}

INSTANTIATE_TEST_SUITE_P(Renderers, PauseMenuOnScreen, testing::Values("opengl", "software"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
