// Plugin activation at each session start and the callbacks the running
// game drives: the apply point of the plan's executable writes, the re-apply
// after a savestate load, the plugins' frame and savestate callbacks, and the
// questions of the savestate and snapshot services.
#pragma once

#include <string>

namespace TamarindV4 {
// The scope savestates of the plan in effect are kept under: empty (shared
// with unmodded play) or 64 lower-case hex digits; false with a reason when
// no scope can be trusted.
bool mod_runtime_savestate_scope(std::string& scope, std::string* error);
}  // namespace TamarindV4

extern "C" {
// Resets what the last session left, arms the plan's function overrides,
// runs the activation callbacks and builds the hook tables.
void mod_runtime_activate_plugins(void);
// Why the last activation failed, or null when it succeeded.
const char* mod_runtime_activation_error(void);
// The host's removal of the HUD draw callback (the HUD sits with the host);
// activation calls it first. Null: nothing to remove.
void mod_runtime_set_hud_reset_hook(void (*reset)(void));
// 1 when the package takes part in the plan in effect.
int mod_runtime_snapshot_package_active(const char* package);
// Nonzero once the game's own code has begun to run.
int psx_mod_game_started(void);
}
