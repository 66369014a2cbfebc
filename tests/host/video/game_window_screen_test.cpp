// The game window as a player sees it, on an X screen of the test's own: the
// real program shows a picture the guest drew once (a red field with a green
// square in its top-left corner and a blue one in its bottom-right corner),
// laid out at the display aspect in the window, and lays it out again when
// the window is resized, with either renderer; the keys the Controls page
// names for fullscreen switch it; a larger window scale keeps the window on
// the display. Every verdict waits for what the screen shows, with a long
// deadline.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::PrivateXScreen;
using Tamarind::test::RunningGame;
using Tamarind::test::ScreenShot;
using Tamarind::test::TempDir;
using Tamarind::test::WindowBox;

namespace {

constexpr double kDeadline = 120.0;
const char kTitle[] = "Window Test";

bool near(uint32_t rgb, uint32_t want) {
    for (int shift : {16, 8, 0}) {
        const int a = int(rgb >> shift & 255), b = int(want >> shift & 255);
        if (std::abs(a - b) > 60) return false;
    }
    return true;
}

// Where the 4:3 picture lies in a window box: as large as fits, centred.
WindowBox picture_box(const WindowBox& w) {
    WindowBox p = w;
    if (w.w * 3 > w.h * 4) {
        p.w = w.h * 4 / 3;
        p.x = w.x + (w.w - p.w) / 2;
    } else {
        p.h = w.w * 3 / 4;
        p.y = w.y + (w.h - p.h) / 2;
    }
    return p;
}

// Whether the screen shows the guest's picture laid out in the window box:
// the field, both corner squares where they belong, black beside the
// picture. *why says what is wrong.
bool shows_the_picture(const ScreenShot& shot, const WindowBox& window, std::string* why) {
    const WindowBox p = picture_box(window);
    struct Sample {
        const char* what;
        int x, y;
        uint32_t rgb;
    };
    std::vector<Sample> samples = {
        {"field", p.x + p.w / 2, p.y + p.h / 2, 0xFF0000},
        {"top-left square", p.x + p.w * 3 / 40, p.y + p.h / 10, 0x00FF00},
        {"bottom-right square", p.x + p.w * 37 / 40, p.y + p.h * 17 / 20, 0x0000FF},
        {"field beside the top-left square", p.x + p.w * 3 / 10, p.y + p.h / 10, 0xFF0000},
    };
    if (p.x - window.x >= 8) samples.push_back({"side bar", window.x + (p.x - window.x) / 2, p.y + p.h / 2, 0});
    if (p.y - window.y >= 8) samples.push_back({"top bar", p.x + p.w / 2, window.y + (p.y - window.y) / 2, 0});
    for (const Sample& s : samples) {
        const uint32_t got = shot.rgb(s.x, s.y);
        if (!near(got, s.rgb)) {
            char text[160];
            std::snprintf(text, sizeof text, "%s at (%d, %d) is #%06X, want #%06X (window %dx%d at %d,%d)", s.what, s.x,
                          s.y, got, s.rgb, window.w, window.h, window.x, window.y);
            *why = text;
            return false;
        }
    }
    return true;
}

// The real program in a window on a screen of the test's own, showing the
// still picture.
class OnScreen {
public:
    OnScreen(int screen_w, int screen_h, const std::vector<std::string>& args, std::vector<std::string> env = {},
             const char* window_manager = nullptr)
        : screen_(screen_w, screen_h) {
        if (!screen_.error().empty()) {
            error_ = screen_.error();
            return;
        }
        if (window_manager && !screen_.start_window_manager(window_manager)) {
            error_ = std::string(window_manager) + " did not manage the screen";
            return;
        }
        Tamarind::test::install_test_game_folder(dir_.path());
        std::vector<std::string> argv = {"--no-launcher", "--disc",
                                         Tamarind::test::native_boot_disc("still").cue.string(), "--window-title",
                                         kTitle};
        argv.insert(argv.end(), args.begin(), args.end());
        env.insert(env.end(), {"SDL_VIDEODRIVER=x11", screen_.display_env()});
        game_ = std::make_unique<RunningGame>(dir_.path(), argv, env);
        if (!Tamarind::test::wait_until([&] { return game_->output().find("still: drawn\n") != std::string::npos; },
                                        kDeadline, std::chrono::milliseconds(20))) {
            error_ = "the guest never drew:\n" + game_->output();
            return;
        }
        window_ = screen_.find_window(kTitle);
        if (window_.empty()) error_ = "no game window on the screen:\n" + game_->output();
    }

