// Block and call probes fed by the dispatcher's and the interpreter's
// observers: the cycle watch, the PC probes, the call/return watch.
#pragma once

#include <cstdint>

// Installs the block observer (arming a probe or a dirty break does).
void debug_block_observer_install();
// The cycle-watch step for one reported block address.
void debug_cycle_watch_observe(uint32_t address);
// Arms the cycle watch at anchor (end 0: anchor mode) for max_hits (1..1024).
void cyc_watch_arm(uint32_t anchor, uint32_t end, int32_t max_hits);
// Adds the addresses of a comma or blank separated list as PC probe slots.
void pc_probe_parse_list(const char* text);
// PSX_ND_INTRO_PROBE, PSX_PC_PROBE, PSX_CYC_WATCH and PSX_CYC_WATCH_N.
void debug_probes_arm_from_switches();
// The dirty break disarmed with no hit.
void debug_dirty_break_reset();
// Tests: probes, cycle watch, call/return watch and dirty break disarmed and
// empty.
void debug_probes_reset_for_test();

extern "C" void debug_server_cyc_observe(void);
