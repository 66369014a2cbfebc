/* The load/store shadow: every guest bus access of a stretch of native code
 * is recorded, then the interpreter runs the same code from the same
 * registers fed the recorded reads, and its writes are compared with the
 * recorded ones. Used by the overlay shadow diff (record and replay driven
 * from outside) and by the function and block locksteps the debug server
 * arms. The bus hooks and mode words are in dynamic_hooks.h. */
#ifndef TAMARIND_DYNAMIC_LS_SHADOW_H
#define TAMARIND_DYNAMIC_LS_SHADOW_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dynamic/dynamic_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { LS_TRACE_CAP = 65536 };

void ls_suppress_begin(void);
void ls_suppress_end(void);

/* Outside record and replay. */
int ls_shadow_record_begin(void);
int ls_shadow_record_end(uint32_t* count, uint32_t* saw_exception);
int ls_shadow_replay_begin(void);
int ls_shadow_replay_end(uint32_t* position, uint32_t* kind, uint32_t* pc, uint32_t* address, uint32_t* interp_value,
                         uint32_t* recorded_value);
void ls_shadow_abort(void);
/* The guest PC of the instruction being replayed (for mismatch reports). */
void ls_set_current_pc(uint32_t pc);

/* Locksteps. */
void ls_set_window(uint32_t lo, uint32_t hi);
void ls_set_record_only(uint32_t on);
void ls_func_set_window(uint32_t lo, uint32_t hi);
void ls_func_set_record_only(uint32_t on);
void ls_func_enter(uint32_t entry, CPUState* ctx);
void ls_func_exit(uint32_t entry, CPUState* ctx, int ran);
void ls_at_leader(uint32_t pc, CPUState* ctx);
void lsf_replay_and_compare(CPUState* after, uint32_t frame, uint32_t entry);
int ls_get_func_json(char* buf, int size);
int ls_get_diverge_json(char* buf, int size);

/* Bit 2: a lockstep wants block-leader callbacks. */
extern uint32_t g_psx_debug_block_interest;

/* Everything here back to program start. */
void ls_shadow_reset(void);

#ifdef __cplusplus
}
#endif

#endif
