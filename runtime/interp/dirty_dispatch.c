/* Dispatch fallback: decides which engine runs a guest address the
 * dispatcher cannot run from its tables, drives the interpreter for it with
 * interrupt delivery at safe points, and hands control back to native code
 * at the first address that has it. */
#include <stdlib.h>
#include "runtime/core/switches.h"
#include <string.h>

#include "runtime/core/fatal.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp_internal.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/core/ring_clear.h"

uint32_t g_dirty_interp_active;
uint32_t g_dirty_interp_chain_target;
uint32_t g_dirty_safe_resume_pc;
uint32_t g_cosim_dirty_pump_site;

DirtyPcEntry g_dirty_ram_pc_table[DIRTY_PC_TABLE_SIZE];
/* Entries claimed since the last reset: a table nothing claimed (12 MiB) is
 * not cleared again. */
static uint32_t s_pc_table_claims;
/* The entry the last dispatch found. A key, once claimed, stays in its slot
 * until the table is cleared, so while the slot still holds the address it
 * is the entry a probe would find. */
static DirtyPcEntry* s_pc_last;
uint8_t g_dirty_ram_dispatch_pc_bitmap[0x800000 / 32];
uint8_t g_dirty_ram_dispatch_seg_bitmap[3][0x800000 / 32];

uint64_t g_dirty_ram_insns_run;
uint64_t g_dirty_ram_blocks_run;
uint64_t g_dirty_ram_native_handoffs;
uint64_t g_dirty_ram_guard_yields;
uint64_t g_dirty_ram_aborts;
uint64_t g_dirty_window_dispatches;
uint64_t g_dirty_ram_unsupported_midblock;
uint64_t g_dirty_pump_count;
uint64_t g_dirty_pump_max_gap_insns;
uint64_t g_pczero_count;

const char* g_dirty_ram_last_unsupported_reason;
uint32_t g_dirty_ram_last_unsupported_insn;
uint32_t g_dirty_ram_last_unsupported_pc;
uint32_t g_dirty_ram_last_unsupported_insns;
uint32_t g_dirty_ram_last_unsupported_entry;
uint32_t g_dirty_ram_last_unsupported_entry_ra;
uint32_t g_dirty_ram_last_unsupported_entry_sp;

uint32_t g_pczero_latched, g_pczero_addr, g_pczero_ra, g_pczero_in_exc, g_pczero_dirty_safe;
uint64_t g_sentinel_reach_dirty;

DirtySiteStats g_site_dd954 = {.frame = 0xFFFFFFFFu};
DirtySiteStats g_site_dd264 = {.frame = 0xFFFFFFFFu};
DirtySiteStats g_site_interp = {.frame = 0xFFFFFFFFu};

static uint32_t s_span_lo, s_span_hi; /* physical, [lo, hi); both 0 = none */
static DirtySpanFailure s_span_failure;
static DirtyPreloadRecord s_preload;
static int s_preload_closed;

static uint64_t s_last_pump_insns;
static uint32_t s_entry_poll_count;
static int s_entry_poll = -1;
static uint32_t s_recursion_limit;
static int s_recursion_tripped;

enum { GUARD_INSNS = 1000000, PUMP_GAP = 4096, PROBE_LIMIT = 128 };
static const uint32_t EXC_RETURN_SENTINEL = 0x80000048u;

#define SAME29(a, b) ((((a) ^ (b)) & 0x1FFFFFFFu) == 0)

void dirty_site_count(DirtySiteStats* s) {
    uint32_t frame = (uint32_t)s_frame_count;
    if (s->frame == frame) {
        s->count++;
        return;
    }
    if (s->frame != 0xFFFFFFFFu) {
        uint32_t slot = (uint32_t)(s->written % 32);
        s->history[slot].frame = s->frame;
        s->history[slot].count = s->count;
        s->history[slot].cycle = psx_get_cycle_count();
        s->written++;
        if (s->count > s->max_count) s->max_count = s->count;
    }
    s->frame = frame;
    s->count = 1;
}

int dirty_ram_interp_is_active(void) { return (int)g_dirty_interp_active; }
int psx_exec_phase(void) { return (int)g_exec_phase; }
int dirty_ram_dispatch_game_direct(void) { return 0; }

