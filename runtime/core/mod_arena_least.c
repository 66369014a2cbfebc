/* Smallest working form of the mod arenas: both exist and stay empty, since
 * nothing allocates from them yet. The mod arena module replaces this file. */
#include "runtime/core/mod_arena.h"

uint8_t mod_memory[PSX_MOD_MEMORY_SIZE];
uint32_t mod_memory_used;
uint8_t mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_SIZE];
uint32_t mod_gpu_dma_memory_used;
