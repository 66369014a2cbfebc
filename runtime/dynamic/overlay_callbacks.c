/* The table of runtime entry points handed to every shard library and BIOS
 * module (they cannot link against the runtime), and the entry points of it
 * that the loader provides itself: guest calls from native code, interrupt
 * checks with their throttles, cycle charging and the bad-entry report. */
#include <string.h>

#include "psx_cycle_charge.h"
#include "psx_irq.h"
#include "psx_irq_check.h"
#include "psx_mem_access.h"
#include "psx_memory.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/core/icache.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/core/switches.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/direct_memory_view.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"

static OverlayCallbacks s_callbacks;

/* The five precision hooks in the order shards index them. */
static const struct {
    void (*load)(CPUState*, uint32_t, uint32_t, uint32_t);
    void (*store)(CPUState*, uint32_t, uint32_t, uint32_t);
    void (*alu)(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*muldiv)(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*cop2)(CPUState*, uint32_t, uint32_t, uint32_t);
} s_pgxp_hooks = {psx_pgxp_load, psx_pgxp_store, psx_pgxp_alu, psx_pgxp_muldiv, psx_pgxp_cop2};

/* The mod hooks reach shards through these, so that a mod runtime handed
 * down after the table was filled is still the one called. */
static int mod_function_entry_slot(CPUState* ctx, uint32_t target) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    return h->mod_function_entry ? h->mod_function_entry(ctx, target) : 0;
}
static void mod_instruction_slot(CPUState* ctx, uint32_t pc, uint32_t insn) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    if (h->mod_instruction) h->mod_instruction(ctx, pc, insn);
}
static uint32_t mod_memory_address_slot(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    return h->mod_memory_address ? h->mod_memory_address(ctx, pc, insn, address) : address;
}

static void init_callbacks(void) {
    OverlayCallbacks* t = &s_callbacks;
    t->dispatch_call = overlay_dispatch_call_probed;
    t->check_interrupts = overlay_ci_wrapper;
    t->check_interrupts_at = overlay_ci_at_wrapper;
    t->charge = overlay_cpu_charge;
    t->gte_execute = gte_execute;
    t->syscall = psx_syscall;
    t->unknown_dispatch = psx_unknown_dispatch;
    t->reserved7 = NULL;
    t->restore_state_escape = psx_restore_state_escape;
    t->call_bail = &g_psx_call_bail;
    t->bail_first = &g_psx_bail_first;
    t->bail_resolved = &g_psx_bail_resolved;
    t->ws_backdrop_x = psx_ws_backdrop_x;
    t->ws_x_margin = psx_ws_x_margin;
    t->ws_sprite_tag = psx_ws_sprite_tag;
    t->ws_backdrop_value = psx_ws_backdrop_value;
    t->native_bad_entry = psx_native_bad_entry;
    t->load_word = psx_cyc_load_word_slow;
    t->load_half = psx_cyc_load_half_slow;
    t->load_byte = psx_cyc_load_byte;
    t->lwc2_read = psx_cyc_lwc2_read;
    t->icache_fetch = psx_icache_fetch_fn;
    t->muldiv_set = psx_muldiv_set;
    t->muldiv_stall = psx_muldiv_stall;
    t->mult_latency_s = psx_mult_latency_s;
    t->mult_latency_u = psx_mult_latency_u;
    t->gte_stall = psx_gte_stall;
    t->gte_read = psx_gte_read;
    t->slice_block = psx_slice_block_impl;
    t->gte_read_data = gte_read_data;
    t->gte_read_ctrl = gte_read_ctrl;
    t->gte_write_data = gte_write_data;
    t->gte_write_ctrl = gte_write_ctrl;
    t->rfe_mark_escape = psx_rfe_mark_escape;
    t->ws_player_x_bound = psx_ws_player_x_bound;
    t->gte_precision_store_word = gte_precision_store_word;
    t->ws_depth_bound = psx_ws_depth_bound;
    t->ws_plane_nx = psx_ws_plane_nx;
    t->ws_xclip_bound = psx_ws_xclip_bound;
    t->ws_cull_keep_result = psx_ws_cull_keep_result;
    t->ws_aspect_cone_result = psx_ws_aspect_cone_from_registers;
    t->ws_angle_widen = psx_ws_angle_widen;
    t->game_text_native_ok = psx_game_text_native_ok;
    t->pgxp_hooks = &s_pgxp_hooks;
    t->ws_screen_x_bound = psx_ws_screen_x_bound;
    t->mod_function_entry = mod_function_entry_slot;
    t->last_store_pc = &g_debug_last_store_pc;
    t->ws_masked_reject = psx_ws_masked_reject;
    t->ws_nclip_branch = psx_ws_nclip_branch;
    t->ws_cull_scale = psx_ws_cull_scale;
    t->gte_nclip_exact_sign = gte_nclip_exact_sign;
    t->mod_instruction = mod_instruction_slot;
    t->mod_memory_address = mod_memory_address_slot;
    t->mod_immediate_select = psx_mod_immediate_select;
    t->mod_try_function_replacement = psx_mod_try_function_replacement;
    t->read_word = psx_read_word;
    t->read_half = psx_read_half;
    t->read_byte = psx_read_byte;
    t->write_word = psx_write_word;
    t->write_half = psx_write_half;
    t->write_byte = psx_write_byte;
    t->bus_callback_counters = &psx_hr_bus_callbacks;
    t->memory_view = psx_direct_memory_host_view();
    t->reserved63 = NULL;
    t->ld_delay_stage = dirty_ram_ld_delay_stage;
    t->ld_delay_begin = dirty_ram_ld_delay_begin;
    t->ld_delay_end = dirty_ram_ld_delay_end;
}

