// The player's content choice and the disc roster: every chosen path is
// measured, matched to a slot of a multi-disc set and checked by the host
// (or identified by its digests on cartridge platforms); the other discs of
// a set are guessed from the first one found. Launcher thread only.
#pragma once

#include "launcher/model/c_api.h"

#include <cstddef>

struct LauncherModel;

extern "C" {

// Evaluates path as the new content; null or empty clears it.
void launcher_model_set_rom(LauncherModel* model, const char* path);
void launcher_model_select_disc(LauncherModel* model, int slot);
// Null or empty falls back to the host's default path of the slot.
void launcher_model_set_disc_path(LauncherModel* model, int slot, const char* path);
// Fills missing slots from the first present image; how many were filled.
int launcher_model_autofill_sibling_discs(LauncherModel* model);
// Chooses a start-from entry (an invalid index: the normal start).
void launcher_model_select_start(LauncherModel* model, int index);
// The host's disc check of the chosen content into the model's verdict.
void run_verify(LauncherModel* model);
bool launcher_model_disc_refused_by_setup(const LauncherModel* model);
bool launcher_model_netplay_disc_ok(const LauncherModel* model);

// The path without its last extension, lower case, '/' separators; its
// length, 0 for an empty path or one above 511 characters.
size_t lm_path_key(const char* path, char out[RECOMP_LAUNCHER_PATH_BYTES]);
// The last component without its extension, lower case (127 at most).
size_t lm_path_stem(const char* path, char out[128]);

}  // extern "C"