int dirty_ram_span_contains(uint32_t pc) {
    uint32_t phys = pc & 0x1FFFFFFFu;
    return s_span_hi != 0 && phys >= s_span_lo && phys < s_span_hi;
}

void dirty_ram_span_get(uint32_t* lo, uint32_t* hi) {
    if (lo) *lo = s_span_lo;
    if (hi) *hi = s_span_hi;
}

void dirty_ram_span_set(uint32_t lo, uint32_t hi) {
    s_span_lo = lo;
    s_span_hi = hi;
}

void dirty_ram_span_last_failure(DirtySpanFailure* out) {
    if (out) *out = s_span_failure;
}

void dirty_ram_irq_ambient_resync_after_restore(void) {
    s_entry_poll_count = 0;
    s_last_pump_insns = g_dirty_ram_insns_run;
}

void dirty_ram_note_pump(void) {
    s_last_pump_insns = g_dirty_ram_insns_run;
}

/* ---------------------------------------------------------------- pumps */

/* Interrupt delivery with the interrupted stream's resume PC and the pump
 * site published, both restored afterwards. */
static void check_interrupts_from(CPUState* ctx, uint32_t resume, uint32_t site) {
    uint32_t saved_resume = g_dirty_safe_resume_pc, saved_site = g_cosim_dirty_pump_site;
    g_dirty_safe_resume_pc = resume;
    g_cosim_dirty_pump_site = site;
    psx_check_interrupts(ctx);
    g_dirty_safe_resume_pc = saved_resume;
    g_cosim_dirty_pump_site = saved_site;
}

/* Lets interrupts in at a safe point; returns 1 when one redirected control. */
static int pump(CPUState* ctx, uint32_t resume, uint32_t site) {
    s_last_pump_insns = g_dirty_ram_insns_run;
    check_interrupts_from(ctx, resume, site);
    if (ctx->pc == 0 && resume) {
        g_async_rfe_fire_count++;
        ctx->pc = resume;
    }
    return !SAME29(ctx->pc, resume);
}

/* Inline in the interpreter loop, which pumps at every transfer. */
static inline __attribute__((always_inline)) int pump_boundary(CPUState* ctx, uint32_t pc, uint32_t site) {
    s_last_pump_insns = g_dirty_ram_insns_run;
    if (!psx_interrupts_checked_at_current_cycle(pc) && !psx_check_interrupts_idle_inline(ctx))
        check_interrupts_from(ctx, pc, site);
    if (g_psx_call_bail) return 1;
    if (ctx->pc && !SAME29(ctx->pc, pc)) return 1;
    if (pc && ctx->pc == 0) g_async_rfe_fire_count++;
    ctx->pc = pc;
    if (site == DIRTY_PUMP_TRANSFER && psx_deferred_switch_is_pending() && !psx_get_in_exception())
        return 1;
    return 0;
}

int dirty_ram_pump_boundary(CPUState* ctx, uint32_t pc, uint32_t site) { return pump_boundary(ctx, pc, site); }

/* ------------------------------------------------------------- pc table */

/* Bounded open addressing: the entry for phys, a free slot claimed for it
 * (when claim is set), or null. */
static DirtyPcEntry* pc_table_probe(uint32_t phys, int claim) {
    uint32_t h = phys * 0x9E3779B1u;
    for (uint32_t k = 0; k < PROBE_LIMIT; k++) {
        DirtyPcEntry* e = &g_dirty_ram_pc_table[(h + k) % DIRTY_PC_TABLE_SIZE];
        if (e->key == phys) return e;
        if (e->key == 0) {
            if (!claim) return NULL;
            e->key = phys;
            s_pc_table_claims++;
            return e;
        }
    }
    return NULL;
}

const DirtyPcEntry* dirty_ram_pc_table_find(uint32_t phys) { return phys ? pc_table_probe(phys, 0) : NULL; }

static int preload_place(uint32_t pc, uint32_t kernel_end, uint32_t text_lo, uint32_t text_hi) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    return p < kernel_end ? 0 : (p >= text_lo && p < text_hi) ? 1 : 2;
}

