#include "runtime/dispatch/irq_delivery.h"
#include "runtime/core/switches.h"

#include <errno.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/dispatch/mod_hooks.h"
#include "platform/fiber.h"
#include "psx_cycle_charge.h"
#include "psx_irq_check.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/core/psx_timing.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/dispatch/session_hooks.h"

enum { SR_IEC = 1u, SR_IEC_IM2 = 0x401u, SR_BEV = 1u << 22 };
#define PSX_NETPLAY_VBLANK_HOLD_PC0 0x8006CD54u
#define PSX_NETPLAY_VBLANK_HOLD_PC1 0x800768C8u

static uint32_t exception_nest_depth;
static uint32_t g_exc_escape_reason;
uint32_t g_psx_rfe_escape_pending;
static uint32_t g_exception_real_epc;
static jmp_buf exception_jmpbuf;
static uint64_t g_exc_setjmp_epoch;
static PsxFiber g_exception_owner_fiber;
static uint32_t g_pending_exception_longjmp;
static uint64_t post_exception_cooldown_until;
uint32_t g_psx_defer_switch_pending;
static uint32_t s_defer_switch_from, s_defer_switch_target;
static uint32_t s_changethread_in_handler_switch;
static uint32_t s_compiled_interrupt_resume_pc;
uint32_t g_psx_last_irq_check_pc;
uint64_t g_psx_last_irq_check_cycle = ~0ull;
static uint16_t s_last_outcome = 0xFFFF;
static uint32_t s_last_istat;

uint32_t g_psx_irq_fast_plain_checks;
static uint64_t psx_hr_interrupt_at_calls;
static uint64_t psx_hr_interrupt_inline_checks;
static uint32_t s_fast_maintenance;
uint64_t total_checks;
uint64_t exception_entries_total, exception_reentry_blocks;
uint64_t g_psx_bail_anomaly;

/* Environment switches, read once. */
static int s_restore_mode = -2; /* -1 auto, 0..3 */
static int s_clear_latch = -1;
static int s_defer_switch = -1;

static int restore_mode(void) {
    if (s_restore_mode == -2) {
        const char* v = psx_switch(PSX_SW_SAME_THREAD_RESTORE);
        int m = -1;
        if (v && *v) {
            /* A text that is no whole number within -1..3 ("auto", or one
             * past what an int holds) is auto: read as 0 it would never put
             * the interrupted registers back. */
            char* end = NULL;
            errno = 0;
            const long n = strtol(v, &end, 10);
            if (errno == 0 && end != v && *end == '\0' && n >= -1 && n <= 3) m = (int)n;
        }
        s_restore_mode = m;
    }
    if (s_restore_mode >= 0) return s_restore_mode;
    return (psx_session_netplay_active() || psx_session_selfcheck_enabled()) ? 3 : 1;
}

static int clear_latch(void) {
    if (s_clear_latch < 0) {
        const char* v = psx_switch(PSX_SW_EXC_CLEAR_RESUME_LATCH);
        /* A decimal number, nonzero or not; one past what an int holds is
         * still nonzero. */
        s_clear_latch = (v && *v) ? (strtoll(v, NULL, 10) != 0) : 1;
    }
    return s_clear_latch;
}

static int defer_switch_enabled(void) {
    if (s_defer_switch < 0) {
        const char* v = psx_switch(PSX_SW_DEFER_SWITCH);
        s_defer_switch = v ? (v[0] != '0') : 1;
    }
    return s_defer_switch;
}

static int s_fast_check_switch = -1; /* PSX_IRQ_FAST_CHECK: -1 unread */

void psx_interrupts_reset_env_for_test(void) {
    s_fast_check_switch = -1;
    s_restore_mode = -2;
    s_clear_latch = -1;
    s_defer_switch = -1;
}

/* The fiber an exception frame belongs to. A frame entered before the
 * emulation thread became a fiber (its first fiber switch may happen inside
 * the handler) belongs to that thread's fiber. */
static PsxFiber exception_owner(void) {
    return g_exception_owner_fiber ? g_exception_owner_fiber : psx_thread_fibers_main();
}

static uint32_t resume_hint(void) { return g_dirty_safe_resume_pc ? g_dirty_safe_resume_pc : s_compiled_interrupt_resume_pc; }

/* The kernel's current thread, through the word at 0x108. */
static uint32_t current_tcb(void) {
    uint32_t pcb = psx_read_word(0x108u);
    return pcb ? (psx_read_word(pcb) & 0x1FFFFFFFu) : 0;
}

static void restore_event(int kind, uint32_t pc, uint32_t value) {
    if (g_psx_exec_diag.restore_event) g_psx_exec_diag.restore_event(kind, pc, value);
}

