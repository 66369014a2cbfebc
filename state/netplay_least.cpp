// Smallest form of the netplay session queries the GPU core asks: no session
// is ever active and the rollback layer holds no block address.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

uint32_t psx_netplay_rb_sticky_bb_pc(void) { return 0; }

}  // extern "C"