void psx_interp_preload_counters(DirtyPreloadRecord* rec, const uint64_t totals[5], const uint64_t misses[20]) {
    if (!rec || rec->v[0]) return;
    if (totals) memcpy(&rec->v[DIRTY_PRELOAD_TOTALS], totals, 5 * sizeof totals[0]);
    if (misses) memcpy(&rec->v[DIRTY_PRELOAD_MISSES], misses, 20 * sizeof misses[0]);
}

void psx_interp_preload_close(DirtyPcEntry* table, uint32_t count, uint32_t kernel_end, uint32_t text_lo,
                              uint32_t text_hi, uint64_t frame, DirtyPreloadRecord* rec) {
    if (!rec) return;
    uint64_t addresses[3] = {0, 0, 0};
    for (uint32_t i = 0; table && i < count; i++) {
        DirtyPcEntry* e = &table[i];
        if (!e->key || !e->dispatches) continue;
        const int place = preload_place(e->key, kernel_end, text_lo, text_hi);
        addresses[place]++;
        rec->v[4 + place] += e->dispatches;
        rec->v[7 + place] += e->fresh_entries;
        /* The table starts afresh for the game; the addresses stay. */
        const uint32_t key = e->key;
        memset(e, 0, sizeof *e);
        e->key = key;
    }
    for (int place = 0; place < 3; place++) {
        const uint64_t sum = psx_interp_preload_addresses(rec, place) + addresses[place];
        const uint64_t word = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : sum;
        uint64_t* w = &rec->v[2 + place / 2];
        const int shift = (place % 2) * 32;
        *w = (*w & ~(0xFFFFFFFFull << shift)) | (word << shift);
    }
    rec->v[0] = 1;
    rec->v[1] = frame;
}

uint32_t psx_interp_preload_addresses(const DirtyPreloadRecord* rec, int place) {
    if (!rec || place < 0 || place > 2) return 0;
    return (uint32_t)(rec->v[2 + place / 2] >> ((place % 2) * 32));
}

void dirty_ram_pc_table_game_load(void) {
    if (s_preload_closed) return;
    const uint64_t totals[5] = {g_dirty_ram_blocks_run, g_dirty_ram_insns_run, g_dirty_ram_aborts,
                                g_dirty_ram_guard_yields, g_dirty_ram_native_handoffs};
    /* The overlay loader's miss counts at entry (above the kernel, then the
     * kernel): the report splits the interpreted dispatches by them. */
    uint64_t misses[20];
    overlay_loader_get_miss_reasons(misses, misses + 10);
    psx_interp_preload_counters(&s_preload, totals, misses);
    psx_interp_preload_close(g_dirty_ram_pc_table, DIRTY_PC_TABLE_SIZE, 0x10000u, g_text_image_lo,
                             g_overlay_region_floor, s_frame_count, &s_preload);
    s_preload_closed = 1;
}

DirtyPreloadRecord* dirty_ram_pc_table_preload(DirtyPreloadRecord* out) {
    if (out) *out = s_preload;
    return out;
}

/* ------------------------------------------------------------ dispatch */

uint32_t dirty_ram_recursion_limit_parse(const char* v) {
    if (!v || !*v) return 256;
    /* Signed, so that a negative value is below 32 rather than a huge one. */
    long long n = strtoll(v, NULL, 10);
    if (n < 32) return 32;
    return n > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)n;
}

static uint32_t recursion_limit(void) {
    if (!s_recursion_limit) s_recursion_limit = dirty_ram_recursion_limit_parse(psx_switch(PSX_SW_RECURSION_LIMIT));
    return s_recursion_limit;
}

static int entry_poll_enabled(void) {
    if (s_entry_poll < 0) {
        const char* v = psx_switch(PSX_SW_DIRTY_ENTRY_POLL);
        s_entry_poll = !(v && v[0] == '0');
    }
    return s_entry_poll;
}

static int interrupt_deliverable(CPUState* ctx) {
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    return (i_stat & i_mask) != 0 && !psx_get_in_exception() && (sr & 0x401u) == 0x401u;
}

static int clean_target_acceptable(uint32_t target, uint32_t off) {
    if (off >= g_psx_ram_size) return 0;
    uint32_t floor = g_overlay_region_floor;
    if (off < floor && (off < 0x10000u || off >= g_text_image_lo)) return 0;
    uint32_t w = fetch_word(target);
    return dirty_ram_word_looks_decodable(w);
}

