/* Function trace rings and the game-start rule. */
#include "runtime/interp/fntrace.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/switches.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "psx_cycles.h"
#include "runtime/interp/interp_internal.h"

FntraceDispatchRecord g_disp_tail[FNTRACE_DISP_TAIL];
uint64_t g_disp_tail_seq;
FntraceStackSwitchRecord g_spdom_ring[FNTRACE_SPDOM_RING];
uint64_t g_spdom_seq;
uint32_t (*g_fntrace_ring)[9];
uint64_t g_fntrace_seq;
uint32_t g_insn_log_frozen;
uint32_t g_insn_freeze_addr;
uint32_t g_insn_freeze_nth;
uint32_t g_insn_freeze_count;
uint32_t g_insn_freeze_on_target;
uint32_t g_insn_gate_lo, g_insn_gate_hi;
uint32_t g_freeze_snap_valid, g_freeze_snap_pc, g_freeze_snap_insn, g_freeze_snap_tcb;
uint32_t g_freeze_snap_gpr[32];

FntraceHook g_fntrace_game_entry_hook;
FntraceHook g_fntrace_game_load_hook;
FntraceStartHook g_fntrace_disc_speed_hook;
FntraceStartHook g_fntrace_boot_capture_hook;

uint32_t g_fntrace_slow = 1;
uint32_t g_fntrace_spdom_prev_sp;
uint64_t g_fntrace_bail_seen;

static uint32_t s_game_entry_phys;
static uint32_t s_game_started;

static uint32_t s_arm_record_all;
static uint32_t s_arm_targets[FNTRACE_MAX_ARMED];
static uint32_t s_arm_count;
static int s_env_record_all = -1;

uint32_t g_fntrace_start_waits;
uint32_t g_fntrace_start_phys = 0xFFFFFFFFu;

/* This module's reasons for the full record: armed targets or record-all,
 * or the record-all switch on or not read yet. The game-start rule is
 * applied on either road. */
static void refresh_slow(void) {
    g_fntrace_start_waits = !s_game_started && s_game_entry_phys;
    /* No physical address (29 bits) equals it once the rule stops waiting. */
    g_fntrace_start_phys = g_fntrace_start_waits ? s_game_entry_phys : 0xFFFFFFFFu;
    g_fntrace_slow = s_arm_record_all || s_arm_count || s_env_record_all != 0;
    psx_watch_note(PSX_WATCH_FNTRACE_SLOW, g_fntrace_slow != 0);
}

static int env_record_all(void) {
    if (s_env_record_all < 0) {
        const char* v = psx_switch(PSX_SW_FNTRACE_ALL);
        s_env_record_all = v && *v && v[0] != '0';
        refresh_slow();
    }
    return s_env_record_all;
}

static int armed_target(uint32_t target) {
    for (uint32_t i = 0; i < s_arm_count; i++)
        if (s_arm_targets[i] == target) return 1;
    return 0;
}

/* A dispatch whose stack pointer left the 64 KiB domain of the previous
 * one: a stack-switch record (none for the first dispatch). */
void fntrace_stack_switch(CPUState* ctx, uint32_t target) {
    const uint32_t sp = ctx->gpr[PSX_REG_SP];
    if (g_fntrace_spdom_prev_sp) {
        uint32_t thread = 0, pcb = ctx->read_word ? ctx->read_word(0x108) : 0;
        if (pcb) thread = ctx->read_word(pcb & 0x1FFFFFFFu);
        FntraceStackSwitchRecord* s = &g_spdom_ring[g_spdom_seq % FNTRACE_SPDOM_RING];
        s->seq = g_spdom_seq++;
        s->cycle = psx_cycle_count;
        s->prev_sp = g_fntrace_spdom_prev_sp;
        s->new_sp = sp;
        s->target = target;
        s->ra = ctx->gpr[PSX_REG_RA];
        s->thread = thread;
        s->frame = parity_host_frame();
    }
    g_fntrace_spdom_prev_sp = sp;
}

void fntrace_record(CPUState* ctx, uint32_t target) {
    const uint32_t* r = ctx->gpr;
    uint32_t sp = r[PSX_REG_SP], ra = r[PSX_REG_RA];
    if (g_psx_mod_exec.on_dispatch) g_psx_mod_exec.on_dispatch(target);

    FntraceDispatchRecord* d = &g_disp_tail[g_disp_tail_seq++ % FNTRACE_DISP_TAIL];
    d->cycle = psx_cycle_count;
    d->target = target;
    d->ra = ra;
    d->sp = sp;

    if ((sp ^ g_fntrace_spdom_prev_sp) > 0xFFFFu) fntrace_stack_switch(ctx, target);

    if (g_psx_mod_exec.xlate_on_dispatch && !g_psx_xlate_quiet) g_psx_mod_exec.xlate_on_dispatch(ctx, target);

    psx_parity_record(0, target, ra, sp, target, parity_rw_cb, ctx);

    uint64_t flattened = g_psx_bail_flattened;
    if (flattened != g_fntrace_bail_seen) {
        g_fntrace_bail_seen = flattened;
        psx_bail_record(g_debug_current_func_addr, sp, target, ra);
    }

    fntrace_start_rule(ctx, target);

    uint32_t was_frozen = g_insn_log_frozen;
    if ((target & 0x1FFFFFFFu) < 0x40u) g_insn_log_frozen = 1;

    if (!was_frozen && (s_arm_record_all || env_record_all() || (s_arm_count && armed_target(target)))) {
        if (!g_fntrace_ring) {
            g_fntrace_ring = calloc(FNTRACE_RING, sizeof *g_fntrace_ring);
            if (!g_fntrace_ring) return;
        }
        uint32_t* e = g_fntrace_ring[g_fntrace_seq++ % FNTRACE_RING];
        e[0] = parity_host_frame();
        e[1] = target;
        e[2] = ra;
        e[3] = r[PSX_REG_A0];
        e[4] = r[PSX_REG_A1];
        e[5] = r[PSX_REG_A2];
        e[6] = r[PSX_REG_A3];
        e[7] = r[19];
        e[8] = sp;
    }
}

