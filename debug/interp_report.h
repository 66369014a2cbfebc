// The interpreter miss report: where guest code ran in the interpreter and
// why, before and after the game's entry, as JSON embedded in the run report.
// Built with bounded appends only (the run report is written from crash
// handlers too).
#pragma once

#include "debug/safe_text.h"

// Appends the report object (the value of "interp_detail") to t; nothing
// when it does not fit whole.
void interp_report_append(SafeText& t);
const char* psx_interp_miss_reason_name(uint32_t code);
// total - at_entry once the game has started and the total has not fallen
// below it, else 0.
uint64_t psx_interp_after_entry(uint64_t total, uint64_t at_entry, bool started);
// Splits the overlay loader's interpreted dispatches at the game's entry:
// before it (the loader's miss counts then), and after. Before the entry
// all of them count as preload.
void interp_report_dispatch_split(uint64_t interpreted, uint64_t* preload, uint64_t* after);
