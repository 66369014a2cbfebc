// The parity trace's configuration (the start-up switches set it; tests set
// it directly). Recording is debug/dispatch_diag.h's parity_trace_record and
// parity_trace_note_write.
#pragma once

#include <cstddef>
#include <cstdint>

// One event of the trace: the event, the current thread, the followed
// thread's saved exception PC and state word, and each watched word with its
// last writer (PC, guest cycle, frame, thread current at that write).
struct ParityRecord {
    uint64_t seq;
    uint32_t frame, kind;
    uint64_t cycle;
    uint32_t cur_tcb, pc, ra, sp, epc, state, target;
    uint32_t w[6], wwpc[6];
    uint64_t wwcy[6];
    uint32_t wwf[6], wwt[6];
};

// The ring's capacity in records.
constexpr uint32_t kParityRing = 131072;

void parity_trace_config(uint32_t tcb, uint32_t trigger, int32_t epc_off, int32_t state_off, const uint32_t* watch,
                         int count);
void parity_trace_arm(int on);
void parity_trace_reset();
void parity_trace_arm_from_switches();
// Tests: the ring's allocator (null puts calloc back); disarms and drops the ring.
void parity_trace_set_calloc_for_test(void* (*fn)(size_t, size_t));
int parity_trace_is_frozen();
// Records ever written (the ring keeps the newest kParityRing).
uint64_t parity_trace_total();
// Copies the newest min(count, total, ring capacity) records, oldest first;
// answers how many.
uint32_t parity_trace_get(ParityRecord* out, uint32_t count);
// "dispatch", "changethread", "rfe", "yield", "save", "restore", "trigger";
// "?" for any other kind.
const char* parity_kind_str(uint32_t kind);
