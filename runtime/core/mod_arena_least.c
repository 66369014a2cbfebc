/* Smallest working form of the mod arenas: both exist and stay empty, since
 * nothing allocates from them yet. The mod arena module replaces this file. */
#include "runtime/core/mod_arena.h"
#include "runtime/core/core_reset.h"

#include <stddef.h>
#include <string.h>

#include "psx_memory.h"

uint8_t mod_memory[PSX_MOD_MEMORY_SIZE];
uint32_t mod_memory_used;
uint8_t mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_SIZE];
uint32_t mod_gpu_dma_memory_used;

#define GPU_DMA_ARENA_BASE 0x800000u

/* Offset into the GPU-DMA arena of a physical address, or -1 outside the
 * allocated part. */
static int64_t gpu_dma_offset(uint32_t address, uint32_t size) {
    uint32_t p = address & 0xFFFFFFu;
    if (p < GPU_DMA_ARENA_BASE) return -1;
    uint64_t off = p - GPU_DMA_ARENA_BASE;
    if (mod_gpu_dma_memory_used > PSX_MOD_GPU_DMA_MEMORY_SIZE || off + size > mod_gpu_dma_memory_used) return -1;
    return (int64_t)off;
}

uint32_t psx_mod_gpu_dma_resolve_address(uint32_t address) {
    uint32_t a = address & 0xFFFFFCu;
    if (gpu_dma_offset(a, 4) >= 0) return a;
    return a & g_psx_ram_mask;
}

int psx_mod_gpu_dma_memory_contains(uint32_t address, uint32_t size) { return gpu_dma_offset(address, size) >= 0; }

const uint8_t* psx_mod_gpu_dma_read_view(uint32_t address, uint32_t size) {
    int64_t off = gpu_dma_offset(address, size);
    return off < 0 ? NULL : mod_gpu_dma_memory + off;
}

void psx_mod_arena_reset(void) {
    memset(mod_memory, 0, sizeof mod_memory);
    mod_memory_used = 0;
    memset(mod_gpu_dma_memory, 0, sizeof mod_gpu_dma_memory);
    mod_gpu_dma_memory_used = 0;
}
