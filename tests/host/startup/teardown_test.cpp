// The whole process entry run in-process: every exit path, refusals
// included, ends with the fixed teardown order.
#include "host/startup/start_sequence.h"

#include "codegen/overlay_capture.h"

#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/input/input_players.h"
#include "host/menus/overlay_menu.h"
#include "host/menus/psx_menu_provider.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/startup/teardown.h"
#include "host/frame/present_cadence.h"
#include "host/video/sw_present.h"
#include "host/video/window.h"
#include "platform/exit_handlers.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "psx_irq.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/dispatch/run_loop.h"
#include "state/session_services.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// A start run in this process leaves the program's exit work registered (the
// run report among it, written in the working folder when the test program
// ends). From each start on that work runs in a folder of the test program's
// own, removed after it; the working folder is put back last.
struct ExitFolder {
    TempDir dir;
    std::filesystem::path start = std::filesystem::current_path();
    ~ExitFolder() {
        std::error_code ec;
        std::filesystem::current_path(start, ec);
    }
};
ExitFolder s_exit_folder;
void enter_exit_folder() {
    std::error_code ec;
    std::filesystem::current_path(s_exit_folder.dir.path(), ec);
}

const std::vector<std::string> kShutdownThenRelease = {
    "capture", "replay", "mouse", "netplay", "rewind", "memcards", "compile_tier", "overlay_capture", "audio",
    "resampler", "players", "debug_server", "vulkan", "gl_renderer", "stream_texture", "sdl_renderer", "window",
    "hidden_window", "sdl_quit",
};

