/* The load/store shadow recorder and comparer, shared by the overlay
 * shadow diff (record and replay driven from outside), the function-level
 * lockstep (a compiled function entered from interpreted code against its
 * interpretation) and the block-level lockstep. */
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/core/bus_modes.h"

#include <string.h>

#include "psx_memory.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/json_out.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/interp.h"
#include "runtime/core/ring_clear.h"
#include "runtime/core/trace_context.h"

uint32_t g_psx_debug_block_interest;

typedef struct LsRec {
    uint8_t kind; /* 0 read, 1 write */
    uint8_t size;
    uint32_t addr;
    uint32_t value;
} LsRec;

enum { OWNER_NONE = 0, OWNER_RECORD = 1, OWNER_REPLAY = 2, DIV_TRACE = 48 };

typedef struct LsMismatch {
    uint32_t kind, pc, addr, interp, recorded;
} LsMismatch;

typedef struct LsDivergence {
    uint32_t found, kind, frame, entry, pc, addr, interp_expected, compiled_actual, reg;
    uint32_t trace_ops, replay_ops, steps;
    uint32_t div_idx;
    uint32_t ntrace;
    LsRec trace[DIV_TRACE];
} LsDivergence;

static struct {
    LsRec trace[LS_TRACE_CAP];
    uint32_t count, pos;
    uint32_t overflow, unreplayable, replay_done, saw_exception, cur_pc;
    int mismatch;
    LsMismatch mm;
    uint32_t owner;

    struct {
        uint32_t lo, hi, record_only, active, recording, saw_irq, frame, dispatch_entry, entry;
        CPUState start;
        LsDivergence div;
        uint64_t segments_checked, skipped_irq, skipped_overflow, skipped_unhandled, skipped_conflict,
            skipped_disabled;
    } fn;

    struct {
        uint32_t lo, hi, record_only, prev_valid, block;
        CPUState start;
        LsDivergence div;
        uint64_t blocks_checked;
    } blk;
} s_ls;

static const char* const FUNC_KIND[12] = {"none",      "gpr",       "hi",         "lo",
                                          "pc",        "write-val", "read-addr",  "write-addr",
                                          "trace-exhausted", "trace-leftover", "path-cap", "unsupported"};
static const char* const BLOCK_KIND[10] = {"none",      "reg",       "hi",       "lo",
                                           "write-val", "read-addr", "write-addr", "trace-exhausted",
                                           "compiled-extra-ops", "path-cap"};

void ls_suppress_begin(void) { g_ls_suppress_record++; }
void ls_suppress_end(void) {
    if (g_ls_suppress_record > 0) g_ls_suppress_record--;
}
void ls_set_current_pc(uint32_t pc) { s_ls.cur_pc = pc; }

static void clear_trace(void) {
    s_ls.count = s_ls.pos = 0;
    s_ls.overflow = s_ls.unreplayable = s_ls.replay_done = s_ls.saw_exception = 0;
    s_ls.mismatch = 0;
    memset(&s_ls.mm, 0, sizeof s_ls.mm);
}

static void append(uint8_t kind, int size, uint32_t addr, uint32_t value) {
    if (s_ls.count >= LS_TRACE_CAP) {
        s_ls.overflow = 1;
        return;
    }
    LsRec* r = &s_ls.trace[s_ls.count++];
    r->kind = kind;
    r->size = (uint8_t)size;
    r->addr = addr;
    r->value = value;
}

static void note_mismatch(uint32_t kind, uint32_t addr, uint32_t interp, uint32_t recorded) {
    if (s_ls.mismatch) return;
    s_ls.mismatch = 1;
    s_ls.mm.kind = kind;
    s_ls.mm.pc = s_ls.cur_pc;
    s_ls.mm.addr = addr;
    s_ls.mm.interp = interp;
    s_ls.mm.recorded = recorded;
}

uint32_t ls_read_hook(uint32_t address, int size, uint32_t live_value) {
    if (g_ls_mode == 1) {
        append(0, size, address, live_value);
        return live_value;
    }
    if (g_ls_mode != 2) return live_value;
    if (s_ls.pos >= s_ls.count) {
        s_ls.replay_done = 1;
        return 0;
    }
    const LsRec* r = &s_ls.trace[s_ls.pos];
    if (r->kind == 0 && r->size == size && r->addr == address) {
        s_ls.pos++;
        return r->value;
    }
    note_mismatch(1, address, address, r->addr);
    return 0;
}

