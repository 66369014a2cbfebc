// Smallest form of what the shell needs of the lobby pages until they exist:
// the Lobby view's "settings read" mark, which the shell clears whenever the
// player enters or leaves a room.
#pragma once

extern bool g_lobby_settings_synced;
