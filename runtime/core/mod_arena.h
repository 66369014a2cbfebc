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

#ifdef __cplusplus
}
#endif

#endif
