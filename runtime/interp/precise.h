/* Precise slices: the decision translated game code asks at every block,
 * start-up and the diagnostics of the last slice. */
#ifndef TAMARIND_RUNTIME_INTERP_PRECISE_H
#define TAMARIND_RUNTIME_INTERP_PRECISE_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_psx_precise_slice; /* precise slicing is on */

/* 1 when the block at block_pc (about to charge block_cycles) was run by the
 * interpreter instead; ctx->pc then holds where execution continues. */
int psx_slice_block_impl(CPUState* ctx, uint32_t block_pc, uint32_t block_cycles, int force);

/* Reads PSX_PRECISE_SLICE; returns its text (null when unset). */
const char* psx_precise_slice_init_from_env(void);

extern uint64_t g_slice_fired, g_slice_irq_taken;
extern uint32_t g_slice_entry_deliverable, g_slice_last_block, g_slice_last_first_pc, g_slice_last_first_insn,
    g_slice_last_committed, g_slice_last_istat, g_slice_last_imask, g_slice_last_sr, g_slice_exit_pc,
    g_slice_exit_reason, g_slice_exit_iter, g_slice_exit_want, g_slice_exit_dispatchable, g_slice_exit_dirty,
    g_slice_exit_in_text;

/* Everything here back to program start. */
void psx_precise_reset(void);

#ifdef __cplusplus
}
#endif

#endif
