/* Shadow diff of native overlay functions: a selected call runs in the
 * interpreter (the guest continues from that run) while its bus accesses
 * are recorded; then the native function replays on a copy of the starting
 * context fed the recorded reads, and the two end states are compared. A
 * function that passed 32 times is trusted; one that diverged or escaped is
 * never run natively again. */
#include <string.h>
#include "runtime/core/bus_modes.h"

#include "psx_cycles.h"
#include "runtime/core/icache.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/interp/dirty_dispatch.h"

extern uint64_t g_shadow_mmio_hits;

enum { SHADOW_STEPS = 8192 };

void ovl_read_diff_settings(void) {
    const char* v = psx_switch(PSX_SW_OVERLAY_DIFF);
    if (v && strcmp(v, "0") != 0) {
        s_ol.diff_mode = 1;
        loader_log("PSX_OVERLAY_DIFF set: native/interp shadow diff ON from boot");
    }
    v = psx_switch(PSX_SW_OVERLAY_DIFF_ADDR);
    if (v) {
        s_ol.diff_addr = ovl_parse_number(v);
        loader_log("PSX_OVERLAY_DIFF_ADDR set: shadow diff restricted to 0x%08X", s_ol.diff_addr);
    }
}

int overlay_loader_set_diff_mode(int on) { return s_ol.diff_mode = on ? 1 : 0; }
int psx_overlay_shadow_diff_active(void) { return s_ol.in_shadow; }

static int ranges_overlap(const OvlCand* a, const OvlCand* b) {
    for (int i = 0; i < a->nranges; i++)
        for (int k = 0; k < b->nranges; k++)
            if (a->start[i] < b->start[k] + b->len[k] && b->start[k] < a->start[i] + a->len[i]) return 1;
    return 0;
}

int cand_selected_for_diff(int32_t c) {
    if (!s_ol.diff_addr) return 1;
    const OvlCand* k = &s_ol.cand[c];
    uint32_t d = s_ol.diff_addr & 0x1FFFFFFFu;
    if (k->entry == d) return 1;
    for (int r = 0; r < k->nranges; r++)
        if (d - k->start[r] < k->len[r]) return 1;
    for (int32_t o = ovl_exact_head(d); o >= 0; o = s_ol.cand[o].next)
        if (ranges_overlap(k, &s_ol.cand[o])) return 1;
    return 0;
}

static void save_settings(void) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    s_ol.shadow_saved.irq_suppress = s_ol.irq_suppress;
    s_ol.shadow_saved.native_exec = s_ol.native_exec;
    s_ol.shadow_saved.mmio_watch = g_shadow_mmio_watch;
    s_ol.shadow_saved.exec_phase = g_exec_phase;
    s_ol.shadow_saved.call_bail = g_psx_call_bail;
    s_ol.shadow_saved.func_addr = h->current_func_addr ? *h->current_func_addr : 0;
    s_ol.shadow_saved.irq_callcount = s_ol.irq_callcount;
    s_ol.shadow_saved.irq_suppressed = s_ol.irq_suppressed;
}

static void restore_run_values(void) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    if (h->current_func_addr) *h->current_func_addr = s_ol.shadow_saved.func_addr;
    s_ol.irq_callcount = s_ol.shadow_saved.irq_callcount;
    s_ol.irq_suppressed = s_ol.shadow_saved.irq_suppressed;
    g_psx_call_bail = s_ol.shadow_saved.call_bail;
}

/* The call run interpreted on the live context, from address until it
 * returns to ret. */
static void interpret_call(CPUState* ctx, uint32_t address, uint32_t ret) {
    uint32_t pc = address;
    for (int steps = 0; pc && pc != ret && !g_psx_call_bail && steps < SHADOW_STEPS; steps++) {
        ctx->pc = 0;
        if (!dirty_ram_dispatch(ctx, pc, ret)) {
            ctx->pc = 0;
            psx_dispatch_call(ctx, pc, ret);
            if (!ctx->pc) ctx->pc = ret;
        }
        pc = ctx->pc;
    }
}

