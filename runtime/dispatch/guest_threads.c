#include "runtime/dispatch/guest_threads.h"
#include "runtime/core/switches.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/dispatch/debug_observers.h"
#include "psx_irq.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/dispatch/irq_delivery.h"

PsxThreadCtxRecord g_thread_ctx_ring[256];
uint64_t g_thread_ctx_ring_seq;

static int s_hle_sched_default = 1;
static int s_hle_sched_mode = -1;
/* switches, same-thread requests, requests not taken, first EPC, target, frame */
static uint32_t s_ct_stats[6];

static uint32_t rd(CPUState* ctx, uint32_t a) { return ctx->read_word(a); }
static void wr(CPUState* ctx, uint32_t a, uint32_t v) { ctx->write_word(a, v); }

static void sat_inc(uint32_t* v) {
    if (*v != 0xFFFFFFFFu) ++*v;
}

static void ring_append(CPUState* ctx, uint8_t kind, uint32_t tcb, uint32_t pc) {
    PsxThreadCtxRecord* r = &g_thread_ctx_ring[g_thread_ctx_ring_seq & 0xFFu];
    r->seq = (uint32_t)g_thread_ctx_ring_seq;
    r->frame = (uint32_t)s_frame_count;
    r->kind = kind;
    r->tcb = tcb;
    r->resume_pc = pc;
    r->sp = ctx->gpr[PSX_REG_SP];
    r->ra = ctx->gpr[PSX_REG_RA];
    r->sr = ctx->cop0[PSX_COP0_SR];
    r->epc = ctx->cop0[PSX_COP0_EPC];
    g_thread_ctx_ring_seq++;
}

static void sentinel_fatal(uint32_t tcb, const char* where) {
    trap_crashf("fatal: exception sentinel 0x%08X persisted in TCB 0x%08X resume PC (%s)", PSX_EXC_SENTINEL, tcb, where);
}

void psx_save_context_to_tcb(CPUState* ctx, uint32_t t, uint32_t pc) {
    if (pc == PSX_EXC_SENTINEL) sentinel_fatal(t, "save_context_to_tcb");
    for (uint32_t r = 1; r < 32; ++r) {
        if (r != PSX_REG_K0) wr(ctx, t + 8u + 4u * r, ctx->gpr[r]);
    }
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    wr(ctx, t + PSX_TCB_RESUME_PC, pc);
    wr(ctx, t + PSX_TCB_HI, ctx->hi);
    wr(ctx, t + PSX_TCB_LO, ctx->lo);
    wr(ctx, t + PSX_TCB_SR, (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu));
    wr(ctx, t + PSX_TCB_CAUSE, ctx->cop0[PSX_COP0_CAUSE]);
    ring_append(ctx, 0, t, pc);
}

void psx_sched_save_context(CPUState* ctx, uint32_t tcb, uint32_t pc) { psx_save_context_to_tcb(ctx, tcb, pc); }

uint32_t psx_restore_context_from_tcb(CPUState* ctx, uint32_t t) {
    for (uint32_t r = 1; r < 32; ++r) {
        if (r != PSX_REG_K0) ctx->gpr[r] = rd(ctx, t + 8u + 4u * r);
    }
    ctx->hi = rd(ctx, t + PSX_TCB_HI);
    ctx->lo = rd(ctx, t + PSX_TCB_LO);
    uint32_t v = rd(ctx, t + PSX_TCB_SR);
    ctx->cop0[PSX_COP0_SR] = (v & ~0xFu) | ((v >> 2) & 0xFu);
    ctx->cop0[PSX_COP0_CAUSE] = rd(ctx, t + PSX_TCB_CAUSE);
    psx_irq_refresh_cause_ip2();
    uint32_t pc = rd(ctx, t + PSX_TCB_RESUME_PC);
    ctx->gpr[PSX_REG_K0] = pc;
    if (pc == PSX_EXC_SENTINEL) sentinel_fatal(t, "restore_context_from_tcb");
    ring_append(ctx, 1, t, pc);
    return pc;
}

