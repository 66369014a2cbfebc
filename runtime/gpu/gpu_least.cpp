// Smallest working form of the GPU timeline, not built yet; replaced in place
// by the real one.
#include "runtime/gpu/gpu_ports.h"

extern "C" {

void gpu_timeline_note(int, uint32_t, uint32_t) {}

}  // extern "C"
