// Smallest form of the lobby pages' calls the netplay footer and the
// controls pages make before their own files exist: one declaration per
// function, each removed here once its real form lands.
#pragma once

struct LauncherModel;

// Set by the room page once it has read the room's settings; cleared when
// the player enters or leaves a room, so they are read again.
extern bool g_lobby_settings_synced;

// Joins an automatch queue ("" lets the server choose).
void np_automatch_queue(LauncherModel* model, const char* queue_id);

// The 0-based seat this machine is likely to take in a netplay session.
int np_guess_local_seat(const LauncherModel* model);
