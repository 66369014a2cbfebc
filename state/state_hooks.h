/* Savestate, rewind, self-check and netplay services polled at points where
 * the guest can be resumed (interrupt checks and the run loop). Guest
 * execution reaches them through the record these services install
 * (runtime/dispatch/session_hooks.h, which also holds
 * g_psx_savestate_pending). */
#ifndef TAMARIND_STATE_STATE_HOOKS_H
#define TAMARIND_STATE_STATE_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dispatch/session_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

void savestate_poll(CPUState* ctx, uint32_t pc);

/* A one-shot checkpoint: at the next safe point the poll hands fn a copy of
 * the CPU context whose PC is the guest's resume point (with the configured
 * BIOS checksum and entry PC), from which a machine-state image can be
 * written. 0 for a null fn or while one is queued. */
typedef void (*SavestateCheckpointFn)(const CPUState* cpu, uint32_t bios_checksum, uint32_t entry_pc);
int savestate_request_checkpoint(SavestateCheckpointFn fn);
/* A PC the guest can be resumed at: not 0, word-aligned, dispatchable, not
 * an exception vector. */
int savestate_resume_pc_ok(uint32_t pc);
/* The first usable of: the interpreted resume site's PC, the hint, the
 * context's PC, the compiled resume PC, the last check's PC, ra; else 0. */
uint32_t savestate_resolve_resume_pc(CPUState* cpu, uint32_t hint);
/* Drops every queued save, load and anchor (a pending anchor fails); a
 * queued checkpoint is kept. */
void cancel_pending_states(void);
void psx_rewind_poll(CPUState* ctx, uint32_t pc);
void psx_selfcheck_poll(CPUState* ctx, uint32_t pc);
void psx_netplay_poll_snap(CPUState* ctx, uint32_t pc);
/* While a session runs every interrupt check is a full one: starting a
 * session calls psx_irq_check_request(). */
int psx_netplay_active(void);
int psx_selfcheck_enabled(void);
/* Whether the netplay rollback can supply a PC when the guest stops. */
int psx_netplay_rb_recover_null_pc(CPUState* ctx, uint32_t* pc_out);
/* The last guest block PC the rollback kept (0: none). */
uint32_t psx_netplay_rb_sticky_bb_pc(void);

#ifdef __cplusplus
}
#endif

#endif
