/* Stores that leave the ordinary store path: stores while the guest has
 * isolated its data cache, and every store made during a render pass. */
#ifndef TAMARIND_CORE_ISOLATED_STORE_H
#define TAMARIND_CORE_ISOLATED_STORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The isolated-store path for widths 4, 2 and 1 (SR bit 16 set, guest store,
 * no DMA transfer executing). */
void isc_store(uint32_t address, uint32_t value, int width);
/* Render-pass routing of one guest or host store of width bytes. */
void render_pass_store(uint32_t address, uint32_t value, int width);
/* 1 unless a render pass is active and the register has read side effects;
 * then the read is refused and answers 0. */
int render_pass_mmio_read_allowed(uint32_t address, int width);

#ifdef __cplusplus
}
#endif

#endif
