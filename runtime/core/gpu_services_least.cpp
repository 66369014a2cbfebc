// Smallest forms of the machine-core services the GPU core calls that the
// machine core does not provide yet.
#include "psx_memory.h"
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

// Packet addresses fold through the RAM mirror (no mod DMA arena yet).
uint32_t psx_gpu_packet_key(uint32_t address) {
    return address & g_psx_ram_mask & 0x7FFFFCu;
}

}  // extern "C"
