// Smallest form of the mod runtime's texture-packet queries: no mod selects
// a texture bank or a precision packet.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

uint16_t mod_texture_packet_bank(uint32_t, const uint32_t*, int) { return 0; }
int mod_texture_packet_precision(uint32_t, float*, float*) { return 0; }

}  // extern "C"
