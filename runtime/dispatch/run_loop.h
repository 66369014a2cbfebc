/* The guest run loop: the outermost loop of guest execution and its escape
 * point. Code below it (translated functions, the dispatcher, interrupt
 * delivery, host callbacks) may abandon every native frame and land here
 * with a reason. Frames crossed by an escape hold no locks and no objects
 * with destructors; the loop resets what they counted. */
#ifndef TAMARIND_DISPATCH_RUN_LOOP_H
#define TAMARIND_DISPATCH_RUN_LOOP_H

#include <setjmp.h>
#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PSX_SCHED_NONE = 0,
    PSX_SCHED_SWITCH = 1,    /* resume the thread the kernel names as current */
    PSX_SCHED_RESUME_AT = 2, /* resume at the latched PC */
    PSX_SCHED_STOP = 3,
    PSX_SCHED_LOBBY = 4
};

typedef struct PsxSchedEscape {
    uint32_t reason;
    uint32_t tcb;
    uint32_t pc;
} PsxSchedEscape;

extern PsxSchedEscape g_sched_escape;
extern jmp_buf g_scheduler_jmpbuf;
extern uint32_t g_in_scheduler_run;
extern uint32_t g_sched_return_tcb;
extern uint32_t g_sched_top_level_resume;
extern uint32_t g_sched_restore_edge_check;
extern uint32_t g_sched_resume_armed;
extern uint32_t g_return_to_lobby_req;
extern uint32_t g_run_end_req;

void psx_scheduler_run(CPUState* ctx);
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void psx_scheduler_resume_at(uint32_t pc);
int psx_scheduler_arm_resume(uint32_t pc);
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void psx_scheduler_rfe_resume(CPUState* ctx, uint32_t pc, uint32_t tcb);
/* Records the escape and long-jumps into the loop. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void psx_scheduler_escape(uint32_t reason, uint32_t tcb, uint32_t pc);
int psx_scheduler_can_resume_at(uint32_t pc);
uint32_t psx_scheduler_top_level_resume_active(void);
void psx_scheduler_top_level_resume_clear(void);
uint32_t psx_scheduler_return_tcb(void);
void psx_scheduler_set_return_tcb(uint32_t tcb);
/* Only sets the request; the guest is left at the next interrupt check. */
void psx_request_return_to_lobby(void);
uint32_t psx_return_to_lobby_requested(void);
void psx_clear_return_to_lobby(void);
/* Only sets the request: the guest is left at the next interrupt check and
 * the run loop returns as if the guest had ended (a frame limit reached). */
void psx_request_run_end(void);
uint32_t psx_run_end_requested(void);
/* Leaves the guest through the escape when a return to the lobby or the end
 * of the run was requested and the loop runs; called at interrupt checks. */
void psx_scheduler_take_lobby_request(void);
/* Neither 0 nor the exception-return sentinel 0x80000048. */
int psx_is_dispatchable(uint32_t pc);

/* The run loop's escape and resume state back to program start. */
void psx_run_loop_reset(void);

#ifdef __cplusplus
}
#endif

#endif