static void add_record(uint32_t addr, uint32_t kind, int index, const CPUState* nat, const CPUState* itp,
                       uint64_t cyc_native, uint64_t cyc_interp, const uint32_t trace[7]) {
    if (!s_ol.detail_captured) {
        s_ol.detail_captured = 1;
        s_ol.detail_addr = addr;
        memcpy(s_ol.detail_native, nat->gpr, sizeof nat->gpr);
        memcpy(s_ol.detail_interp, itp->gpr, sizeof itp->gpr);
        s_ol.detail_native[32] = nat->hi;
        s_ol.detail_native[33] = nat->lo;
        s_ol.detail_interp[32] = itp->hi;
        s_ol.detail_interp[33] = itp->lo;
    }
    if (s_ol.sdiv_n >= SDIV_CAP) return;
    int same = 0;
    for (int32_t i = 0; i < s_ol.sdiv_n; i++) same += s_ol.sdiv[i].addr == addr;
    if (same >= SDIV_PER_ENTRY) return;
    OvlShadowDiv* d = &s_ol.sdiv[s_ol.sdiv_n++];
    memset(d, 0, sizeof *d);
    d->seq = s_ol.shadow_calls;
    d->addr = addr;
    d->kind = kind;
    d->index = index;
    d->cyc_native = cyc_native;
    d->cyc_interp = cyc_interp;
    d->trace_ops = trace[0];
    d->replay_ops = trace[1];
    d->trace_kind = trace[2];
    d->trace_pc = trace[3];
    d->trace_addr = trace[4];
    d->trace_expected = trace[5];
    d->trace_actual = trace[6];
    d->reg = kind == 2 ? index : -1;
    if (kind == 2 && index >= 0) {
        d->reg_native = nat->gpr[index];
        d->reg_interp = itp->gpr[index];
    }
    d->hi = kind == 3;
    d->lo = kind == 4;
    d->ram_off = -1;
}

/* The first difference of the two legs: kind and index, or 0. */
static uint32_t compare_legs(const CPUState* n, const CPUState* i, uint64_t cn, uint64_t ci, int* index) {
    *index = -1;
    if (n->pc != i->pc) return 1;
    for (int r = 0; r < 32; r++)
        if (n->gpr[r] != i->gpr[r]) return *index = r, 2;
    if (n->hi != i->hi) return 3;
    if (n->lo != i->lo) return 4;
    for (int r = 0; r < 32; r++)
        if (n->cop0[r] != i->cop0[r]) return *index = r, 5;
    for (int r = 0; r < 32; r++)
        if (n->gte_data[r] != i->gte_data[r]) return *index = r, 6;
    for (int r = 0; r < 32; r++)
        if (n->gte_ctrl[r] != i->gte_ctrl[r]) return *index = r, 7;
    if (n->muldiv_ready_cycle != i->muldiv_ready_cycle) return 8;
    if (n->gte_ready_cycle != i->gte_ready_cycle) return 9;
    for (int b = 0; b < 33; b++)
        if (n->load_absorb[b] != i->load_absorb[b]) return *index = b, 10;
    if (n->load_absorb_index != i->load_absorb_index) return 11;
    if (n->load_prev_reg != i->load_prev_reg) return 12;
    if (n->load_pending_reg != i->load_pending_reg) return 13;
    if (n->load_pending_absorb != i->load_pending_absorb) return 14;
    if (cn != ci) return 15;
    return 0;
}