void ls_write_hook(uint32_t address, int size, uint32_t value) {
    if (g_ls_mode == 1) {
        append(1, size, address, value);
        return;
    }
    if (g_ls_mode != 2) return;
    if (s_ls.pos >= s_ls.count) {
        s_ls.replay_done = 1;
        return;
    }
    const LsRec* r = &s_ls.trace[s_ls.pos];
    if (r->kind == 1 && r->size == size && r->addr == address) {
        s_ls.pos++;
        if (r->value != value) note_mismatch(3, address, value, r->value);
        return;
    }
    note_mismatch(2, address, address, r->addr);
}

void ls_shadow_record_unreplayable(void) {
    if (g_ls_mode == 1) s_ls.unreplayable = 1;
}

/* ------------------------------------------------ outside record and replay */

static int block_recording(void) { return s_ls.blk.prev_valid && g_ls_mode == 1; }

int ls_shadow_record_begin(void) {
    if (s_ls.owner || g_ls_mode || g_ls_replay_active || s_ls.fn.active || block_recording()) return 0;
    clear_trace();
    s_ls.owner = OWNER_RECORD;
    g_ls_mode = 1;
    psx_watch_refresh_core();
    return 1;
}

int ls_shadow_record_end(uint32_t* count, uint32_t* saw_exception) {
    if (s_ls.owner != OWNER_RECORD) return 0;
    g_ls_mode = 0;
    psx_watch_refresh_core();
    s_ls.owner = OWNER_NONE;
    if (count) *count = s_ls.count;
    if (saw_exception) *saw_exception = s_ls.saw_exception;
    return !s_ls.overflow && !s_ls.unreplayable;
}

int ls_shadow_replay_begin(void) {
    if (s_ls.owner || g_ls_mode || g_ls_replay_active || s_ls.overflow || s_ls.unreplayable) return 0;
    s_ls.pos = 0;
    s_ls.replay_done = 0;
    s_ls.mismatch = 0;
    memset(&s_ls.mm, 0, sizeof s_ls.mm);
    s_ls.owner = OWNER_REPLAY;
    g_ls_replay_active = 1;
    g_ls_mode = 2;
    psx_watch_refresh_core();
    return 1;
}

int ls_shadow_replay_end(uint32_t* position, uint32_t* kind, uint32_t* pc, uint32_t* address, uint32_t* interp_value,
                         uint32_t* recorded_value) {
    if (s_ls.owner != OWNER_REPLAY) return 0;
    int ok = !s_ls.mismatch && !s_ls.replay_done && s_ls.pos == s_ls.count;
    g_ls_mode = 0;
    g_ls_replay_active = 0;
    psx_watch_refresh_core();
    s_ls.owner = OWNER_NONE;
    if (position) *position = s_ls.pos;
    if (kind) *kind = s_ls.mm.kind;
    if (pc) *pc = s_ls.mm.pc;
    if (address) *address = s_ls.mm.addr;
    if (interp_value) *interp_value = s_ls.mm.interp;
    if (recorded_value) *recorded_value = s_ls.mm.recorded;
    return ok;
}

void ls_shadow_abort(void) {
    g_ls_mode = 0;
    g_ls_replay_active = 0;
    psx_watch_refresh_core();
    s_ls.owner = OWNER_NONE;
    s_ls.saw_exception = 0;
}

void ls_note_exception_entry(void) {
    if (s_ls.fn.active) s_ls.fn.saw_irq = 1;
    if (s_ls.owner == OWNER_RECORD) s_ls.saw_exception = 1;
}

/* ---------------------------------------------------------------- locksteps */

static void interest_update(void) {
    if (s_ls.blk.hi || s_ls.fn.active) g_psx_debug_block_interest |= 4u;
    else g_psx_debug_block_interest &= ~4u;
}

void ls_set_window(uint32_t lo, uint32_t hi) {
    s_ls.blk.lo = lo;
    s_ls.blk.hi = hi;
    interest_update();
}
void ls_set_record_only(uint32_t on) { s_ls.blk.record_only = on; }
void ls_func_set_window(uint32_t lo, uint32_t hi) {
    s_ls.fn.lo = lo;
    s_ls.fn.hi = hi;
}
void ls_func_set_record_only(uint32_t on) { s_ls.fn.record_only = on; }

static uint32_t frame_now(void) { return (uint32_t)s_frame_count; }

