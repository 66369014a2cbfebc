/* Guest threads (the BIOS kernel's thread control blocks in guest RAM) and
 * the SYSCALL service. ChangeThread runs on the deterministic scheduler (the
 * default: one native stack, switches escape into the run loop) or on host
 * fibers (PSX_HLE_SCHEDULER=0). */
#ifndef TAMARIND_DISPATCH_GUEST_THREADS_H
#define TAMARIND_DISPATCH_GUEST_THREADS_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dispatch/guest_calls.h"
#include "platform/fiber.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PSX_TCB_SIZE = 192,
    PSX_TCB_STATUS_IN_USE = 0x4000,
    PSX_TCB_STATUS_FREE = 0x1000,
    PSX_TCB_RESUME_PC = 136,
    PSX_TCB_HI = 140,
    PSX_TCB_LO = 144,
    PSX_TCB_SR = 148,
    PSX_TCB_CAUSE = 152
};
#define PSX_EXC_SENTINEL 0x80000048u

/* Ring of context saves and restores read by the debug server. */
typedef struct PsxThreadCtxRecord {
    uint32_t seq, frame;
    uint8_t kind; /* 0 save, 1 restore */
    uint32_t tcb, resume_pc, sp, ra, sr, epc;
} PsxThreadCtxRecord;
extern PsxThreadCtxRecord g_thread_ctx_ring[256];
extern uint64_t g_thread_ctx_ring_seq;

void psx_save_context_to_tcb(CPUState* ctx, uint32_t tcb, uint32_t pc);
uint32_t psx_restore_context_from_tcb(CPUState* ctx, uint32_t tcb);
void psx_sched_save_context(CPUState* ctx, uint32_t tcb, uint32_t pc);
uint32_t psx_sched_current_tcb(CPUState* ctx);
void psx_sched_set_current_tcb(CPUState* ctx, uint32_t tcb);
/* A TCB inside the kernel's array at a multiple of 192 bytes. */
int psx_tcb_valid(CPUState* ctx, uint32_t tcb);
void psx_save_critical_context(CPUState* ctx, uint32_t pc, int mode);
int psx_hle_scheduler_enabled(void);
void psx_hle_scheduler_set_default(int on);
void psx_changethread_in_handler_stats(uint32_t out[6]);
/* The exception return of a ChangeThread that did not switch by escape. */
int psx_thread_exception_return(CPUState* ctx);

/* The fiber scheduler's ChangeThread (PSX_HLE_SCHEDULER=0). */
int psx_fiber_change_thread(CPUState* ctx, uint32_t new_tcb);

/* The emulation thread converted to a fiber by the first fiber switch; null
 * before that. */
PsxFiber psx_thread_fibers_main(void);
void psx_thread_fibers_reset_for_test(void);
/* Stack size of new guest-thread fibers (PSX_FIBER_STACK_KB, read once). */
size_t psx_thread_fiber_stack_bytes(void);
/* Tests: forget the cached scheduler choice and the fiber records. */
void psx_guest_threads_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
