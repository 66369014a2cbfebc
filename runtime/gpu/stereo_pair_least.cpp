// Smallest form of the published stereo pair: no pair is ever published
// until the stereo presentation lands.
#include "runtime/gpu/stereo_pair_least.h"

extern "C" int stereo_pair_current(uint64_t* pair_id, uint64_t* guest_cycle) {
    if (pair_id) *pair_id = 0;
    if (guest_cycle) *guest_cycle = 0;
    return 0;
}

extern "C" uint32_t stereo_pair_eye(uint32_t, uint32_t* framebuffer, int* width, int* height) {
    if (framebuffer) *framebuffer = 0;
    if (width) *width = 0;
    if (height) *height = 0;
    return 0;
}
