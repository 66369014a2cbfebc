// The guest thread trace (thread switches with the live and the target's
// saved registers) and the restore trace (escapes through saved contexts and
// exception returns): 65,536 records each, slot = sequence modulo capacity.
// The dispatch road's hooks (debug/dispatch_diag.h) record nothing into them,
// so the running program's rings stay empty.
#pragma once

#include <cstdint>

constexpr uint64_t kThreadTraceCapacity = 65536;
constexpr uint64_t kRestoreTraceCapacity = 65536;

struct ThreadTraceRecord {
    uint64_t seq;
    uint32_t kind;
    uint32_t current_tcb, target_tcb, current_state, target_state, current_ptr, target_pc, func, store_pc;
    uint32_t ra, sp, a0, a1, a2, a3, s0, s1, s2, s3, sr, epc;
    uint32_t saved_a0, saved_a1, saved_a2, saved_a3, saved_s0, saved_s1, saved_s2, saved_s3, saved_sp, saved_ra,
        saved_pc, saved_sr;
    uint32_t task_ptr, task_state, task_mode, task_submode;
    uint32_t istat, imask, frame;
    uint8_t in_exc;
};

struct RestoreTraceRecord {
    uint64_t seq;
    uint32_t kind;
    uint32_t jmp, target, cpu_pc, func, store_pc, byte_seq, ra, sp, v0, v1, a0, a1, a2, a3, s0, s1, sr, epc, istat,
        imask, frame;
    uint8_t in_exc;
};

// The ring and its running total.
const ThreadTraceRecord* thread_trace_ring(uint64_t* total);
const RestoreTraceRecord* restore_trace_ring(uint64_t* total);
void thread_trace_clear();
void restore_trace_clear();
// Stores a record as the next one (its seq is the ring's total), so that the
// readers' selection and formatting can be checked on a filled ring.
void thread_trace_append_for_test(const ThreadTraceRecord& record);
void restore_trace_append_for_test(const RestoreTraceRecord& record);
const char* thread_kind_name(uint32_t kind);
const char* restore_kind_name(uint32_t kind);
