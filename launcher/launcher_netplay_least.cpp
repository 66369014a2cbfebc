// Smallest form of the calls of launcher_netplay_least.h: each does nothing.
#include "launcher/launcher_netplay_least.h"

bool g_lobby_settings_synced = false;

void np_automatch_queue(LauncherModel*, const char*) {}

int np_guess_local_seat(const LauncherModel*) { return 0; }
