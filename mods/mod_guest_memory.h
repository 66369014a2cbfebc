/* Guest memory as plugins and the hook points reach it. While a host-output
 * callback runs under a netplay local-view plan, reads are side-effect-free
 * peeks and writes, code writes and allocations are dropped: such a hook
 * may look at the shared game but must not change it. */
#ifndef TAMARIND_MODS_MOD_GUEST_MEMORY_H
#define TAMARIND_MODS_MOD_GUEST_MEMORY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t psx_mod_read_byte(uint32_t address);
uint32_t psx_mod_read_half(uint32_t address);
uint32_t psx_mod_read_word(uint32_t address);
void psx_mod_write_byte(uint32_t address, uint32_t value);
void psx_mod_write_half(uint32_t address, uint32_t value);
void psx_mod_write_word(uint32_t address, uint32_t value);
/* A word of code: written, then the translated code over it is distrusted. */
void psx_mod_write_code_word(uint32_t address, uint32_t value);
/* Zeroed guest memory from the mod window (1 MiB) or the GPU DMA window
 * (8 MiB): the guest address, or 0. */
uint32_t psx_mod_alloc_guest_memory(uint32_t length, uint32_t alignment);
uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t length, uint32_t alignment);

/* The peeks and drops a host-output hook's CPU context copy gets as its
 * memory callbacks: unreadable addresses read as 0, writes do nothing. */
uint32_t ho_peek_word(uint32_t address);
uint32_t ho_peek_half(uint32_t address);
uint32_t ho_peek_byte(uint32_t address);
void ho_drop_word(uint32_t address, uint32_t value);
void ho_drop_half(uint32_t address, uint32_t value);
void ho_drop_byte(uint32_t address, uint32_t value);

/* Host-output callbacks running now; the hook point raises it around each
 * callback and restores it after. */
extern int s_host_output_depth;

#ifdef __cplusplus
}
#endif

#endif