/* Everything one interpreter run needs to know about where it came from. */
typedef struct Run {
    uint32_t target;
    int chaining;
    DirtyPcEntry* entry;
    /* Whether target was dirty, and the dirty-page generation it was asked
     * under: a transfer back to target asks again only when a page changed. */
    uint32_t target_dirty, dirty_gen;
    /* The stop PC, whether the run came from the game's text, the page last
     * tested and the instructions run, as the interpreter's runs keep them. */
    InterpFlow flow;
} Run;

static void record_unsupported(const Run* run, CPUState* ctx, const char* reason, uint32_t insn, uint32_t pc) {
    g_dirty_ram_last_unsupported_reason = reason;
    g_dirty_ram_last_unsupported_insn = insn;
    g_dirty_ram_last_unsupported_pc = pc;
    g_dirty_ram_last_unsupported_insns = (uint32_t)run->flow.insns;
    g_dirty_ram_last_unsupported_entry = run->target;
    g_dirty_ram_last_unsupported_entry_ra = ctx->gpr[PSX_REG_RA];
    g_dirty_ram_last_unsupported_entry_sp = ctx->gpr[PSX_REG_SP];
}

/* The interpreter loop. Returns 0 only when the first instruction was
 * unsupported (nothing ran); otherwise the run ended with ctx->pc set. The
 * interpreter runs straight-line code on its own and hands back each
 * instruction whose successor this loop must look at; system calls and
 * breakpoints are run here one at a time. */
static int interpret(CPUState* ctx, Run* run) {
    InterpFlow* const flow = &run->flow;
    uint32_t pc = run->target;
    flow->limit = GUARD_INSNS;
    flow->checks = 1;
    psx_observe_block(ctx, pc);
    for (;;) {
        if (flow->insns >= GUARD_INSNS) {
            ctx->pc = pc;
            g_dirty_ram_guard_yields++;
            record_unsupported(run, ctx, "instruction guard", fetch_word(pc), pc);
            if (g_dirty_ram_insns_run - s_last_pump_insns >= PUMP_GAP) {
                dirty_ram_ld_delay_flush(ctx);
                pump(ctx, pc, DIRTY_PUMP_GUARD);
            }
            return 1;
        }
        InterpLast last;
        const int ran = interp_run_straight(ctx, pc, flow, &last);
        pc = last.pc;
        uint32_t word = last.word, next = last.next;
        int res = last.res;
        if (ran == INTERP_NOT_RUN) {
            if (flow->insns >= GUARD_INSNS) continue;
            res = exec_one_fetched(ctx, pc, word, &next);
        }
        if (g_unsupported_seen) {
            if (flow->insns == 0) return 0;
            record_unsupported(run, ctx, g_unsupported_reason, g_unsupported_insn, g_unsupported_pc);
            g_dirty_ram_unsupported_midblock++;
            ctx->pc = 0;
            return 1;
        }
        if (ran == INTERP_NOT_RUN) {
            g_dirty_ram_insns_run++;
            flow->insns++;
        }

        uint32_t op = word >> 26, rs = (word >> 21) & 31, rd = (word >> 11) & 31;
        if (op == 0x10 && rs == 4 && (rd == PSX_COP0_SR || rd == PSX_COP0_CAUSE)) {
            uint32_t sr = ctx->cop0[PSX_COP0_SR];
            if ((ctx->cop0[PSX_COP0_CAUSE] & sr & 0x300u) && (sr & 1)) {
                uint32_t resume = res ? ctx->pc : next;
                if (!resume) resume = pc + 4;
                ctx->pc = resume;
                dirty_ram_ld_delay_flush(ctx);
                check_interrupts_from(ctx, resume, g_cosim_dirty_pump_site);
                if (ctx->pc && !SAME29(ctx->pc, resume)) res = 1;
            }
        }

        if (res) {
            if (g_psx_call_bail) return 1;
            if (g_psx_rfe_escape_pending) psx_rfe_escape_check(ctx);
            uint32_t npc = ctx->pc;
            if (!npc) return 1;
            if (pump_boundary(ctx, npc, DIRTY_PUMP_TRANSFER)) return 1;
            npc = ctx->pc;
            if (!npc || npc == flow->stop_pc || !run->chaining || interp_ram_offset(npc) <= 0xFFFFu ||
                !(npc == run->target && run->dirty_gen == g_dirty_ram_code_gen ? (int)run->target_dirty
                                                                                : dirty_ram_is_dirty_inline(npc)))
                return 1;
            if ((overlay_loader_is_candidate(npc) && overlay_loader_dispatch(ctx, npc)) ||
                (flow->in_text && interp_enter_compiled(ctx, npc)) ||
                psx_mod_try_function_entry(ctx, npc) ||
                (g_psx_mod_replacement_count && psx_mod_try_function_replacement(ctx, npc))) {
                g_dirty_ram_native_handoffs++;
                return 1;
            }
            if (flow->insns % PUMP_GAP == 0) psx_debug_poll();
            flow->page = (npc & 0x1FFFFFFFu) >> 12;
            flow->page_dirty = 1;
            pc = npc;
            psx_observe_block(ctx, pc);
            continue;
        }

        uint32_t nphys = next & 0x1FFFFFFFu;
        if (flow->in_text && psx_game_text_native_ok_inline(next) && interp_enter_compiled(ctx, next)) {
            g_dirty_ram_native_handoffs++;
            return 1;
        }
        if (flow->stop_pc && next == flow->stop_pc) {
            ctx->pc = next;
            if (!psx_interrupts_checked_at_current_cycle(next)) pump(ctx, next, DIRTY_PUMP_STOP_PC);
            return 1;
        }
        if ((next & 0x1FFF0000u) == 0 && !dirty_ram_ld_delay_pending() && psx_kernel_patch_range_ends_at(nphys) &&
            psx_kernel_bless_dispatchable(nphys)) {
            ctx->pc = next;
            g_dirty_ram_native_handoffs++;
            return 1;
        }
        if ((nphys >> 12) != flow->page || !flow->page_dirty) {
            flow->page = nphys >> 12;
            flow->page_dirty = (uint32_t)dirty_ram_is_dirty_inline(next);
            if (!flow->page_dirty && (!psx_game_text_holds(next) || psx_game_text_native_ok_inline(next))) {
                ctx->pc = next;
                if (!psx_interrupts_checked_at_current_cycle(next)) pump(ctx, next, DIRTY_PUMP_LEFT_DIRTY);
                return 1;
            }
        }
        pc = next;
    }
}

