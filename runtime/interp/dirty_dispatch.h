/* Dispatch fallback: runs guest code that has no valid native translation
 * (code loaded or changed in RAM at run time, the kernel's low RAM) through
 * the compiled game function after all, a mod hook, or the interpreter,
 * handing back to native code as soon as native code exists. */
#ifndef TAMARIND_RUNTIME_INTERP_DIRTY_DISPATCH_H
#define TAMARIND_RUNTIME_INTERP_DIRTY_DISPATCH_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/trace_context.h" /* g_exec_phase */
#include "runtime/dispatch/game_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Engine state. */
extern uint32_t g_precise_mode;        /* precise execution is in force for the current block */
extern uint32_t g_dirty_interp_active; /* 1 while this layer runs */
extern uint32_t g_dirty_interp_chain_target;
extern uint32_t g_dirty_safe_resume_pc;
extern uint32_t g_cosim_dirty_pump_site;

/* Interrupt pump sites. */
enum {
    DIRTY_PUMP_TRANSFER = 1,
    DIRTY_PUMP_STOP_PC = 2,
    DIRTY_PUMP_LEFT_DIRTY = 3,
    DIRTY_PUMP_GUARD = 4,
    DIRTY_PUMP_NATIVE_RETURN = 5,
    DIRTY_PUMP_EXIT = 6,
    DIRTY_PUMP_PRECISE = 7
};

/* Pc table: statistics per interpreter entry address. */
typedef struct DirtyPcEntry {
    uint32_t key; /* physical entry address; 0 = free */
    uint64_t dispatches;
    uint64_t instructions;
    uint64_t fresh_entries;
    uint32_t resident_crc;
    uint8_t resident_flag;
    uint32_t return_address;
} DirtyPcEntry;
enum { DIRTY_PC_TABLE_SIZE = 262144 };
extern DirtyPcEntry g_dirty_ram_pc_table[DIRTY_PC_TABLE_SIZE];

/* One bit per RAM word: addresses entered through this layer, overall and by
 * segment (KUSEG, KSEG0, KSEG1). */
extern uint8_t g_dirty_ram_dispatch_pc_bitmap[0x800000 / 32];
extern uint8_t g_dirty_ram_dispatch_seg_bitmap[3][0x800000 / 32];

extern uint64_t g_dirty_ram_insns_run;
extern uint64_t g_dirty_ram_blocks_run;
extern uint64_t g_dirty_ram_native_handoffs;
extern uint64_t g_dirty_ram_guard_yields;
extern uint64_t g_dirty_ram_aborts;
extern uint64_t g_dirty_window_dispatches;
extern uint64_t g_dirty_ram_unsupported_midblock;
extern uint64_t g_dirty_pump_count;
extern uint64_t g_dirty_pump_max_gap_insns;
extern uint64_t g_pczero_count;

extern const char* g_dirty_ram_last_unsupported_reason;
extern uint32_t g_dirty_ram_last_unsupported_insn;
extern uint32_t g_dirty_ram_last_unsupported_pc;
extern uint32_t g_dirty_ram_last_unsupported_insns;
extern uint32_t g_dirty_ram_last_unsupported_entry;
extern uint32_t g_dirty_ram_last_unsupported_entry_ra;
extern uint32_t g_dirty_ram_last_unsupported_entry_sp;

extern uint32_t g_pczero_latched, g_pczero_addr, g_pczero_ra, g_pczero_in_exc, g_pczero_dirty_safe;
extern uint64_t g_sentinel_reach_dirty;

/* Per-frame event counts at one site. */
typedef struct DirtySiteStats {
    struct {
        uint32_t frame;
        uint32_t count;
        uint64_t cycle;
    } history[32];
    uint64_t written;
    uint32_t count;
    uint32_t frame; /* 0xFFFFFFFF = none yet */
    uint32_t max_count;
} DirtySiteStats;
extern DirtySiteStats g_site_dd954, g_site_dd264, g_site_interp;
void dirty_site_count(DirtySiteStats* site);

