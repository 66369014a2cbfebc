// Smallest form of the views, dialogs and capture hook the shell calls: see
// launcher_views_least.h. Each block is one function.
#include "launcher/launcher_views_least.h"

void draw_settings(LauncherModel*, const LauncherTheme&) {}

void draw_mods(LauncherModel*, const LauncherTheme&) {}

void draw_assist_tools(LauncherModel*, const LauncherTheme&) {}

void draw_netplay_mode_page(LauncherModel*, const LauncherTheme&) {}

void draw_netplay_signin_page(LauncherModel*, const LauncherTheme&) {}

void draw_netplay_player_modal(LauncherModel*, const LauncherTheme&) {}

void draw_netplay_report_modal(LauncherModel*, const LauncherTheme&) {}

void simple_home::draw_controls(LauncherModel*, const LauncherTheme&) {}