void fntrace_set_game_range(uint32_t address) {
    s_game_entry_phys = address & 0x1FFFFFFFu;
    s_game_started = 0;
    refresh_slow();
}

int fntrace_is_game_started(void) { return s_game_started != 0; }

void fntrace_mark_game_started(CPUState* ctx) {
    if (s_game_started) return;
    s_game_started = 1;
    refresh_slow();
    if (g_fntrace_game_entry_hook) g_fntrace_game_entry_hook();
    dirty_ram_clear_image_baseline();
    if (g_fntrace_game_load_hook) g_fntrace_game_load_hook();
    if (g_fntrace_disc_speed_hook) g_fntrace_disc_speed_hook(ctx);
    if (g_fntrace_boot_capture_hook) g_fntrace_boot_capture_hook(ctx);
}

void fntrace_maybe_mark_game_started(CPUState* ctx, uint32_t target) {
    if (s_game_started || !s_game_entry_phys) return;
    int start = (target & 0x1FFFFFFFu) == s_game_entry_phys ||
                (dirty_ram_text_image_registered() && psx_game_address_in_text(target) &&
                 psx_game_text_native_ok(target));
    if (start) fntrace_mark_game_started(ctx);
}

void fntrace_restore_game_started(int started) {
    if (!s_game_started && started && g_fntrace_game_load_hook) g_fntrace_game_load_hook();
    s_game_started = started != 0;
    refresh_slow();
}

void fntrace_arm_clear(void) {
    s_arm_count = 0;
    s_arm_record_all = 0;
    refresh_slow();
}

void fntrace_arm(uint32_t value) {
    if (value == 0) {
        fntrace_arm_clear();
        return;
    }
    if (value == 0xFFFFFFFFu) {
        s_arm_record_all = 1;
        refresh_slow();
        return;
    }
    if (armed_target(value) || s_arm_count >= FNTRACE_MAX_ARMED) return;
    s_arm_targets[s_arm_count++] = value;
    refresh_slow();
}

uint32_t fntrace_arm_count(void) { return s_arm_count; }

uint32_t fntrace_arm_get(uint32_t index) { return index < s_arm_count ? s_arm_targets[index] : 0; }

static int is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';'; }

void fntrace_arm_from_text(const char* v) {
    if (!v || !*v) return;
    const char* p = v;
    while (*p) {
        while (*p && is_separator(*p)) p++;
        if (!*p) break;
        const char* tok = p;
        while (*p && !is_separator(*p)) p++;
        size_t len = (size_t)(p - tok);
        if (len == 3 && tolower((unsigned char)tok[0]) == 'a' && tolower((unsigned char)tok[1]) == 'l' &&
            tolower((unsigned char)tok[2]) == 'l') {
            s_arm_record_all = 1;
            refresh_slow();
            continue;
        }
        /* Read in place: the number must begin with its first digit (no
         * sign, no blank the reader would skip), reach exactly to the
         * token's end (a separator is no digit, so the reading stops there)
         * and fit 32 bits. */
        if (!isdigit((unsigned char)tok[0])) continue;
        char* end = NULL;
        unsigned long long n = strtoull(tok, &end, 0);
        if (end != p || n > 0xFFFFFFFFull) continue;
        fntrace_arm((uint32_t)n);
    }
}

void fntrace_arm_from_env(const char* name) {
    const int id = name ? psx_switch_find(name) : -1;
    if (id >= 0) fntrace_arm_from_text(psx_switch((PsxSwitchId)id));
}

void fntrace_clear(void) { g_fntrace_seq = 0; }

void fntrace_reset_for_test(void) {
    fntrace_clear();
    g_fntrace_spdom_prev_sp = 0;
}

uint32_t parity_host_frame(void) { return (uint32_t)s_frame_count; }

uint64_t parity_host_cycle(void) { return psx_get_cycle_count(); }

uint32_t parity_rw_cb(CPUState* ctx, uint32_t address) { return ctx->read_word(address); }

void fntrace_reset(void) {
    fntrace_reset_for_test();
    memset(g_disp_tail, 0, sizeof g_disp_tail);
    g_disp_tail_seq = 0;
    memset(g_spdom_ring, 0, sizeof g_spdom_ring);
    g_spdom_seq = 0;
    g_insn_log_frozen = 0;
    g_insn_freeze_addr = g_insn_freeze_nth = g_insn_freeze_count = 0;
    g_insn_freeze_on_target = g_insn_gate_lo = g_insn_gate_hi = 0;
    g_freeze_snap_valid = g_freeze_snap_pc = g_freeze_snap_insn = g_freeze_snap_tcb = 0;
    memset(g_freeze_snap_gpr, 0, sizeof g_freeze_snap_gpr);
    g_fntrace_game_entry_hook = NULL;
    g_fntrace_game_load_hook = NULL;
    g_fntrace_disc_speed_hook = NULL;
    g_fntrace_boot_capture_hook = NULL;
    s_game_entry_phys = 0;
    s_game_started = 0;
    g_fntrace_bail_seen = 0;
    s_arm_record_all = 0;
    memset(s_arm_targets, 0, sizeof s_arm_targets);
    s_arm_count = 0;
    s_env_record_all = -1;
    refresh_slow();
}
