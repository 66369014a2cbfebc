/* What guest execution reports to the diagnostics above it, through
 * functions they install:
 * - the block observer the debug server installs: it sees every guest
 *   address the dispatcher resolves and every block the interpreter enters,
 *   while the interest mask asks for it;
 * - the execution reports start-up installs (debug_install_runtime_hooks):
 *   guest addresses nothing could run, the fail-fast run report, restore and
 *   thread events, the debug server's poll at quiet points, and the parity
 *   trace's records, made only while g_parity_trace_armed is set.
 * With nothing installed nothing is reported; a report that is off costs one
 * load and a branch. Emulation thread only. */
#ifndef TAMARIND_DISPATCH_DEBUG_OBSERVERS_H
#define TAMARIND_DISPATCH_DEBUG_OBSERVERS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/bus_modes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Which block observers are armed: bit 0 the cycle watch, bit 1 the PC
 * probes, bit 2 the load/store shadow, bit 3 a dirty break window. The
 * word lives with the load/store shadow (runtime/dynamic/ls_shadow.c). */
enum {
    PSX_BLOCK_INTEREST_CYCLE_WATCH = 1u,
    PSX_BLOCK_INTEREST_PC_PROBES = 2u,
    PSX_BLOCK_INTEREST_LS_SHADOW = 4u,
    PSX_BLOCK_INTEREST_DIRTY_BREAK = 8u
};
extern uint32_t g_psx_debug_block_interest;

typedef void (*PsxBlockObserver)(CPUState* ctx, uint32_t address);
extern PsxBlockObserver g_psx_block_observer;

static inline int psx_block_observer_armed(void) {
    return (g_psx_debug_block_interest &
            (PSX_BLOCK_INTEREST_CYCLE_WATCH | PSX_BLOCK_INTEREST_PC_PROBES | PSX_BLOCK_INTEREST_DIRTY_BREAK)) &&
           g_psx_block_observer;
}
/* Every writer of the interest word or the observer calls this after it. */
static inline void psx_block_observer_note(void) { psx_watch_note(PSX_WATCH_BLOCK_OBSERVER, psx_block_observer_armed()); }
static inline void psx_observe_block(CPUState* ctx, uint32_t address) {
    if (psx_block_observer_armed()) g_psx_block_observer(ctx, address);
}

typedef uint32_t (*PsxGuestWordReader)(CPUState* ctx, uint32_t address);

typedef struct PsxExecDiagHooks {
    /* A guest address no translation, fallback or trampoline could run. */
    void (*unknown_dispatch)(uint32_t addr, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1);
    /* Writes the run report before a fail-fast stop. */
    void (*run_report)(const char* reason);
    /* An exception left by a restored register state or its RFE. */
    void (*restore_event)(int kind, uint32_t pc, uint32_t value);
    /* A guest thread switch made or deferred by interrupt delivery. */
    void (*thread_event)(int kind, CPUState* ctx, uint32_t from_tcb, uint32_t to_tcb, uint32_t pc);
    /* Lets the debug server serve a pending request. */
    void (*poll)(void);
    /* Parity trace records (kind 0 a dispatch, 3 a thread switch) and the
     * stores it watches; called only while g_parity_trace_armed is set. */
    void (*parity_record)(int kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t extra, PsxGuestWordReader read,
                          CPUState* ctx);
    void (*parity_note_write)(uint32_t address, int width, uint32_t pc);
} PsxExecDiagHooks;

extern PsxExecDiagHooks g_psx_exec_diag;
/* Set by the debug tools while the parity trace records; compiled overlay
 * shards read it through their host view. */
extern uint32_t g_parity_trace_armed;

/* Copies the record; null (or a null member) reports nothing. */
void psx_set_exec_diag_hooks(const PsxExecDiagHooks* hooks);

static inline void psx_debug_poll(void) {
    if (g_psx_exec_diag.poll) g_psx_exec_diag.poll();
}
static inline void psx_parity_record(int kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t extra,
                                     PsxGuestWordReader read, CPUState* ctx) {
    if (g_parity_trace_armed && g_psx_exec_diag.parity_record)
        g_psx_exec_diag.parity_record(kind, pc, ra, sp, extra, read, ctx);
}

/* No observer, report or hook installed; the parity trace disarmed. */
void psx_debug_observers_reset(void);

#ifdef __cplusplus
}
#endif

#endif