static void thread_event(int kind, CPUState* ctx, uint32_t from_tcb, uint32_t to_tcb, uint32_t pc) {
    if (g_psx_exec_diag.thread_event) g_psx_exec_diag.thread_event(kind, ctx, from_tcb, to_tcb, pc);
}

static void set_outcome(uint16_t outcome) {
    if ((outcome & 0xFF00u) == 0x200u && outcome != s_last_outcome) psx_diag_event(2, outcome & 0xFFu);
    s_last_outcome = outcome;
}

static inline void suppress_lower(void) {
    if (g_ls_suppress_record > 0) g_ls_suppress_record--;
}

static inline void exit_check(int netplay_flag) {
    if (netplay_flag && !g_psx_defer_switch_pending) gpu_vblank_flush_present();
    suppress_lower();
}

static void polls(CPUState* ctx, uint32_t pc, int with_debug) {
    psx_session_polls(ctx, pc);
    if (with_debug) psx_debug_poll();
}

static inline void fast_maintenance(CPUState* ctx) {
    s_fast_maintenance++;
    if (__builtin_expect((s_fast_maintenance & 0x3FFFu) == 0 || g_psx_savestate_pending, 0)) {
        polls(ctx, s_compiled_interrupt_resume_pc, 1);
    }
}

static void record_check(uint32_t pc) {
    g_psx_last_irq_check_pc = pc;
    g_psx_last_irq_check_cycle = psx_get_cycle_count();
}

/* ---- The inline checks (psx_irq_check.h) ---------------------------------- */

static int fast_checks_allowed(void) {
    if (s_fast_check_switch < 0) {
        const char* v = psx_switch(PSX_SW_IRQ_FAST_CHECK);
        s_fast_check_switch = (v && v[0] == '0') ? 0 : 1;
    }
    return s_fast_check_switch;
}

/* Every inline check since the last full one took the fast idle path of a
 * check made at a control transfer: count them as such. */
void psx_irq_fold_fast_checks(void) {
    if (g_psx_irq_fast_checks_left < 0) g_psx_irq_fast_checks_left = 0; /* the check that ran out is not one */
    uint32_t n = (uint32_t)(g_psx_irq_fast_checks_armed - g_psx_irq_fast_checks_left);
    /* A countdown reset since (a state restore) took the plain checks with it. */
    const uint32_t plain = g_psx_irq_fast_plain_checks < n ? g_psx_irq_fast_plain_checks : n;
    g_psx_irq_fast_plain_checks = 0;
    if (n == 0) return;
    g_psx_irq_fast_checks_armed = g_psx_irq_fast_checks_left;
    psx_hr_interrupt_inline_checks += n - plain;
    psx_hr_interrupt_at_calls += n - plain;
    s_irq_path_entry += n;
    s_irq_path_fast_none += n;
    s_fast_maintenance += n;
}

/* At the end of a fast idle path: when nothing this check consults can
 * change before the device deadline without lowering the deadline word,
 * the next checks may stay inline up to that deadline and up to the check
 * before the next periodic poll. */
static void arm_fast_checks(void) {
    g_psx_irq_fast_checks_left = g_psx_irq_fast_checks_armed = 0;
    if (!fast_checks_allowed() || g_psx_guest_time_frozen || g_psx_cyc_local_acc || g_psx_in_exception ||
        g_psx_defer_switch_pending || g_return_to_lobby_req || g_run_end_req || g_psx_savestate_pending || g_ls_suppress_record ||
        psx_idle_skip_is_enabled() || psx_session_netplay_active() || (i_stat & i_mask)) {
        psx_irq_check_request();
        return;
    }
    g_psx_irq_fast_checks_left = g_psx_irq_fast_checks_armed = (int32_t)(0x3FFFu - (s_fast_maintenance & 0x3FFFu));
    g_psx_irq_check_deadline = psx_next_service_cycle;
}

int psx_interrupt_delivery_needed(CPUState* ctx) {
    if (g_psx_guest_time_frozen) return 0;
    if (g_psx_defer_switch_pending) {
        s_need_defer++;
        return 1;
    }
    if ((i_stat & i_mask) == 0) {
        s_skip_none++;
        return 0;
    }
    if ((ctx->cop0[PSX_COP0_SR] & SR_IEC_IM2) != SR_IEC_IM2) {
        s_skip_sr++;
        return 0;
    }
    if (post_exception_cooldown_until && psx_get_cycle_count() < post_exception_cooldown_until) {
        s_skip_cooldown++;
        return 0;
    }
    if (g_psx_in_exception && (exception_nest_depth > 1 || g_psx_rfe_escape_pending || g_exc_escape_reason)) {
        s_skip_nested++;
        return 0;
    }
    s_need_irq++;
    return 1;
}