const OverlayCallbacks* overlay_loader_callbacks(void) {
    init_callbacks();
    return &s_callbacks;
}

/* ------------------------------------------------------------ the slots */

void overlay_dispatch_call_probed(CPUState* ctx, uint32_t target, uint32_t return_pc) {
    dirty_ram_xprobe_call_note(ctx, target, return_pc, 0);
    uint32_t phase = g_exec_phase;
    g_exec_phase = 3;
    psx_dispatch_call(ctx, target, return_pc);
    g_exec_phase = phase;
    dirty_ram_xprobe_call_note(ctx, target, return_pc, 1);
}

void overlay_cpu_charge(uint32_t cycles) { psx_cpu_charge(cycles); }

void psx_native_bad_entry(CPUState* ctx, uint32_t owner, uint32_t pc) {
    (void)ctx;
    s_ol.bad_entry_count++;
    s_ol.bad_entry_owner = owner;
    s_ol.bad_entry_pc = pc;
    g_native_bad_entry = 1;
}

void overlay_loader_bad_entry_stats(uint32_t* owner, uint32_t* pc, uint64_t* count) {
    if (owner) *owner = s_ol.bad_entry_owner;
    if (pc) *pc = s_ol.bad_entry_pc;
    if (count) *count = s_ol.bad_entry_count;
}

/* 1 when target lies in a range of the innermost running candidate. */
static int target_in_running_candidate(uint32_t target) {
    if (s_ol.active_depth <= 0) return 0;
    const OvlCand* c = &s_ol.cand[s_ol.active_stack[s_ol.active_depth - 1]];
    if ((target & 0xE0000000u) != c->segment) return 0;
    uint32_t p = target & 0x1FFFFFFFu;
    for (int r = 0; r < c->nranges; r++)
        if (p - c->start[r] < c->len[r]) return 1;
    return 0;
}

/* The throttles in front of an interrupt check from native code; 1 when
 * the check is to be made. */
