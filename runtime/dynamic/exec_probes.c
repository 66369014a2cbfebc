/* Execution probes and call diagnostics: they make visible what goes wrong
 * only after many frames when two engines call each other (runaway
 * alternation, host stacks growing with every crossing, callees returning
 * somewhere unexpected). */
#include "runtime/dynamic/exec_probes.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/core/fatal.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/json_out.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/core/ring_clear.h"

typedef struct XDetail {
    uint32_t frame;
    uint64_t cycle;
    uint32_t src, tgt, ds, sp, ra, stk, ist, imk;
    uint16_t depth;
    uint8_t op, site;
} XDetail;

typedef struct XSummary {
    uint32_t frame, crossings, a954, dmax, stk;
    uint64_t cycles;
} XSummary;

static struct {
    uint32_t watch[XPROBE_WATCH_CAP];
    int watch_n;
    int watch_loaded;
    int frame_trip, stk_trip, warmup;
    int env_read;
    uint32_t frame, crossings, a954, dmax, stkmax;
    uint64_t cyc0;
    uint32_t first_depth_frame;
    uint64_t first_depth_cycle;
    int tripped;
    XDetail detail[XPROBE_DETAIL];
    uint64_t detail_seq;
    XSummary summary[XPROBE_SUMMARY];
    uint64_t summary_seq;
} s_x = {.frame = 0xFFFFFFFFu, .first_depth_frame = 0xFFFFFFFFu};

uint32_t g_callret_lo, g_callret_hi;
uint64_t g_callret_seq;
CallRetRecord g_callret_ring[CALLRET_RING];
InsnLogRecord g_dirty_ram_insn_log;
uint64_t g_dirty_ram_insn_log_seq;
FlowLogRecord g_dirty_ram_flow_log;
uint64_t g_dirty_ram_flow_log_seq;
BlockLogRecord g_dirty_ram_block_log;
uint64_t g_dirty_ram_block_log_seq;

static const char* const OP_NAME[7] = {"JAL", "JALR", "JR", "J", "DD", "BR", "RES"};

static void parse_watch(const char* list) {
    const char* p = list;
    while (p && *p && s_x.watch_n < XPROBE_WATCH_CAP) {
        while (*p == '\t' || *p == ' ' || *p == ',' || *p == ';') p++;
        if (!*p) break;
        char* end;
        unsigned long long v = strtoull(p, &end, 0);
        if (end == p) break;
        p = end;
        /* A value past 32 bits names no address: cut to its low bits it
         * would watch another. */
        if (v > 0xFFFFFFFFull) continue;
        s_x.watch[s_x.watch_n++] = (uint32_t)v & 0x1FFFFFFFu;
    }
}

static void load_watch(void) {
    if (s_x.watch_loaded) return;
    s_x.watch_loaded = 1;
    parse_watch(psx_switch(PSX_SW_XPROBE_WATCH));
}

void dirty_ram_xprobe_watch_set(const char* list) {
    s_x.watch_n = 0;
    s_x.watch_loaded = 1;
    if (list) parse_watch(list);
}

int dirty_ram_xprobe_watch_get(int i, uint32_t* out) {
    load_watch();
    if (i < 0 || i >= s_x.watch_n) return 0;
    if (out) *out = s_x.watch[i];
    return 1;
}

int dirty_ram_xprobe_watch_count(void) {
    load_watch();
    return s_x.watch_n;
}

void dirty_ram_xprobe_arm(int frame_trip, int stk_kb, int warmup) {
    s_x.tripped = 0;
    s_x.frame_trip = frame_trip;
    s_x.stk_trip = stk_kb;
    s_x.warmup = warmup;
}

static void write_summary(void) {
    XSummary* s = &s_x.summary[s_x.summary_seq++ % XPROBE_SUMMARY];
    s->frame = s_x.frame;
    s->crossings = s_x.crossings;
    s->a954 = s_x.a954;
    s->dmax = s_x.dmax;
    s->stk = s_x.stkmax;
    s->cycles = psx_get_cycle_count() - s_x.cyc0;
}

