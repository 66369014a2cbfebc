/* Cache-isolated stores and the routing of stores made during a render pass. */
#include "runtime/core/isolated_store.h"

#include <string.h>

#include "psx_memory.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/icache.h"
#include "runtime/core/machine_tables.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/store_observer.h"

uint64_t g_render_pass_dropped_writes[PSX_RENDER_PASS_REFUSALS];

enum { REFUSED_OTHER = 5, SCRATCH_MASK = PSX_SCRATCHPAD_SIZE - 1u };

static int refuse_every_store(const PsxRenderPassStoreContext* c, uint32_t a, uint32_t v, int w) {
    (void)c, (void)a, (void)v, (void)w;
    return REFUSED_OTHER;
}
static int allow_every_read(uint32_t a, int w) {
    (void)a, (void)w;
    return 1;
}

static PsxRenderPassOps s_ops = {refuse_every_store, allow_every_read};

void psx_bus_set_render_pass_ops(const PsxRenderPassOps* ops) {
    s_ops.store_to = ops && ops->store_to ? ops->store_to : refuse_every_store;
    s_ops.mmio_read_allowed = ops && ops->mmio_read_allowed ? ops->mmio_read_allowed : allow_every_read;
}

int psx_render_pass_mmio_read_allowed(uint32_t address, int width) { return s_ops.mmio_read_allowed(address, width); }

/* ---- Isolated stores ------------------------------------------------------- */

void isc_store(uint32_t address, uint32_t value, int width) {
    if (g_ls_mode == 1) psx_store_observer_unreplayable();
    psx_icache_isc_store(cache_ctrl, address, value);
    /* Cache control bit 7 without bit 0: the store lands in the scratchpad,
     * wrapping inside its 1 KiB; otherwise no memory changes. */
    if ((cache_ctrl & 0x81u) != 0x80u) return;
    uint32_t old = 0;
    for (int i = 0; i < width; ++i) old |= (uint32_t)scratchpad[(address + (uint32_t)i) & SCRATCH_MASK] << (8 * i);
    psx_store_observer_trace_write(0x1F800000u + (address & SCRATCH_MASK), old, value, width);
    for (int i = 0; i < width; ++i) scratchpad[(address + (uint32_t)i) & SCRATCH_MASK] = (uint8_t)(value >> (8 * i));
}

/* ---- Render-pass routing ---------------------------------------------------- */

static int isolated_now(void) {
    return g_psx_memory_sr_ptr && (*g_psx_memory_sr_ptr & 0x10000u) && g_dma_exec_depth == 0 &&
           g_host_store_depth == 0;
}

/* Main RAM, and in the 2 MiB mode its mirrors below 8 MiB. */
static int in_main_ram(uint32_t p) { return p < g_psx_ram_size || (g_psx_ram_size == 0x200000u && p < 0x800000u); }

/* An arena store: journaled first, dropped when the journal cannot grow.
 * Returns 0 when the store is not one for an arena. */
static int arena_store(uint32_t p, uint32_t value, int width) {
    uint8_t* arena;
    uint32_t index_base, off = p - PSX_MOD_GPU_DMA_WINDOW;
    if (off < PSX_MOD_GPU_DMA_MEMORY_SIZE && mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_SIZE &&
        off + (uint32_t)width <= mod_gpu_dma_memory_used) {
        arena = mod_gpu_dma_memory;
        index_base = PSX_MOD_JOURNAL_GPU_DMA_INDEX;
    } else if ((off = p - PSX_MOD_MEMORY_WINDOW) < PSX_MOD_MEMORY_SIZE && mod_memory_used <= PSX_MOD_MEMORY_SIZE &&
               off + (uint32_t)width <= mod_memory_used) {
        arena = mod_memory;
        index_base = PSX_MOD_JOURNAL_MEMORY_INDEX;
    } else {
        return 0;
    }
    if (rp_mod_journal(arena, index_base, off, (uint32_t)width)) memcpy(arena + off, &value, (size_t)width);
    return 1;
}

static void route(uint32_t address, uint32_t value, int width, int isolated) {
    uint32_t p = address & 0x1FFFFFFFu;
    if (address < 0xC0000000u && !in_main_ram(p) && arena_store(p, value, width)) return;
    PsxRenderPassStoreContext c = {ram, g_psx_ram_size, scratchpad, PSX_SCRATCHPAD_SIZE, 0, render_pass_mmio_write};
    if (isolated) {
        isc_store(address, value, width);
        c.isolated = 1;
    }
    int reason = s_ops.store_to(&c, address, value, width);
    if (reason >= 0 && reason < PSX_RENDER_PASS_REFUSALS) g_render_pass_dropped_writes[reason]++;
}

void render_pass_store(uint32_t address, uint32_t value, int width) {
    int isolated = isolated_now();
    uint32_t p = address & 0x1FFFFFFFu;
    int misaligned = (width == 4 && (address & 3u)) || (width == 2 && (address & 1u));
    /* KSEG2 is never reduced, so none of it is the I/O page. */
    int io_page = address < 0xC0000000u && p - PSX_IO_PAGE < PSX_IO_PAGE_SIZE;
    if (!isolated && misaligned && !io_page) {
        /* Byte stores at consecutive addresses, low byte first. */
        for (int i = 0; i < width; ++i) route(address + (uint32_t)i, (value >> (8 * i)) & 0xFFu, 1, 0);
        return;
    }
    route(address, value, width, isolated);
}

void render_pass_mmio_write(uint32_t address, uint32_t value, int width) {
    if (width == 4) mmio_write32(address, value);
    else if (width == 2) mmio_write16(address, value);
    else mmio_write8(address, value);
}

void psx_isolated_store_reset(void) {
    memset(g_render_pass_dropped_writes, 0, sizeof g_render_pass_dropped_writes);
    psx_bus_set_render_pass_ops(NULL);
}
