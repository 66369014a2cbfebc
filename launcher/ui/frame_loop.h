// The launcher's frame loop (launcher_backend_run, declared with the script
// in launcher/ui/script.h) and what it shares with the pages: the artwork it
// loads once, the polled gamepads, the one mod preparation record of the run
// and the launch it carries out after PLAY. User-interface thread only.
#pragma once

#include "launcher/mods/commit_job.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

union SDL_Event;
struct LauncherModel;

// Pictures of the run; a zero texture did not load and every page draws
// without it.
extern LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark, g_memcard;
extern LauncherTexture g_cart[5];
extern LauncherTexture g_fixed_controller;  // the host's picture of a fixed controller
extern LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;
extern LauncherPad g_pads[LAUNCHER_MAX_PADS];
extern int g_pad_count;
// The preparation record while the loop runs; null before and after.
extern LauncherModPreparation* s_launch_commit;

// While a frame's text dump runs, logging goes on after a window ended it;
// the shell calls it between its windows.
void launcher_text_dump_resume();

// A gamepad's Start was pressed in this frame (this interface library does
// not give it to the pages).
bool launcher_pad_start_pressed();

// A gamepad's face-down button is held, or was let go of in this frame.
bool launcher_pad_south_pressed();

// True while a mod preparation or commit job runs in the background.
bool launcher_commit_job_active();

// The memory-card manager's share of the loop, installed by the manager;
// while none is installed (or a member is null) the loop goes without it.
struct LauncherCardManagerHooks {
    // The quit request is set and no job runs: true when unsaved cards keep
    // the window open (the manager then asks the player about each of them).
    bool (*hold_close)(LauncherModel* model) = nullptr;
    // The manager's window, after the shell or the setup wizard.
    void (*draw)(LauncherModel* model, const LauncherTheme& theme) = nullptr;
    // After the frame was presented: runs a pending card chooser; true once
    // leaving may go on.
    bool (*after_present)(LauncherModel* model) = nullptr;
    // When the loop leaves.
    void (*shutdown)() = nullptr;
};
void launcher_set_card_manager_hooks(const LauncherCardManagerHooks& hooks);

// One event through the loop's routing: mouse positions into logical units,
// close requests, the mod-option capture and the controls' capture. True
// when the interface library should see the event afterwards.
bool launcher_route_event(LauncherPlatform* platform, LauncherModel* model, SDL_Event* event);

