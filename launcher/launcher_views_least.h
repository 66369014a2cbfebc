// Smallest form of the views, dialogs and capture hook the shell and the
// frame loop call, until their own files exist: each draws nothing (or
// takes nothing), so the shell around them can run. One declaration per
// function, each removed here once its real form lands.
#pragma once

#include "launcher/launcher_dashboard.h"
#include "launcher/launcher_setup_wizard.h"
#include "launcher/launcher_simple_home_options.h"
#include "launcher/launcher_simple_home_screen.h"
#include "launcher/launcher_theme.h"

union SDL_Event;
struct LauncherModel;

void draw_settings(LauncherModel* model, const LauncherTheme& theme);
void draw_mods(LauncherModel* model, const LauncherTheme& theme);
void draw_assist_tools(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_signin_page(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_player_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme& theme);

namespace simple_home {
void draw_controls(LauncherModel* model, const LauncherTheme& theme);
}  // namespace simple_home