void ls_func_enter(uint32_t entry, CPUState* ctx) {
    if (!s_ls.fn.hi || s_ls.fn.div.found || !ctx) return;
    if (g_ls_replay_active || g_ls_mode || s_ls.fn.active) {
        s_ls.fn.skipped_conflict++;
        return;
    }
    if (psx_get_in_exception()) {
        s_ls.fn.skipped_irq++;
        return;
    }
    uint32_t f = frame_now();
    if (f < s_ls.fn.lo || f > s_ls.fn.hi) {
        s_ls.fn.skipped_disabled++;
        return;
    }
    if ((entry & 0x1FFF0000u) == 0 || (entry & 0x1FFFFFFFu) >= g_psx_ram_size) return;
    s_ls.fn.frame = f;
    s_ls.fn.dispatch_entry = entry;
    s_ls.fn.entry = entry;
    s_ls.fn.saw_irq = 0;
    s_ls.fn.recording = 0;
    s_ls.fn.active = 1;
    g_psx_debug_block_interest |= 4u;
}

/* What a replay on a scratch state must leave as it found it: the
 * interpreter's unsupported record, the debug PCs, and its pending load (a
 * load in the replay's last delay slot is the scratch run's, not the live
 * interpreter's, which goes on at the same address). */
typedef struct SavedInterp {
    uint32_t seen, insn, pc;
    const char* reason;
    uint32_t last_store_pc, func_addr;
    InterpLoadDelayRecord load;
} SavedInterp;

static void save_interp(SavedInterp* s) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    s->seen = g_unsupported_seen;
    s->insn = g_unsupported_insn;
    s->pc = g_unsupported_pc;
    s->reason = g_unsupported_reason;
    s->last_store_pc = g_debug_last_store_pc;
    s->func_addr = h->current_func_addr ? *h->current_func_addr : 0;
    dirty_ram_ld_delay_save(&s->load);
}

static void restore_interp(const SavedInterp* s) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    g_unsupported_seen = s->seen;
    g_unsupported_insn = s->insn;
    g_unsupported_pc = s->pc;
    g_unsupported_reason = s->reason;
    g_debug_last_store_pc = s->last_store_pc;
    if (h->current_func_addr) *h->current_func_addr = s->func_addr;
    dirty_ram_ld_delay_restore(&s->load);
}

static void div_fill_trace(LsDivergence* d) {
    d->ntrace = s_ls.count < DIV_TRACE ? s_ls.count : DIV_TRACE;
    memcpy(d->trace, s_ls.trace, d->ntrace * sizeof d->trace[0]);
    d->div_idx = s_ls.pos;
}

static void replay_start(void) {
    s_ls.pos = 0;
    s_ls.replay_done = 0;
    s_ls.mismatch = 0;
    memset(&s_ls.mm, 0, sizeof s_ls.mm);
    g_ls_replay_active = 1;
    g_ls_mode = 2;
    psx_watch_refresh_core();
}

static void replay_stop(void) {
    g_ls_mode = 0;
    g_ls_replay_active = 0;
    psx_watch_refresh_core();
}

