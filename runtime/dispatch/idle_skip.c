/* The idle-loop detector and the skip. */
#include "runtime/dispatch/idle_skip.h"
#include "runtime/core/bus_modes.h"

#include <string.h>

#include "psx_cycle_charge.h"
#include "psx_irq.h"
#include "psx_irq_check.h"
#include "psx_memory.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/dispatch/session_hooks.h"

enum { NO_STORE = 0xFFFFFFFFu, NO_PATTERN = -2, NO_REGISTER = -1, MAX_STREAK = 1000000u, MAX_QUANTUM = 32768u };

int g_idle_skip_enabled = -1;
int g_idle_skip_ext = -1;
uint32_t g_idle_note_suppress;
uint64_t g_idle_skip_count;
uint64_t g_idle_skip_cycles;
uint32_t g_idle_skip_last_pc;
uint32_t g_idle_skip_last_quantum;

/* ---- Configuration ---------------------------------------------------------- */

static uint32_t s_idle_sites[PSX_IDLE_MAX_SITES];
static uint32_t s_idle_site_count;
static uint32_t s_idle_audited_only;
static uint32_t s_idle_hw_countdown_timing;
static PsxIdleHostWriter s_idle_host_write;
static uint32_t s_dummy_track;
static const uint32_t s_no_store = NO_STORE;
static uint32_t* s_track = &s_dummy_track;
static const uint32_t* s_last_addr = &s_no_store;
static const uint32_t* s_last_val = &s_no_store;

/* ---- Detector --------------------------------------------------------------- */

static uint32_t s_idle_pc;
static uint32_t s_idle_have_snap;
static uint32_t s_idle_gpr[32], s_idle_hi, s_idle_lo;
static uint64_t s_idle_last_cycle;
static uint64_t s_idle_last_stores, s_idle_last_mmio;
static uint32_t s_idle_store_addr = NO_STORE, s_idle_store_val;
static uint32_t s_idle_edges, s_idle_iter_edges;
static uint32_t s_idle_streak;
static uint32_t s_idle_quantum;
static int s_idle_progress_reg = NO_PATTERN;
static int s_idle_progress_delta;
static uint32_t s_idle_mem_progress;

static int resolve(int* value, PsxSwitchId id) {
    if (*value < 0) {
        const char* v = psx_switch(id);
        *value = (v && v[0] == '1') ? 1 : 0;
    }
    return *value;
}

static void partial_reset(void) {
    s_idle_pc = 0;
    s_idle_streak = 0;
    s_idle_have_snap = 0;
    s_idle_edges = 0;
}

static void full_reset(void) {
    partial_reset();
    s_idle_quantum = 0;
    s_idle_progress_reg = NO_PATTERN;
    s_idle_progress_delta = 0;
    s_idle_mem_progress = 0;
}

/* The tracker is the last-store switch (or a dummy): only its bit moves. */
static void note_tracker(void) { psx_watch_note(PSX_WATCH_TRACK_LAST_STORE, g_psx_track_last_store != 0); }

static void release_tracker(void) {
    if (s_idle_audited_only && *s_track) *s_track = 0;
    note_tracker();
}

static int is_site(uint32_t pc) {
    for (uint32_t i = 0; i < s_idle_site_count; ++i) {
        if (s_idle_sites[i] == pc) return 1;
    }
    return 0;
}

static void record_inputs(void) {
    s_idle_last_cycle = psx_cycle_count;
    s_idle_last_stores = g_guest_store_count;
    s_idle_last_mmio = g_mmio_access_count;
}

static void snapshot_registers(const CPUState* ctx) {
    memcpy(s_idle_gpr, ctx->gpr, sizeof s_idle_gpr);
    s_idle_hi = ctx->hi;
    s_idle_lo = ctx->lo;
}

static void start_watching(uint32_t pc) {
    s_idle_pc = pc;
    s_idle_streak = 0;
    s_idle_quantum = 0;
    s_idle_progress_delta = 0;
    s_idle_mem_progress = 0;
    s_idle_progress_reg = NO_PATTERN;
    s_idle_have_snap = 0;
    s_idle_store_addr = NO_STORE;
    s_idle_edges = 0;
    record_inputs();
}