static int ci_wanted(CPUState* ctx) {
    if (s_ol.unit_irq_defer && g_call_unit_depth > 0) {
        s_ol.ci_skip_unit++;
        return 0;
    }
    int suppress = s_ol.in_shadow;
    if (!suppress && s_ol.irq_suppress) {
        suppress = s_ol.irq_ratelimit == 0 || (++s_ol.irq_callcount % s_ol.irq_ratelimit) != 0;
    }
    if (!suppress && s_ol.irq_no_cdrom && (i_stat & i_mask) == 4u) suppress = 1;
    if (suppress) {
        s_ol.ci_skip_supp++;
        s_ol.irq_suppressed++;
        return 0;
    }
    if (s_ol.irq_budget) {
        uint64_t now = psx_get_cycle_count();
        if (s_ol.irq_last_valid && now - s_ol.irq_last_cycle < s_ol.irq_budget) {
            s_ol.ci_skip_supp++;
            s_ol.irq_suppressed++;
            return 0;
        }
        s_ol.irq_last_cycle = now;
        s_ol.irq_last_valid = 1;
    }
    if ((i_stat & i_mask) == 0) {
        s_ol.ci_skip_none++;
        return 0;
    }
    if ((ctx->cop0[PSX_COP0_SR] & 0x401u) != 0x401u) {
        s_ol.ci_skip_sr++;
        return 0;
    }
    if (!psx_interrupt_delivery_needed(ctx)) {
        s_ol.ci_skip_deliv++;
        return 0;
    }
    s_ol.ci_enter++;
    return 1;
}

/* With CD-ROM deferral, a pending CD-ROM interrupt stays hidden from the
 * check and is put back afterwards. */
static uint32_t cdrom_hide(void) {
    if (!s_ol.irq_defer_cdrom || !(i_stat & 4u)) return 0;
    i_stat &= ~4u;
    return 4u;
}

/* The hidden interrupt is pending again: the next check must see it. */
static void cdrom_unhide(uint32_t hidden) {
    if (!hidden) return;
    i_stat |= hidden;
    psx_irq_check_request();
}

static void ci_undo(uint32_t hidden, uint32_t idle_quiet) {
    if (idle_quiet && g_idle_note_suppress) g_idle_note_suppress--;
    cdrom_unhide(hidden);
}

/* What a delivered check changes for its call, noted so that a long jump
 * out of it can put it back. Answers the note's serial, 0 when the table
 * is full (the check then puts its changes back on return only). */
static uint32_t ci_begin(uint32_t hidden, uint32_t idle_quiet) {
    if (idle_quiet) g_idle_note_suppress++;
    if (s_ol.ci_depth >= OVL_CI_FRAMES) return 0;
    if (++s_ol.ci_serial == 0) s_ol.ci_serial = 1;
    OvlCiFrame* f = &s_ol.ci_frames[s_ol.ci_depth++];
    f->serial = s_ol.ci_serial;
    f->nest = psx_exception_nest_depth();
    f->hidden = hidden;
    f->idle_quiet = idle_quiet;
    return f->serial;
}

/* The check returned: its note goes and its changes are put back, unless
 * an escape already did that (its note is gone). */
static void ci_end(uint32_t serial, uint32_t hidden, uint32_t idle_quiet) {
    if (serial == 0) {
        ci_undo(hidden, idle_quiet);
        return;
    }
    for (int32_t i = s_ol.ci_depth - 1; i >= 0; i--) {
        if (s_ol.ci_frames[i].serial != serial) continue;
        memmove(&s_ol.ci_frames[i], &s_ol.ci_frames[i + 1], sizeof s_ol.ci_frames[0] * (size_t)(s_ol.ci_depth - 1 - i));
        s_ol.ci_depth--;
        ci_undo(hidden, idle_quiet);
        return;
    }
}

void ovl_ci_escape(int all) {
    const uint32_t nest = psx_exception_nest_depth();
    while (s_ol.ci_depth > 0) {
        const OvlCiFrame* f = &s_ol.ci_frames[s_ol.ci_depth - 1];
        if (!all && f->nest < nest) break;
        s_ol.ci_depth--;
        ci_undo(f->hidden, f->idle_quiet);
    }
}

void overlay_ci_wrapper(CPUState* ctx) {
    if (!ci_wanted(ctx)) return;
    const uint32_t hidden = cdrom_hide();
    const uint32_t serial = ci_begin(hidden, 0);
    psx_check_interrupts(ctx);
    ci_end(serial, hidden, 0);
}

