// Waiting in the launcher: the modal that covers it while a setup job runs,
// the PLAY action that commits the chosen mods before the launcher closes
// with a play decision, the small loading window a host may show while it
// starts the game, and the hook through which a host sees every frame.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/model/model.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

#include <cstddef>
#include <string>

struct LauncherModPreparation;

// Drawn every frame while a setup job runs; it cannot be closed.
void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme& theme);
// The modal's title, its please-wait line and the status, each with its
// fallback, translated.
struct SetupProgressTexts {
    std::string title, wait, status;
};
SetupProgressTexts setup_progress_texts(const LauncherModel& model);
// Statuses that warn the player are drawn in the warning colour.
bool progress_status_warns(const char* status);
// The status as the modal's box of max_height shows it at wrap_width: whole
// when it fits, else the longest prefix (never inside a character) that
// fits with "…" after it. Needs a current ImGui font.
std::string progress_status_fit(const char* status, float wrap_width, float max_height);

// The launcher's one launch commit job; the frame loop lends it for the
// life of its window (null: none, mods are then committed directly).
void launcher_set_launch_commit(LauncherModPreparation* prep);
// PLAY: true when the start may go on now or is being prepared.
bool launch_play_now(LauncherModel* model);

// Completions of the setup wizard's pickers (a null path does nothing).
void wizard_disc_picked(LauncherModel* model, const char* path);
void wizard_toolchain_archive_picked(LauncherModel* model, const char* path);

// The loading window's title: the one given, else the game's, else
// "Unknown Game".
const char* loading_title(const char* title, const RecompLauncherCGameInfo* game_info);
// The picture the loading screen shows: the host's box art, else the default.
std::string loading_boxart_path(const RecompLauncherCGameInfo* game_info);

extern "C" {

// The host's start-up step: cancel is non-zero once the player asked to
// cancel; it may write a status line into the zeroed buffer; non-zero ends.
typedef int (*RecompLauncherCLoadingPoll)(void* user, int cancel, char* status, size_t status_size);
// Phase 0 before the launcher builds a frame, 1 after rendering it and
// before it is presented; the model is null on the loading screen.
typedef void (*RecompLauncherCHostFrameHook)(void* context, LauncherModel* model, LauncherPlatform* platform,
                                             int phase);

// Runs the loading window until poll finishes; poll's result, or -1
// without poll or without a window.
int recomp_launcher_run_loading(const char* title, const RecompLauncherCGameInfo* game_info, const char* assets_dir,
                                RecompLauncherCLoadingPoll poll, void* user);
// Stores the hook (null removes it).
void recomp_launcher_set_host_frame_hook(RecompLauncherCHostFrameHook hook, void* context);

}  // extern "C"

// Calls the host's hook when one is set.
void launcher_host_frame(LauncherModel* model, LauncherPlatform* platform, int phase);