class TeardownOrder : public testing::Test {
protected:
    void SetUp() override {
        // A death test's child inherits every thread object but none of the
        // threads: an overlay snapshot writer an earlier test left running
        // could not be joined at the child's shutdown.
        overlay_capture_reset_for_test();
        start_refusal_reset_for_test();
        teardown_steps_clear();
        psx_capture_reset_for_test();
        g_headless = g_headless_opengl = g_hidden_window = 0;
        write_file(dir_ / ".gitignore", "");
        runtime_paths_set_module_path_for_test((dir_ / "Ruckus_Zovirarodu").c_str(), true);
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        saved_driver_ = driver ? std::optional<std::string>(driver) : std::nullopt;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void TearDown() override {
        if (saved_driver_) setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
        runtime_paths_set_module_path_for_test(nullptr, false);
        start_refusal_reset_for_test();
        teardown_steps_clear();
        psx_capture_reset_for_test();
        g_headless = g_headless_opengl = g_hidden_window = 0;
        host_frame_reset();  // the start sets the offline pad count
        host_mod_settings_reset();  // and a started session's mod-owned baseline
    }
    // A death test's child keeps its output: gtest reads that itself.
    int run(std::vector<std::string> args, bool capture = true) {
        args.insert(args.begin(), (dir_ / "Ruckus_Zovirarodu").string());
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        ScopedCwd cwd(dir_.path());
        if (!capture) return run_main(argv);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        int status = run_main(argv);
        err_ = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return status;
    }
    static int run_main(std::vector<char*>& argv) {
        const int status = tamarind_main(static_cast<int>(argv.size() - 1), argv.data());
        psx_register_exit_handler(enter_exit_folder);
        return status;
    }
    TempDir dir_;
    std::string err_;
    std::optional<std::string> saved_driver_;
};

TEST_F(TeardownOrder, RefusedStartTearsDownInOrder) {
    EXPECT_EQ(run({"--headless"}), 1);
    EXPECT_STREQ(psx_start_refusal_kind(), "no_bios") << err_;
    EXPECT_EQ(teardown_steps_run(), kShutdownThenRelease);
}

TEST_F(TeardownOrder, UnreadableConfigurationTearsDownInOrder) {
    write_file(dir_ / "game.toml", "not toml = = =\n");
    EXPECT_EQ(run({"--headless"}), 1);
    EXPECT_STREQ(psx_start_refusal_kind(), "config_unreadable");
    EXPECT_EQ(teardown_steps_run(), kShutdownThenRelease);
}

TEST_F(TeardownOrder, AuditTearsDownInOrder) {
    EXPECT_EQ(run({"--audit-mod-plugins"}), 1);
    EXPECT_EQ(psx_start_refusal_kind(), nullptr);
    EXPECT_EQ(teardown_steps_run(), kShutdownThenRelease);
}

// The test program's own end (here a child's) writes nothing in the folder
// it ends in.
TEST_F(TeardownOrder, AStartLeavesNothingInTheWorkingFolderAtTheTestProgramsEnd) {
    TempDir work;
    {
        const ScopedCwd in_work(work.path());
        EXPECT_EXIT((run({"--headless"}, false), std::exit(0)), testing::ExitedWithCode(0), "");
    }
    std::string left;
    for (const auto& e : std::filesystem::directory_iterator(work.path())) left += e.path().filename().string() + " ";
    EXPECT_EQ(left, "");
}

TEST_F(TeardownOrder, ShutdownTwiceTouchesNothingTwice) {
    HostSession& h = host_session();
    h.bridge_ready = true;
    h.bridge_buffers[0] = static_cast<float*>(std::malloc(16));
    shutdown_runtime();
    EXPECT_FALSE(h.bridge_ready);
    EXPECT_EQ(h.bridge_buffers[0], nullptr);
    shutdown_runtime();
    teardown_game_session_keep_lobby();
    host_release_after_run();
    EXPECT_EQ(sdl_window, nullptr);
    EXPECT_EQ(h.audio_device, 0u);
    EXPECT_EQ(h.audio_close_count, 0u) << "no audio device was open";
    for (const PlayerInput& p : g_players) EXPECT_EQ(p.gamepad, nullptr);
}

TEST_F(TeardownOrder, LobbyTeardownKeepsCaptureReplayAndDebugServer) {
    teardown_game_session_keep_lobby();
    const std::vector<std::string>& steps = teardown_steps_run();
    const std::vector<std::string> expected = {"compile_tier", "present_cadence", "netplay", "rewind", "memcards",
                                               "audio", "resampler", "players", "vulkan", "gl_renderer",
                                               "stream_texture", "sdl_renderer", "window", "hidden_window",
                                               "netplay_view", "lobby"};
    EXPECT_EQ(steps, expected);
}

// The overlay menu draws from the render thread, so it is taken off only
// when the renderer's step stops that thread, not before the session's
// devices close.
std::vector<std::string> g_steps_at_detach;
TEST_F(TeardownOrder, LobbyTeardownTakesTheOverlayOffAtTheRenderersStep) {
    PsxMenuProvider provider{};
    provider.version = PSX_MENU_PROVIDER_VERSION;
    provider.detach = [](void*) { g_steps_at_detach = teardown_steps_run(); };
    g_steps_at_detach.clear();
    g_ovl = &provider;
    g_ovl_on = true;
    teardown_game_session_keep_lobby();
    EXPECT_EQ(g_ovl, nullptr);
    ASSERT_FALSE(g_steps_at_detach.empty()) << "taken off before any step of the teardown";
    EXPECT_EQ(g_steps_at_detach.back(), "gl_renderer");
}

// A match's presentation (software authority, OpenGL presenting over it, the
// native-scale simulation, vsync forced off) ends with the match.
TEST_F(TeardownOrder, LobbyTeardownEndsTheMatchsPresentation) {
    s_netplay_sw_gpu_locked = s_netplay_gl_present = s_netplay_sim_native_scale = 1;
    gl_renderer_set_cpu_auth_dual(1);
    sw_set_faithful_authority(1);
    g_netplay_vsync_forced_off = 1;
    teardown_game_session_keep_lobby();
    EXPECT_EQ(s_netplay_sw_gpu_locked, 0);
    EXPECT_EQ(s_netplay_gl_present, 0);
    EXPECT_EQ(s_netplay_sim_native_scale, 0);
    EXPECT_EQ(gl_renderer_cpu_auth_dual(), 0);
    EXPECT_EQ(sw_faithful_authority(), 0);
    EXPECT_EQ(g_netplay_vsync_forced_off, 0);
}

// The match's request to go back to the lobby is answered by this teardown:
// left standing, the next session would leave at its first frame.
TEST_F(TeardownOrder, LobbyTeardownAnswersTheReturnToLobbyRequest) {
    psx_request_return_to_lobby();
    ASSERT_EQ(psx_return_to_lobby_requested(), 1u);
    teardown_game_session_keep_lobby();
    EXPECT_EQ(psx_return_to_lobby_requested(), 0u);
}

// The window side takes its vertical-blank presenter with it: a frame after
// the teardown (the lobby's next session before its window opens) presents
// into no destroyed window.
int s_presents = 0;
void count_present() { ++s_presents; }

TEST_F(TeardownOrder, TheWindowSideTakesItsVblankPresenterWithIt) {
    for (void (*teardown)() : {teardown_game_session_keep_lobby, host_release_after_run}) {
        s_presents = 0;
        gpu_set_vblank_callback(count_present);
        gpu_vblank_tick();
        ASSERT_EQ(s_presents, 1);
        teardown();
        gpu_vblank_tick();
        EXPECT_EQ(s_presents, 1);
        gpu_vblank_reset();
        psx_irq_controller_reset();  // the ticks raised the vertical-blank line
    }
}

}  // namespace