static int epc_acceptable(uint32_t c) {
    if (c == 0 || (c & 3u)) return 0;
    uint32_t p = c & 0x1FFFFFFFu;
    if (p < g_psx_ram_size) return 1;
    return p - 0x1FC00000u < 0x80000u && psx_is_dispatchable(c);
}

/* What exception entry changes and exit puts back. */
typedef struct ExcSaved {
    uint32_t gpr[32], hi, lo;
    uint32_t sr_before, epc, entry_tcb, istat_at_entry, prev_in_exception, safe_resume_at_entry;
    PsxFiber owner;
    uint32_t parked, interp_active, safe_resume, exec_phase, dispatch_depth, host_call_depth;
    jmp_buf jb;
    PsxModEntryContext mod;
} ExcSaved;

/* Returns only when the overlay shadow refuses the resumption: the caller
 * then leaves the check. */
static void try_thread_resume(CPUState* ctx, uint32_t exit_tcb) {
    if (overlay_loader_shadow_native_thread_switch_bail()) return;
    psx_cyc_batch_flush();
    s_compiled_interrupt_resume_pc = 0;
    g_dirty_interp_active = 0;
    psx_scheduler_rfe_resume(ctx, ctx->pc, exit_tcb);
}

static int handler_returned_into_thread(CPUState* ctx, const ExcSaved* s, uint32_t exit_tcb, uint32_t reason,
                                        int nested) {
    uint32_t pc = ctx->pc, epc = s->epc;
    if (nested || s->safe_resume_at_entry || (reason != 1 && reason != 2)) return 0;
    if (epc == 0 || epc == PSX_EXC_SENTINEL || !s->entry_tcb || s->entry_tcb != exit_tcb) return 0;
    if (pc == 0 || pc == epc || !psx_scheduler_can_resume_at(pc)) return 0;
    uint32_t saved_pc = 0;
    if (!psx_peek_word(exit_tcb + PSX_TCB_RESUME_PC, &saved_pc) || saved_pc != pc) return 0;
    uint32_t insn = 0;
    if (pc == epc + 4u && psx_peek_word(epc, &insn) && (insn & 0xFE000000u) == 0x4A000000u) return 0;
    return 1;
}

/* Runs the guest's handler and leaves the exception; returns normally only
 * when the interrupted code carries on here. */
