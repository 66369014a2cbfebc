/* Precise slices: translated code charges a whole basic block at once and
 * tests interrupts only at guest calls, so a long block can run past the
 * moment an interrupt or a device event was due. With slices on, a block
 * near such a moment is run by the interpreter one instruction at a time,
 * interrupts polled between instructions, until execution reaches a place
 * where native dispatch can take over again. */
#include <stdlib.h>
#include <string.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/switches.h"
#include "runtime/interp/interp_internal.h"

uint32_t g_psx_precise_slice;
uint32_t g_precise_mode;

uint64_t g_slice_fired, g_slice_irq_taken;
uint32_t g_slice_entry_deliverable, g_slice_last_block, g_slice_last_first_pc, g_slice_last_first_insn,
    g_slice_last_committed, g_slice_last_istat, g_slice_last_imask, g_slice_last_sr, g_slice_exit_pc,
    g_slice_exit_reason, g_slice_exit_iter, g_slice_exit_want, g_slice_exit_dispatchable, g_slice_exit_dirty,
    g_slice_exit_in_text;

static int s_settings_read;
static int s_always;
static uint32_t s_margin;

enum { SLICE_ITER_LIMIT = 200000 };

const char* psx_precise_slice_init_from_env(void) {
    const char* v = psx_switch(PSX_SW_PRECISE_SLICE);
    g_psx_precise_slice = v && v[0] == '1';
    return v;
}

static void read_settings(void) {
    s_settings_read = 1;
    const char* v = psx_switch(PSX_SW_PRECISE_ALWAYS);
    s_always = v && v[0] == '1';
    v = psx_switch(PSX_SW_PRECISE_MARGIN);
    long m = (v && *v) ? strtol(v, NULL, 10) : 0;
    s_margin = m > 0 ? (uint32_t)(m > 0xFFFFFFFFL ? 0xFFFFFFFFL : m) : 0;
}

static int irq_pending(const CPUState* ctx) {
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    return ((i_stat & i_mask) || (sr & ctx->cop0[PSX_COP0_CAUSE] & 0x300u)) && !psx_get_in_exception();
}

static int irq_deliverable(const CPUState* ctx) {
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    return irq_pending(ctx) && (sr & 1u) && ((sr & 0x400u) || (sr & ctx->cop0[PSX_COP0_CAUSE] & 0x300u));
}

/* Where native dispatch may take over. */
static int dispatchable(uint32_t pc) {
    return !psx_game_address_in_text(pc) || dirty_ram_is_dirty(pc) || psx_game_is_function_entry(pc);
}

/* Takes a deliverable interrupt with resume as the interrupted PC; returns
 * the PC to go on at. */
static uint32_t take_interrupt(CPUState* ctx, uint32_t resume, int count_async) {
    ctx->pc = resume;
    g_slice_last_istat = i_stat;
    g_slice_last_imask = i_mask;
    g_slice_last_sr = ctx->cop0[PSX_COP0_SR];
    g_slice_last_committed = resume;
    uint32_t saved_resume = g_dirty_safe_resume_pc, saved_site = g_cosim_dirty_pump_site;
    g_dirty_safe_resume_pc = resume;
    g_cosim_dirty_pump_site = DIRTY_PUMP_PRECISE;
    dirty_ram_note_pump();
    psx_check_interrupts(ctx);
    g_dirty_safe_resume_pc = saved_resume;
    g_cosim_dirty_pump_site = saved_site;
    g_slice_irq_taken++;
    if (ctx->pc == 0) {
        if (count_async) g_async_rfe_fire_count++;
        return resume;
    }
    return ctx->pc;
}