uint32_t psx_sched_current_tcb(CPUState* ctx) {
    uint32_t pcb = rd(ctx, 0x108u);
    return pcb ? rd(ctx, pcb) : 0;
}

void psx_sched_set_current_tcb(CPUState* ctx, uint32_t tcb) {
    uint32_t pcb = rd(ctx, 0x108u);
    if (pcb) wr(ctx, pcb, tcb);
}

int psx_tcb_valid(CPUState* ctx, uint32_t t) {
    uint32_t base = rd(ctx, 0x110u), size = rd(ctx, 0x114u);
    if (!base || !size) return 0;
    uint32_t off = t - base;
    return off < size && off % PSX_TCB_SIZE == 0;
}

void psx_save_critical_context(CPUState* ctx, uint32_t pc, int mode) {
    if (!ctx->read_word || !ctx->write_word) return;
    uint32_t t = psx_sched_current_tcb(ctx);
    if (!psx_tcb_valid(ctx, t)) return;
    uint32_t sr_before = ctx->cop0[PSX_COP0_SR];
    psx_save_context_to_tcb(ctx, t, pc);
    uint32_t stored = rd(ctx, t + PSX_TCB_SR);
    if (mode == 1) {
        wr(ctx, t + PSX_TCB_SR, stored & ~0x404u);
        wr(ctx, t + 8u + 4u * PSX_REG_V0, (sr_before & 0x401u) == 0x401u ? 1u : 0u);
    } else {
        wr(ctx, t + PSX_TCB_SR, stored | 0x404u);
    }
    wr(ctx, t + PSX_TCB_CAUSE, (ctx->cop0[PSX_COP0_CAUSE] & 0x7FFFFF83u) | 0x20u);
}

int psx_hle_scheduler_enabled(void) {
    if (s_hle_sched_mode < 0) {
        const char* v = psx_switch(PSX_SW_HLE_SCHEDULER);
        s_hle_sched_mode = (!v || !*v) ? s_hle_sched_default : (v[0] != '0');
    }
    return s_hle_sched_mode;
}

void psx_hle_scheduler_set_default(int on) { s_hle_sched_default = on ? 1 : 0; }

void psx_changethread_in_handler_stats(uint32_t out[6]) {
    if (out) memcpy(out, s_ct_stats, sizeof s_ct_stats);
}

static uint32_t pop_sr(uint32_t v) { return (v & ~0xFu) | ((v >> 2) & 0xFu); }

int psx_thread_exception_return(CPUState* ctx) {
    uint32_t pcb = rd(ctx, 0x108u);
    uint32_t t = pcb ? rd(ctx, pcb) : 0;
    if (!t) {
        ctx->cop0[PSX_COP0_SR] = pop_sr(ctx->cop0[PSX_COP0_SR]);
        ctx->pc = ctx->cop0[PSX_COP0_EPC];
        return 1;
    }
    for (uint32_t r = 1; r < 32; ++r) ctx->gpr[r] = rd(ctx, t + 8u + 4u * r);
    ctx->hi = rd(ctx, t + PSX_TCB_HI);
    ctx->lo = rd(ctx, t + PSX_TCB_LO);
    ctx->pc = rd(ctx, t + PSX_TCB_RESUME_PC);
    ctx->cop0[PSX_COP0_SR] = pop_sr(rd(ctx, t + PSX_TCB_SR));
    if (psx_get_in_exception()) {
        psx_exception_set_escape_reason(PSX_EXC_THREAD_RESTORED);
        psx_exception_clear_rfe_pending();
        psx_exception_longjmp();
    }
    return 1;
}

/* The parity trace reads guest words through the context's own callback. */
static uint32_t traps_parity_rw(CPUState* ctx, uint32_t a) { return ctx->read_word(a); }