static void deliver(CPUState* ctx, int netplay_flag) {
    uint32_t hint = resume_hint();
    ExcSaved s;
    /* The handler's checks and the ones after it run in full (a software
     * interrupt reaches here with the deadline still up). */
    psx_irq_check_request();
    dirty_ram_ld_delay_flush(ctx);
    set_outcome(0x100);
    psx_diag_event(1, hint);
    ls_note_exception_entry();

    const uint64_t record = psx_irqctx_open(ctx);
    s.prev_in_exception = g_psx_in_exception;
    g_psx_in_exception = 1;
    exception_nest_depth++;
    const int nested = exception_nest_depth > 1;
    exception_entries_total++;
    s.istat_at_entry = i_stat;

    ctx->cop0[PSX_COP0_CAUSE] &= ~0x7Cu;
    psx_irq_refresh_cause_ip2();
    g_psx_rfe_escape_pending = 0;
    s.sr_before = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (s.sr_before & ~0x3Fu) | ((s.sr_before << 2) & 0x3Cu);

    uint32_t cand = g_dirty_safe_resume_pc ? g_dirty_safe_resume_pc : s_compiled_interrupt_resume_pc;
    if (!cand && psx_scheduler_top_level_resume_active()) cand = ctx->pc;
    if (epc_acceptable(cand)) {
        s.epc = cand;
        g_exc_escape_reason = PSX_EXC_RUNNING;
    } else {
        psx_host_write_word(PSX_EXC_SENTINEL, 0);
        s.epc = PSX_EXC_SENTINEL;
        g_exc_escape_reason = PSX_EXC_NO_RESUME;
    }
    ctx->cop0[PSX_COP0_EPC] = s.epc;
    g_exception_real_epc = s.epc;
    memcpy(s.gpr, ctx->gpr, sizeof s.gpr);
    s.hi = ctx->hi;
    s.lo = ctx->lo;
    s.entry_tcb = current_tcb();

    uint32_t handler;
    if (s.sr_before & SR_BEV) {
        handler = 0xBFC00180u;
    } else {
        uint32_t w0 = ctx->read_word(0x80000080u), w1 = ctx->read_word(0x80000084u);
        handler = (w0 << 16) + (uint32_t)(int32_t)(int16_t)(w1 & 0xFFFFu);
        uint32_t rt = (w1 >> 16) & 31u;
        if (rt) ctx->gpr[rt] = handler;
    }

    s.owner = g_exception_owner_fiber;
    g_exception_owner_fiber = psx_fiber_current();
    s.parked = g_pending_exception_longjmp;
    g_pending_exception_longjmp = 0;
    if (g_psx_call_bail) {
        g_psx_call_bail = 0;
        g_psx_bail_anomaly++;
    }
    s.interp_active = g_dirty_interp_active;
    g_dirty_interp_active = 0;
    s.safe_resume_at_entry = g_dirty_safe_resume_pc;
    s.safe_resume = g_dirty_safe_resume_pc;
    if (clear_latch()) g_dirty_safe_resume_pc = 0;
    s.exec_phase = g_exec_phase;
    g_exec_phase = 3;
    s.dispatch_depth = g_psx_dispatch_depth;
    g_psx_dispatch_depth = 0;
    memcpy(s.jb, exception_jmpbuf, sizeof(jmp_buf));
    psx_mod_entry_context_save(&s.mod);
    s.host_call_depth = psx_snapshot_host_call_depth();
    g_exc_setjmp_epoch++;
    psx_irqctx_before_handler(record, cand, s.epc);

    /* The handler runs until its RFE (long jump 1), a restored register state
     * (long jump 2: dispatch again from the PC) or the end of its dispatch. */
    volatile uint32_t target = handler;
    for (;;) {
        int v = setjmp(exception_jmpbuf);
        if (v == 0) {
            psx_dispatch(ctx, target);
            break;
        }
        psx_mod_entry_context_restore(&s.mod);
        psx_snapshot_host_call_restore(s.host_call_depth);
        g_psx_dispatch_depth = 0;
        if (v == 2) {
            psx_irqctx_note_restore(record);
            restore_event(1, ctx->pc, 2);
            target = ctx->pc;
            continue;
        }
        if (v == 1) restore_event(2, ctx->pc, 1);
        break;
    }

    memcpy(exception_jmpbuf, s.jb, sizeof(jmp_buf));
    g_exception_owner_fiber = s.owner;
    g_pending_exception_longjmp = s.parked;
    g_dirty_interp_active = s.interp_active;
    if (clear_latch()) g_dirty_safe_resume_pc = s.safe_resume;
    g_exec_phase = s.exec_phase;
    g_psx_dispatch_depth = s.dispatch_depth;

    uint32_t exit_tcb = current_tcb();
    uint32_t reason = g_exc_escape_reason;
    int mode = restore_mode();
    uint32_t pc = ctx->pc, epc = s.epc;
    int same_tcb = s.entry_tcb && s.entry_tcb == exit_tcb;
    int same = 0;
    switch (mode) {
    case 1: same = reason != 3 && epc && ((pc ^ epc) & 0x1FFFFFFFu) == 0; break;
    case 2: same = reason != 3 && epc && ((pc ^ epc) & 0x1FFFFFFFu) == 0 && same_tcb; break;
    case 3: same = (reason == 1 || reason == 2) && same_tcb; break;
    default: same = 0; break;
    }
    int resume_thread = 0;
    if (epc == PSX_EXC_SENTINEL && same_tcb && (reason == 1 || reason == 2)) {
        same = 1;
        if (psx_scheduler_top_level_resume_active()) {
            if (s_compiled_interrupt_resume_pc) ctx->pc = s_compiled_interrupt_resume_pc;
            else if (g_psx_last_irq_check_pc) ctx->pc = g_psx_last_irq_check_pc;
        } else {
            ctx->pc = 0;
        }
    } else if (handler_returned_into_thread(ctx, &s, exit_tcb, reason, nested)) {
        resume_thread = 1;
        same = 0;
    } else if (reason == 3) {
        same = 1;
    }

    /* The record keeps the registers as the handler left them, beside the
     * saved ones, so it is written before they are put back. */
    psx_irqctx_exit(record, ctx, s.gpr, reason, (uint32_t)same, (uint32_t)same);
    if (same) {
        uint32_t k0 = ctx->gpr[PSX_REG_K0];
        memcpy(ctx->gpr, s.gpr, sizeof s.gpr);
        ctx->hi = s.hi;
        ctx->lo = s.lo;
        if (mode == 1 && reason == 1 && !nested && same_tcb && ctx->pc == epc && epc == g_exception_real_epc &&
            epc && epc != PSX_EXC_SENTINEL) {
            ctx->gpr[PSX_REG_K0] = k0;
        }
    }

    uint32_t ct_switch = s_changethread_in_handler_switch;
    g_psx_rfe_escape_pending = 0;
    s_changethread_in_handler_switch = 0;
    g_exc_escape_reason = 0;
    if (!(ctx->cop0[PSX_COP0_SR] & SR_IEC)) {
        uint32_t sr = ctx->cop0[PSX_COP0_SR];
        ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    }
    g_psx_in_exception = s.prev_in_exception;
    if (exception_nest_depth) exception_nest_depth--;

    uint32_t pend = i_stat & i_mask;
    if (pend && i_stat == s.istat_at_entry) {
        post_exception_cooldown_until = psx_get_cycle_count() + 0x2000u;
    } else if (((s.istat_at_entry & ~i_stat) & 0x80u) || (pend & 0x80u)) {
        post_exception_cooldown_until = 0;
    } else {
        post_exception_cooldown_until = psx_get_cycle_count() + 0x80u;
    }
    suppress_lower();

    /* A shadow bail cancels the resumption or the switch, and the check is
     * left as any check is: a present the handler's vertical blank held
     * back still goes out. */
    if (resume_thread) {
        try_thread_resume(ctx, exit_tcb);
        exit_check(netplay_flag);
        return;
    }

    if (!nested && psx_hle_scheduler_enabled() && s.entry_tcb && exit_tcb && s.entry_tcb != exit_tcb) {
        uint32_t status = 0;
        psx_peek_word(exit_tcb, &status);
        if (status == PSX_TCB_STATUS_IN_USE || ct_switch) {
            if (overlay_loader_shadow_native_thread_switch_bail()) {
                exit_check(netplay_flag);
                return;
            }
            uint32_t r = g_exception_real_epc;
            int at_once = !defer_switch_enabled() || (g_psx_dispatch_depth == 0 && g_call_unit_depth == 0) ||
                          ct_switch || r == 0 || (r & 3u) || r == PSX_EXC_SENTINEL || !(r & 0x1FFF0000u) ||
                          !psx_is_dispatchable(r);
            if (at_once) {
                ds_note_thread_switch();
                thread_event(0x1E, ctx, s.entry_tcb, exit_tcb, ctx->pc);
                s_compiled_interrupt_resume_pc = 0;
                g_dirty_interp_active = 0;
                psx_scheduler_escape(PSX_SCHED_SWITCH, exit_tcb, 0);
            }
            memcpy(ctx->gpr, s.gpr, sizeof s.gpr);
            ctx->hi = s.hi;
            ctx->lo = s.lo;
            ctx->cop0[PSX_COP0_SR] = s.sr_before;
            ctx->pc = g_exception_real_epc;
            psx_sched_set_current_tcb(ctx, s.entry_tcb);
            g_psx_defer_switch_pending = 1;
            s_defer_switch_from = s.entry_tcb;
            s_defer_switch_target = exit_tcb;
            s_compiled_interrupt_resume_pc = 0;
            thread_event(0x1F, ctx, s.entry_tcb, exit_tcb, ctx->pc);
        }
    }
    if (netplay_flag && !g_psx_defer_switch_pending) gpu_vblank_flush_present();
}