static int run_slice(CPUState* ctx, uint32_t block_pc, int deliverable) {
    g_slice_fired++;
    g_slice_entry_deliverable = (uint32_t)deliverable;
    ctx->pc = block_pc;
    const uint32_t saved_mode = g_precise_mode, saved_active = g_dirty_interp_active, saved_phase = g_exec_phase;
    g_precise_mode = g_dirty_interp_active = g_exec_phase = 1;
    g_slice_last_block = block_pc;
    g_slice_last_first_pc = block_pc;
    g_slice_last_first_insn = fetch_word(block_pc);
    g_slice_exit_pc = block_pc;
    g_slice_exit_reason = 0;
    g_slice_exit_iter = 0;
    g_slice_exit_dispatchable = 0;
    g_slice_exit_dirty = (uint32_t)dirty_ram_is_dirty(block_pc);
    g_slice_exit_in_text = (uint32_t)psx_game_address_in_text(block_pc);

    uint32_t pc = block_pc, iter = 0, reason = 0, want = 0;
    int taken = 0;
    while (!reason) {
        if (!taken && irq_deliverable(ctx)) {
            pc = take_interrupt(ctx, pc, 1);
            taken = 1;
            if (dispatchable(pc)) {
                reason = 1;
                want = 1;
                break;
            }
            if (++iter >= SLICE_ITER_LIMIT) break;
        }
        uint32_t word = fetch_word(pc), next;
        int transfer = exec_one_fetched(ctx, pc, word, &next);
        g_dirty_ram_insns_run++;
        if (g_unsupported_seen) {
            g_unsupported_seen = 0;
            reason = 2;
            break;
        }
        uint32_t npc = transfer ? ctx->pc : next;
        int test_position = transfer;
        if (taken) {
            ctx->pc = npc;
            test_position = 1;
        } else if (irq_deliverable(ctx)) {
            npc = take_interrupt(ctx, npc, 0);
            taken = 1;
            test_position = 1;
        } else {
            ctx->pc = npc;
        }
        pc = npc;
        if (g_psx_call_bail) {
            reason = 3;
            break;
        }
        if (test_position && dispatchable(pc)) {
            reason = 1;
            want = 1;
            break;
        }
        if (++iter >= SLICE_ITER_LIMIT) break;
    }
    if (!reason) {
        reason = 4;
        iter = SLICE_ITER_LIMIT;
    }
    ctx->pc = pc;
    g_slice_exit_pc = pc;
    g_slice_exit_reason = reason;
    g_slice_exit_iter = iter;
    g_slice_exit_want = want;
    g_slice_exit_dirty = (uint32_t)dirty_ram_is_dirty(pc);
    g_slice_exit_in_text = (uint32_t)psx_game_address_in_text(pc);
    g_slice_exit_dispatchable = (!g_slice_exit_in_text || g_slice_exit_dirty) ? 1u
                                                                               : (uint32_t)psx_game_is_function_entry(pc);
    g_precise_mode = saved_mode;
    g_dirty_interp_active = saved_active;
    g_exec_phase = saved_phase;
    return 1;
}

int psx_slice_block_impl(CPUState* ctx, uint32_t block_pc, uint32_t block_cycles, int force) {
    if (!g_psx_precise_slice || g_precise_mode || psx_get_in_exception()) return 0;
    if (!s_settings_read) read_settings();
    uint32_t c = cycles_to_next_event();
    uint32_t d = block_cycles + s_margin;
    int overflow = d < block_cycles;
    int deliverable = irq_deliverable(ctx);
    if (!deliverable && !force && !s_always && d < c && !overflow) return 0;
    return run_slice(ctx, block_pc, deliverable);
}

void psx_precise_reset(void) {
    g_psx_precise_slice = 0;
    g_precise_mode = 0;
    g_slice_fired = g_slice_irq_taken = 0;
    g_slice_entry_deliverable = g_slice_last_block = g_slice_last_first_pc = g_slice_last_first_insn = 0;
    g_slice_last_committed = g_slice_last_istat = g_slice_last_imask = g_slice_last_sr = 0;
    g_slice_exit_pc = g_slice_exit_reason = g_slice_exit_iter = g_slice_exit_want = 0;
    g_slice_exit_dispatchable = g_slice_exit_dirty = g_slice_exit_in_text = 0;
    s_settings_read = 0;
    s_always = 0;
    s_margin = 0;
}
