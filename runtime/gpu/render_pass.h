/* The render pass's screens of guest memory traffic (presentation): the
 * router that applies or refuses each store made during a pass, and the
 * screen of I/O reads with side effects. The machine wiring installs both on
 * the bus (runtime/core/isolated_store.h). */
#ifndef TAMARIND_GPU_RENDER_PASS_H
#define TAMARIND_GPU_RENDER_PASS_H

#include <stdint.h>

#include "runtime/core/isolated_store.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Refusal reasons of render_pass_store_to. */
enum {
    PSX_RP_REFUSED_SPU = 0,
    PSX_RP_REFUSED_CDROM = 1,
    PSX_RP_REFUSED_TIMERS = 2,
    PSX_RP_REFUSED_DMA = 3,
    PSX_RP_REFUSED_GPU = 4,
    PSX_RP_REFUSED_OTHER = 5
};

/* -1 when applied (or when the isolated-store path already took it), else
 * the refusal reason. Main RAM and scratchpad stores go into the context's
 * memories; GP0, GP1 commands 0x04 and 0x10, I_STAT and I_MASK, the GPU DMA
 * channel and DMA control and interrupt reach the context's I/O writer. */
int render_pass_store_to(const PsxRenderPassStoreContext* context, uint32_t address, uint32_t value, int width);
/* 1 unless a render pass runs and the register has read side effects (serial
 * port, CD-ROM, MDEC, sound processor): then a device-read fault is counted
 * (the first four are printed) and the read answers 0. */
int render_pass_mmio_read_allowed(uint32_t address, int width);
/* Device reads refused so far. */
uint64_t render_pass_device_read_faults(void);
void render_pass_reset(void);
/* Nonzero while a local-view render pass runs (the mod hooks of a
 * local-view plan wait for one). */
int psx_mod_local_view_scope(void);

#ifdef __cplusplus
}
#endif

#endif
