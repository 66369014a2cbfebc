// Smallest form of the views, dialogs and capture hook the shell calls: see
// launcher_views_least.h. Each block is one function.
#include "launcher/launcher_views_least.h"

void draw_netplay(LauncherModel*, const LauncherTheme&) {}


void draw_lobby(LauncherModel*, const LauncherTheme&) {}

void draw_netplay_host_modal(LauncherModel*, const LauncherTheme&) {}

void draw_netplay_automatch_modal(LauncherModel*, const LauncherTheme&) {}

void draw_lobby_footer(LauncherModel*, const LauncherTheme&, float, float) {}
