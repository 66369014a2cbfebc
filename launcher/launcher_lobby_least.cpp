// Smallest form of the lobby pages' shared state: see launcher_lobby_least.h.
#include "launcher/launcher_lobby_least.h"

bool g_lobby_settings_synced = false;
