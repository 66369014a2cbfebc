// The launcher's entry with its real window on the X display (the suite runs
// under xvfb-run): an automation script sizes the window, takes a picture and
// ends the run, which comes back as "no play" with the size remembered; a
// PLAY that waits for a background preparation hands the game the pads as
// they are when the launcher ends.
#include "launcher/model/c_api.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/wizard.h"
#include "launcher/ui/entry.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/progress.h"

#include "support/golden_image.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <atomic>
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

namespace {

// A provider that prepares in the background; its commit holds until the
// test lets it go.
std::atomic<bool> g_committing{false};
std::atomic<bool> g_release_commit{false};
int commit_when_released(void*, const char*) {
    g_committing = true;
    Tamarind::test::wait_until([] { return g_release_commit.load(); });
    return 1;
}
int prepare_later(void*, const char*, const char*, int) { return 0; }
uint64_t steady_token(void*) { return 1; }

struct PlayWhilePreparing {
    int frames = 0;
    bool requested = false;
    int pad = -1;  // the virtual pad's device index once plugged in
};

// PLAY at the third frame; once the preparation it waits for runs (the
// loop polls no pads then), a pad is plugged in and the preparation ends.
void play_and_plug_in_a_pad(void* context, LauncherModel* m, LauncherPlatform* platform, int phase) {
    auto& run = *static_cast<PlayWhilePreparing*>(context);
    ++run.frames;
    if (phase == 0 && !run.requested && run.frames >= 3) {
        launcher_model_launch_request(m);
        run.requested = true;
    }
    if (phase == 1 && run.pad < 0 && g_committing && launcher_commit_job_active()) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 26;
        desc.name = "Pad Plugged In While Preparing";
        run.pad = SDL_JoystickAttachVirtualEx(&desc);
        g_release_commit = true;
    }
    if (run.frames > 2000) {  // never reached when the launch goes ahead
        g_release_commit = true;
        platform->close_requested = 1;
    }
}

}  // namespace

// The game finds the gamepad player's pad in input.ini as it is when the
// launcher ends, not as it was before a PLAY that waited for the mods to be
// prepared.
TEST(LauncherEntryWindow, APadPluggedInWhilePlayWaitsForThePreparationReachesTheGame) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
    TempDir dir;
    launcher_setup_files_set_program_folder(dir.path().string().c_str());
    unsetenv("DUD_SCRIPT");
    unsetenv("RECOMP_NETPLAY_LAUNCH");
    const std::string config = (dir / "config.ini").string();
    const std::string keybinds = (dir / "keybinds.ini").string();
    RecompLauncherCModProvider provider{};
    provider.commit = commit_when_released;
    provider.background_preparation = 1;
    provider.prepare = prepare_later;
    provider.preparation_token = steady_token;
    RecompLauncherCGameInfo info{};
    info.title = "Ruckus";
    info.platform_name = "PLAYSTATION";
    info.platform_key = "psx";
    info.config_path = config.c_str();
    info.keybinds_path = keybinds.c_str();
    info.mod_provider = &provider;
    RecompLauncherCSettings settings{};
    settings.input_source[0] = LAUNCHER_SRC_GAMEPAD;
    g_committing = false;
    g_release_commit = false;
    PlayWhilePreparing run;
    recomp_launcher_set_host_frame_hook(play_and_plug_in_a_pad, &run);
    char out[1024] = "";
    const int result = recomp_launcher_run_window("Ruckus - Launcher", &settings, &info, nullptr, nullptr, out, sizeof out);
    recomp_launcher_set_host_frame_hook(nullptr, nullptr);
    if (run.pad >= 0 && SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickDetachVirtual(run.pad);
    launcher_setup_files_set_program_folder(nullptr);
    ASSERT_GE(run.pad, 0) << "no preparation ran after PLAY, or no pad could be plugged in: " << SDL_GetError();
    EXPECT_EQ(result, 0) << "the launch went ahead";
    const std::string ini = read_file(dir / "input.ini");
    EXPECT_NE(ini.find(" = Pad Plugged In While Preparing\n"), std::string::npos) << ini;
}
