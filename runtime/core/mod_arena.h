/* The two mod memory arenas the bus maps into the guest address space:
 * 1 MiB at physical 0x1F000000 and 8 MiB (GPU-DMA) at 0x00800000. Only the
 * used part of each is visible to the guest. */
#ifndef TAMARIND_CORE_MOD_ARENA_H
#define TAMARIND_CORE_MOD_ARENA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_MOD_MEMORY_SIZE 0x100000u
#define PSX_MOD_GPU_DMA_MEMORY_SIZE 0x800000u

extern uint8_t mod_memory[PSX_MOD_MEMORY_SIZE];
extern uint32_t mod_memory_used;
extern uint8_t mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_SIZE];
extern uint32_t mod_gpu_dma_memory_used;

/* A GPU-DMA address (24 bits, word-aligned) as the DMA controller follows
 * it: unchanged inside the allocated GPU-DMA arena, otherwise folded into
 * main RAM. */
uint32_t psx_mod_gpu_dma_resolve_address(uint32_t address);
/* 1 when [address, address + size) lies inside the allocated GPU-DMA arena. */
int psx_mod_gpu_dma_memory_contains(uint32_t address, uint32_t size);
/* Host pointer to those bytes, or null when the arena does not hold them. */
const uint8_t* psx_mod_gpu_dma_read_view(uint32_t address, uint32_t size);

/* The arenas in the machine-state image: the block's size (0 when both are
 * empty), writing it, checking a block against the arenas as they are now
 * (1 when it fits them), restoring it (1 on success; a refused block changes
 * nothing), and a cookie of the arenas' layout (0 when both are empty). */
uint32_t psx_mod_memory_snapshot_bytes(void);
void psx_mod_memory_snapshot_write(uint8_t* buffer);
int psx_mod_memory_snapshot_validate(const uint8_t* block, uint32_t length);
int psx_mod_memory_snapshot_read(const uint8_t* block, uint32_t length);
uint32_t psx_mod_memory_layout_cookie(void);

#ifdef __cplusplus
}
#endif

#endif
