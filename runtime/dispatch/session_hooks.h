/* What guest execution asks of the session services above it (savestates,
 * rewind, the determinism self-check, netplay), through the record they
 * install when they start work: the polls made at points where the guest
 * can be resumed (interrupt checks, the run loop), whether a netplay session
 * or the self-check runs, and what the netplay rollback knows of the guest's
 * PC. Without a record nothing is polled and no session runs. Emulation
 * thread only. */
#ifndef TAMARIND_DISPATCH_SESSION_HOOKS_H
#define TAMARIND_DISPATCH_SESSION_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxSessionHooks {
    void (*savestate_poll)(CPUState* ctx, uint32_t pc);
    void (*netplay_poll_snap)(CPUState* ctx, uint32_t pc);
    void (*selfcheck_poll)(CPUState* ctx, uint32_t pc);
    void (*rewind_poll)(CPUState* ctx, uint32_t pc);
    /* While a session runs every interrupt check is a full one: whoever
     * starts one calls psx_irq_check_request() (psx_irq_check.h). */
    int (*netplay_active)(void);
    int (*selfcheck_enabled)(void);
    /* Whether the rollback can supply a PC when the guest stops. */
    int (*netplay_rb_recover_null_pc)(CPUState* ctx, uint32_t* pc_out);
    /* The last guest block PC the rollback kept (0: none). */
    uint32_t (*netplay_rb_sticky_bb_pc)(void);
} PsxSessionHooks;

extern PsxSessionHooks g_psx_session;

/* Makes every interrupt check poll; whoever sets it also calls
 * psx_irq_check_request() (psx_irq_check.h) so the next check is a full
 * one. */
extern uint32_t g_psx_savestate_pending;

/* Copies the record; null (or a null member) takes that service away. */
void psx_set_session_hooks(const PsxSessionHooks* hooks);

/* The four polls, in their fixed order. */
void psx_session_polls(CPUState* ctx, uint32_t pc);
static inline void psx_session_savestate_poll(CPUState* ctx, uint32_t pc) {
    if (g_psx_session.savestate_poll) g_psx_session.savestate_poll(ctx, pc);
}
static inline int psx_session_netplay_active(void) {
    return g_psx_session.netplay_active ? g_psx_session.netplay_active() : 0;
}
static inline int psx_session_selfcheck_enabled(void) {
    return g_psx_session.selfcheck_enabled ? g_psx_session.selfcheck_enabled() : 0;
}
static inline int psx_session_rb_recover_null_pc(CPUState* ctx, uint32_t* pc_out) {
    if (g_psx_session.netplay_rb_recover_null_pc) return g_psx_session.netplay_rb_recover_null_pc(ctx, pc_out);
    if (pc_out) *pc_out = 0;
    return 0;
}
static inline uint32_t psx_session_rb_sticky_bb_pc(void) {
    return g_psx_session.netplay_rb_sticky_bb_pc ? g_psx_session.netplay_rb_sticky_bb_pc() : 0;
}

/* No session services, nothing pending. */
void psx_session_hooks_reset(void);

#ifdef __cplusplus
}
#endif

#endif