void lsf_replay_and_compare(CPUState* after, uint32_t frame, uint32_t entry) {
    LsDivergence* d = &s_ls.fn.div;
    replay_start();
    CPUState scratch = s_ls.fn.start;
    SavedInterp saved;
    save_interp(&saved);
    uint32_t pc = s_ls.fn.entry, steps = 0;
    int complete = 0, unsupported = 0, cap = 0;
    uint32_t bad_word = 0;
    for (;;) {
        ls_set_current_pc(pc);
        uint32_t w = fetch_word(pc), next;
        g_unsupported_seen = 0;
        int r = exec_one_fetched(&scratch, pc, w, &next);
        steps++;
        if (g_unsupported_seen) {
            unsupported = 1;
            bad_word = w;
            break;
        }
        pc = r ? scratch.pc : next;
        scratch.pc = pc;
        if ((pc & 0x1FFFFFFFu) == (after->pc & 0x1FFFFFFFu) && s_ls.pos == s_ls.count) {
            complete = 1;
            break;
        }
        if (s_ls.replay_done || s_ls.mismatch) break;
        if (steps >= 250000u) {
            cap = 1;
            break;
        }
    }
    replay_stop();
    restore_interp(&saved);
    s_ls.fn.segments_checked++;
    if (d->found) return;
    uint32_t kind = 0, dpc = pc, addr = 0, ie = 0, ca = 0, reg = 0;
    if (unsupported) {
        kind = 11;
        ca = bad_word;
    } else if (cap) {
        kind = 10;
        ie = after->pc;
        ca = scratch.pc;
        steps = 250000u;
    } else if (s_ls.mismatch) {
        kind = s_ls.mm.kind == 1 ? 6 : s_ls.mm.kind == 2 ? 7 : 5;
        dpc = s_ls.mm.pc;
        addr = s_ls.mm.addr;
        ie = s_ls.mm.interp;
        ca = s_ls.mm.recorded;
    } else if (s_ls.replay_done) {
        kind = 8;
        ie = s_ls.count;
        ca = s_ls.pos;
    } else if (complete) {
        if (scratch.pc != after->pc) {
            kind = 4;
            ie = scratch.pc;
            ca = after->pc;
        } else {
            for (uint32_t g = 0; g < 32 && !kind; g++) {
                if (scratch.gpr[g] != after->gpr[g]) {
                    kind = 1;
                    reg = g;
                    ie = scratch.gpr[g];
                    ca = after->gpr[g];
                }
            }
            if (!kind && scratch.hi != after->hi) {
                kind = 2;
                ie = scratch.hi;
                ca = after->hi;
            } else if (!kind && scratch.lo != after->lo) {
                kind = 3;
                ie = scratch.lo;
                ca = after->lo;
            }
        }
    }
    if (!kind) return;
    d->found = 1;
    d->kind = kind;
    d->frame = frame;
    d->entry = entry;
    d->pc = dpc;
    d->addr = addr;
    d->interp_expected = ie;
    d->compiled_actual = ca;
    d->reg = reg;
    d->trace_ops = s_ls.count;
    d->replay_ops = s_ls.pos;
    d->steps = steps;
    div_fill_trace(d);
}

static int transfers_control(uint32_t w) {
    uint32_t op = w >> 26;
    if (op >= 1 && op <= 7) return 1;
    return op == 0 && ((w & 0x3F) == 8 || (w & 0x3F) == 9 || (w & 0x3F) == 0x0C || (w & 0x3F) == 0x0D);
}

static void block_compare(uint32_t next_leader) {
    LsDivergence* d = &s_ls.blk.div;
    replay_start();
    CPUState scratch = s_ls.blk.start;
    SavedInterp saved;
    save_interp(&saved);
    uint32_t pc = s_ls.blk.block | 0x80000000u;
    for (int i = 0; i < 512; i++) {
        ls_set_current_pc(pc);
        uint32_t w = fetch_word(pc), next;
        g_unsupported_seen = 0;
        int r = exec_one_fetched(&scratch, pc, w, &next);
        if (g_unsupported_seen || r || transfers_control(w) || s_ls.mismatch || s_ls.replay_done) break;
        pc = next;
        if ((pc & 0x1FFFFFFFu) == (next_leader & 0x1FFFFFFFu)) break;
    }
    replay_stop();
    restore_interp(&saved);
    s_ls.blk.blocks_checked++;
    if (!s_ls.mismatch || d->found) return;
    d->found = 1;
    d->kind = s_ls.mm.kind == 1 ? 5 : s_ls.mm.kind == 2 ? 6 : 4;
    d->frame = frame_now();
    d->entry = s_ls.blk.block;
    d->pc = s_ls.mm.pc;
    d->addr = s_ls.mm.addr;
    d->interp_expected = s_ls.mm.interp;
    d->compiled_actual = s_ls.mm.recorded;
    d->reg = 0;
    div_fill_trace(d);
}

void ls_at_leader(uint32_t pc, CPUState* ctx) {
    if (s_ls.fn.active) {
        if (!s_ls.fn.recording && !s_ls.fn.div.found && g_ls_mode == 0 && ctx) {
            s_ls.fn.start = *ctx;
            clear_trace();
            s_ls.fn.entry = pc | 0x80000000u;
            s_ls.fn.recording = 1;
            g_ls_mode = 1;
            psx_watch_refresh_core();
        }
        return;
    }
    if (!s_ls.blk.hi || s_ls.blk.div.found || g_ls_mode == 2 || !ctx) return;
    uint32_t f = frame_now();
    if (f < s_ls.blk.lo || f > s_ls.blk.hi) {
        if (block_recording()) g_ls_mode = 0;
        psx_watch_refresh_core();
        s_ls.blk.prev_valid = 0;
        return;
    }
    if (s_ls.blk.prev_valid) {
        g_ls_mode = 0;
        psx_watch_refresh_core();
        if (s_ls.blk.record_only) s_ls.blk.blocks_checked++;
        else block_compare(pc);
        if (s_ls.blk.div.found) {
            s_ls.blk.prev_valid = 0;
            return;
        }
    }
    if (pc >= 0x10000u && pc < g_psx_ram_size) {
        s_ls.blk.block = pc;
        s_ls.blk.start = *ctx;
        clear_trace();
        s_ls.blk.prev_valid = 1;
        g_ls_mode = 1;
        psx_watch_refresh_core();
    }
}

