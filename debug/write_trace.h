// The guest write traces: the store hook, its four rings (write-trace,
// boot, transition, all-writes), the frame fingerprint and the range tables.
#pragma once

#include <cstddef>
#include <cstdint>

struct WriteTraceRange {
    uint32_t lo, hi;  // [lo, hi), guest physical
};

struct WtraceEntry {
    uint64_t seq;
    uint32_t addr, old_value, new_value, ra, func, pc, cpu_pc, sp, v0, v1, a0, a1, a2, a3, t0, t1;
    uint32_t s[6];
    uint32_t frame;
    uint8_t width;
    int8_t dma_ch;
};

struct WtraceTransEntry {
    uint64_t seq;
    uint32_t addr, old_value, new_value, pc, func, ra, sp, s0, s1, s2, s3, stk20, stk40, frame;
    uint8_t width;
};

struct WtraceAllEntry {
    uint64_t seq;
    uint32_t addr, new_value, pc, ra, frame;
    uint8_t width;
};

// Allocates the rings and installs the default ranges (once per process);
// aborts the process when the rings cannot be had.
void write_trace_init();
// Tests: the default tables again (switches read anew) and empty rings.
void write_trace_reset_for_test();
// I/O register writes feed the fingerprint words mmio and mc; accesses while
// movies keep the traces quiet count in qc.
void write_trace_fingerprint_mmio(uint32_t addr, uint32_t value);
void write_trace_fingerprint_quiet();
// Nine words: wr, pc, wc, ws, mmio, mc, sp, sc, qc.
const uint64_t* write_trace_fingerprint();
// The nine words as they stood at start.
void write_trace_fingerprint_reset();

// For the freeze dumps: ring, capacity and total (null ring when absent).
const WtraceEntry* write_trace_ring(uint64_t* total, uint64_t* capacity);
const WtraceAllEntry* write_trace_all_ring(uint64_t* total, uint64_t* capacity);