/* Performs a switch deferred from inside a handler once the interrupted
 * code reaches a check with a resumable PC. Returns 0 to carry on, 1 when
 * the check must exit. */
static int try_deferred_switch(CPUState* ctx) {
    if (!psx_hle_scheduler_enabled()) return 0;
    uint32_t from = s_defer_switch_from, to = s_defer_switch_target;
    if (!from || !to || (psx_sched_current_tcb(ctx) & 0x1FFFFFFFu) != from) {
        thread_event(0x21, ctx, from, to, g_psx_last_irq_check_pc);
        g_psx_defer_switch_pending = 0;
        return 0;
    }
    uint32_t pc = g_psx_last_irq_check_pc;
    if (!pc || (pc & 3u) || g_cosim_dirty_pump_site || !psx_is_dispatchable(pc)) return 0;
    if (overlay_loader_shadow_native_thread_switch_bail()) return 1;
    g_psx_defer_switch_pending = 0;
    ds_note_thread_switch();
    dirty_ram_ld_delay_flush(ctx);
    psx_sched_save_context(ctx, from, pc);
    psx_sched_set_current_tcb(ctx, to);
    thread_event(0x20, ctx, from, to, pc);
    s_compiled_interrupt_resume_pc = 0;
    g_dirty_interp_active = 0;
    psx_scheduler_escape(PSX_SCHED_SWITCH, to, 0);
}