static void exit_pump(CPUState* ctx, uint32_t target) {
    if (ctx->pc == 0) {
        g_pczero_count++;
        if (!g_pczero_latched) {
            g_pczero_latched = 1;
            g_pczero_addr = target;
            g_pczero_ra = ctx->gpr[PSX_REG_RA];
            g_pczero_in_exc = (uint32_t)psx_get_in_exception();
            g_pczero_dirty_safe = g_dirty_safe_resume_pc;
        }
    }
    uint64_t gap = g_dirty_ram_insns_run - s_last_pump_insns;
    if (gap > g_dirty_pump_max_gap_insns) g_dirty_pump_max_gap_insns = gap;
    if (gap >= PUMP_GAP) {
        uint32_t before = ctx->pc;
        pump(ctx, before, DIRTY_PUMP_EXIT);
        g_dirty_pump_count++;
        if (ctx->pc == 0 && before) ctx->pc = before;
    }
}

/* The fingerprint log's view of one dispatch: the registers before, and
 * whether the exit logs them as interpreted. */
typedef struct FpLog {
    int pending;
    OverlayRegSnap before;
} FpLog;

/* Asks the overlay loader to run target natively; 1 when it did. */
static int overlay_dispatch_first(CPUState* ctx, uint32_t target, uint32_t phys, FpLog* fp) {
    if (!overlay_fp_enabled()) return overlay_loader_dispatch(ctx, target);
    int windowed = (phys & 0x1FFF0000u) == 0 || interp_ram_offset(target) >= g_overlay_region_floor ||
                   dirty_ram_is_dirty_inline(target);
    if (!windowed || !overlay_loader_is_candidate(phys)) return overlay_loader_dispatch(ctx, target);
    overlay_regs_snap(&fp->before, ctx);
    if (overlay_loader_dispatch(ctx, target)) {
        overlay_fp_log(target, &fp->before, ctx, 1);
        return 1;
    }
    fp->pending = 1;
    return 0;
}