/* Moves time on by whole iterations up to the next observable event. */
static void skip(CPUState* ctx, uint32_t pc) {
    uint64_t q = s_idle_quantum;
    if (s_idle_hw_countdown_timing && s_idle_audited_only && s_idle_mem_progress) q *= psx_guest_cycle_scale();
    uint64_t t = psx_idle_cycles_to_next_observable_event();
    if (t == 0) t = 1;
    /* The distance is the devices' own, and they lag the counter: take the
     * lag off, or the skip would carry the guest past the event by it. */
    const uint64_t now = psx_cycle_count, synced = psx_devices_synced_cycle();
    const uint64_t ahead = now > synced ? now - synced : 0;
    if (ahead >= t) return;
    t -= ahead;
    if (q >= t) return;
    /* A loop with edges stops short of the event, any other reaches it. */
    const uint64_t n_max = s_idle_iter_edges ? (t - 1) / q : (t + q - 1) / q;
    uint64_t n = n_max;
    const int r = s_idle_progress_reg;
    if (r > 0) {
        uint32_t value = ctx->gpr[r];
        if (value <= 1u) return;
        if (n > value - 1u) n = value - 1u;
    }
    if (s_idle_mem_progress) {
        if ((int32_t)s_idle_store_val <= 1) return;
        if (n > s_idle_store_val - 1u) n = s_idle_store_val - 1u;
    }
    if (n == 0 || n * q > PSX_IDLE_MAX_SKIP_CYCLES) return;

    if (r > 0) ctx->gpr[r] -= (uint32_t)n;
    if (s_idle_mem_progress) s_idle_host_write(s_idle_store_addr, s_idle_store_val - (uint32_t)n);
    g_idle_skip_last_pc = pc;
    g_idle_skip_count++;
    g_idle_skip_cycles += n * q;
    g_idle_skip_last_quantum = (uint32_t)q;
    psx_advance_cycles((uint32_t)(n * q));

    s_idle_streak = 0;
    snapshot_registers(ctx);
    if (s_idle_mem_progress) s_idle_store_val -= (uint32_t)n;
    else s_idle_store_addr = NO_STORE;
    record_inputs();
}

/* The watched pc again, with the iteration's one store or none. */
static void iteration(CPUState* ctx, uint32_t pc, int stored, uint32_t a, uint32_t v, int counter_form) {
    const int io_touched = g_mmio_access_count != s_idle_last_mmio;
    if (!s_idle_have_snap) {
        if (io_touched) {
            start_watching(pc);
            return;
        }
        snapshot_registers(ctx);
        s_idle_have_snap = 1;
        s_idle_store_addr = stored ? a : NO_STORE;
        s_idle_store_val = v;
        s_idle_iter_edges = s_idle_edges;
        s_idle_streak = s_idle_quantum = s_idle_mem_progress = s_idle_edges = 0;
        s_idle_progress_delta = 0;
        s_idle_progress_reg = NO_PATTERN;
        record_inputs();
        return;
    }
    if (io_touched) {
        start_watching(pc);
        return;
    }

    int reg = NO_PATTERN, delta = 0, changed = 0, which = 0;
    for (int r = 1; r < 32; ++r) {
        if (ctx->gpr[r] != s_idle_gpr[r]) {
            changed++;
            which = r;
        }
    }
    if (ctx->hi != s_idle_hi || ctx->lo != s_idle_lo || changed >= 2) {
        reg = NO_PATTERN;
    } else if (changed == 0) {
        reg = NO_REGISTER;
    } else {
        delta = (int)(ctx->gpr[which] - s_idle_gpr[which]);
        reg = delta == -1 ? which : NO_PATTERN;
    }

    int mismatch = 0;
    uint32_t mem_progress = 0;
    if (!stored) {
        mismatch = s_idle_store_addr != NO_STORE;
    } else if (a == s_idle_store_addr && v == s_idle_store_val - 1u && (int32_t)v > 1 &&
               (reg < 1 || ctx->gpr[reg] == v)) {
        mem_progress = 1;
    } else {
        mismatch = 1;
    }
    const uint32_t q = (uint32_t)(psx_cycle_count - s_idle_last_cycle);
    if (q < 1 || q > MAX_QUANTUM || reg == NO_PATTERN) mismatch = 1;

    if (mismatch) {
        s_idle_progress_reg = NO_PATTERN;
        s_idle_streak = s_idle_quantum = s_idle_mem_progress = 0;
        s_idle_progress_delta = 0;
    } else if (q == s_idle_quantum && reg == s_idle_progress_reg && delta == s_idle_progress_delta &&
               mem_progress == s_idle_mem_progress && s_idle_edges == s_idle_iter_edges) {
        if (s_idle_streak < MAX_STREAK) s_idle_streak++;
    } else {
        s_idle_quantum = q;
        s_idle_progress_reg = reg;
        s_idle_progress_delta = delta;
        s_idle_mem_progress = mem_progress;
        s_idle_streak = 1;
    }

    s_idle_store_addr = stored ? a : NO_STORE;
    s_idle_store_val = v;
    snapshot_registers(ctx);
    s_idle_iter_edges = s_idle_edges;
    record_inputs();
    s_idle_edges = 0;

    if (s_idle_streak >= 4 && (!s_idle_iter_edges || counter_form)) skip(ctx, pc);
}

/* RAM below 8 MiB or the scratchpad, word-aligned. */
static int countable_store(uint32_t a) {
    if (a == NO_STORE || (a & 3u)) return 0;
    return (a & 0x1F800000u) == 0 || (a & 0x1FFFFFFFu) - 0x1F800000u < 0x400u;
}