void psx_check_interrupts(CPUState* ctx) {
    psx_irq_fold_fast_checks();
    if (g_psx_guest_time_frozen) return;
    psx_cyc_batch_flush();
    if ((g_return_to_lobby_req || g_run_end_req) && !g_psx_in_exception) psx_scheduler_take_lobby_request();
    int netplay_flag = 0;
    uint32_t hint = resume_hint();
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    uint32_t pend, sw;
    if (psx_session_netplay_active()) {
        if (hint) g_psx_last_irq_check_pc = hint;
        if (g_psx_in_exception) goto full;
        if (!g_psx_defer_switch_pending) {
            gpu_vblank_flush_present();
            netplay_flag = psx_interrupt_delivery_needed(ctx);
        }
        if ((i_stat & i_mask) == 1u && (g_psx_last_irq_check_pc == PSX_NETPLAY_VBLANK_HOLD_PC0 ||
                                        g_psx_last_irq_check_pc == PSX_NETPLAY_VBLANK_HOLD_PC1)) {
            exit_check(netplay_flag);
            return;
        }
    }
    s_irq_path_entry++;
    if (g_psx_in_exception) goto full;
    if (g_psx_savestate_pending) {
        psx_session_savestate_poll(ctx, hint);
        if (g_psx_in_exception) goto full;
    }
    pend = i_stat & i_mask;
    if (!g_psx_defer_switch_pending && pend && (sr & SR_IEC_IM2) != SR_IEC_IM2) {
        s_irq_path_fast_sr++;
        fast_maintenance(ctx);
        exit_check(netplay_flag);
        return;
    }
    sw = ctx->cop0[PSX_COP0_CAUSE] & sr & 0x300u;
    if (!pend && !sw && !g_psx_defer_switch_pending) {
        if (psx_idle_skip_is_enabled()) {
            record_check(hint);
            psx_idle_note_check(ctx, hint);
            if (i_stat & i_mask) {
                if (g_psx_in_exception) goto full;
                if (g_psx_defer_switch_pending) goto full_record;
                goto hardware;
            }
        }
        s_irq_path_fast_none++;
        fast_maintenance(ctx);
        exit_check(netplay_flag);
        arm_fast_checks();
        return;
    }
    if (g_psx_defer_switch_pending || !pend) goto full_record;
hardware:
    record_check(hint);
    g_ls_suppress_record++;
    total_checks++;
    if ((total_checks & 0x3FFFu) == 0 || g_psx_savestate_pending) polls(ctx, hint, 1);
    goto evaluate;
full:
    if (!(ctx->cop0[PSX_COP0_SR] & SR_IEC)) {
        exit_check(netplay_flag);
        return;
    }
full_record:
    record_check(hint);
    g_ls_suppress_record++;
    total_checks++;
    if ((total_checks & 0x3FFFu) == 0) psx_debug_poll();
    interrupts_service_scheduled_events();
    if ((i_stat & i_mask) == 0) psx_idle_note_check(ctx, g_psx_last_irq_check_pc);
    if (!g_psx_in_exception) {
        polls(ctx, g_psx_last_irq_check_pc, 0);
        if (g_psx_defer_switch_pending && try_deferred_switch(ctx)) {
            exit_check(netplay_flag);
            return;
        }
        dispatch_count++;
    }
    if (i_stat != s_last_istat) {
        s_last_istat = i_stat;
        psx_diag_event(4, i_stat);
    }
evaluate:
    s_irq_path_eval++;
    pend = i_stat & i_mask;
    sw = ctx->cop0[PSX_COP0_CAUSE] & ctx->cop0[PSX_COP0_SR] & 0x300u;
    if (!pend && !sw) {
        set_outcome(0);
        exit_check(netplay_flag);
        return;
    }
    {
        uint32_t srn = ctx->cop0[PSX_COP0_SR];
        if (g_psx_in_exception && (exception_nest_depth > 1 || g_psx_rfe_escape_pending || g_exc_escape_reason || !(srn & SR_IEC))) {
            if (exception_nest_depth > 1) g_nestgate_depth++;
            else if (g_psx_rfe_escape_pending) g_nestgate_rfepend++;
            else if (g_exc_escape_reason) g_nestgate_escreason++;
            else g_nestgate_iec++;
            exception_reentry_blocks++;
            set_outcome(0x201);
            exit_check(netplay_flag);
            return;
        }
        if (post_exception_cooldown_until) {
            if (psx_get_cycle_count() < post_exception_cooldown_until) {
                set_outcome(0x202);
                exit_check(netplay_flag);
                return;
            }
            post_exception_cooldown_until = 0;
        }
        if (!g_psx_in_exception && !(srn & SR_IEC)) {
            set_outcome(0x203);
            exit_check(netplay_flag);
            return;
        }
        if (!((pend && (srn & 0x400u)) || sw)) {
            set_outcome(0x204);
            exit_check(netplay_flag);
            return;
        }
    }
    deliver(ctx, netplay_flag);
}

