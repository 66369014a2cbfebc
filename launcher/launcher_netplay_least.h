// Smallest form of the lobby pages' calls the netplay footer makes before
// their own files exist: one declaration per function, each removed here
// once its real form lands.
#pragma once

struct LauncherModel;

// Set by the room page once it has read the room's settings; cleared when
// the player enters or leaves a room, so they are read again.
extern bool g_lobby_settings_synced;

// Joins an automatch queue ("" lets the server choose).
void np_automatch_queue(LauncherModel* model, const char* queue_id);
