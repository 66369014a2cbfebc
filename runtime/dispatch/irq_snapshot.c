#include "runtime/dispatch/irq_snapshot.h"

#include <stdio.h>
#include <string.h>

#include "runtime/dispatch/mod_hooks.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/core/ring_clear.h"

#define FNV_PRIME 0x100000001B3ull
#define IRQCTX_PROBE_WORD 0x80079D44u

static uint32_t s_snapshot_host_call_depth;
static uint32_t s_resume_timing_from_state;
static PsxIrqResumeTiming s_resume_timing;

PsxIrqCtxRecord g_irqctx_ring[PSX_IRQCTX_RING_SIZE];
uint64_t g_irqctx_seq;
uint64_t g_irq_deliver_count, g_vblank_deliver_count, g_cdrom_deliver_count;
uint64_t g_exc_exits_total, g_exc_cycles_total;
uint64_t g_exc_src_deliveries[12], g_exc_src_cycles[12];
uint64_t g_nestgate_depth, g_nestgate_rfepend, g_nestgate_escreason, g_nestgate_iec;
uint64_t s_need_defer, s_need_irq, s_skip_none, s_skip_sr, s_skip_cooldown, s_skip_nested;
uint64_t s_irq_path_entry, s_irq_path_fast_sr, s_irq_path_fast_none, s_irq_path_eval;

/* ---- Snapshot safety ----------------------------------------------------------- */

int psx_irq_resume_context_snapshot_safe_at(uint32_t pc) {
    if (psx_mod_entry_active() || s_snapshot_host_call_depth) return 0;
    uint32_t site = g_cosim_dirty_pump_site;
    if (site == 0) return 1;
    if (g_psx_dispatch_depth > 1 || pc == 0) return 0;
    if (psx_get_in_exception() || g_call_unit_depth || (pc & 3u)) return 0;
    if (g_dirty_safe_resume_pc == 0 || ((g_dirty_safe_resume_pc ^ pc) & 0x1FFFFFFFu)) return 0;
    return (site >= 1 && site <= 4) || site == 6;
}

int psx_irq_resume_context_snapshot_safe(void) { return psx_irq_resume_context_snapshot_safe_at(g_dirty_safe_resume_pc); }
uint32_t psx_irq_resume_context_snapshot_site(void) { return g_cosim_dirty_pump_site; }
uint32_t psx_irq_resume_context_snapshot_pc(void) { return g_dirty_safe_resume_pc; }

void psx_snapshot_host_call_begin(void) { s_snapshot_host_call_depth++; }
void psx_snapshot_host_call_end(void) {
    if (s_snapshot_host_call_depth) s_snapshot_host_call_depth--;
}
void psx_snapshot_host_call_reset(void) { s_snapshot_host_call_depth = 0; }
uint32_t psx_snapshot_host_call_depth(void) { return s_snapshot_host_call_depth; }
void psx_snapshot_host_call_restore(uint32_t depth) { s_snapshot_host_call_depth = depth; }

/* ---- Restore ------------------------------------------------------------------- */

void interrupts_resume_timing_set(const PsxIrqResumeTiming* record) {
    if (!record) return;
    s_resume_timing = *record;
    s_resume_timing_from_state = 1;
}

void interrupts_resume_timing_get(PsxIrqResumeTiming* record) {
    if (!record) return;
    record->cooldown_until = psx_irq_cooldown_until();
    record->last_sio_seq_seen = last_sio_seq_seen;
    record->last_sio_progress_cycle = last_sio_progress_cycle;
    psx_irq_deferred_switch_get(&record->defer_switch_from, &record->defer_switch_target,
                                &record->defer_switch_pending);
}

void interrupts_resync_after_restore(void) {
    int supplied = s_resume_timing_from_state != 0;
    s_resume_timing_from_state = 0;
    const PsxIrqResumeTiming kept = s_resume_timing;

    psx_irq_delivery_reset_after_restore();
    interrupts_vblank_take_sio_marks();
    g_dirty_safe_resume_pc = 0;
    g_cosim_dirty_pump_site = 0;
    psx_irq_clear_resume_latches();
    g_ls_suppress_record = 0;
    gpu_vblank_clear_deferred_present();

    if (supplied) {
        psx_irq_cooldown_put(kept.cooldown_until);
        last_sio_seq_seen = kept.last_sio_seq_seen;
        last_sio_progress_cycle = kept.last_sio_progress_cycle;
        psx_irq_deferred_switch_put(kept.defer_switch_from, kept.defer_switch_target,
                                    kept.defer_switch_pending ? 1u : 0u);
    }
}

