// Host input as the start-up, the teardown and the host frame use it: the
// players and their devices, pad sampling into the emulated ports, the event
// drain and hotkeys, the pause stack, overrides, rumble and the in-game menu
// entry points, plus the game-start step of input. (Input's start-up steps
// are the start sequence's own: host/startup/host_start.cpp.)
#pragma once

#include "host/input/host_hotkeys.h"
#include "host/input/input_overrides.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/rumble.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/pause_stack.h"

// The reset start-up runs before the guest starts: mod presentation
// policies, mode overrides, controller sources, pad transforms, mod rumble,
// the claimed buttons and the local mouse policy.
void input_game_start_reset();

// Ends the process for a replay or capture run.
void replay_exit(int status, const char* reason);

// Every input module back to program start (tests).
void host_input_reset_all();
