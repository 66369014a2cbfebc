/* The MIPS R3000A interpreter: runs guest code one instruction at a time on
 * the shared CPUState, with an explicit load delay slot, the same memory
 * helpers, cycle charges and coprocessor calls as translated code, and calls
 * that run the callee natively whenever native code exists. */
#ifndef TAMARIND_RUNTIME_INTERP_INTERP_H
#define TAMARIND_RUNTIME_INTERP_INTERP_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Unsupported-instruction record, set by the interpreter and read and
 * cleared by its drivers. */
extern uint32_t g_unsupported_seen;
extern const char* g_unsupported_reason;
extern uint32_t g_unsupported_insn;
extern uint32_t g_unsupported_pc;

/* One bit per executed RAM word (8 MiB window); the page bits are code
 * validity's (g_dirty_ram_exec_page_bitmap). */
extern uint8_t g_dirty_ram_exec_pc_bitmap[0x800000 / 32];

/* Nested entries from interpreted into compiled code. */
extern uint32_t g_mixed_depth;

/* Executes insn located at pc. 0: sequential, continue at *next. 1: control
 * transfer, continue at ctx->pc (0 = back to the dispatcher's caller). An
 * unsupported instruction returns 1 with g_unsupported_seen set. */
int exec_one_fetched(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t* next);
/* Executes the RAM word at pc as a branch delay slot. */
int exec_delay_slot(CPUState* ctx, uint32_t pc);
/* The base (highest address) of the host stack the frame at here lives on:
 * the thread's own stack, or a fiber's as far as seen. */
uintptr_t interp_host_stack_base(uintptr_t here);
/* Runs the compiled game function at target; 0 when there is none. */
int interp_enter_compiled(CPUState* ctx, uint32_t target);

/* The load delay slot. The record is: rt, value, age, armed, old, next, seq. */
typedef struct InterpLoadDelayRecord {
    uint32_t rt, value, age, armed, old, next, seq;
} InterpLoadDelayRecord;

uint64_t dirty_ram_ld_delay_begin(CPUState* ctx, uint32_t pc, uint32_t insn);
void dirty_ram_ld_delay_end(CPUState* ctx, uint64_t token, uint32_t insn);
void dirty_ram_ld_delay_stage(uint32_t* gpr, uint32_t rt, uint32_t value, uint32_t next_pc);
void dirty_ram_ld_delay_flush(CPUState* ctx);
void dirty_ram_ld_delay_discard(void);
void dirty_ram_ld_delay_save(InterpLoadDelayRecord* record);
void dirty_ram_ld_delay_restore(const InterpLoadDelayRecord* record);
void dirty_ram_ld_delay_restore_from_state(const InterpLoadDelayRecord* record);
/* 1 while a loaded value waits in the slot. */
int dirty_ram_ld_delay_pending(void);

/* Helpers of the call path. */
int psx_call_contract(CPUState* ctx, uint32_t return_pc, uint32_t sp);
int dispatch_nonlocal_call(CPUState* ctx, uint32_t target, uint32_t return_pc, uint32_t* next);
int is_local_dirty_target(uint32_t target);
uint32_t fetch_word(uint32_t pc);
int dirty_ram_word_looks_decodable(uint32_t word);

/* Exit code of the last non-local call (11 bail, 12 redirected, 13 returned). */
extern uint32_t g_nl_exit_code;

/* The interpreter's and the dirty-code dispatch's state back to program
 * start. */
void interp_reset(void);
void dirty_dispatch_reset(void);

#ifdef __cplusplus
}
#endif

#endif
