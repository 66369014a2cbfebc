// The debug server's function entry/exit trace: two rings of 262,144
// records that exist once the server listens, an address filter, and the
// counters its commands report. No hook of the program records into it
// today; a recorder appends through fn_trace_record_entry/_exit.
#pragma once

#include <cstdint>

struct FnEntryRecord {
    uint64_t seq, exit_seq;
    uint32_t func, ra, a0, a1, a2, a3, t1, s0, s1, s2, s3, depth, frame;
};

struct FnExitRecord {
    uint64_t seq, entry_seq;
    uint32_t func, v0, v1, depth, frame;
};

constexpr uint64_t kFnTraceCapacity = 262144;

// Allocates both rings zeroed (once per process; a later call keeps them),
// resets the counters, and sets the filter from PSX_FN_FILTER (off with
// the window 0..0xFFFFFFFF otherwise). Run when the server listens.
void fn_trace_alloc();
// Append a record (its seq is assigned here); nothing when the rings do not
// exist.
void fn_trace_record_entry(const FnEntryRecord& entry);
void fn_trace_record_exit(const FnExitRecord& exit);
// The ring and its total (null ring when absent), for the freeze dumps.
const FnEntryRecord* fn_trace_entries(uint64_t* total);

// The table of dispatch addresses dispatch_check probes (4,096 slots,
// linear probing from (addr >> 2) mod 4096); nothing adds to it today.
void dispatch_unique_add(uint32_t addr);
