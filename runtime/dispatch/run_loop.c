#include "runtime/dispatch/run_loop.h"
#include <string.h>

#include "runtime/dispatch/mod_hooks.h"
#include "psx_cycles.h"
#include "psx_irq_check.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/psx_timing.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/session_hooks.h"

PsxSchedEscape g_sched_escape;
jmp_buf g_scheduler_jmpbuf;
uint32_t g_in_scheduler_run;
uint32_t g_sched_return_tcb;
uint32_t g_sched_top_level_resume;
uint32_t g_sched_restore_edge_check;
uint32_t g_sched_resume_armed;
uint32_t g_return_to_lobby_req;
uint32_t g_run_end_req;

int psx_is_dispatchable(uint32_t pc) { return pc != 0 && pc != PSX_EXC_SENTINEL; }

/* Everything that counted native frames an escape has abandoned. Held-back
 * cycles are dropped, not charged. */
static void reset_after_escape(void) {
    static const PsxModEntryContext zero;
    psx_snapshot_host_call_reset();
    psx_mod_entry_context_restore(&zero);
    overlay_loader_shadow_scheduler_escape_fixup();
    g_psx_call_bail = 0;
    g_psx_dispatch_depth = 0;
    psx_in_device_service = 0;
    g_call_unit_depth = 0;
    psx_cyc_batch_discard();
    psx_irq_check_request();
}

void psx_scheduler_run(CPUState* ctx) {
    g_in_scheduler_run = 1;
    if (g_sched_resume_armed) {
        g_sched_resume_armed = 0;
    } else {
        g_sched_escape.reason = PSX_SCHED_NONE;
    }
    /* Set only before setjmp or re-read from globals after it. */
    if (setjmp(g_scheduler_jmpbuf) != 0) reset_after_escape();
    for (;;) {
        uint32_t reason = g_sched_escape.reason;
        if (reason == PSX_SCHED_STOP || reason == PSX_SCHED_LOBBY) {
            g_in_scheduler_run = 0;
            return;
        }
        if (reason == PSX_SCHED_RESUME_AT && g_sched_escape.pc != 0) {
            uint32_t pc = g_sched_escape.pc;
            g_sched_escape.reason = PSX_SCHED_NONE;
            ctx->pc = pc;
            psx_irq_arm_compiled_resume_pc(pc);
            if (g_sched_restore_edge_check) {
                g_sched_restore_edge_check = 0;
                psx_check_interrupts_dispatch_entry(ctx, pc);
            }
        } else {
            uint32_t tcb = psx_sched_current_tcb(ctx);
            if (psx_tcb_valid(ctx, tcb)) {
                uint32_t resume = psx_restore_context_from_tcb(ctx, tcb);
                if (resume == 0) {
                    trap_crashf("scheduler: TCB 0x%08X has non-dispatchable resume PC 0x%08X", tcb, resume);
                }
                ctx->pc = resume;
            }
            g_sched_escape.reason = PSX_SCHED_NONE;
        }
        psx_dispatch(ctx, ctx->pc);

        uint32_t ret = g_sched_return_tcb;
        if (psx_tcb_valid(ctx, ret) && ret != psx_sched_current_tcb(ctx)) {
            g_sched_return_tcb = 0;
            psx_sched_set_current_tcb(ctx, ret);
            g_sched_escape.reason = PSX_SCHED_SWITCH;
            if (setjmp(g_scheduler_jmpbuf) != 0) reset_after_escape();
            continue;
        }
        uint32_t pc = 0;
        if (psx_session_rb_recover_null_pc(ctx, &pc) && pc != 0) {
            g_sched_escape.reason = PSX_SCHED_RESUME_AT;
            g_sched_escape.pc = pc;
            if (setjmp(g_scheduler_jmpbuf) != 0) reset_after_escape();
            continue;
        }
        g_sched_escape.reason = PSX_SCHED_STOP;
        g_in_scheduler_run = 0;
        return;
    }
}

