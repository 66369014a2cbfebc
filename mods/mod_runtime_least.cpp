// Smallest working form of what is left of the mod runtime: no mod
// registered a frame hook or a command, and the in-game menu finds no mod.
// The mod runtime replaces this file.
#include "mods/mod_debug.h"
#include "mods/mod_runtime.h"


extern "C" {

/* No mod registered a frame hook. */
const PsxModFrameHook* mod_frame_hooks(int* count) {
    if (count) *count = 0;
    return nullptr;
}

}  // extern "C"

// ---- Mod features and options as the in-game menu asks them ----
// No edit of the selection is taken while the game runs.

extern "C" {
int psx_mod_feature_set_option(const char*, const char*, const char*, const char*) { return 0; }
int psx_mod_set_option_live(const char*, const char*, const char*, const char*) { return 0; }
int psx_mod_feature_enable(const char*, const char*, int) { return 0; }
void psx_mod_save_selection(void) {}
}

