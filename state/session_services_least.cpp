// Smallest working form of the replay and self-check parts of the
// savestate subsystem: nothing is ever recorded or played back and the shutdown entry
// points have nothing to finish (netplay's fixed answers are in
// netplay_services.cpp, the savestate requests in savestate_requests.cpp,
// rewind in rewind.cpp). As the host frame calls it: the self-check is off.
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

int replay_terminal_boundary_pending(void) { return 0; }

}  // extern "C"

// ---- As the dispatch road and the GPU core poll it ----

extern "C" {

void psx_selfcheck_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
int psx_selfcheck_enabled(void) { return 0; }

}  // extern "C"

// ---- As the host frame calls it ----

extern "C" {

void psx_selfcheck_flush_load(void) {}
int psx_selfcheck_input_locked(void) { return 0; }
int psx_selfcheck_resim_active(void) { return 0; }
void psx_selfcheck_finish_frame(int) {}

}  // extern "C"


// As host input asks it: no replay owns player 1, the self-check neither
// mashes nor records, no netplay session runs.
extern "C" {

int psx_selfcheck_mash_override(uint16_t*) { return 0; }
void psx_selfcheck_note_pad(int, uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
int netplay_sdl_start_held(int) { return 0; }
int host_pause_refuse_netplay(const char*) { return psx_netplay_active(); }

}  // extern "C"