void psx_scheduler_escape(uint32_t reason, uint32_t tcb, uint32_t pc) {
    g_sched_escape.reason = reason;
    g_sched_escape.tcb = tcb;
    g_sched_escape.pc = pc;
    longjmp(g_scheduler_jmpbuf, 1);
}

static void latch_resume(uint32_t pc) {
    if (!psx_is_dispatchable(pc)) trap_crashf("savestate restore: non-dispatchable resume PC 0x%08X", pc);
    g_sched_escape.reason = PSX_SCHED_RESUME_AT;
    g_sched_escape.tcb = 0;
    g_sched_escape.pc = pc;
    g_sched_top_level_resume = 1;
    g_sched_restore_edge_check = 1;
    psx_irq_arm_compiled_resume_pc(pc);
    psx_irq_check_request();
}

void psx_scheduler_resume_at(uint32_t pc) {
    latch_resume(pc);
    longjmp(g_scheduler_jmpbuf, 1);
}

int psx_scheduler_arm_resume(uint32_t pc) {
    if (!psx_is_dispatchable(pc)) return 0;
    latch_resume(pc);
    g_sched_resume_armed = 1;
    return 1;
}

void psx_scheduler_rfe_resume(CPUState* ctx, uint32_t pc, uint32_t tcb) {
    (void)ctx;
    (void)tcb;
    psx_scheduler_escape(PSX_SCHED_RESUME_AT, 0, pc);
}

int psx_scheduler_can_resume_at(uint32_t pc) {
    return g_in_scheduler_run && psx_hle_scheduler_enabled() && psx_is_dispatchable(pc);
}

uint32_t psx_scheduler_top_level_resume_active(void) { return g_sched_top_level_resume; }
void psx_scheduler_top_level_resume_clear(void) { g_sched_top_level_resume = 0; }
uint32_t psx_scheduler_return_tcb(void) { return g_sched_return_tcb; }
void psx_scheduler_set_return_tcb(uint32_t tcb) { g_sched_return_tcb = tcb; }

/* Host services (the pause menu, a netplay exit) run deep inside guest
 * execution, possibly under locks or C++ frames; they only raise the
 * request, and the next interrupt check leaves through the escape. */
void psx_request_return_to_lobby(void) {
    g_return_to_lobby_req = 1;
    psx_irq_check_request();
}

void psx_request_run_end(void) {
    g_run_end_req = 1;
    psx_irq_check_request();
}

uint32_t psx_run_end_requested(void) { return g_run_end_req; }

void psx_scheduler_take_lobby_request(void) {
    if ((!g_return_to_lobby_req && !g_run_end_req) || !g_in_scheduler_run) return;
    /* A render transaction's run is undone first: leaving from inside it
     * would keep guest time frozen and the pass's state in force. The
     * request waits for the next check after it. */
    if (g_psx_render_pass_active) return;
    /* The loop's jump context is on the emulation thread's own stack: a guest
     * thread on another fiber hands over to it, and the emulation thread
     * leaves from its own suspended ChangeThread. */
    PsxFiber main_fiber = psx_thread_fibers_main();
    if (main_fiber && psx_fiber_current() != main_fiber) {
        psx_fiber_switch(main_fiber);
        trap_crash("guest thread fiber resumed after the run loop was left for the lobby");
    }
    psx_scheduler_escape(g_return_to_lobby_req ? PSX_SCHED_LOBBY : PSX_SCHED_STOP, 0, 0);
}

uint32_t psx_return_to_lobby_requested(void) { return g_return_to_lobby_req; }
void psx_clear_return_to_lobby(void) { g_return_to_lobby_req = 0; }

void psx_run_loop_reset(void) {
    memset(&g_sched_escape, 0, sizeof g_sched_escape);
    memset(&g_scheduler_jmpbuf, 0, sizeof g_scheduler_jmpbuf);
    g_in_scheduler_run = 0;
    g_sched_return_tcb = 0;
    g_sched_top_level_resume = 0;
    g_sched_restore_edge_check = 0;
    g_sched_resume_armed = 0;
    g_return_to_lobby_req = 0;
    g_run_end_req = 0;
}