void psx_check_interrupts_at_full(CPUState* ctx, uint32_t next_pc) {
    psx_irq_fold_fast_checks();
    psx_hr_interrupt_at_calls++;
    uint32_t saved = s_compiled_interrupt_resume_pc;
    s_compiled_interrupt_resume_pc = next_pc;
    if (g_psx_in_exception && !(ctx->cop0[PSX_COP0_SR] & SR_IEC) && g_psx_dispatch_fast > 0 &&
        !g_psx_guest_time_frozen && !psx_session_netplay_active()) {
        /* Inside a handler with interrupts off (most checks of a handler):
         * what psx_check_interrupts does there, without its other roads. */
        psx_cyc_batch_flush();
        s_irq_path_entry++;
        exit_check(0);
    } else {
        psx_check_interrupts(ctx);
    }
    s_compiled_interrupt_resume_pc = saved;
}

void psx_check_interrupts_dispatch_entry(CPUState* ctx, uint32_t pc) {
    if (psx_interrupts_checked_at_current_cycle(pc)) return;
    psx_check_interrupts_at(ctx, pc);
}

int psx_rfe_mark_escape(void) {
    g_psx_rfe_escape_pending = 1;
    if (g_psx_in_exception && g_exc_escape_reason != PSX_EXC_NO_RESUME) g_exc_escape_reason = PSX_EXC_RFE;
    return (int)g_psx_in_exception;
}

void psx_rfe_escape_check(CPUState* ctx) {
    if (!g_psx_rfe_escape_pending) return;
    if (g_psx_in_exception) {
        if (ctx->pc == PSX_EXC_SENTINEL || psx_fiber_current() != exception_owner()) return;
        g_psx_rfe_escape_pending = 0;
        if (g_exc_escape_reason == PSX_EXC_NO_RESUME) g_exc_escape_reason = PSX_EXC_RFE;
        overlay_loader_shadow_escape_fixup(g_exc_setjmp_epoch);
        longjmp(exception_jmpbuf, 1);
    }
    g_psx_rfe_escape_pending = 0;
    if (g_psx_dispatch_depth <= 1 && g_call_unit_depth == 0) return;
    if (!psx_scheduler_can_resume_at(ctx->pc)) return;
    uint32_t pcb = 0, tcb = 0, saved = 0;
    if (!psx_peek_word(0x108u, &pcb) || !pcb || !psx_peek_word(pcb, &tcb) || !tcb) return;
    if (!psx_peek_word(tcb + PSX_TCB_RESUME_PC, &saved) || ((saved ^ ctx->pc) & 0x1FFFFFFFu)) return;
    if (overlay_loader_shadow_native_thread_switch_bail()) return;
    psx_cyc_batch_flush();
    s_compiled_interrupt_resume_pc = 0;
    g_dirty_interp_active = 0;
    psx_scheduler_rfe_resume(ctx, ctx->pc, tcb);
}

void deferred_exception_longjmp(int value) {
    overlay_loader_shadow_escape_fixup(g_exc_setjmp_epoch);
    PsxFiber owner = exception_owner();
    if (owner && psx_fiber_current() != owner) {
        /* Never long-jump across fiber stacks: the owner takes it on return. */
        g_pending_exception_longjmp = (uint32_t)value;
        psx_fiber_switch(owner);
        trap_crash("exception long jump parked for another fiber was resumed on the parking fiber");
    }
    longjmp(exception_jmpbuf, value);
}

void psx_exception_longjmp(void) {
    restore_event(2, debug_cpu_ptr ? debug_cpu_ptr->pc : 0, 1);
    deferred_exception_longjmp(1);
}

int psx_restore_state_escape(void) {
    if (!g_psx_in_exception) return 0;
    restore_event(1, debug_cpu_ptr ? debug_cpu_ptr->pc : 0, 2);
    deferred_exception_longjmp(2);
}

uint32_t psx_exception_nest_depth(void) { return exception_nest_depth; }
uint64_t psx_exception_setjmp_epoch(void) { return g_exc_setjmp_epoch; }
void psx_note_changethread_in_handler_switch(void) { s_changethread_in_handler_switch = 1; }
void psx_irq_arm_compiled_resume_pc(uint32_t pc) {
    if (pc == 0 || (pc & 3u)) return;
    s_compiled_interrupt_resume_pc = pc;
    g_psx_last_irq_check_pc = pc;
}
uint32_t psx_compiled_irq_resume_pc(void) { return s_compiled_interrupt_resume_pc; }
int psx_irq_present_unsafe_now(void) {
    uint32_t pc = s_compiled_interrupt_resume_pc;
    if (pc == 0) pc = g_psx_last_irq_check_pc;
    if (pc == 0) pc = psx_session_rb_sticky_bb_pc();
    return pc == PSX_NETPLAY_VBLANK_HOLD_PC0 || pc == PSX_NETPLAY_VBLANK_HOLD_PC1;
}
uint32_t psx_last_irq_check_pc(void) { return g_psx_last_irq_check_pc; }
uint64_t psx_last_irq_check_cycle(void) { return g_psx_last_irq_check_cycle; }
uint64_t psx_interrupt_total_checks(void) { return total_checks; }
uint64_t psx_interrupt_at_calls(void) {
    psx_irq_fold_fast_checks();
    return psx_hr_interrupt_at_calls;
}