/* Why the last run span failed. */
enum {
    DIRTY_SPAN_PC_ZERO = 1,
    DIRTY_SPAN_LEFT = 2,
    DIRTY_SPAN_BAIL = 3,
    DIRTY_SPAN_TOO_LONG = 4,
    DIRTY_SPAN_REFUSED = 5,
    DIRTY_SPAN_BAD_ARGS = 6,
    DIRTY_SPAN_CALL_RETURNED_ELSEWHERE = 7
};
typedef struct DirtySpanFailure {
    uint32_t reason;
    uint32_t pc;
    uint32_t lo;
    uint32_t hi;
    uint32_t ra;
    uint32_t call_return_pc;
    uint64_t instructions;
} DirtySpanFailure;

/* The interpreter preload record, closed at game entry: word 0 game started
 * (non-zero once closed), 1 the frame then, 2..3 the addresses per place
 * (kernel, game text, the rest) as three 32-bit counts, 4..6 hits and 7..9
 * entries per place, 10..14 the interpreter totals then (blocks, instructions,
 * aborts, guard yields, native hand-offs), 15..34 the overlay loader's two
 * miss-reason blocks then (above the kernel, the kernel). */
enum { DIRTY_PRELOAD_VALUES = 35, DIRTY_PRELOAD_TOTALS = 10, DIRTY_PRELOAD_MISSES = 15 };
typedef struct DirtyPreloadRecord {
    uint64_t v[DIRTY_PRELOAD_VALUES];
} DirtyPreloadRecord;

/* 1: handled, ctx->pc holds the next guest PC (0 = back to the dispatcher's
 * caller). 0: refused, nothing ran. stop_pc: the interpreter stops there. */
int dirty_ram_dispatch(CPUState* ctx, uint32_t target, uint32_t stop_pc);
/* What the game's tables say of a target for the dispatch: the row the
 * index gives it and whether it lies in the text. They change only with
 * the tables, so a caller that keeps its routes per table set may keep them
 * too and dispatch with them. */
typedef struct DirtyGameFacts {
    const PsxGameDispatchEntry* row;
    uint32_t in_text;
} DirtyGameFacts;
static inline DirtyGameFacts dirty_ram_game_facts(uint32_t target) {
    const DirtyGameFacts facts = {psx_game_row_indexed(target), (uint32_t)psx_game_text_holds(target)};
    return facts;
}
int dirty_ram_dispatch_routed(CPUState* ctx, uint32_t target, uint32_t stop_pc, const DirtyGameFacts* facts);
/* Interprets [lo, hi) from lo until control reaches hi; 1 on success. */
int dirty_ram_run_span(CPUState* ctx, uint32_t lo, uint32_t hi, uint64_t max_insns);
void dirty_ram_span_get(uint32_t* lo, uint32_t* hi);
void dirty_ram_span_set(uint32_t lo, uint32_t hi);
void dirty_ram_span_last_failure(DirtySpanFailure* out);
int dirty_ram_pump_boundary(CPUState* ctx, uint32_t pc, uint32_t site);
int dirty_ram_interp_is_active(void);
int psx_exec_phase(void);
void dirty_ram_pc_table_game_load(void);
DirtyPreloadRecord* dirty_ram_pc_table_preload(DirtyPreloadRecord* out);
/* Before the record is closed: the totals (5 words) and the two miss blocks
 * (20 words) at game entry; either may be null. */
void psx_interp_preload_counters(DirtyPreloadRecord* rec, const uint64_t totals[5], const uint64_t misses[20]);
/* Folds the table's live entries into the record by place (pc masked to
 * physical: below kernel_end the kernel, [text_lo, text_hi) the text, else
 * the rest), clears their counts and closes the record at frame. */
void psx_interp_preload_close(DirtyPcEntry* table, uint32_t count, uint32_t kernel_end, uint32_t text_lo,
                              uint32_t text_hi, uint64_t frame, DirtyPreloadRecord* rec);
/* The address count of a place (0..2) in the record. */
uint32_t psx_interp_preload_addresses(const DirtyPreloadRecord* rec, int place);
void dirty_ram_irq_ambient_resync_after_restore(void);
/* Notes the current instruction count as the last pump, for an engine that
 * pumps interrupts on its own (a precise slice). */
void dirty_ram_note_pump(void);
int dirty_ram_dispatch_game_direct(void);
/* The pc-table entry of a physical entry address; null when none. */
const DirtyPcEntry* dirty_ram_pc_table_find(uint32_t phys);
/* The recursion limit a PSX_RECURSION_LIMIT text gives (null = unset). */
uint32_t dirty_ram_recursion_limit_parse(const char* text);

#ifdef __cplusplus
}
#endif

#endif