int dirty_ram_dispatch(CPUState* ctx, uint32_t target, uint32_t stop_pc) {
    const DirtyGameFacts facts = dirty_ram_game_facts(target);
    return dirty_ram_dispatch_routed(ctx, target, stop_pc, &facts);
}

int dirty_ram_dispatch_routed(CPUState* ctx, uint32_t target, uint32_t stop_pc, const DirtyGameFacts* given) {
    /* Copied: the caller's may live in a cache that code run from here refills. */
    const DirtyGameFacts facts = *given;
    if (g_psx_dispatch_depth > recursion_limit() && !s_recursion_tripped) {
        s_recursion_tripped = 1;
        psx_fatal_halt("dispatch recursion guard tripped \xE2\x80\x94 runaway self-call (see dispatch_depth + "
                       "dirty_block cycle for the recursing PC)");
    }
    fntrace_start_rule(ctx, target);
    if (target == 0x8001A954u) dirty_site_count(&g_site_dd954);
    if (target == 0x80046264u) dirty_site_count(&g_site_dd264);

    uint32_t saved_phase = g_exec_phase, saved_active = g_dirty_interp_active;
    g_exec_phase = 1;
    g_dirty_interp_active = 1;
    uint32_t phys = target & 0x1FFFFFFFu, off = interp_ram_offset(target);
    Run run = {.target = target, .flow = {.stop_pc = stop_pc}};
    /* The register snapshot is written only when the log will read it. */
    FpLog fp;
    fp.pending = 0;
    int handled = 1;

    if (target != EXC_RETURN_SENTINEL && dirty_ram_span_contains(target)) {
        g_unsupported_seen = 0;
        g_dirty_interp_chain_target = 0;
        run.flow.page = phys >> 12;
        run.flow.page_dirty = run.target_dirty = (uint32_t)dirty_ram_is_dirty_inline(target);
        run.dirty_gen = g_dirty_ram_code_gen;
        goto poll;
    }

    if (target == EXC_RETURN_SENTINEL) {
        g_sentinel_reach_dirty++;
        int in_exc = psx_get_in_exception();
        if (!in_exc) g_sentinel_reach_traps++;
        ctx->pc = 0;
        if (in_exc) psx_exception_longjmp();
        goto out;
    }

    const PsxGameDispatchEntry* row = facts.row;
    if (psx_game_indexed_native_ok(row, target)) {
        g_mixed_depth++;
        ls_func_enter(target, ctx);
        g_exec_phase = 3;
        int r = psx_dispatch_game_compiled(ctx, target);
        g_exec_phase = 1;
        ls_func_exit(target, ctx, r);
        g_mixed_depth--;
        if (r) goto out;
    }
    run.flow.in_text = facts.in_text;
    if (run.flow.in_text) {
        const uint32_t home = psx_game_indexed_segment_home(row, target);
        if (home) psx_segment_miss_record_kind(target, home, ctx->gpr[PSX_REG_RA], ctx->gpr[PSX_REG_SP],
                                               (uint32_t)s_frame_count, 0);
    }

    /* Compiled overlay shards. */
    insn_freeze_note(phys);
    if (overlay_dispatch_first(ctx, target, phys, &fp)) goto out;

    int dirty = dirty_ram_is_dirty_inline(target);
    run.target_dirty = (uint32_t)dirty;
    run.dirty_gen = g_dirty_ram_code_gen;
    if (!dirty && !run.flow.in_text) {
        if (!clean_target_acceptable(target, off)) {
            handled = 0;
            goto out_restore;
        }
        dirty_ram_mark_executable_range(off, 4);
    }
    if ((target & 0x1FFF0000u) == 0 || off >= g_overlay_region_floor || dirty) g_dirty_window_dispatches++;

    g_unsupported_seen = 0;
    run.chaining = off > 0xFFFFu;

    if (psx_mod_try_function_entry(ctx, target)) goto out;
    if (g_psx_mod_replacement_count && psx_mod_try_function_replacement(ctx, target)) goto out;

    /* The capture of run-time code reads the bitmaps: they are marked even
     * when the pc table has no room for the address's statistics. */
    interp_word_bit_set(g_dirty_ram_dispatch_pc_bitmap, phys);
    const uint32_t seg = target >> 29;
    const int plane = seg == 0 ? 0 : seg == 4 ? 1 : seg == 5 ? 2 : -1;
    if (plane >= 0) interp_word_bit_set(g_dirty_ram_dispatch_seg_bitmap[plane], phys);
    run.entry = phys && s_pc_last && s_pc_last->key == phys ? s_pc_last : pc_table_probe(phys, 1);
    if (run.entry) s_pc_last = run.entry;
    if (run.entry) {
        run.entry->dispatches++;
        if (target != g_dirty_interp_chain_target) {
            run.entry->fresh_entries++;
            run.entry->resident_crc = psx_overlay_resident_crc_at(phys, &run.entry->resident_flag);
            run.entry->return_address = ctx->gpr[PSX_REG_RA];
        }
    }
    g_dirty_interp_chain_target = 0;
    run.flow.page = phys >> 12;
    run.flow.page_dirty = (uint32_t)dirty;

poll:
    if (entry_poll_enabled()) {
        int now = interrupt_deliverable(ctx) || (psx_deferred_switch_is_pending() && !psx_get_in_exception());
        if (!now) now = (++s_entry_poll_count % 64) == 0;
        if (now) {
            ctx->pc = target;
            s_last_pump_insns = g_dirty_ram_insns_run;
            psx_check_interrupts_at(ctx, target);
            if (ctx->pc == 0) ctx->pc = target;
            if (!SAME29(ctx->pc, target)) {
                g_dirty_interp_chain_target = ctx->pc;
                goto out;
            }
        }
    }

    if (!interpret(ctx, &run)) {
        g_unsupported_seen = 0;
        handled = 0;
        goto out_restore;
    }
    g_dirty_ram_blocks_run++;
    if (run.entry) run.entry->instructions += run.flow.insns;
    g_dirty_interp_chain_target = ctx->pc;
    dirty_ram_ld_delay_flush(ctx);

out:
    if (fp.pending) overlay_fp_log(target, &fp.before, ctx, 0);
    exit_pump(ctx, target);
out_restore:
    g_exec_phase = saved_phase;
    g_dirty_interp_active = saved_active;
    return handled;
}

