/* Execution probes: the boundary probe for guest calls that cross from
 * compiled overlay code back into the dispatcher, the call/return watch of
 * calls made by interpreted code, the site statistics of the dispatch
 * fallback as JSON, and the instruction-log marker. */
#ifndef TAMARIND_DYNAMIC_EXEC_PROBES_H
#define TAMARIND_DYNAMIC_EXEC_PROBES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { XPROBE_WATCH_CAP = 32, XPROBE_DETAIL = 16384, XPROBE_SUMMARY = 512, CALLRET_RING = 64 };

void dirty_ram_xprobe_call_note(CPUState* ctx, uint32_t target, uint32_t source, uint32_t site);
void dirty_ram_xprobe_arm(int frame_trip, int stk_kb, int warmup);
/* A trip switch's decimal value over `current` (kept when the text is null
 * or empty); past an int's range it stands at the range's end. */
int dirty_ram_xprobe_switch_int(const char* text, int current);
void dirty_ram_xprobe_watch_set(const char* list);
int dirty_ram_xprobe_watch_get(int i, uint32_t* out);
int dirty_ram_xprobe_watch_count(void);
int dirty_ram_xprobe_json(char* buf, int size);
int dirty_ram_re954_json(char* buf, int size);
void dirty_ram_log_marker(uint32_t a, uint32_t b, uint32_t code);

/* Call/return watch of interpreted JALRs inside [lo, hi). */
typedef struct CallRetRecord {
    uint64_t cycle;
    uint32_t frame, site, target, sp, ra, s0, s3;
    uint32_t exit_code, pc_after, ra_after, sp_after, s0_after, s3_after, result_after, bail, rfe_pending,
        escape_reason, in_exception;
    uint64_t static_hits, blocks, exceptions;
    uint32_t function;
} CallRetRecord;
extern uint32_t g_callret_lo, g_callret_hi;
extern uint64_t g_callret_seq;
extern CallRetRecord g_callret_ring[CALLRET_RING];
int callret_armed(void);
/* A watched call starts (after its delay slot); returns its record slot. */
int callret_begin(CPUState* ctx, uint32_t site, uint32_t target);
void callret_end(int slot, CPUState* ctx, uint32_t exit_code);

/* The interpreter's three one-record logs (the newest record and the count
 * of records ever written) of its last instruction, control transfer and
 * block entry. */
typedef struct InsnLogRecord {
    uint64_t seq;
    uint32_t pc, insn, next_pc, target, before_s0, after_s0, sp, ra, v0, v1, a0, a1, a2, a3, t0, t1, t2, at, k0, k1,
        current_tcb, task_ptr, task_mode, task_submode;
    uint32_t frame;
    uint8_t transferred;
} InsnLogRecord;
typedef struct FlowLogRecord {
    uint64_t seq;
    uint32_t pc, target, ra, a0, a1, a2, a3, sp, frame;
} FlowLogRecord;
typedef struct BlockLogRecord {
    uint64_t seq;
    uint32_t target, ra, a0, a1, a2, a3, t0, t1, t2, sp, frame;
} BlockLogRecord;
extern InsnLogRecord g_dirty_ram_insn_log;
extern uint64_t g_dirty_ram_insn_log_seq;
extern FlowLogRecord g_dirty_ram_flow_log;
extern uint64_t g_dirty_ram_flow_log_seq;
extern BlockLogRecord g_dirty_ram_block_log;
extern uint64_t g_dirty_ram_block_log_seq;

void exec_probes_reset(void);

#ifdef __cplusplus
}
#endif

#endif
