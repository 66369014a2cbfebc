/* What the bus hands to the layers above while it runs, through functions
 * they install: the diagnostics' I/O and read-watch traces (installed by the
 * diagnostics at start, debug/io_trace.cpp) and the dynamic layer's
 * recorders of guest accesses, which run while the bus's recording modes
 * (runtime/core/bus_modes.h) are on (installed with the store bookkeeping).
 * With nothing installed the traces see nothing, a replayed read answers 0
 * and nothing is recorded. A null record, or a null member, installs the
 * nothing-doing form. */
#ifndef TAMARIND_CORE_BUS_HOOKS_H
#define TAMARIND_CORE_BUS_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxBusTraceHooks {
    /* Every I/O register read (after it) and write (before the register
     * changes); value cut to width bytes. */
    void (*mmio_read)(uint32_t address, uint32_t value, int width);
    void (*mmio_write)(uint32_t address, uint32_t value, int width);
    /* Word reads of main RAM while g_ram_read_watch_active is set; the
     * address is reduced into the RAM window. */
    void (*ram_read_watch)(uint32_t address, uint32_t value);
} PsxBusTraceHooks;

void psx_bus_set_trace_hooks(const PsxBusTraceHooks* hooks);

typedef struct PsxBusRecorders {
    /* The load/store shadow: while it records (g_ls_mode 1) every read with
     * its result and every store; while it replays (g_ls_mode 2) it answers
     * each read (live_value 0) and takes each store in place of the bus. */
    uint32_t (*ls_read)(uint32_t address, int size, uint32_t live_value);
    void (*ls_write)(uint32_t address, int size, uint32_t value);
    /* The data-shard recording window (g_ds_recording): CPU reads and stores
     * outside exceptions, and every store a DMA transfer makes. */
    void (*ds_read)(uint32_t address, int size);
    void (*ds_write)(uint32_t address, int size);
    void (*ds_dma_write)(void);
} PsxBusRecorders;

void psx_bus_set_recorders(const PsxBusRecorders* recorders);

#ifdef __cplusplus
}
#endif

#endif
