// The game's own builtin mod, package "ruckus.revival": a button layout
// that gives each action its own button, a throw-power bar for players who
// are charging a throw, and an easier dive (direction and jump together).
// Each is a compiled-in plugin with an instruction hook at a fixed place of
// the game's code; all guest access goes through the mod memory services.
#pragma once

#include "cpu_state.h"

#include <cstdint>

namespace TamarindV4 {

// Registers the three plugins (done before main; tests that clear the
// registry call it again).
void register_ruckus_revival();

// The plugins' callbacks, for tests.
namespace revival {
void buttons_activate();
void buttons_reset();
void buttons_rows_filled(CPUState* cpu, uint32_t address);
void charge_activate();
void charge_reset();
void charge_before_draw(CPUState* cpu, uint32_t address);
void dive_activate();
void dive_reset();
void dive_before_state(CPUState* cpu, uint32_t address);
// The two dive windows in ticks (direction first, jump first).
void dive_windows(int* direction_first, int* jump_first);
}  // namespace revival

}  // namespace TamarindV4