    const std::string& error() const { return error_; }
    const PrivateXScreen& screen() const { return screen_; }
    const std::string& window() const { return window_; }
    std::string output() const { return game_ ? game_->output() : std::string(); }

    // Waits until the window has the box that `fits` accepts; false after
    // the deadline.
    template <class Fits>
    bool wait_box(Fits&& fits, WindowBox* box) const {
        return Tamarind::test::wait_until([&] { return screen_.window_box(window_, box) && fits(*box); }, kDeadline,
                                          std::chrono::milliseconds(50));
    }

    // Waits until the screen shows the picture laid out in the window as it
    // stands; *why holds the last mismatch.
    bool wait_picture(std::string* why) const {
        return Tamarind::test::wait_until(
            [&] {
                WindowBox box;
                ScreenShot shot;
                if (!screen_.window_box(window_, &box) || !screen_.screenshot(&shot)) {
                    *why = "no window box or screenshot";
                    return false;
                }
                return shows_the_picture(shot, box, why);
            },
            kDeadline, std::chrono::milliseconds(100));
    }

private:
    TempDir dir_;
    PrivateXScreen screen_;
    std::unique_ptr<RunningGame> game_;
    std::string window_;
    std::string error_;
};

void require_tools() {
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import"}) {
        ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
    }
}

class GameWindowOnScreen : public testing::TestWithParam<const char*> {};