void overlay_ci_at_wrapper(CPUState* ctx, uint32_t target) {
    if (!ci_wanted(ctx)) return;
    const uint32_t idle_quiet = target == ctx->gpr[PSX_REG_RA] || target_in_running_candidate(target);
    const uint32_t hidden = cdrom_hide();
    const uint32_t serial = ci_begin(hidden, idle_quiet);
    psx_check_interrupts_at(ctx, target);
    ci_end(serial, hidden, idle_quiet);
}

void ovl_read_irq_settings(void) {
    const char* v = psx_switch(PSX_SW_OVERLAY_IRQ_SUPPRESS);
    if (v && strcmp(v, "0") != 0) {
        s_ol.irq_suppress = 1;
        loader_log("PSX_OVERLAY_IRQ_SUPPRESS set: native overlay IRQ checks suppressed from boot");
    } else if ((v = psx_switch(PSX_SW_OVERLAY_IRQ_RATELIMIT)) != NULL && *v) {
        uint32_t n = ovl_parse_number(v);
        s_ol.irq_suppress = 1;
        s_ol.irq_ratelimit = n ? n : 1;
        loader_log("PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every %u call(s)", s_ol.irq_ratelimit);
    }
    if ((v = psx_switch(PSX_SW_OVERLAY_IRQ_BUDGET)) != NULL && *v) {
        s_ol.irq_budget = ovl_parse_number(v);
        loader_log("PSX_OVERLAY_IRQ_BUDGET set: native overlay IRQ checks every %u guest cycle(s)", s_ol.irq_budget);
    }
    if ((v = psx_switch(PSX_SW_OVERLAY_IRQ_NO_CDROM)) != NULL && strcmp(v, "0") != 0) {
        s_ol.irq_no_cdrom = 1;
        loader_log("PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed");
    }
    if ((v = psx_switch(PSX_SW_OVERLAY_IRQ_DEFER_CDROM)) != NULL && strcmp(v, "0") != 0) {
        s_ol.irq_defer_cdrom = 1;
        loader_log("PSX_OVERLAY_IRQ_DEFER_CDROM set: native overlay CDROM IRQ delivery deferred");
    }
    if ((v = psx_switch(PSX_SW_OVERLAY_IRQ_POST_PUMP)) != NULL && strcmp(v, "0") != 0) {
        s_ol.irq_post_pump = 1;
        loader_log("PSX_OVERLAY_IRQ_POST_PUMP set: native overlay dispatch-return IRQ pump enabled");
    }
    v = psx_switch(PSX_SW_OVERLAY_UNIT_IRQ_DEFER);
    s_ol.unit_irq_defer = v && (v[0] == '1' || v[0] == 'Y' || v[0] == 'y');
}

void overlay_loader_get_irq_suppress(int* on, uint32_t* rate_limit, uint64_t* suppressed) {
    if (on) *on = s_ol.irq_suppress;
    if (rate_limit) *rate_limit = s_ol.irq_ratelimit;
    if (suppressed) *suppressed = s_ol.irq_suppressed;
}

int overlay_loader_set_irq_suppress(int on, uint32_t rate_limit) {
    s_ol.irq_suppress = on ? 1 : 0;
    s_ol.irq_ratelimit = rate_limit;
    s_ol.irq_callcount = 0;
    s_ol.irq_suppressed = 0;
    return s_ol.irq_suppress;
}

void overlay_loader_get_ci_skip_diag(uint64_t* skip_unit, uint64_t* skip_suppressed, uint64_t* skip_none,
                                     uint64_t* skip_status, uint64_t* skip_delivery, uint64_t* entered) {
    if (skip_unit) *skip_unit = s_ol.ci_skip_unit;
    if (skip_suppressed) *skip_suppressed = s_ol.ci_skip_supp;
    if (skip_none) *skip_none = s_ol.ci_skip_none;
    if (skip_status) *skip_status = s_ol.ci_skip_sr;
    if (skip_delivery) *skip_delivery = s_ol.ci_skip_deliv;
    if (entered) *entered = s_ol.ci_enter;
}