void ls_func_exit(uint32_t entry, CPUState* ctx, int ran) {
    if (!s_ls.fn.active) return;
    g_ls_mode = 0;
    psx_watch_refresh_core();
    s_ls.fn.active = 0;
    int recording = s_ls.fn.recording;
    s_ls.fn.recording = 0;
    if (entry != s_ls.fn.dispatch_entry) {
        s_ls.fn.skipped_conflict++;
        return;
    }
    interest_update();
    if (!recording || !ran || !ctx) s_ls.fn.skipped_unhandled++;
    else if (s_ls.fn.saw_irq) s_ls.fn.skipped_irq++;
    else if (s_ls.overflow) s_ls.fn.skipped_overflow++;
    else if (s_ls.fn.record_only) s_ls.fn.segments_checked++;
    else lsf_replay_and_compare(ctx, s_ls.fn.frame, s_ls.fn.entry);
}

/* ------------------------------------------------------------------ reports */

static void put_trace(PsxTextOut* o, const LsDivergence* d) {
    psx_text_put(o, "\"trace\":[");
    for (uint32_t i = 0; i < d->ntrace && o->len < o->size - 48; i++) {
        const LsRec* r = &d->trace[i];
        psx_text_put(o, "%s\"%c%d:%08X=%08X\"", i ? "," : "", r->kind ? 'W' : 'R', r->size, r->addr, r->value);
    }
    /* Always closed, even when the text was cut. */
    if (o->full && o->size >= 3) {
        o->len = o->size - 3;
        o->full = 0;
    }
    psx_text_put(o, "]}");
}

int ls_get_func_json(char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    const LsDivergence* d = &s_ls.fn.div;
    psx_text_put(&o,
                 "{\"found\":%u,\"kind\":\"%s\",\"frame\":%u,\"entry\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
                 "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%u,\"segments_checked\":%llu,"
                 "\"skipped_irq\":%llu,\"skipped_overflow\":%llu,\"skipped_unhandled\":%llu,\"skipped_conflict\":%llu,"
                 "\"skipped_disabled\":%llu,\"window\":[%u,%u],\"trace_ops\":%u,\"replay_ops\":%u,\"steps\":%u,"
                 "\"div_idx\":%u,",
                 d->found, d->kind < 12 ? FUNC_KIND[d->kind] : "none", d->frame, d->entry, d->pc, d->addr,
                 d->interp_expected, d->compiled_actual, d->reg, (unsigned long long)s_ls.fn.segments_checked,
                 (unsigned long long)s_ls.fn.skipped_irq, (unsigned long long)s_ls.fn.skipped_overflow,
                 (unsigned long long)s_ls.fn.skipped_unhandled, (unsigned long long)s_ls.fn.skipped_conflict,
                 (unsigned long long)s_ls.fn.skipped_disabled, s_ls.fn.lo, s_ls.fn.hi, d->trace_ops, d->replay_ops,
                 d->steps, d->div_idx);
    put_trace(&o, d);
    return o.len;
}

int ls_get_diverge_json(char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    const LsDivergence* d = &s_ls.blk.div;
    psx_text_put(&o,
                 "{\"found\":%u,\"kind\":\"%s\",\"frame\":%u,\"block\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
                 "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%u,\"blocks_checked\":%llu,"
                 "\"window\":[%u,%u],\"div_idx\":%u,",
                 d->found, d->kind < 10 ? BLOCK_KIND[d->kind] : "none", d->frame, d->entry, d->pc, d->addr,
                 d->interp_expected, d->compiled_actual, d->reg, (unsigned long long)s_ls.blk.blocks_checked, s_ls.blk.lo,
                 s_ls.blk.hi, d->div_idx);
    put_trace(&o, d);
    return o.len;
}

void ls_shadow_reset(void) {
    psx_clear_pages(&s_ls, sizeof s_ls);
    g_ls_mode = 0;
    g_ls_replay_active = 0;
    psx_watch_refresh_core();
    g_ls_suppress_record = 0;
    g_psx_debug_block_interest = 0;
    psx_watch_note(PSX_WATCH_BLOCK_OBSERVER, 0);
}
