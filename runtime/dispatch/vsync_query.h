/* Load acceleration: a native stand-in for one guest routine that, called
 * with -1, returns the vertical-blank counter kept in a guest word. When the
 * game dispatch is about to enter the configured routine it offers the call
 * here first; the shortcut runs the routine's query path natively, with its
 * register, stack and memory effects and its time charged instruction by
 * instruction (cache fetches, one-cycle steps, timed loads), and, while a
 * CD-ROM load runs and the call comes from a registered site, first moves
 * guest time straight to the next interrupt-producing event. Any failed
 * condition declines, and the compiled routine runs. Emulation thread only. */
#ifndef TAMARIND_DISPATCH_VSYNC_QUERY_H
#define TAMARIND_DISPATCH_VSYNC_QUERY_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_VSYNC_QUERY_MAX_SITES 48
#define PSX_VSYNC_QUERY_MAX_HORIZON 1200000u

/* The routine and its four data words; 0 func = not configured. */
void psx_vsync_query_hle_configure(uint32_t func, uint32_t counter_addr, uint32_t gpustat_ptr_addr,
                                   uint32_t timer1_ptr_addr, uint32_t timer1_cache_addr);
/* Each switch becomes (on != 0); returns that. */
int psx_vsync_query_hle_set_enabled(int on);
int psx_vsync_query_hle_set_horizon_enabled(int on);
int psx_vsync_query_hle_set_extra_horizon_enabled(int on);
int psx_vsync_query_hle_set_horizon_any(int on);
/* Call sites (guest return addresses) whose calls may jump to the event
 * horizon; 0, a duplicate or a 49th site is dropped. */
void psx_vsync_query_hle_add_event_horizon_site(uint32_t address);
void psx_vsync_query_hle_add_extra_event_horizon_site(uint32_t address);

/* 1 when the call of the routine at address was served natively (pc then
 * holds the return address), 0 when the compiled routine is to run. */
int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address);
int psx_vsync_query_hle_enter(CPUState* ctx, uint32_t func, uint32_t counter, uint32_t gpustat_ptr,
                              uint32_t timer1_ptr, uint32_t timer1_cache);

/* The statistics as JSON members without braces, truncated to size; the
 * length of the whole text. */
size_t psx_vsync_query_hle_stats_json(char* buffer, size_t size);
/* Event-horizon hits and skipped cycles of both site lists. */
void psx_vsync_query_hle_horizon_totals(uint64_t* hits, uint64_t* cycles);

/* The timing step of one instruction that is not a load: the absorb step,
 * the dependency clearing of mask's registers and the retire of the load in
 * flight. */
void psx_cyc_step(CPUState* ctx, uint32_t mask);

/* Tests: the drive's load flag and interrupt distance the event horizon
 * reads; null puts the drive's own back. */
void psx_vsync_query_set_cdrom_for_test(int (*load_in_progress)(void), uint32_t (*cycles_to_irq)(uint32_t));

void psx_vsync_query_reset(void);

#ifdef __cplusplus
}
#endif

#endif
