// The game window as a player meets it, with either renderer, on an X screen
// of the test's own the size of a small laptop's (1280 x 800) with a window
// manager: the real program, its hotkeys typed into the window and what the
// screen shows read back from pictures of it. Every verdict waits for what the
// program prints or the screen shows, with a long deadline.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait.h"
#include "support/x_screen.h"

namespace {

using Tamarind::test::PrivateXScreen;
using Tamarind::test::RunningGame;
using Tamarind::test::ScreenShot;
using Tamarind::test::WindowBox;
using json = nlohmann::json;

constexpr double kDeadline = 120.0;
const char kTitle[] = "Window Player Test";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The program on the still triangle's disc in a fresh folder on a screen of
// its own, with a window manager, the settings the test names and a debug
// server to count frames with.
class GameWindowAsPlayer : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import", "openbox"})
            ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
        ASSERT_EQ(screen_.error(), "");
        ASSERT_TRUE(screen_.start_window_manager("openbox"));
        Tamarind::test::install_test_game_folder(dir_.path());
    }

    void start(const std::string& settings, const std::vector<std::string>& extra_args = {}) {
        Tamarind::test::write_file(dir_ / "settings.toml", settings);
        port_ = Tamarind::platform::tcp_free_loopback_port();
        std::vector<std::string> args{"--no-launcher", "--renderer", GetParam(), "--disc",
                                      Tamarind::test::native_boot_disc("slope").cue.string(), "--window-title",
                                      kTitle, "--debug-port", std::to_string(port_)};
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        game_ = std::make_unique<RunningGame>(dir_.path(), args,
                                              std::vector<std::string>{"SDL_VIDEODRIVER=x11", screen_.display_env(),
                                                                       "PSX_DEBUG_SERVER=1"});
        ASSERT_TRUE(printed("slope: drawn\n")) << game_->output();
        window_ = screen_.find_window(kTitle);
        ASSERT_FALSE(window_.empty()) << game_->output();
        ASSERT_TRUE(Tamarind::test::wait_until([&] { return shows_triangle(); }, kDeadline,
                                               std::chrono::milliseconds(50)))
            << "the triangle never showed:\n" << game_->output();
    }

    bool printed(const std::string& text) const {
        return Tamarind::test::wait_until([&] { return has(game_->output(), text); }, kDeadline,
                                          std::chrono::milliseconds(20));
    }

    unsigned long long frame() const {
        const json r =
            json::parse(Tamarind::test::game_debug_request(port_, R"({"id":1,"cmd":"frame"})"), nullptr, false);
        return r.is_object() && r.value("ok", false) ? r.value("frame", 0ull) : 0ull;
    }
    // Waits until n more frames have run.
    bool frames_pass(unsigned long long n) const {
        const unsigned long long from = frame();
        return Tamarind::test::wait_until([&] { return frame() >= from + n; }, kDeadline,
                                          std::chrono::milliseconds(20));
    }

    bool take(ScreenShot* shot, WindowBox* box) const {
        return screen_.window_box(window_, box) && screen_.screenshot(shot);
    }

    // The triangle's middle is white (its corners are at guest 20,30,
    // 300,70 and 40,210 of the 320 x 240 picture).
    bool shows_triangle() const {
        ScreenShot shot;
        WindowBox box;
        if (!take(&shot, &box)) return false;
        const uint32_t c = shot.rgb(box.x + box.w * 120 / 320, box.y + box.h * 103 / 240);
        return (c >> 16 & 255) > 200 && (c >> 8 & 255) > 200 && (c & 255) > 200;
    }

    PrivateXScreen screen_{1280, 800};
    Tamarind::test::TempDir dir_;
    std::unique_ptr<RunningGame> game_;
    std::string window_;
    uint16_t port_ = 0;
};

// The lower half of the window (below where the on-screen messages go), as
// far as the screen shows it: the pixels that differ between two pictures.
int lower_half_differences(const ScreenShot& a, const ScreenShot& b, const WindowBox& box, std::string* where) {
    int n = 0;
    for (int y = box.y + box.h / 2; y < box.y + box.h && y < a.h; ++y) {
        for (int x = box.x; x < box.x + box.w && x < a.w; ++x) {
            if (a.rgb(x, y) == b.rgb(x, y)) continue;
            if (n++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at %d,%d: #%06X before, #%06X after", x, y, a.rgb(x, y),
                              b.rgb(x, y));
                *where = text;
            }
        }
    }
    return n;
}

// A quick save and a quick load at internal scale 4x leave the picture the
// player had: the still triangle's edges keep their fine steps, they do not
// fall back to the native resolution's coarse ones.
TEST_P(GameWindowAsPlayer, AQuickLoadKeepsTheInternalScalesPicture) {
    start("[video]\ninternal_resolution = \"4x\"\n");
    ASSERT_TRUE(frames_pass(10));
    ScreenShot before, after;
    WindowBox box, box_after;
    ASSERT_TRUE(take(&before, &box));
    ASSERT_TRUE(screen_.type(window_, "F5"));
    ASSERT_TRUE(printed("savestate: SAVED slot 12")) << game_->output();
    ASSERT_TRUE(screen_.type(window_, "shift+F5"));
    ASSERT_TRUE(printed("savestate: LOADED slot 12")) << game_->output();
    ASSERT_TRUE(frames_pass(30));
    ASSERT_TRUE(take(&after, &box_after));
    ASSERT_EQ(box.x * 10000 + box.y, box_after.x * 10000 + box_after.y);
    std::string where;
    EXPECT_EQ(lower_half_differences(before, after, box, &where), 0)
        << "the picture changed with the load: " << where << "\n" << game_->output();
}

// The first window takes the width the launcher stores (1280 on this
// screen) and still fits the screen with the manager's frame: its title bar
// and its bottom edge are on the screen.
TEST_P(GameWindowAsPlayer, TheFirstWindowFitsTheScreenWithItsFrame) {
    start("[video]\nwindow_width = 1280\n");
    WindowBox box;
    EXPECT_TRUE(Tamarind::test::wait_until(
        [&] {
            return screen_.window_box(window_, &box) && box.x >= 0 && box.y > 0 && box.x + box.w <= 1280 &&
                   box.y + box.h <= 800;
        },
        kDeadline, std::chrono::milliseconds(50)))
        << "the window's client area is " << box.w << "x" << box.h << " at " << box.x << "," << box.y << "\n"
        << game_->output();
    EXPECT_GT(box.w, 1000) << "the window stays about as large as the screen allows";
}

INSTANTIATE_TEST_SUITE_P(Renderers, GameWindowAsPlayer, testing::Values("opengl", "software"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
