/* The machine core's reset: every file of runtime/core back to its state at
 * program start (memories cleared, counters and diagnostic totals zero,
 * every switch of the switches record unset, the scheduler without a
 * deadline). The core's part of
 * psx_runtime_reset_all; each file's own reset is listed for the files that
 * call each other's (the cache-isolated store's is in its own header). */
#ifndef TAMARIND_CORE_CORE_RESET_H
#define TAMARIND_CORE_CORE_RESET_H

#ifdef __cplusplus
extern "C" {
#endif

void psx_core_reset(void);

void psx_bus_reset(void);
void psx_memory_reset(void);
void psx_cycle_accounting_reset(void);
void psx_cycle_freeze_reset(void);
void psx_icache_reset_all(void);
void psx_load_timing_reset(void);
void psx_mod_arena_reset(void);
void psx_video_timing_reset(void);
void psx_trace_context_reset(void);
void psx_diag_hooks_reset(void);
void psx_scheduler_reset(void);

#ifdef __cplusplus
}
#endif

#endif