void psx_idle_note_check(CPUState* ctx, uint32_t pc) {
    if (g_ls_replay_active || g_idle_note_suppress) return;
    if (!psx_idle_skip_is_enabled()) {
        release_tracker();
        return;
    }
    if (s_idle_audited_only) {
        if (pc == 0) {
            partial_reset();
            release_tracker();
            return;
        }
        if (!is_site(pc)) {
            if (s_idle_pc || s_idle_streak || s_idle_have_snap || s_idle_edges || s_idle_quantum) full_reset();
            release_tracker();
            return;
        }
    } else if (pc == 0) {
        partial_reset();
        return;
    }
    if (psx_get_in_exception() || g_psx_call_bail || g_precise_mode || g_ls_mode) {
        partial_reset();
        release_tracker();
        return;
    }

    const uint32_t site_pc = (s_idle_pc && s_idle_pc != pc) ? s_idle_pc : pc;
    const int counter_form = resolve(&g_idle_skip_ext, PSX_SW_IDLE_SKIP_EXT) && s_idle_host_write &&
                             s_track != &s_dummy_track;
    const uint64_t stores = g_guest_store_count - s_idle_last_stores;
    if (counter_form) {
        *s_track = 1;
    } else {
        *s_track = 0;
    }
    note_tracker();
    if (!counter_form || !is_site(site_pc)) {
        if (stores != 0 || pc != s_idle_pc) start_watching(pc);
        else iteration(ctx, pc, 0, NO_STORE, 0, counter_form);
        return;
    }
    if (s_idle_pc && s_idle_pc != pc) {
        /* Another check point inside the loop body. */
        if (s_idle_edges <= 7 && g_mmio_access_count == s_idle_last_mmio) s_idle_edges++;
        else start_watching(pc);
        return;
    }
    if (stores == 0) {
        if (pc != s_idle_pc) start_watching(pc);
        else iteration(ctx, pc, 0, NO_STORE, 0, counter_form);
    } else if (stores == 1) {
        const uint32_t a = *s_last_addr, v = *s_last_val;
        if (!countable_store(a) || pc != s_idle_pc) start_watching(pc);
        else iteration(ctx, pc, 1, a, v, counter_form);
    } else {
        start_watching(pc);
    }
}

int psx_idle_skip_is_enabled(void) {
    if (psx_session_netplay_active() || psx_session_selfcheck_enabled()) return 0;
    return psx_idle_skip_setting();
}

int psx_idle_skip_setting(void) { return resolve(&g_idle_skip_enabled, PSX_SW_IDLE_SKIP); }

void psx_idle_skip_set_enabled(int on) {
    g_idle_skip_enabled = on != 0;
    /* The detector sees every idle check: none may stay inline now. */
    psx_irq_check_request();
}

/* ---- Set-up ------------------------------------------------------------------- */

void psx_idle_skip_configure(int idle_skip, int store_counters) {
    const char* v = psx_switch(PSX_SW_IDLE_SKIP);
    g_idle_skip_enabled = v ? (v[0] == '1') : (idle_skip != 0);
    v = psx_switch(PSX_SW_IDLE_SKIP_EXT);
    g_idle_skip_ext = v ? (v[0] == '1') : (store_counters != 0);
    psx_idle_skip_set_enabled(g_idle_skip_enabled);
}

void psx_idle_skip_set_host_writer(PsxIdleHostWriter writer) { s_idle_host_write = writer; }

void psx_idle_skip_set_store_tracker(uint32_t* track, uint32_t* last_addr, uint32_t* last_val) {
    s_track = track ? track : &s_dummy_track;
    s_last_addr = last_addr ? last_addr : &s_no_store;
    s_last_val = last_val ? last_val : &s_no_store;
}

void psx_idle_skip_set_store_counter_sites(const uint32_t* sites, int count) {
    if (!sites || count < 0) count = 0;
    if (count > PSX_IDLE_MAX_SITES) count = PSX_IDLE_MAX_SITES;
    if (count) memcpy(s_idle_sites, sites, (size_t)count * sizeof *sites);
    s_idle_site_count = (uint32_t)count;
}

void psx_idle_skip_set_hw_countdown_timing(int on) { s_idle_hw_countdown_timing = on != 0; }

void psx_idle_skip_set_audited_only(int on) {
    full_reset();
    s_idle_audited_only = on != 0;
    if (on) *s_track = 0;
    psx_watch_refresh_core();
}

void psx_idle_skip_reset_after_restore(void) {
    full_reset();
    s_idle_last_cycle = psx_cycle_count;
    release_tracker();
}

void psx_idle_skip_reset(void) {
    g_idle_skip_enabled = -1;
    g_idle_skip_ext = -1;
    g_idle_note_suppress = 0;
    g_idle_skip_count = g_idle_skip_cycles = 0;
    g_idle_skip_last_pc = g_idle_skip_last_quantum = 0;
    memset(s_idle_sites, 0, sizeof s_idle_sites);
    s_idle_site_count = 0;
    s_idle_audited_only = 0;
    s_idle_hw_countdown_timing = 0;
    s_idle_host_write = NULL;
    s_dummy_track = 0;
    psx_idle_skip_set_store_tracker(NULL, NULL, NULL);
    full_reset();
    memset(s_idle_gpr, 0, sizeof s_idle_gpr);
    s_idle_hi = s_idle_lo = 0;
    s_idle_last_cycle = s_idle_last_stores = s_idle_last_mmio = 0;
    s_idle_store_addr = NO_STORE;
    s_idle_store_val = 0;
    s_idle_iter_edges = 0;
}