int run_shadow_diff(CPUState* ctx, int32_t c, uint32_t address) {
    OvlCand* k = &s_ol.cand[c];
    s_ol.in_shadow = 1;
    s_ol.shadow_epoch = psx_exception_setjmp_epoch();
    const uint32_t ret = ctx->gpr[PSX_REG_RA];
    save_settings();
    s_ol.irq_suppress = 1;
    s_ol.native_exec = 0;
    s_ol.shadow_sched_bail = 0;
    const CPUState start = *ctx;
    const uint64_t start_cycle = psx_get_cycle_count();

    /* A recorder that refuses belongs to someone else (a lockstep recording
     * the code that made this call): it is left running as it stands. */
    if (!psx_icache_shadow_record_begin() || !ls_shadow_record_begin()) {
        interpret_call(ctx, address, ret);
        s_ol.shadow_calls++;
        s_ol.skipped_device++;
        psx_icache_shadow_abort();
        goto leave;
    }
    uint64_t hits = g_shadow_mmio_hits;
    g_shadow_mmio_watch = 1;
    interpret_call(ctx, address, ret);
    g_shadow_mmio_watch = s_ol.shadow_saved.mmio_watch;
    uint32_t ops = 0, saw_exc = 0;
    int recorded = ls_shadow_record_end(&ops, &saw_exc);
    s_ol.shadow_calls++;
    const CPUState interp_end = *ctx;
    const uint64_t interp_cycles = psx_get_cycle_count() - start_cycle;
    if (!recorded || saw_exc || g_shadow_mmio_hits != hits) {
        s_ol.skipped_device++;
        psx_icache_shadow_abort();
        goto leave;
    }

    CPUState copy = start;
    int began_ls = ls_shadow_replay_begin();
    int began_ic = began_ls && psx_icache_shadow_replay_begin();
    int began_cy = began_ic && psx_cycle_replay_begin(start_cycle);
    int began_gte = began_cy && gte_replay_side_effects_begin();
    uint64_t native_cycles = 0;
    uint32_t trace[7] = {ops, 0, 0, 0, 0, 0, 0};
    int replay_ok = 0;
    if (began_gte) {
        s_ol.shadowed = c;
        void (*enclosing)(void) = g_overlay_flush_pending_cycles;
        if (enclosing) enclosing();
        g_overlay_flush_pending_cycles = k->lib < MAX_LOADED_DLLS ? s_ol.dll_flush[k->lib] : NULL;
        psx_watch_refresh_core();
        uint32_t phase = g_exec_phase;
        g_exec_phase = 2;
        copy.pc = address;
        k->fn(&copy);
        if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
        g_overlay_flush_pending_cycles = enclosing;
        psx_watch_refresh_core();
        g_exec_phase = 3;
        for (int steps = 0; copy.pc && copy.pc != ret && !g_psx_call_bail && steps < SHADOW_STEPS; steps++) {
            uint32_t pc = copy.pc;
            copy.pc = 0;
            psx_dispatch_call(&copy, pc, ret);
        }
        g_exec_phase = phase;
        s_ol.shadowed = -1;
    }
    if (began_gte) gte_replay_side_effects_end();
    if (began_cy) native_cycles = psx_cycle_replay_end() - start_cycle;
    if (began_ic) psx_icache_shadow_replay_end();
    if (began_ls) replay_ok = ls_shadow_replay_end(&trace[1], &trace[2], &trace[3], &trace[4], &trace[5], &trace[6]);
    psx_icache_shadow_abort();
    restore_run_values();

    int index = -1;
    uint32_t kind = (!began_gte || !replay_ok) ? 16u : compare_legs(&copy, &interp_end, native_cycles, interp_cycles, &index);
    if (s_ol.shadow_sched_bail) kind = 18;
    if (kind == 0) {
        if (k->shadow_passes < SHADOW_PASS_TRUST) k->shadow_passes++;
        goto leave;
    }
    s_ol.divergences++;
    k->device_touch = 1;
    k->shadow_passes = 0;
    if (kind == 18) {
        if (k->state == CAND_VALID) s_ol.valid_n--;
        k->state = CAND_BLACKLISTED;
        loader_log("blacklist shadow scheduler divergence 0x%08X", k->segment | k->entry);
    }
    add_record(k->segment | k->entry, kind, index, &copy, &interp_end, native_cycles, interp_cycles, trace);

leave:
    s_ol.in_shadow = 0;
    s_ol.native_exec = s_ol.shadow_saved.native_exec;
    s_ol.irq_suppress = s_ol.shadow_saved.irq_suppress;
    return 1;
}

/* ------------------------------------------------------------- escapes */

static void shadow_escape_cleanup(void) {
    if (s_ol.shadowed >= 0) {
        s_ol.cand[s_ol.shadowed].device_touch = 1;
        s_ol.cand[s_ol.shadowed].shadow_passes = 0;
    }
    gte_replay_side_effects_end();
    psx_cycle_replay_end();
    psx_icache_shadow_abort();
    ls_shadow_abort();
    s_ol.escapes++;
    if (s_ol.shadowed >= 0) {
        s_ol.escapes_native++;
        gte_precision_speculative_end();
    }
    s_ol.in_shadow = 0;
    s_ol.shadowed = -1;
    g_shadow_mmio_watch = s_ol.shadow_saved.mmio_watch;
    s_ol.irq_suppress = s_ol.shadow_saved.irq_suppress;
    g_exec_phase = s_ol.shadow_saved.exec_phase;
    s_ol.native_exec = s_ol.shadow_saved.native_exec;
    restore_run_values();
}

static void flush_and_clear_hook(void) {
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    g_overlay_flush_pending_cycles = NULL;
    psx_watch_note(PSX_WATCH_OVERLAY_FLUSH, 0);
}

void overlay_loader_shadow_escape_fixup(uint64_t epoch) {
    flush_and_clear_hook();
    ovl_ci_escape(0);
    if (s_ol.in_shadow && s_ol.shadow_epoch >= epoch) shadow_escape_cleanup();
}

void overlay_loader_shadow_scheduler_escape_fixup(void) {
    flush_and_clear_hook();
    ovl_ci_escape(1);
    if (s_ol.in_shadow) shadow_escape_cleanup();
}

int overlay_loader_shadow_native_thread_switch_bail(void) {
    if (s_ol.shadowed < 0) return 0;
    s_ol.shadow_sched_bail = 1;
    g_psx_call_bail = 1;
    return 1;
}

void overlay_loader_shadow_mark_for_test(int32_t candidate) {
    s_ol.shadowed = candidate;
    s_ol.shadow_sched_bail = 0;
}

void overlay_loader_get_shadow_summary(uint64_t* calls, uint64_t* divergences, uint32_t* detail_address) {
    if (calls) *calls = s_ol.shadow_calls;
    if (divergences) *divergences = s_ol.divergences;
    if (detail_address) *detail_address = s_ol.detail_captured ? s_ol.detail_addr : 0;
}
