/* Stores that leave the ordinary store path of the bus: stores while the
 * guest has isolated its cache (SR bit 16), which reach the instruction-cache
 * tags and, as cache control says, the scratchpad but never memory; and
 * every store made during a render pass, which is screened so the pass can
 * be undone: mod-arena stores are journaled page by page (mod_arena.h), all
 * others go to the render pass's router with a description of guest memory
 * and the I/O writer to use. The router and the render pass's read screen
 * belong to presentation, which installs them here. Emulation thread only. */
#ifndef TAMARIND_CORE_ISOLATED_STORE_H
#define TAMARIND_CORE_ISOLATED_STORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The I/O writer handed to the router (render_pass_mmio_write). */
typedef void (*PsxRenderPassIoWriter)(uint32_t address, uint32_t value, int width);

/* Built on the stack for each routed store. */
typedef struct PsxRenderPassStoreContext {
    uint8_t* ram;
    uint32_t ram_size;
    uint8_t* scratchpad;
    uint32_t scratchpad_size;
    uint32_t isolated; /* the isolated-store path took the store first */
    PsxRenderPassIoWriter io_write;
} PsxRenderPassStoreContext;

/* What presentation supplies: the router applies a store (-1) or refuses it
 * with a reason 0..5; the read screen answers 1 unless a read during the
 * pass would have side effects. With none installed every routed store is
 * refused as "anything else" (5) and every read is allowed. */
typedef struct PsxRenderPassOps {
    int (*store_to)(const PsxRenderPassStoreContext* context, uint32_t address, uint32_t value, int width);
    int (*mmio_read_allowed)(uint32_t address, int width);
} PsxRenderPassOps;

#define PSX_RENDER_PASS_REFUSALS 6

/* Routed stores refused, by the router's reason. */
extern uint64_t g_render_pass_dropped_writes[PSX_RENDER_PASS_REFUSALS];

/* Copies the operations; null (or a null member) restores the default. */
void psx_bus_set_render_pass_ops(const PsxRenderPassOps* ops);

/* The isolated-store path for widths 4, 2 and 1 (SR bit 16 set, guest store,
 * no DMA transfer executing). */
void isc_store(uint32_t address, uint32_t value, int width);
/* Render-pass routing of one guest or host store of width bytes. */
void render_pass_store(uint32_t address, uint32_t value, int width);
/* The I/O writer of routed stores: the bus's I/O page write of that width. */
void render_pass_mmio_write(uint32_t address, uint32_t value, int width);
/* The read screen of the bus's I/O read while a render pass runs. */
int psx_render_pass_mmio_read_allowed(uint32_t address, int width);

/* Back to program start: the counters zero, the default operations. */
void psx_isolated_store_reset(void);

#ifdef __cplusplus
}
#endif

#endif
