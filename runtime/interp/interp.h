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
/* Straight-line running: interp_run_straight executes instruction after instruction
 * from pc, each with exactly the steps exec_one_fetched takes (the word
 * fetched from RAM as fetch_word reads it), and counts each in
 * g_dirty_ram_insns_run and flow->insns. It returns with *last naming the
 * instruction it stopped at:
 *   INTERP_RAN          it ran; res and next as exec_one_fetched gives them.
 *                       That is a control transfer, a write of Status or
 *                       Cause, or (with checks set) a sequential instruction
 *                       whose successor the caller must test first;
 *   INTERP_NOT_RUN      it was not run: a system call or breakpoint word
 *                       (the caller runs those one at a time) or the limit;
 *   INTERP_UNSUPPORTED  it is not supported (g_unsupported_seen set), not
 *                       counted.
 * With checks set, a successor is the caller's to test when it is stop_pc,
 * in the kernel's low 64 KiB, a game function entry (while in_text is set),
 * or on a page other than the one last tested dirty that is not dirty and
 * lies outside the game's text or at a function entry. Otherwise the
 * caller's tests would all let the run go on: the page tested is noted in
 * page and page_dirty as the caller notes it. */
typedef struct InterpFlow {
    uint64_t insns;
    uint64_t limit; /* nothing runs once insns reaches it */
    uint32_t checks;
    uint32_t stop_pc; /* 0: none */
    uint32_t in_text;
    uint32_t page; /* physical page number */
    uint32_t page_dirty;
} InterpFlow;

typedef struct InterpLast {
    uint32_t pc, word, next;
    int res;
} InterpLast;

enum { INTERP_RAN = 0, INTERP_NOT_RUN = 1, INTERP_UNSUPPORTED = 2 };

int interp_run_straight(CPUState* ctx, uint32_t pc, InterpFlow* flow, InterpLast* last);

/* Executes the RAM word at pc as a branch delay slot. */
int exec_delay_slot(CPUState* ctx, uint32_t pc);
/* The base (highest address) of the host stack the frame at here lives on:
 * the thread's own stack, or a fiber's as far as seen. */
uintptr_t interp_host_stack_base(uintptr_t here);
/* The mixed-stack limit in KiB from its setting's text: 700 when unset or
 * empty, at least 64. */
uint32_t interp_mixed_stack_kb_parse(const char* text);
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