/* ---- Delivery records ------------------------------------------------------------ */

static PsxIrqCtxRecord* record_of(uint64_t seq) {
    PsxIrqCtxRecord* r = &g_irqctx_ring[seq & (PSX_IRQCTX_RING_SIZE - 1u)];
    return r->seq == seq ? r : NULL; /* NULL once newer deliveries overwrote it */
}

uint64_t psx_irqctx_open(CPUState* ctx) {
    uint64_t seq = g_irqctx_seq++;
    PsxIrqCtxRecord* r = &g_irqctx_ring[seq & (PSX_IRQCTX_RING_SIZE - 1u)];
    memset(r, 0, sizeof *r);
    uint32_t pending = i_stat & i_mask;
    r->seq = seq;
    r->entry_cycle = psx_get_cycle_count();
    r->frame = (uint32_t)s_frame_count;
    r->i_stat = i_stat;
    r->i_mask = i_mask;
    r->sr = ctx->cop0[PSX_COP0_SR];
    r->word_80079d44 = ctx->read_word ? ctx->read_word(IRQCTX_PROBE_WORD) : 0u;
    r->cdrom_dma_active = (uint32_t)dma_cdrom_transfer_active();
    r->vblank = pending & 1u;
    r->dma_exec_depth = g_dma_exec_depth;
    r->sp_entry = ctx->gpr[PSX_REG_SP];
    g_irq_deliver_count++;
    if (pending & 1u) g_vblank_deliver_count++;
    if (pending & 4u) g_cdrom_deliver_count++;
    return seq;
}

void psx_irqctx_before_handler(uint64_t seq, uint32_t candidate, uint32_t epc) {
    PsxIrqCtxRecord* r = record_of(seq);
    if (!r) return;
    r->resume_candidate = candidate;
    r->epc = epc;
    r->restores = 0;
    r->dirty_site = g_cosim_dirty_pump_site;
}

void psx_irqctx_note_restore(uint64_t seq) {
    PsxIrqCtxRecord* r = record_of(seq);
    if (r) r->restores++;
}

void psx_irqctx_exit(uint64_t seq, const CPUState* ctx, const uint32_t saved_gpr[32], uint32_t reason,
                     uint32_t same_thread, uint32_t restored) {
    uint64_t now = psx_get_cycle_count();
    PsxIrqCtxRecord* r = record_of(seq);
    uint64_t entry_cycle = r ? r->entry_cycle : now;
    uint32_t pending = r ? (r->i_stat & r->i_mask) : 0u;
    if (r) {
        r->exit_pc = ctx->pc;
        r->escape_reason = reason;
        r->same_thread = same_thread;
        r->restored = restored;
        r->v0_exit = ctx->gpr[PSX_REG_V0];
        r->v0_saved = saved_gpr[PSX_REG_V0];
        r->v1_exit = ctx->gpr[PSX_REG_V1];
        r->v1_saved = saved_gpr[PSX_REG_V1];
        r->ra_exit = ctx->gpr[PSX_REG_RA];
        r->ra_saved = saved_gpr[PSX_REG_RA];
        r->exit_cycle = now;
    }
    uint64_t spent = now - entry_cycle;
    g_exc_exits_total++;
    g_exc_cycles_total += spent;
    if (!r) return;
    int any = 0;
    for (int line = 0; line <= 10; ++line) {
        if (pending & (1u << line)) {
            g_exc_src_deliveries[line]++;
            g_exc_src_cycles[line] += spent;
            any = 1;
        }
    }
    if (!any) {
        g_exc_src_deliveries[11]++;
        g_exc_src_cycles[11] += spent;
    }
}

/* ---- Diagnostics ------------------------------------------------------------------ */

void psx_get_freeze_diag(uint64_t* checks, uint32_t* dispatches, uint32_t* in_exc, uint32_t* cooldown_left,
                         uint64_t* entries_total, uint64_t* reentry_blocks) {
    if (checks) *checks = total_checks;
    if (dispatches) *dispatches = dispatch_count;
    if (in_exc) *in_exc = (uint32_t)psx_get_in_exception();
    if (cooldown_left) {
        uint64_t until = psx_irq_cooldown_until(), now = psx_get_cycle_count();
        *cooldown_left = until > now ? (uint32_t)(until - now) : 0u;
    }
    if (entries_total) *entries_total = exception_entries_total;
    if (reentry_blocks) *reentry_blocks = exception_reentry_blocks;
}

