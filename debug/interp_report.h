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
