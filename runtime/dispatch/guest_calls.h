/* What translated guest code calls of the execution layer: calls into other
 * guest code, SYSCALL, RFE and the interrupt check at control transfers.
 * Only the CPU context, the guest clock and the check's deadline word come
 * with it, so translated code does not depend on the devices or the
 * scheduler's insides. */
#ifndef TAMARIND_DISPATCH_GUEST_CALLS_H
#define TAMARIND_DISPATCH_GUEST_CALLS_H

#include <stdint.h>

#include "cpu_state.h"
#include "psx_cycles.h"
#include "psx_irq_check.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Run guest code from target under the active backend; nothing happens while
 * no backend is active. */
void psx_dispatch(CPUState* ctx, uint32_t target);
void psx_dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc);

/* A store of translated code through the bus's own store function (the
 * value cut to the width), counted by region as a translated store: the
 * bus's plain RAM store runs with its bookkeeping in one piece, anything else
 * goes to the bus. Same effects and counts as the bus
 * (runtime/dispatch/store_bookkeeping.c). */
void psx_guest_store_word(uint32_t a, uint32_t v);
void psx_guest_store_half(uint32_t a, uint32_t v);
void psx_guest_store_byte(uint32_t a, uint32_t v);

/* SYSCALL with its code field; returns nonzero when the syscall switched the
 * running guest thread. */
int psx_syscall(CPUState* ctx, uint32_t code);

/* The interrupt check, taken synchronously: the CPU's exception entry and
 * the guest handler run inside it (runtime/dispatch/irq_delivery.h). */
void psx_check_interrupts(CPUState* ctx);
/* The full check at a control transfer that continues at next_pc. */
void psx_check_interrupts_at_full(CPUState* ctx, uint32_t next_pc);
void psx_check_interrupts_dispatch_entry(CPUState* ctx, uint32_t pc);

/* The check at every control transfer of translated code. While nothing can
 * be due (the counter below the deadline word, no cycles held back, no
 * software interrupt raised, the periodic poll not reached) the full check
 * would only count it: the countdown counts it and nothing else happens.
 * Anything else goes to the full check (psx_irq_check.h), which reads a
 * countdown taken below 0 as 0. */
static inline void psx_check_interrupts_at(CPUState* ctx, uint32_t next_pc) {
    if (psx_cycle_count < g_psx_irq_check_deadline &&
        ((ctx->cop0[PSX_COP0_CAUSE] & 0x300u) | g_psx_cyc_batch) == 0) {
        if (--g_psx_irq_fast_checks_left >= 0) return;
    }
    psx_check_interrupts_at_full(ctx, next_pc);
}

/* RFE inside a handler marks the long jump back into the check; returns
 * nonzero when one is taken. */
int psx_rfe_mark_escape(void);
void psx_rfe_escape_check(CPUState* ctx);
/* A state restore that leaves the exception (the kernel's jump-buffer exit):
 * inside an exception delivery it long-jumps out and does not return;
 * otherwise it returns 0. */
int psx_restore_state_escape(void);

#ifdef __cplusplus
}
#endif

#endif