/* ------------------------------------------------------------ run spans */

static void span_note_failure(CPUState* ctx, uint32_t reason, uint32_t lo, uint32_t hi, uint32_t call_ret,
                              uint64_t start) {
    s_span_failure.reason = reason;
    s_span_failure.pc = ctx ? ctx->pc : 0;
    s_span_failure.lo = lo;
    s_span_failure.hi = hi;
    s_span_failure.ra = ctx ? ctx->gpr[PSX_REG_RA] : 0;
    s_span_failure.call_return_pc = call_ret;
    s_span_failure.instructions = g_dirty_ram_insns_run - start;
}

/* A span that ran and failed: it ends here. */
static int span_fail(CPUState* ctx, uint32_t reason, uint32_t lo, uint32_t hi, uint32_t call_ret, uint64_t start) {
    s_span_lo = s_span_hi = 0;
    if (ctx) dirty_ram_ld_delay_flush(ctx);
    span_note_failure(ctx, reason, lo, hi, call_ret, start);
    return 0;
}

static int is_call_word(uint32_t w) {
    return (w >> 26) == 0x03 || ((w >> 26) == 0 && (w & 0x3F) == 0x09);
}

int dirty_ram_run_span(CPUState* ctx, uint32_t lo, uint32_t hi, uint64_t max_insns) {
    uint64_t start = g_dirty_ram_insns_run;
    if (!ctx || (lo & 3) || (hi & 3) || s_span_hi != 0 || (hi & 0x1FFFFFFFu) <= (lo & 0x1FFFFFFFu) ||
        (lo ^ hi) > 0x1FFFFFFFu) {
        /* Refused before it began: a span already running, and the load its
         * code has in flight, stay as they are. */
        span_note_failure(ctx, DIRTY_SPAN_BAD_ARGS, lo, hi, 0, start);
        return 0;
    }
    s_span_lo = lo & 0x1FFFFFFFu;
    s_span_hi = hi & 0x1FFFFFFFu;
    ctx->pc = lo;
    while (ctx->pc != hi) {
        uint32_t pc = ctx->pc, ra = ctx->gpr[PSX_REG_RA];
        if (pc == 0) return span_fail(ctx, DIRTY_SPAN_PC_ZERO, lo, hi, 0, start);
        if (g_psx_call_bail) return span_fail(ctx, DIRTY_SPAN_BAIL, lo, hi, 0, start);
        if (!dirty_ram_span_contains(pc)) {
            int came_by_call = dirty_ram_span_contains(ra - 8) && (dirty_ram_span_contains(ra) || ra == hi) &&
                               is_call_word(fetch_word(ra - 8));
            if (!came_by_call) return span_fail(ctx, DIRTY_SPAN_LEFT, lo, hi, 0, start);
            ctx->pc = 0;
            psx_dispatch_call(ctx, pc, ra);
            if (g_psx_call_bail) return span_fail(ctx, DIRTY_SPAN_BAIL, lo, hi, 0, start);
            if (ctx->pc != 0 && ctx->pc != ra) return span_fail(ctx, DIRTY_SPAN_CALL_RETURNED_ELSEWHERE, lo, hi, ctx->pc, start);
            ctx->pc = ra;
            continue;
        }
        if (g_dirty_ram_insns_run - start > max_insns) return span_fail(ctx, DIRTY_SPAN_TOO_LONG, lo, hi, 0, start);
        if (!dirty_ram_dispatch(ctx, pc, hi)) return span_fail(ctx, DIRTY_SPAN_REFUSED, lo, hi, 0, start);
    }
    s_span_lo = s_span_hi = 0;
    dirty_ram_ld_delay_flush(ctx);
    return 1;
}

