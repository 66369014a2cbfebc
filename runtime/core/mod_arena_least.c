/* Smallest working form of the mod arenas: both exist and stay empty, since
 * nothing allocates from them yet; their machine-state block carries the
 * used part of each. The mod arena module replaces this file. */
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

/* The image block: the two used sizes, then the used bytes of each arena. */
static void put_u32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16), p[3] = (uint8_t)(v >> 24);
}
static uint32_t get_u32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t psx_mod_memory_snapshot_bytes(void) {
    if (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0) return 0;
    return 8u + mod_memory_used + mod_gpu_dma_memory_used;
}

void psx_mod_memory_snapshot_write(uint8_t* buffer) {
    if (!buffer || psx_mod_memory_snapshot_bytes() == 0) return;
    put_u32(buffer, mod_memory_used);
    put_u32(buffer + 4, mod_gpu_dma_memory_used);
    memcpy(buffer + 8, mod_memory, mod_memory_used);
    memcpy(buffer + 8 + mod_memory_used, mod_gpu_dma_memory, mod_gpu_dma_memory_used);
}

int psx_mod_memory_snapshot_validate(const uint8_t* block, uint32_t length) {
    if (!block || length < 8) return 0;
    return get_u32(block) == mod_memory_used && get_u32(block + 4) == mod_gpu_dma_memory_used &&
           psx_mod_memory_snapshot_bytes() == length;
}

int psx_mod_memory_snapshot_read(const uint8_t* block, uint32_t length) {
    if (!psx_mod_memory_snapshot_validate(block, length)) return 0;
    memcpy(mod_memory, block + 8, mod_memory_used);
    memcpy(mod_gpu_dma_memory, block + 8 + mod_memory_used, mod_gpu_dma_memory_used);
    return 1;
}

uint32_t psx_mod_memory_layout_cookie(void) {
    if (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0) return 0;
    return (mod_memory_used * 0x9E3779B1u) ^ (mod_gpu_dma_memory_used + 0x7F4A7C15u);
}
