// Smallest form of the widescreen layer as GP1 and reset see it: widescreen
// is off and keeps no per-frame classification state.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

int ws_clear_reveal = 0;
int ws_mode = 0;
void ws_reset_classification(void) {}

}  // extern "C"
