/* The bus's recording modes: which recorder or replay is watching guest
 * accesses. The core keeps them (the bus, the memory helpers and the charge
 * test them on every access); the dynamic execution layer switches them and
 * installs the recorders (runtime/core/bus_hooks.h), the diagnostics switch
 * the read watch. */
#ifndef TAMARIND_CORE_BUS_MODES_H
#define TAMARIND_CORE_BUS_MODES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_ls_mode;          /* 0 off, 1 record bus results, 2 replay them */
extern uint32_t g_ls_replay_active; /* 1 while the shadow replays */
/* Nesting count; nothing is recorded while nonzero. The interrupt check
 * lowers it: raising it outside the check calls psx_irq_check_request(). */
extern int g_ls_suppress_record;
extern uint32_t g_ds_recording;     /* a data-shard recording window is open */
/* Set while a compiled overlay shard runs; the bus calls it before every
 * store so the shard's pending cycles reach the clock first. */
extern void (*g_overlay_flush_pending_cycles)(void);
extern int32_t g_shadow_mmio_watch; /* added to g_shadow_mmio_hits per I/O access */
/* A RAM read-watch range is armed: word reads of RAM go to the trace
 * (runtime/core/bus_hooks.h). The diagnostics set it. */
extern uint32_t g_ram_read_watch_active;

#ifdef __cplusplus
}
#endif

#endif
