// Plan installation: a resolved plan becomes the runtime's committed plan
// after the checks that can still be made before the game starts (its own
// errors, HD texture packs, netplay verification, the stock bytes under disc
// overlays), its derived disc is built and the selection is saved. Then what
// the previous plan installed is dropped and the sector indexes through
// which disc reads find the plan's patches and overlays are built. Nothing
// here touches guest memory or calls a plugin.
#pragma once

#include "mods/mod_runtime_state.h"

#include <string>

namespace TamarindV4 {

// True when the plan is committed. On false the reason is in last_error and
// *error, and the previously committed plan is still in force.
bool install_plan(RuntimeMods& runtime, ModResolution plan, bool save_selection, bool netplay_verify,
                  std::string* error);

// The four sector indexes rebuilt from the committed plan: disc writes under
// the sector of their first byte, overlays under every sector they touch
// (2352-byte sectors for raw targets, 2048 otherwise).
void build_disc_indexes(RuntimeMods& runtime);

}  // namespace TamarindV4