static int change_thread(CPUState* ctx, uint32_t nt) {
    uint32_t cur = psx_sched_current_tcb(ctx);
    if (psx_get_in_exception()) {
        if (nt == cur) {
            sat_inc(&s_ct_stats[1]);
            return psx_thread_exception_return(ctx);
        }
        if (!psx_tcb_valid(ctx, cur) || !psx_tcb_valid(ctx, nt) || !psx_hle_scheduler_enabled() ||
            psx_exception_nest_depth() != 1) {
            sat_inc(&s_ct_stats[2]);
            return psx_thread_exception_return(ctx);
        }
        if (overlay_loader_shadow_native_thread_switch_bail()) return 1;
        if (s_ct_stats[0] == 0) {
            s_ct_stats[3] = ctx->cop0[PSX_COP0_EPC];
            s_ct_stats[4] = nt;
            s_ct_stats[5] = (uint32_t)s_frame_count;
        }
        sat_inc(&s_ct_stats[0]);
        ds_note_thread_switch();
        psx_save_context_to_tcb(ctx, cur, ctx->pc + 4u);
        wr(ctx, cur + PSX_TCB_CAUSE, (ctx->cop0[PSX_COP0_CAUSE] & 0x7FFFFF83u) | 0x20u);
        wr(ctx, cur + 8u + 4u * PSX_REG_V0, 1);
        psx_sched_set_current_tcb(ctx, nt);
        psx_note_changethread_in_handler_switch();
        return psx_thread_exception_return(ctx);
    }
    if (!psx_hle_scheduler_enabled()) return psx_fiber_change_thread(ctx, nt);
    if (!psx_tcb_valid(ctx, cur) || !psx_tcb_valid(ctx, nt)) return psx_thread_exception_return(ctx);
    if (nt == cur) {
        ctx->pc = 0;
        return 0;
    }
    if (rd(ctx, nt) != PSX_TCB_STATUS_IN_USE) return psx_thread_exception_return(ctx);
    if (overlay_loader_shadow_native_thread_switch_bail()) return 1;
    ds_note_thread_switch();
    uint32_t status = rd(ctx, cur);
    if (status == PSX_TCB_STATUS_IN_USE || status == PSX_TCB_STATUS_FREE) {
        psx_save_context_to_tcb(ctx, cur, ctx->gpr[PSX_REG_RA]);
    }
    psx_sched_set_current_tcb(ctx, nt);
    psx_scheduler_set_return_tcb(cur);
    if (g_parity_trace_armed) {
        psx_parity_record(3, ctx->pc, ctx->gpr[PSX_REG_RA], ctx->gpr[PSX_REG_SP], nt, traps_parity_rw, ctx);
    }
    psx_scheduler_escape(PSX_SCHED_SWITCH, nt, 0);
}

int psx_syscall(CPUState* ctx, uint32_t code) {
    (void)code;
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    switch (ctx->gpr[PSX_REG_A0]) {
    case 1:
        psx_save_critical_context(ctx, ctx->pc + 4u, 1);
        ctx->gpr[PSX_REG_V0] = sr & 1u;
        ctx->cop0[PSX_COP0_SR] = sr & ~1u;
        ctx->pc = 0;
        return 0;
    case 2:
        psx_save_critical_context(ctx, ctx->pc + 4u, 2);
        ctx->cop0[PSX_COP0_SR] = sr | 0x401u;
        ctx->pc = 0;
        return 0;
    case 3:
        return change_thread(ctx, ctx->gpr[PSX_REG_A1]);
    default:
        break;
    }
    if (rd(ctx, 0x80000080u) == 0) {
        trap_crashf("SYSCALL %u with no handler @ PC=0x%08X", ctx->gpr[PSX_REG_A0], ctx->pc);
    }
    ctx->cop0[PSX_COP0_EPC] = ctx->pc;
    ctx->cop0[PSX_COP0_CAUSE] = (ctx->cop0[PSX_COP0_CAUSE] & 0xFFFFFF83u) | 0x20u;
    ctx->cop0[PSX_COP0_SR] = (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu);
    psx_dispatch(ctx, (sr & (1u << 22)) ? 0xBFC00180u : 0x80000080u);
    return 1;
}

void psx_guest_threads_reset_for_test(void) {
    s_hle_sched_mode = -1;
    s_hle_sched_default = 1;
    memset(s_ct_stats, 0, sizeof s_ct_stats);
    psx_thread_fibers_reset_for_test();
}
