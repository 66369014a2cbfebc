// Host input as the start-up, the teardown and the host frame use it: the
// players and their devices, pad sampling into the emulated ports, the event
// drain and hotkeys, the pause stack, overrides, rumble and the in-game menu
// entry points, plus the start-up and game-start steps of input.
#pragma once

#include "host/input/host_hotkeys.h"
#include "host/input/input_overrides.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/rumble.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/pause_stack.h"

namespace TamarindV4 {
struct UserSettings;
}

// Start-up: input.ini and keybinds.ini beside the program, config.ini's
// hotkeys, the players from the player's settings, the gamepad subsystem
// and the first device assignment.
void host_input_startup(const char* argv0, const TamarindV4::UserSettings& settings);
// The players' devices, modes and dead zones and the input tuning from the
// player's settings.
void host_input_apply_user_settings(const TamarindV4::UserSettings& settings);
// The reset start-up runs before the guest starts: mod presentation
// policies, mode overrides, controller sources, pad transforms, mod rumble,
// the claimed buttons and the local mouse policy.
void input_game_start_reset();

// Ends the process for a replay or capture run.
void replay_exit(int status, const char* reason);

// Every input module back to program start (tests).
void host_input_reset_all();
