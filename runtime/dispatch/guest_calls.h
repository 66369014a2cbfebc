/* What translated guest code calls of the execution layer: calls into other
 * guest code, SYSCALL, RFE and the interrupt check at control transfers.
 * Only the CPU context comes with it, so translated code does not depend on
 * the devices or the scheduler's insides. */
#ifndef TAMARIND_DISPATCH_GUEST_CALLS_H
#define TAMARIND_DISPATCH_GUEST_CALLS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Run guest code from target under the active backend; nothing happens while
 * no backend is active. */
void psx_dispatch(CPUState* ctx, uint32_t target);
void psx_dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc);

/* SYSCALL with its code field; returns nonzero when the syscall switched the
 * running guest thread. */
int psx_syscall(CPUState* ctx, uint32_t code);

/* The interrupt check, taken synchronously: the CPU's exception entry and
 * the guest handler run inside it (runtime/dispatch/irq_delivery.h). */
void psx_check_interrupts(CPUState* ctx);
void psx_check_interrupts_at(CPUState* ctx, uint32_t next_pc);
void psx_check_interrupts_dispatch_entry(CPUState* ctx, uint32_t pc);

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
