// Smallest form of the netplay session queries the GPU core and the host
// frame ask: no session is ever active, nothing is resimulated and the
// rollback layer holds no block address.
#include "runtime/gpu/gpu_neighbours.h"
#include "state/host_frame_state.h"

extern "C" {

uint32_t psx_netplay_rb_sticky_bb_pc(void) { return 0; }
int psx_netplay_is_resimulating(void) { return 0; }
int psx_netplay_is_host(void) { return 0; }
void psx_netplay_finish_frame(void) {}
int psx_netplay_catchup_budget(void) { return 0; }
void psx_netplay_catchup_consume_frame(void) {}
void psx_netplay_rb_flush_resume(void) {}
int psx_netplay_rb_tip_holding(void) { return 0; }
void netplay_barrier_admit(int) {}
void netplay_note_present(void) {}
uint32_t psx_netplay_sim_tick(void) { return 0; }

}  // extern "C"