uint64_t psx_interrupt_inline_checks(void) {
    psx_irq_fold_fast_checks();
    return psx_hr_interrupt_inline_checks;
}

uint32_t psx_interrupt_fast_maintenance(void) {
    psx_irq_fold_fast_checks();
    return s_fast_maintenance;
}
void psx_irq_clear_resume_latches(void) {
    s_compiled_interrupt_resume_pc = 0;
    g_psx_last_irq_check_pc = 0;
    g_psx_last_irq_check_cycle = ~0ull;
}
uint64_t psx_irq_cooldown_until(void) { return post_exception_cooldown_until; }
void psx_irq_cooldown_put(uint64_t until) { post_exception_cooldown_until = until; }
void psx_irq_deferred_switch_get(uint32_t* from, uint32_t* target, uint32_t* pending) {
    *from = s_defer_switch_from;
    *target = s_defer_switch_target;
    *pending = g_psx_defer_switch_pending;
}
void psx_irq_deferred_switch_put(uint32_t from, uint32_t target, uint32_t pending) {
    s_defer_switch_from = from;
    s_defer_switch_target = target;
    g_psx_defer_switch_pending = pending;
    psx_irq_check_request();
}
void psx_irq_delivery_reset_after_restore(void) {
    dispatch_count = 0;
    g_psx_in_exception = 0;
    exception_nest_depth = 0;
    s_changethread_in_handler_switch = 0;
    post_exception_cooldown_until = 0;
    g_psx_defer_switch_pending = s_defer_switch_from = s_defer_switch_target = 0;
    g_exception_real_epc = 0;
    g_exc_escape_reason = 0;
    g_psx_rfe_escape_pending = 0;
    g_pending_exception_longjmp = 0;
    s_fast_maintenance = 0;
    total_checks = 0;
    psx_irq_check_deadline_reset();
    g_psx_irq_fast_plain_checks = 0;
}
void psx_exception_set_escape_reason(uint32_t reason) { g_exc_escape_reason = reason; }
void psx_exception_clear_rfe_pending(void) { g_psx_rfe_escape_pending = 0; }
uint32_t psx_irq_last_outcome(void) { return s_last_outcome; }

uint32_t psx_exception_take_parked_longjmp(void) {
    uint32_t v = g_pending_exception_longjmp;
    g_pending_exception_longjmp = 0;
    return v;
}

int psx_exception_owned_by_current_fiber(void) { return exception_owner() == psx_fiber_current(); }

void interrupts_init(void) {
    psx_irq_controller_reset();
    psx_irq_delivery_reset_after_restore();
    g_psx_dispatch_depth = 0;
    exception_entries_total = 0;
    exception_reentry_blocks = 0;
    g_dirty_safe_resume_pc = 0;
    g_cosim_dirty_pump_site = 0;
    psx_irq_clear_resume_latches();
    s_last_outcome = 0xFFFF;
    s_last_istat = 0;
    interrupts_vblank_events_init();
}

void psx_irq_delivery_reset(void) {
    psx_interrupts_reset_env_for_test();
    psx_irq_delivery_reset_after_restore();
    memset(&exception_jmpbuf, 0, sizeof exception_jmpbuf);
    g_exc_setjmp_epoch = 0;
    g_exception_owner_fiber = NULL;
    s_compiled_interrupt_resume_pc = 0;
    g_psx_last_irq_check_pc = 0;
    g_psx_last_irq_check_cycle = ~0ull;
    s_last_outcome = 0xFFFF;
    s_last_istat = 0;
    psx_hr_interrupt_at_calls = 0;
    psx_hr_interrupt_inline_checks = 0;
    exception_entries_total = exception_reentry_blocks = 0;
    g_psx_bail_anomaly = 0;
}

void psx_exception_escape_state(uint32_t* rfe_pending, uint32_t* reason) {
    if (rfe_pending) *rfe_pending = g_psx_rfe_escape_pending;
    if (reason) *reason = g_exc_escape_reason;
}
