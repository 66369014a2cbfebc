/* Interrupt delivery into translated code. Interrupts are taken
 * synchronously at interrupt checks: the check performs the CPU's exception
 * entry, runs the guest's handler as a nested dispatch on the host stack
 * under a jump context, and the handler's RFE long-jumps back into the check,
 * which restores the interrupted registers and returns. Long jumps stay on
 * the fiber that entered the exception; one requested on another fiber is
 * parked and taken when that fiber runs again. */
#ifndef TAMARIND_DISPATCH_IRQ_DELIVERY_H
#define TAMARIND_DISPATCH_IRQ_DELIVERY_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dispatch/guest_calls.h"
#include "psx_cycle_charge.h"
#include "psx_irq.h"
#include "psx_irq_check.h"
#include "runtime/dispatch/irq_snapshot.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PSX_EXC_RUNNING = 0,
    PSX_EXC_RFE = 1,
    PSX_EXC_THREAD_RESTORED = 2,
    PSX_EXC_NO_RESUME = 3
};

/* The interrupt controller and the delivery state at power-on. */
void interrupts_init(void);
/* Where and when interrupts were last checked; a check at the same PC and
 * cycle would find nothing new. Asked at every interpreted transfer. */
extern uint32_t g_psx_last_irq_check_pc;
extern uint64_t g_psx_last_irq_check_cycle;
static inline int psx_interrupts_checked_at_current_cycle(uint32_t pc) {
    return psx_cycle_count_exact() == g_psx_last_irq_check_cycle && ((pc ^ g_psx_last_irq_check_pc) & 0x1FFFFFFFu) == 0;
}
int psx_interrupt_delivery_needed(CPUState* ctx);
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void psx_exception_longjmp(void);
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void deferred_exception_longjmp(int value);

uint32_t psx_exception_nest_depth(void);
extern uint32_t g_psx_defer_switch_pending;
static inline int psx_deferred_switch_is_pending(void) { return (int)g_psx_defer_switch_pending; }
uint64_t psx_exception_setjmp_epoch(void);
void psx_note_changethread_in_handler_switch(void);
/* Sets the escape reason of the current handler (thread-switch syscalls). */
void psx_exception_set_escape_reason(uint32_t reason);
void psx_exception_clear_rfe_pending(void);
/* Whether an RFE escape waits, and the escape reason of the current handler. */
void psx_exception_escape_state(uint32_t* rfe_pending, uint32_t* reason);
/* A long jump parked for the fiber that owns the exception; 0 none. */
uint32_t psx_exception_take_parked_longjmp(void);
int psx_exception_owned_by_current_fiber(void);

/* Counts the checks made inline since the last full check into the check
 * statistics; every reader of those goes through a getter that calls it. */
void psx_irq_fold_fast_checks(void);

/* Of the inline checks since the last full check, those that stood for a
 * plain check (psx_check_interrupts) rather than a check at a control
 * transfer: the fold counts them as the full check's idle road only. */
extern uint32_t g_psx_irq_fast_plain_checks;

/* A plain check taken inline when it would take the full check's idle road
 * (nothing pending, nothing to do, the deadline word not yet reached), for
 * callers that hold one-cycle steps in the batch (the interpreter): the
 * batch goes in first, as the full check adds it first, and the deadline
 * word then decides as it does at a translated block's end. 1: the check is
 * done; 0: the full check must run (nothing else has changed). */
static inline int psx_check_interrupts_idle_inline(CPUState* ctx) {
    if (g_psx_irq_check_deadline == 0 || (ctx->cop0[PSX_COP0_CAUSE] & 0x300u) != 0) return 0;
    psx_cyc_batch_flush();
    if (psx_cycle_count >= g_psx_irq_check_deadline || g_psx_irq_fast_checks_left <= 0) return 0;
    g_psx_irq_fast_checks_left--;
    g_psx_irq_fast_plain_checks++;
    return 1;
}
/* Checks made at control transfers (psx_check_interrupts_at), and of those
 * the ones that stayed inline. */
uint64_t psx_interrupt_at_calls(void);
uint64_t psx_interrupt_inline_checks(void);
extern uint64_t total_checks;
extern uint64_t exception_entries_total, exception_reentry_blocks;
/* An RFE asked to leave the exception or resume a thread: the dispatcher
 * calls psx_rfe_escape_check (runtime/dispatch/guest_calls.h) only while
 * it is set. */
extern uint32_t g_psx_rfe_escape_pending;
uint32_t psx_irq_last_outcome(void);
/* Tests: forget the cached environment switches. */
void psx_interrupts_reset_env_for_test(void);

/* The guest is at one of the game's vertical-blank holds (the resume PC,
 * else the last check's, else the netplay rollback's), which a present must
 * not interrupt while netplay runs. */
int psx_irq_present_unsafe_now(void);

/* All delivery state, switches and totals back to program start. */
void psx_irq_delivery_reset(void);

#ifdef __cplusplus
}
#endif

#endif
