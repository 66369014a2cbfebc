// The interpreter miss report: where guest code ran in the interpreter and
// why, before and after the game's entry, as JSON embedded in the run report.
// Built with bounded appends only (the run report is written from crash
// handlers too).
#pragma once

#include "debug/safe_text.h"
#include "runtime/interp/dirty_dispatch.h"

#include <cstdint>

// What the report is written from; the run report fills it from the text
// guard, the interpreter's counters, its per-address table and the overlay
// loader's miss counts.
struct PsxInterpReportInput {
    uint32_t guard_armed;
    uint32_t guard_lo, guard_hi;
    uint64_t native_blocked;
    uint32_t diverged_pages;
    uint64_t exact_mismatches;
    // The last mismatch: range, length, address, live byte, image byte.
    uint32_t last_mismatch[5];
    uint32_t kernel_end, text_lo, text_hi;
    // Blocks run, instructions run, aborts, guard yields, native hand-offs.
    uint64_t totals[5];
    const DirtyPcEntry* table;
    uint32_t table_size;
    // The loader's miss counts now: above the kernel, then the kernel.
    uint64_t misses[20];
    DirtyPreloadRecord preload;
};

// The report object (the value of "interp_detail") into buf: its length, or
// -1 with an empty text when it does not fit whole; -1 without writing
// anything when size is not positive or an argument is null.
int psx_interp_report_json(char* buf, int size, const PsxInterpReportInput* rec);
// Appends the report of the running program to t; nothing when it does not
// fit whole.
void interp_report_append(SafeText& t);
const char* psx_interp_miss_reason_name(uint32_t code);
// total - at_entry once the game has started (started non-zero) and the total has not fallen
// below it, else 0.
uint64_t psx_interp_after_entry(uint64_t total, uint64_t at_entry, int started);
// Splits the overlay loader's interpreted dispatches at the game's entry:
// before it (the loader's miss counts then), and after. Before the entry
// all of them count as preload.
void interp_report_dispatch_split(uint64_t interpreted, uint64_t* preload, uint64_t* after);
