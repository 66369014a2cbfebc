// Smallest working forms of the GPU parts not built yet: the host frame
// counter and the GPU timeline. Each is replaced in place by the real one.
#include "runtime/gpu/gpu_ports.h"

extern "C" {

uint64_t s_frame_count = 0;

void gpu_timeline_note(int, uint32_t, uint32_t) {}

}  // extern "C"