int dirty_ram_xprobe_switch_int(const char* text, int current) {
    if (!text || !*text) return current;
    /* A plain conversion keeps the low bits: "4294967297" would trip at 1. */
    const long long n = strtoll(text, NULL, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : (int)n;
}

static void env_override(const char* v, int* out) { *out = dirty_ram_xprobe_switch_int(v, *out); }

void dirty_ram_xprobe_call_note(CPUState* ctx, uint32_t target, uint32_t source, uint32_t site) {
    load_watch();
    uint32_t phys = target & 0x1FFFFFFFu;
    int watched = 0;
    for (int i = 0; i < s_x.watch_n && !watched; i++) watched = s_x.watch[i] == phys;
    if (!watched) return;
    uint32_t frame = (uint32_t)s_frame_count;
    uint64_t cyc = psx_get_cycle_count();
    if (s_x.frame == frame) {
        s_x.crossings++;
        if (target == 0x8001A954u) s_x.a954++;
        if (g_mixed_depth > s_x.dmax) s_x.dmax = g_mixed_depth;
    } else {
        if (s_x.frame != 0xFFFFFFFFu) write_summary();
        s_x.frame = frame;
        s_x.crossings = 1;
        s_x.a954 = target == 0x8001A954u;
        s_x.dmax = 0;
        s_x.stkmax = 0;
        s_x.cyc0 = cyc;
        g_mixed_depth = 0;
    }
    if (g_mixed_depth > 0 && s_x.first_depth_frame == 0xFFFFFFFFu) {
        s_x.first_depth_frame = frame;
        s_x.first_depth_cycle = cyc;
    }
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    uint32_t stk = (uint32_t)((interp_host_stack_base(here) - here) >> 10);
    if (stk > s_x.stkmax) s_x.stkmax = stk;
    XDetail* d = &s_x.detail[s_x.detail_seq++ % XPROBE_DETAIL];
    d->frame = frame;
    d->cycle = cyc;
    d->src = source;
    d->tgt = target;
    d->ds = (site & 0xFF) ? ctx->gpr[2] : ctx->gpr[4];
    d->sp = ctx->gpr[PSX_REG_SP];
    d->ra = ctx->gpr[PSX_REG_RA];
    d->stk = stk;
    d->ist = i_stat;
    d->imk = i_mask;
    d->depth = (uint16_t)(g_mixed_depth > 0xFFFFu ? 0xFFFFu : g_mixed_depth);
    d->op = 6;
    d->site = (uint8_t)(site + 20);
    if (!s_x.env_read) {
        s_x.env_read = 1;
        env_override(psx_switch(PSX_SW_XPROBE_FRAME_TRIP), &s_x.frame_trip);
        env_override(psx_switch(PSX_SW_XPROBE_STK_KB), &s_x.stk_trip);
        env_override(psx_switch(PSX_SW_XPROBE_WARMUP), &s_x.warmup);
    }
    if (s_x.tripped || (int64_t)frame < s_x.warmup) return;
    if ((s_x.frame_trip > 0 && s_x.crossings > (uint32_t)s_x.frame_trip) ||
        (s_x.stk_trip > 0 && stk > (uint32_t)s_x.stk_trip)) {
        s_x.tripped = 1;
        psx_fatal_halt("xprobe: interp<->compiled boundary onset trip (per-frame crossings/host-stack over armed "
                       "threshold \xE2\x80\x94 see xprobe rings)");
    }
}

static int watched_target(uint32_t target) {
    uint32_t phys = target & 0x1FFFFFFFu;
    for (int i = 0; i < s_x.watch_n; i++)
        if (s_x.watch[i] == phys) return 1;
    return 0;
}

static void put_detail(PsxTextOut* o, const XDetail* d, const char* sep, int with_irq) {
    /* The watched list names all seven operations, the detail list six. */
    const char* op = d->op < (with_irq ? 6 : 7) ? OP_NAME[d->op] : "?";
    psx_text_put(o,
                 "%s{\"f\":%u,\"cyc\":%llu,\"op\":\"%s\",\"site\":%u,\"src\":\"0x%08X\",\"tgt\":\"0x%08X\",\"ds\":\"0x%08X\","
                 "\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"d\":%u,\"stk\":%u",
                 sep, d->frame, (unsigned long long)d->cycle, op, d->site, d->src, d->tgt, d->ds, d->sp, d->ra, d->depth,
                 d->stk);
    if (with_irq) psx_text_put(o, ",\"ist\":\"0x%X\",\"imk\":\"0x%X\"", d->ist, d->imk);
    psx_text_put(o, "}");
}

int dirty_ram_xprobe_json(char* buf, int size) {
    load_watch();
    if (s_x.frame != 0xFFFFFFFFu) write_summary();
    PsxTextOut o = psx_text_out(buf, size);
    psx_text_put(&o,
                 "{\n    \"tripped\": %d, \"trip_frame\": %u, \"mixed_depth_now\": %d,\n    \"first_depth_frame\": %u, "
                 "\"first_depth_cycle\": %llu,\n    \"frame_trip\": %d, \"stk_kb_trip\": %d, \"warmup\": %d,\n",
                 s_x.tripped, s_x.frame, (int)g_mixed_depth, s_x.first_depth_frame,
                 (unsigned long long)s_x.first_depth_cycle, s_x.frame_trip, s_x.stk_trip, s_x.warmup);
    uint64_t n = s_x.detail_seq < XPROBE_DETAIL ? s_x.detail_seq : XPROBE_DETAIL;
    psx_text_put(&o, "    \"watched\": [");
    int first = 1;
    for (uint64_t k = s_x.detail_seq - n; k < s_x.detail_seq && o.len < size - 240; k++) {
        const XDetail* d = &s_x.detail[k % XPROBE_DETAIL];
        if (d->op != 6 && !watched_target(d->tgt)) continue;
        put_detail(&o, d, first ? "" : ",", 0);
        first = 0;
    }
    psx_text_put(&o, "],\n");
    psx_text_put(&o, "    \"summary\": [");
    uint64_t m = s_x.summary_seq < XPROBE_SUMMARY ? s_x.summary_seq : XPROBE_SUMMARY;
    for (uint64_t k = s_x.summary_seq - m; k < s_x.summary_seq && o.len < size - 160; k++) {
        const XSummary* s = &s_x.summary[k % XPROBE_SUMMARY];
        psx_text_put(&o, "%s{\"f\":%u,\"cr\":%u,\"a954\":%u,\"dmax\":%d,\"stk\":%u,\"cyc\":%llu}",
                     k == s_x.summary_seq - m ? "" : ",", s->frame, s->crossings, s->a954, (int)s->dmax, s->stk,
                     (unsigned long long)s->cycles);
    }
    psx_text_put(&o, "],\n");
    psx_text_put(&o, "    \"detail\": [");
    const uint64_t lo = s_x.detail_seq - n;
    uint64_t first_cur = s_x.detail_seq, from;
    for (uint64_t k = lo; k < s_x.detail_seq; k++) {
        if (s_x.detail[k % XPROBE_DETAIL].frame == s_x.frame) {
            first_cur = k;
            break;
        }
    }
    if (first_cur == s_x.detail_seq) from = s_x.detail_seq - (n < 24 ? n : 24);
    else from = first_cur >= lo + 24 ? first_cur - 24 : lo;
    first = 1;
    for (uint64_t k = from; k < s_x.detail_seq && o.len < size - 240; k++) {
        put_detail(&o, &s_x.detail[k % XPROBE_DETAIL], first ? "" : ",", 1);
        first = 0;
    }
    psx_text_put(&o, "]\n  }");
    return o.len;
}

static void site_json(PsxTextOut* o, const char* name, const DirtySiteStats* s, int size) {
    psx_text_put(o, "  \"%s\": {\"max_per_frame\":%u,\"cur_frame\":%u,\"cur_count\":%u,\"history\":[", name, s->max_count,
                 s->frame, s->count);
    uint64_t n = s->written < 32 ? s->written : 32;
    for (uint64_t k = s->written - n; k < s->written && o->len < size - 96; k++) {
        psx_text_put(o, "%s{\"f\":%u,\"n\":%u,\"cyc\":%llu}", k == s->written - n ? "" : ",", s->history[k % 32].frame,
                     s->history[k % 32].count, (unsigned long long)s->history[k % 32].cycle);
    }
    psx_text_put(o, "]},\n");
}

int dirty_ram_re954_json(char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    site_json(&o, "reentry_interp_8001A954", &g_site_interp, size);
    site_json(&o, "dispatch_8001A954", &g_site_dd954, size);
    site_json(&o, "dispatch_80046264", &g_site_dd264, size);
    return o.len;
}

void dirty_ram_log_marker(uint32_t a, uint32_t b, uint32_t code) {
    if (g_insn_log_frozen) return;
    memset(&g_dirty_ram_insn_log, 0, sizeof g_dirty_ram_insn_log);
    g_dirty_ram_insn_log.seq = g_dirty_ram_insn_log_seq;
    g_dirty_ram_insn_log.pc = a;
    g_dirty_ram_insn_log.insn = b;
    g_dirty_ram_insn_log.frame = (uint32_t)s_frame_count;
    g_dirty_ram_insn_log.transferred = (uint8_t)(code - 56u);
    g_dirty_ram_insn_log_seq++;
}

/* ------------------------------------------------------ call/return watch */

int callret_armed(void) { return g_callret_lo < g_callret_hi; }

static uint64_t exceptions_entered(void) { return exception_entries_total; }

int callret_begin(CPUState* ctx, uint32_t site, uint32_t target) {
    int slot = (int)(g_callret_seq++ % CALLRET_RING);
    CallRetRecord* r = &g_callret_ring[slot];
    memset(r, 0, sizeof *r);
    r->cycle = psx_get_cycle_count();
    r->frame = (uint32_t)s_frame_count;
    r->site = site;
    r->target = target;
    r->sp = ctx->gpr[PSX_REG_SP];
    r->ra = ctx->gpr[PSX_REG_RA];
    r->s0 = ctx->gpr[16];
    r->s3 = ctx->gpr[19];
    r->static_hits = g_dispatch_static_hits;
    r->blocks = g_dirty_ram_blocks_run;
    r->exceptions = exceptions_entered();
    return slot;
}

void callret_end(int slot, CPUState* ctx, uint32_t exit_code) {
    if (slot < 0 || slot >= CALLRET_RING) return;
    CallRetRecord* r = &g_callret_ring[slot];
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    uint32_t pending = 0, reason = 0;
    psx_exception_escape_state(&pending, &reason);
    r->exit_code = exit_code;
    r->pc_after = ctx->pc;
    r->ra_after = ctx->gpr[PSX_REG_RA];
    r->sp_after = ctx->gpr[PSX_REG_SP];
    r->s0_after = ctx->gpr[16];
    r->s3_after = ctx->gpr[19];
    r->result_after = ctx->gpr[2];
    r->bail = g_psx_call_bail;
    r->rfe_pending = pending;
    r->escape_reason = reason;
    r->in_exception = (uint32_t)psx_get_in_exception();
    r->static_hits = g_dispatch_static_hits - r->static_hits;
    r->blocks = g_dirty_ram_blocks_run - r->blocks;
    r->exceptions = exceptions_entered() - r->exceptions;
    r->function = h->current_func_addr ? *h->current_func_addr : 0;
}

void exec_probes_reset(void) {
    psx_clear_pages(&s_x, sizeof s_x);
    s_x.frame = 0xFFFFFFFFu;
    s_x.first_depth_frame = 0xFFFFFFFFu;
    g_callret_lo = g_callret_hi = 0;
    g_callret_seq = 0;
    psx_clear_pages(g_callret_ring, sizeof g_callret_ring);
    memset(&g_dirty_ram_insn_log, 0, sizeof g_dirty_ram_insn_log);
    g_dirty_ram_insn_log_seq = 0;
    memset(&g_dirty_ram_flow_log, 0, sizeof g_dirty_ram_flow_log);
    g_dirty_ram_flow_log_seq = 0;
    memset(&g_dirty_ram_block_log, 0, sizeof g_dirty_ram_block_log);
    g_dirty_ram_block_log_seq = 0;
}
