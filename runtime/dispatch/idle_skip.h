/* Idle skip: recognises a guest polling loop from the interrupt checks it
 * makes while nothing is pending, and moves guest time on to just before the
 * next event the guest can observe, counting the loop's countdown down as the
 * skipped iterations would have. The detector watches one pc: an iteration is
 * idle when between two visits no I/O register was touched, at most one store
 * was made (a counter going down by one) and no register changed or exactly
 * one counted down by one; four identical iterations in a row allow a skip.
 * Off under netplay and the determinism self-check. Emulation thread only. */
#ifndef TAMARIND_DISPATCH_IDLE_SKIP_H
#define TAMARIND_DISPATCH_IDLE_SKIP_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_IDLE_MAX_SITES 16
#define PSX_IDLE_MAX_SKIP_CYCLES 1200000u

/* -1 unresolved (then PSX_IDLE_SKIP alone decides at first use), 0 off, 1 on. */
extern int g_idle_skip_enabled;
/* The memory-counter form: -1 unresolved (PSX_IDLE_SKIP_EXT), 0, 1. */
extern int g_idle_skip_ext;
/* Non-zero: observations are ignored (the overlay call wrappers). */
extern uint32_t g_idle_note_suppress;

/* Results, for the debug server and the probes. */
extern uint64_t g_idle_skip_count;
extern uint64_t g_idle_skip_cycles;
extern uint32_t g_idle_skip_last_pc;
extern uint32_t g_idle_skip_last_quantum;

typedef void (*PsxIdleHostWriter)(uint32_t address, uint32_t value);

/* One observation from an interrupt check that found nothing pending, at the
 * check's resume pc; may move guest time on. */
void psx_idle_note_check(CPUState* ctx, uint32_t pc);
/* 0 under netplay or the self-check, else the resolved switch. */
int psx_idle_skip_is_enabled(void);
/* The switch itself (resolved), and setting it (a replay's settings). */
int psx_idle_skip_setting(void);
void psx_idle_skip_set_enabled(int on);

/* Start-up: each switch from its environment variable when set (on when it
 * begins with "1"), else from the configuration. */
void psx_idle_skip_configure(int idle_skip, int store_counters);
void psx_idle_skip_set_host_writer(PsxIdleHostWriter writer);
/* The bus's last-store flag, address and value; null selects a private
 * flag and "no store". */
void psx_idle_skip_set_store_tracker(uint32_t* track, uint32_t* last_addr, uint32_t* last_val);
/* Guest pcs of checks inside memory-counter loops; a negative count or null
 * list clears the list; at most 16 are kept. */
void psx_idle_skip_set_store_counter_sites(const uint32_t* sites, int count);
void psx_idle_skip_set_hw_countdown_timing(int on);
/* Only checks at the listed sites are candidates (resets the detector). */
void psx_idle_skip_set_audited_only(int on);

/* Empties the detector after a state restore. */
void psx_idle_skip_reset_after_restore(void);
/* Everything back to program start. */
void psx_idle_skip_reset(void);

#ifdef __cplusplus
}
#endif

#endif
