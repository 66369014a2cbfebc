// The host side of a session as the real program brings it up: the headless
// front end that validates the OpenGL renderer in an invisible window (and
// never falls back to software), and the game window whose OpenGL context
// receives the post-processing the game chose and tells the latency trace
// which renderer presents.
#include "host/startup/host_start.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/video/window.h"
#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using Tamarind::test::GameRun;
using Tamarind::test::TempDir;

namespace {

const fs::path& forever_disc() { return Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue; }

TEST(HostStart, HeadlessOpenGLRunsTheGameOnTheRendererInAHiddenWindow) {
    const std::vector<std::string> x = Tamarind::test::x_display_env();
    if (x.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless-opengl", "--disc", forever_disc().string(), "--exit-at-frame", "20"}, x);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: renderer backend requested: opengl (hidden context)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tamarind: hidden OpenGL headless enabled (backend=opengl hidden=1 audio=0 controllers=0)\n"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.err.find("tamarind: GL GPU pipeline ready"), std::string::npos) << r.err;
    EXPECT_NE((r.out + r.err).find("hello from the guest"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("tamarind: window: "), std::string::npos) << "no game window";
}

// A video driver that can make no OpenGL window: the run ends at once, and
// no software picture stands in for the renderer it was to validate.
TEST(HostStart, HeadlessOpenGLWithoutAnOpenGLWindowRefusesToFallBack) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless-opengl", "--disc", forever_disc().string(), "--exit-at-frame", "20"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("tamarind: hidden OpenGL window failed: "), std::string::npos) << r.err;
    EXPECT_EQ((r.out + r.err).find("hello from the guest"), std::string::npos) << r.out;
}

// game.toml's post-processing and the dynamic resolution asked for reach the
// OpenGL presenter when the window opens (not only when the player changes
// them in the menu), a picture drawn above native resolution gets a window
// of high pixel density, and the latency trace names the renderer that
// presents.
TEST(HostStart, TheGameWindowTakesTheGamesPictureSettings) {
    const std::vector<std::string> x = Tamarind::test::x_display_env();
    if (x.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(), "[video]\nantialiasing_mode = \"fxaa\"\nbloom = 0.5\n");
    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    std::vector<std::string> env = x;
    env.push_back("PSX_DEBUG_SERVER=1");
    env.push_back("PSX_DYNRES=1");
    Tamarind::test::RunningGame game(dir.path(),
                                     {"--hidden-window", "--disc", forever_disc().string(), "--debug-port",
                                      std::to_string(port)},
                                     env);
    const std::string post_aa = Tamarind::test::game_debug_request(port, R"({"cmd":"post_aa","id":1})");
    const std::string bloom = Tamarind::test::game_debug_request(port, R"({"cmd":"bloom","id":2})");
    const std::string latency = Tamarind::test::game_debug_request(port, R"({"cmd":"latency","id":3})");
    const std::string video = Tamarind::test::game_debug_request(port, R"({"cmd":"video_info","id":4})");
    game.stop();
    ASSERT_FALSE(post_aa.empty()) << game.output();
    EXPECT_EQ(nlohmann::json::parse(post_aa)["mode"], 1) << post_aa;
    ASSERT_FALSE(bloom.empty());
    EXPECT_DOUBLE_EQ(nlohmann::json::parse(bloom)["strength"].get<double>(), 0.5) << bloom;
    ASSERT_FALSE(latency.empty());
    EXPECT_NE(latency.find("\"backend\":\"opengl\""), std::string::npos) << latency;
    ASSERT_FALSE(video.empty());
    const nlohmann::json v = nlohmann::json::parse(video);
    // The player's default picture is drawn at 4x.
    EXPECT_GT(v["requested_scale"].get<int>(), 1) << video;
    EXPECT_EQ(v["effective_scale"], v["requested_scale"]) << video;
    EXPECT_EQ(v["hidpi_window"], 1) << video;
    EXPECT_EQ(v["dynamic"], 1) << "dynamic resolution runs from the start\n" << video;
}

// The player's render and present threads start with the game window, and
// the debug server's render-thread report carries the present thread's own
// record (its slots and what it has shown).
TEST(HostStart, ThePlayersPresentThreadRunsAndTheRenderThreadReportCarriesIt) {
    const std::vector<std::string> x = Tamarind::test::x_display_env();
    if (x.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    {
        std::FILE* f = std::fopen((dir / "settings.toml").string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("[video]\nrenderer = \"opengl\"\nrender_thread = true\npresent_thread = true\n", f);
        std::fclose(f);
    }
    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    std::vector<std::string> env = x;
    env.push_back("PSX_DEBUG_SERVER=1");
    Tamarind::test::RunningGame game(
        dir.path(), {"--hidden-window", "--disc", forever_disc().string(), "--debug-port", std::to_string(port)}, env);
    nlohmann::json report;
    // The render thread starts at the first vblank; ask until it runs.
    const bool running = Tamarind::test::wait_until([&] {
        const std::string line = Tamarind::test::game_debug_request(port, R"({"cmd":"render_thread","id":1})");
        if (line.empty()) return false;
        report = nlohmann::json::parse(line, nullptr, false);
        return report.is_object() && report.value("active", 0) == 1 && report.contains("present_thread") &&
               report["present_thread"].value("presents", 0) > 0;
    }, 60.0, std::chrono::milliseconds(50));
    // The video report reads the renderer's scale state once the render
    // thread has handed it over.
    std::string video, after;
    if (running) {
        video = Tamarind::test::game_debug_request(port, R"({"cmd":"video_info","id":2})");
        after = Tamarind::test::game_debug_request(port, R"({"cmd":"render_thread","id":3})");
    }
    const Tamarind::platform::ProcessResult ended = game.stop();
    ASSERT_TRUE(running) << report.dump() << "\n" << game.output();
    const nlohmann::json v = nlohmann::json::parse(video, nullptr, false);
    ASSERT_TRUE(v.is_object()) << video;
    EXPECT_EQ(v["gl"], 1) << video;
    EXPECT_EQ(v["fbo_w"], 1024 * v["hr_scale"].get<int>()) << video;
    const nlohmann::json a = nlohmann::json::parse(after, nullptr, false);
    ASSERT_TRUE(a.is_object() && a.contains("recent_acquires")) << after;
    bool scale_info = false;
    for (const nlohmann::json& e : a["recent_acquires"]) scale_info = scale_info || e.value("reason", "") == "scale_info";
    EXPECT_TRUE(scale_info) << after;
    const nlohmann::json& pt = report["present_thread"];
    EXPECT_EQ(pt["active"], 1) << report.dump();
    EXPECT_EQ(pt["slots"], 3) << report.dump();
    EXPECT_GT(pt["submits"].get<uint64_t>(), 0u) << report.dump();
    // The frames it presented were recorded for the render thread, and the
    // report counts those records.
    EXPECT_GT(a["presents"].get<uint64_t>(), 0u) << after;
    // On standard error, with the renderer's other lines.
    EXPECT_NE(ended.err.find("tamarind: present thread on (3 slots)\n"), std::string::npos) << game.output();
}

// An internal resolution that follows the display is measured on the screen
// the game window opened on (start-up, before the window, cannot see it):
// the test's 1280x1024 screen asks for more than native.
TEST(HostStart, ADisplayInternalResolutionIsMeasuredOnTheWindowsScreen) {
    const std::vector<std::string> x = Tamarind::test::x_display_env();
    if (x.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    std::vector<std::string> env = x;
    env.push_back("PSX_INTERNAL_RESOLUTION=display");
    const GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--hidden-window", "--disc", forever_disc().string(), "--exit-at-frame", "5"}, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string head = "tamarind: internal resolution Match display: ";
    const size_t at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    int px = 0, scale = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at + head.size(), "%d px -> %dx requested", &px, &scale), 2) << r.out;
    EXPECT_GE(px, 480);
    EXPECT_GT(scale, 1) << r.out;
}

// The artwork is read only from a regular file within its size limit: a
// pipe named as the artwork answers at once, and a file past the limit is
// not read at all.
TEST(HostStart, BezelArtworkIsReadOnlyFromARegularFileWithinItsLimit) {
    TempDir dir;
    const fs::path good = dir.path() / "bezel.png";
    {
        std::FILE* f = std::fopen(good.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("\x89PNG-bytes", f);
        std::fclose(f);
    }
    std::string bytes;
    ASSERT_TRUE(host_start_read_bezel(good, bytes));
    EXPECT_EQ(bytes, "\x89PNG-bytes");

    const fs::path pipe = dir.path() / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    bytes = "kept";
    EXPECT_FALSE(host_start_read_bezel(pipe, bytes));
    EXPECT_FALSE(host_start_read_bezel(dir.path(), bytes));

    const fs::path huge = dir.path() / "huge.png";
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::resize_file(huge, kBezelFileLimit + 1);  // sparse: no disk used
    EXPECT_FALSE(host_start_read_bezel(huge, bytes));
}

// A message box is tried only where a display is named: an empty value names
// none.
TEST(HostStart, AMessageBoxNeedsANamedDisplay) {
    const struct {
        const char *display, *wayland, *socket;
        bool named;
    } cases[] = {
        {nullptr, nullptr, nullptr, false}, {"", "", "", false},         {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true}, {nullptr, nullptr, "5", true},
    };
    for (const auto& c : cases) {
        const Tamarind::test::ScopedEnv d("DISPLAY", c.display), w("WAYLAND_DISPLAY", c.wayland),
            s("WAYLAND_SOCKET", c.socket);
        EXPECT_EQ(host_start_display_named(), c.named) << (c.display ? c.display : "-") << " "
                                                        << (c.wayland ? c.wayland : "-") << " "
                                                        << (c.socket ? c.socket : "-");
    }
}

// Where no display is named, a dialog stops before the desktop's message box
// (whose helper could only fail there); a named one reaches it.
TEST(HostStart, TheDesktopMessageBoxIsTriedOnlyWhereADisplayIsNamed) {
    static std::vector<std::string> boxes;
    boxes.clear();
    start_dialogs_desktop_box_for_test([](const char* t, const char* m) { boxes.push_back(std::string(t) + "|" + m); });
    // A game window stands, so the dialog goes straight to the desktop's box.
    SDL_Window* const was_window = sdl_window;
    const int was_headless = g_headless, was_hidden = g_hidden_window;
    alignas(16) static char fake_window[64];
    sdl_window = reinterpret_cast<SDL_Window*>(fake_window);
    g_headless = 0;
    g_hidden_window = 0;
    {
        const Tamarind::test::ScopedEnv d("DISPLAY", nullptr), w("WAYLAND_DISPLAY", ""), s("WAYLAND_SOCKET", nullptr);
        launcher_info("Nowhere", "no display");
    }
    {
        const Tamarind::test::ScopedEnv d("DISPLAY", ":0"), w("WAYLAND_DISPLAY", nullptr), s("WAYLAND_SOCKET", nullptr);
        launcher_info("Shown", "a display");
    }
    sdl_window = was_window;
    g_headless = was_headless;
    g_hidden_window = was_hidden;
    start_dialogs_desktop_box_for_test(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"Shown|a display"});
}

}  // namespace