TEST_P(GameWindowOnScreen, ShowsThePictureAndLaysItOutAgainWhenResized) {
    require_tools();
    const OnScreen run(1024, 768, {"--renderer", GetParam()});
    ASSERT_EQ(run.error(), "");
    std::string why;
    WindowBox box;
    ASSERT_TRUE(run.wait_box([](const WindowBox& b) { return b.w == 640 && b.h == 480; }, &box)) << run.output();
    EXPECT_TRUE(run.wait_picture(&why)) << why;

    // Wider than 4:3: the picture stands between two black bars.
    ASSERT_TRUE(run.screen().resize(run.window(), 720, 300));
    ASSERT_TRUE(run.wait_box([](const WindowBox& b) { return b.w == 720 && b.h == 300; }, &box));
    EXPECT_TRUE(run.wait_picture(&why)) << why;
    // Taller: bars above and below.
    ASSERT_TRUE(run.screen().resize(run.window(), 400, 500));
    ASSERT_TRUE(run.wait_box([](const WindowBox& b) { return b.w == 400 && b.h == 500; }, &box));
    EXPECT_TRUE(run.wait_picture(&why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Renderers, GameWindowOnScreen, testing::Values("opengl", "software"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The window's pixels once the picture is laid out in it, and its box.
struct WindowPicture {
    WindowBox box;
    std::vector<uint32_t> rgb;
    std::string output;
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(box.w) + size_t(x)]; }
};

// The 640 x 480 window of the still picture with a renderer.
WindowPicture window_picture(const char* renderer) {
    WindowPicture pic;
    const OnScreen run(1024, 768, {"--renderer", renderer});
    EXPECT_EQ(run.error(), "");
    if (!run.error().empty()) return pic;
    std::string why;
    EXPECT_TRUE(run.wait_box([](const WindowBox& b) { return b.w == 640 && b.h == 480; }, &pic.box)) << run.output();
    EXPECT_TRUE(run.wait_picture(&why)) << why;
    ScreenShot shot;
    EXPECT_TRUE(run.screen().screenshot(&shot));
    pic.output = run.output();
    pic.rgb.resize(size_t(pic.box.w) * size_t(pic.box.h));
    for (int y = 0; y < pic.box.h; ++y) {
        for (int x = 0; x < pic.box.w; ++x) pic.rgb[size_t(y) * size_t(pic.box.w) + size_t(x)] = shot.rgb(pic.box.x + x, pic.box.y + y);
    }
    // TAMARIND_TEST_PICTURES names a folder that keeps each picture (a
    // binary PPM), to compare the windows of two builds pixel for pixel.
    if (const char* keep = std::getenv("TAMARIND_TEST_PICTURES"); keep && *keep) {
        std::ofstream out(fs::path(keep) / (std::string("window_") + renderer + ".ppm"), std::ios::binary);
        out << "P6\n" << pic.box.w << " " << pic.box.h << "\n255\n";
        for (uint32_t px : pic.rgb) out << char(px >> 16 & 255) << char(px >> 8 & 255) << char(px & 255);
    }
    return pic;
}

// The first row from the top (or bottom) of column x whose pixel is near want.
int first_row(const WindowPicture& p, int x, uint32_t want, bool from_bottom) {
    for (int i = 0; i < p.box.h; ++i) {
        const int y = from_bottom ? p.box.h - 1 - i : i;
        if (near(p.at(x, y), want)) return y;
    }
    return -1;
}

// One display area, one framing: the guest's 232-line display (its vertical
// range is clamped to the visible lines) fills the same part of the window
// with either renderer, its squares in the same rows and columns, so the two
// windows agree pixel for pixel but for the filtered edges. On a driver that
// draws on the processor the OpenGL run says what its internal scale costs.
TEST(GameWindowPicture, BothRenderersFrameTheDisplayAlike) {
    require_tools();
    const WindowPicture gl = window_picture("opengl");
    const WindowPicture sw = window_picture("software");
    ASSERT_FALSE(gl.rgb.empty());
    ASSERT_FALSE(sw.rgb.empty());
    ASSERT_EQ(gl.box.w, sw.box.w);
    ASSERT_EQ(gl.box.h, sw.box.h);
    const WindowBox p = picture_box(WindowBox{0, 0, gl.box.w, gl.box.h});
    const int mid = p.x + p.w / 2, left = p.x + p.w * 3 / 40, right = p.x + p.w * 37 / 40;
    struct Edge {
        const char* what;
        int x;
        uint32_t rgb;
        bool from_bottom;
    } edges[] = {{"top of the field", mid, 0xFF0000, false},      {"bottom of the field", mid, 0xFF0000, true},
                 {"bottom of the green square", left, 0x00FF00, true}, {"top of the blue square", right, 0x0000FF, false}};
    for (const Edge& e : edges) {
        const int a = first_row(gl, e.x, e.rgb, e.from_bottom), b = first_row(sw, e.x, e.rgb, e.from_bottom);
        EXPECT_NE(a, -1) << e.what;
        EXPECT_LE(std::abs(a - b), 1) << e.what << ": row " << a << " with OpenGL, " << b << " with software";
    }
    size_t differ = 0;
    for (size_t i = 0; i < gl.rgb.size(); ++i) differ += near(gl.rgb[i], sw.rgb[i]) ? 0 : 1;
    EXPECT_LT(differ, gl.rgb.size() / 200) << differ << " of " << gl.rgb.size() << " pixels differ";
    // On Mesa's software driver the player is told what the 4x scale costs.
    if (gl.output.find("; llvmpipe") != std::string::npos) {
        EXPECT_NE(gl.output.find("OpenGL draws on the processor here (llvmpipe"), std::string::npos) << gl.output;
        EXPECT_NE(gl.output.find("video.internal_resolution = \"1x\""), std::string::npos);
    }
}

// With the FPS readout on, the window title shows what the game ran and what
// reached the window over the last second (the present cadence).
TEST(GameWindowTitle, FpsReadoutNamesThePresentCadence) {
    require_tools();
    PrivateXScreen screen(1024, 768);
    ASSERT_EQ(screen.error(), "");
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    RunningGame game(dir.path(),
                     {"--no-launcher", "--renderer", "software", "--disc",
                      Tamarind::test::native_boot_disc("still").cue.string(), "--window-title", kTitle},
                     {"SDL_VIDEODRIVER=x11", screen.display_env(), "PSX_FPS_TELEMETRY=1"});
    // xdotool matches the name as an extended regular expression.
    const std::string window = screen.find_window(
        std::string(kTitle) +
        "  \\[Game [0-9]+ fps [0-9.]+x\\] \\[Present [0-9]+\\.[0-9] fps, [0-9]+ hitch, max [0-9]+ ms\\]");
    EXPECT_FALSE(window.empty()) << game.output();
}

// The keys the launcher's Controls page names on its fullscreen line.
std::vector<std::string> fullscreen_keys_on_the_controls_page(const PrivateXScreen& screen, const std::string& mode) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const fs::path dump = dir / "controls.txt";
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {},
        {"SDL_VIDEODRIVER=x11", screen.display_env(), "PSX_STANDALONE=" + mode,
         "DUD_SCRIPT=view:controls;wait:5;dump:" + dump.string() + ";wait:2;quit"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = Tamarind::test::read_file(dump);
    const std::string head = "Fullscreen or window:  ";
    const size_t at = text.find(head);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no fullscreen line on the Controls page:\n" << text;
        return {};
    }
    const std::string line = text.substr(at + head.size(), text.find('\n', at) - at - head.size());
    std::vector<std::string> keys;
    for (size_t from = 0;;) {
        const size_t gap = line.find("  or  ", from);
        keys.push_back(line.substr(from, gap == std::string::npos ? std::string::npos : gap - from));
        if (gap == std::string::npos) break;
        from = gap + 6;
    }
    return keys;
}

std::string xdotool_name(const std::string& key) {
    if (key == "F11") return "F11";
    if (key == "Alt+Enter") return "alt+Return";
    if (key == "Ctrl+F") return "ctrl+f";
    return {};
}

class FullscreenKeys : public testing::TestWithParam<const char*> {};

// In the framework's presentation and in the standalone one, every key the
// page names switches between the window and the whole screen.
TEST_P(FullscreenKeys, EveryKeyTheControlsPageNamesSwitchesFullscreen) {
    require_tools();
    const std::string mode = GetParam();
    const OnScreen run(1024, 768, {}, {"PSX_STANDALONE=" + mode});
    ASSERT_EQ(run.error(), "");
    const std::vector<std::string> keys = fullscreen_keys_on_the_controls_page(run.screen(), mode);
    ASSERT_FALSE(keys.empty());
    auto whole_screen = [&](const WindowBox& b) { return b.w >= 1024 && b.h >= 768; };
    WindowBox box;
    ASSERT_TRUE(run.screen().window_box(run.window(), &box));
    bool fullscreen = whole_screen(box);
    for (const std::string& key : keys) {
        const std::string name = xdotool_name(key);
        ASSERT_FALSE(name.empty()) << "the page names a key this test does not know: " << key;
        ASSERT_TRUE(run.screen().type(run.window(), name));
        fullscreen = !fullscreen;
        EXPECT_TRUE(run.wait_box([&](const WindowBox& b) { return whole_screen(b) == fullscreen; }, &box))
            << key << " did not switch " << (fullscreen ? "to the whole screen" : "back to the window") << " ("
            << box.w << "x" << box.h << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Presentations, FullscreenKeys, testing::Values("0", "1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '1' ? "standalone" : "framework");
                         });

// The real program windowed under openbox on a 1280 x 800 screen, showing
// its picture; *before is the window's box.
void open_under_openbox(std::unique_ptr<OnScreen>* run, WindowBox* before) {
    require_tools();
    ASSERT_TRUE(Tamarind::test::have_tool("openbox")) << "openbox is missing (scripts/setup.sh installs it)";
    *run = std::make_unique<OnScreen>(1280, 800, std::vector<std::string>{}, std::vector<std::string>{}, "openbox");
    ASSERT_EQ((*run)->error(), "");
    ASSERT_TRUE((*run)->wait_box([](const WindowBox& b) { return b.w == 640 && b.h == 480; }, before));
    std::string why;
    ASSERT_TRUE((*run)->wait_picture(&why)) << why;
}

// Under a window manager, fullscreen covers the whole display from its top
// line (one line taller than it, as the borderless mode is), and every way
// back puts the window where it was, with its size.
TEST(GameWindowFullscreen, UnderAWindowManagerItCoversTheDisplayAndTheWindowComesBack) {
    std::unique_ptr<OnScreen> shown;
    WindowBox before;
    ASSERT_NO_FATAL_FAILURE(open_under_openbox(&shown, &before));
    const OnScreen& run = *shown;
    std::string why;
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE("round trip " + std::to_string(trip + 1));
        WindowBox box;
        ASSERT_TRUE(run.screen().type(run.window(), trip % 2 ? "ctrl+f" : "alt+Return"));
        EXPECT_TRUE(run.wait_box(
            [](const WindowBox& b) { return b.x == 0 && b.y == 0 && b.w == 1280 && b.h == 801; }, &box))
            << "fullscreen is " << box.w << "x" << box.h << " at " << box.x << "," << box.y;
        EXPECT_TRUE(run.wait_picture(&why)) << why;
        ASSERT_TRUE(run.screen().type(run.window(), trip % 2 ? "ctrl+f" : "alt+Return"));
        EXPECT_TRUE(run.wait_box(
            [&](const WindowBox& b) { return b.x == before.x && b.y == before.y && b.w == before.w && b.h == before.h; },
            &box))
            << "back as " << box.w << "x" << box.h << " at " << box.x << "," << box.y << ", was " << before.w << "x"
            << before.h << " at " << before.x << "," << before.y;
    }
}

// Every toggle writes one present cadence line once it has returned to the
// frame loop.
size_t toggles_done(const OnScreen& run) {
    const std::string out = run.output();
    size_t n = 0;
    for (size_t at = out.find("present cadence:"); at != std::string::npos; at = out.find("present cadence:", at + 1)) {
        ++n;
    }
    return n;
}

// A window manager the machine does not get round to until the program has
// long finished its switch (held stopped meanwhile) still ends with the
// window covering the display, and back where it was: the program keeps
// asking on later frames until the manager has answered.
TEST(GameWindowFullscreen, UnderAWindowManagerThatAnswersLateTheWindowStillLandsRight) {
    std::unique_ptr<OnScreen> shown;
    WindowBox before;
    ASSERT_NO_FATAL_FAILURE(open_under_openbox(&shown, &before));
    const OnScreen& run = *shown;
    std::string why;
    struct Switch {
        const char* what;
        bool fullscreen;
    };
    for (const Switch& s : {Switch{"to fullscreen", true}, Switch{"back to the window", false}}) {
        SCOPED_TRACE(s.what);
        const size_t done = toggles_done(run);
        ASSERT_TRUE(run.screen().hold_window_manager(true));
        const bool typed = run.screen().type(run.window(), "alt+Return");
        const bool returned = typed && Tamarind::test::wait_until([&] { return toggles_done(run) > done; },
                                                                   kDeadline, std::chrono::milliseconds(20));
        ASSERT_TRUE(run.screen().hold_window_manager(false));
        ASSERT_TRUE(typed);
        ASSERT_TRUE(returned) << "the switch never returned to the frame loop\n" << run.output();
        WindowBox box;
        if (s.fullscreen) {
            EXPECT_TRUE(run.wait_box(
                [](const WindowBox& b) { return b.x == 0 && b.y == 0 && b.w == 1280 && b.h == 801; }, &box))
                << "fullscreen is " << box.w << "x" << box.h << " at " << box.x << "," << box.y;
            EXPECT_TRUE(run.wait_picture(&why)) << why;
        } else {
            EXPECT_TRUE(run.wait_box(
                [&](const WindowBox& b) {
                    return b.x == before.x && b.y == before.y && b.w == before.w && b.h == before.h;
                },
                &box))
                << "back as " << box.w << "x" << box.h << " at " << box.x << "," << box.y << ", was " << before.w
                << "x" << before.h << " at " << before.x << "," << before.y;
        }
    }
}

// The game menu's window size grows the window about its centre and keeps
// it on the display, here a 1024 x 768 one where 3x (960 x 720) only just
// fits.
TEST(GameWindowScale, ALargerWindowSizeKeepsTheWindowOnTheDisplay) {
    require_tools();
    const OnScreen run(1024, 768, {});
    ASSERT_EQ(run.error(), "");
    WindowBox box;
    ASSERT_TRUE(run.wait_box([](const WindowBox& b) { return b.w == 640 && b.h == 480; }, &box));
    std::string why;
    ASSERT_TRUE(run.wait_picture(&why)) << why;
    // The game menu, drawn over the picture once it is open; then its
    // Display section, the section's second row (window size) and one step
    // up from 2x.
    ASSERT_TRUE(run.screen().type(run.window(), "ctrl+l"));
    ASSERT_TRUE(Tamarind::test::wait_until(
        [&] {
            ScreenShot shot;
            return run.screen().window_box(run.window(), &box) && run.screen().screenshot(&shot) &&
                   !shows_the_picture(shot, box, &why);
        },
        kDeadline, std::chrono::milliseconds(100)))
        << "the game menu did not open";
    ASSERT_TRUE(run.screen().type(run.window(), "Return Down Right"));
    const bool on_display = run.wait_box(
        [](const WindowBox& b) {
            return b.w == 960 && b.h == 720 && b.x >= 0 && b.y >= 0 && b.x + b.w <= 1024 && b.y + b.h <= 768;
        },
        &box);
    EXPECT_TRUE(on_display) << box.w << "x" << box.h << " at " << box.x << "," << box.y << "\n" << run.output();
}

}  // namespace