void dirty_dispatch_reset(void) {
    g_exec_phase = 0;
    g_dirty_interp_active = 0;
    g_dirty_interp_chain_target = 0;
    g_dirty_safe_resume_pc = 0;
    g_cosim_dirty_pump_site = 0;
    if (s_pc_table_claims) psx_clear_pages(g_dirty_ram_pc_table, sizeof g_dirty_ram_pc_table);
    s_pc_table_claims = 0;
    s_pc_last = NULL;
    psx_clear_pages(g_dirty_ram_dispatch_pc_bitmap, sizeof g_dirty_ram_dispatch_pc_bitmap);
    psx_clear_pages(g_dirty_ram_dispatch_seg_bitmap, sizeof g_dirty_ram_dispatch_seg_bitmap);
    g_dirty_ram_insns_run = g_dirty_ram_blocks_run = g_dirty_ram_native_handoffs = 0;
    g_dirty_ram_guard_yields = g_dirty_ram_aborts = g_dirty_window_dispatches = 0;
    g_dirty_ram_unsupported_midblock = g_dirty_pump_count = g_dirty_pump_max_gap_insns = 0;
    g_pczero_count = 0;
    g_dirty_ram_last_unsupported_insn = g_dirty_ram_last_unsupported_pc = 0;
    g_dirty_ram_last_unsupported_insns = g_dirty_ram_last_unsupported_entry = 0;
    g_dirty_ram_last_unsupported_entry_ra = g_dirty_ram_last_unsupported_entry_sp = 0;
    g_pczero_latched = g_pczero_addr = g_pczero_ra = g_pczero_in_exc = g_pczero_dirty_safe = 0;
    g_sentinel_reach_dirty = 0;
    const DirtySiteStats fresh = {.frame = 0xFFFFFFFFu};
    g_site_dd954 = g_site_dd264 = g_site_interp = fresh;
    s_span_lo = s_span_hi = 0;
    memset(&s_span_failure, 0, sizeof s_span_failure);
    memset(&s_preload, 0, sizeof s_preload);
    s_preload_closed = 0;
    s_last_pump_insns = 0;
    s_entry_poll_count = 0;
    s_entry_poll = -1;
    s_recursion_limit = 0;
    s_recursion_tripped = 0;
}
