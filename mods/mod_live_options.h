// Option changes a plugin takes while the game runs, and the features whose
// plugin turned the host's vertical sync off at run time.
#pragma once

#include <string>

extern "C" {
// The plugin applies option changes itself; the callback answers non-zero
// when it took the value. A second registration replaces the first.
typedef int (*PsxModOptionChangedFn)(const char* option, const char* value);
int psx_mod_register_option_changed_plugin(const char* plugin_id, PsxModOptionChangedFn callback);
// (psx_mod_set_option_live is declared in mods/mod_runtime.h.)
}

namespace TamarindV4 {

// Called whenever a mod picks a guest vblank rate other than 60 or uncapped
// pacing: the running plugin's "package/feature" is remembered for the
// launcher, with a note when its manifest does not say so.
void mod_runtime_note_vsync_forced_off();
// Whether the "package/feature" key forced vsync off in this process.
bool mod_runtime_vsync_forced(const std::string& key);
// Forgets every key (the record lives for the process: tests start afresh).
void mod_runtime_vsync_forced_reset_for_test();

}  // namespace TamarindV4