void psx_interrupt_delivery_diag(uint64_t* need_defer, uint64_t* need_irq, uint64_t* skip_none, uint64_t* skip_sr,
                                 uint64_t* skip_cooldown, uint64_t* skip_nested) {
    if (need_defer) *need_defer = s_need_defer;
    if (need_irq) *need_irq = s_need_irq;
    if (skip_none) *skip_none = s_skip_none;
    if (skip_sr) *skip_sr = s_skip_sr;
    if (skip_cooldown) *skip_cooldown = s_skip_cooldown;
    if (skip_nested) *skip_nested = s_skip_nested;
}

void psx_interrupt_check_path_diag(uint64_t* path_entry, uint64_t* fast_sr, uint64_t* fast_none, uint64_t* checks,
                                   uint64_t* path_eval, uint64_t* deliveries) {
    psx_irq_fold_fast_checks();
    if (path_entry) *path_entry = s_irq_path_entry;
    if (fast_sr) *fast_sr = s_irq_path_fast_sr;
    if (fast_none) *fast_none = s_irq_path_fast_none;
    if (checks) *checks = total_checks;
    if (path_eval) *path_eval = s_irq_path_eval;
    if (deliveries) *deliveries = g_irq_deliver_count;
}

void interrupts_log_last_vblank_irqctx(const char* tag) {
    if (g_irqctx_seq == 0) return;
    uint64_t newest = g_irqctx_seq - 1;
    uint64_t span = g_irqctx_seq < PSX_IRQCTX_RING_SIZE ? g_irqctx_seq : PSX_IRQCTX_RING_SIZE;
    for (uint64_t k = 0; k < span; ++k) {
        const PsxIrqCtxRecord* r = &g_irqctx_ring[(newest - k) & (PSX_IRQCTX_RING_SIZE - 1u)];
        if (!r->vblank) continue;
        fprintf(stderr,
                "tamarind: rb irqctx %s vb seq=%llu cyc=%llu restored=%u same_thr=%u reason=%u exit_pc=%08x "
                "epc=%08x v0_exit=%08x v0_saved=%08x v1_exit=%08x v1_saved=%08x\n",
                tag ? tag : "?", (unsigned long long)r->seq, (unsigned long long)r->entry_cycle, r->restored,
                r->same_thread, r->escape_reason, r->exit_pc, r->epc, r->v0_exit, r->v0_saved, r->v1_exit,
                r->v1_saved);
        fflush(stderr);
        return;
    }
}

static uint64_t fnv_bytes(uint64_t h, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        h ^= (value >> (8 * i)) & 0xFFu;
        h *= FNV_PRIME;
    }
    return h;
}

uint64_t interrupts_cosim_hash(uint64_t seed) {
    uint64_t h = fnv_bytes(seed, interrupts_get_cycles_since_vblank(), 4);
    h = fnv_bytes(h, last_sio_progress_cycle, 8);
    return fnv_bytes(h, (uint32_t)psx_get_in_exception(), 1);
}

void interrupts_cosim_dump(uint32_t* cycles_since_vblank, uint32_t* in_exc) {
    if (cycles_since_vblank) *cycles_since_vblank = interrupts_get_cycles_since_vblank();
    if (in_exc) *in_exc = (uint32_t)psx_get_in_exception();
}

void psx_irq_snapshot_reset(void) {
    s_snapshot_host_call_depth = 0;
    s_resume_timing_from_state = 0;
    memset(&s_resume_timing, 0, sizeof s_resume_timing);
    psx_clear_pages(g_irqctx_ring, sizeof g_irqctx_ring);
    g_irqctx_seq = 0;
    g_irq_deliver_count = g_vblank_deliver_count = g_cdrom_deliver_count = 0;
    g_exc_exits_total = g_exc_cycles_total = 0;
    memset(g_exc_src_deliveries, 0, sizeof g_exc_src_deliveries);
    memset(g_exc_src_cycles, 0, sizeof g_exc_src_cycles);
    g_nestgate_depth = g_nestgate_rfepend = g_nestgate_escreason = g_nestgate_iec = 0;
    s_need_defer = s_need_irq = s_skip_none = s_skip_sr = s_skip_cooldown = s_skip_nested = 0;
    s_irq_path_entry = s_irq_path_fast_sr = s_irq_path_fast_none = s_irq_path_eval = 0;
    psx_irq_clear_resume_latches();
}
