// Smallest forms of the machine-core and dynamic-execution services the GPU
// core calls. Weak, so the real bus and engine replace them when linked in.
#include "psx_memory.h"
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

__attribute__((weak)) uint32_t g_exec_phase = 0;

// No bus yet: guest reads see zero.
__attribute__((weak)) uint32_t psx_read_word(uint32_t) { return 0; }

// Packet addresses fold through the RAM mirror (no mod DMA arena yet).
__attribute__((weak)) uint32_t psx_gpu_packet_key(uint32_t address) {
    return address & g_psx_ram_mask & 0x7FFFFCu;
}

}  // extern "C"
