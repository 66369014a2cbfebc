// The OpenXR readiness receipt: a launcher that starts the program for a
// headset names a new file in PSX_OPENXR_READY_FILE and is told there, once,
// when the picture really reaches the headset (after the start-up load of
// PSX_LOAD_SLOT, when one was asked for), or that the load failed. Emulation
// thread only.
#pragma once

#include <cstdint>

#include "runtime/gpu/gl/openxr_stats.h"

extern "C" {

// Game executions started; each new one gets a receipt of its own.
extern uint64_t g_openxr_ready_execution_generation;

// What became of PSX_LOAD_SLOT at start-up: name null when the load was
// staged, else why not ("state_load_request_invalid", ...).
void openxr_ready_record_load_request(int slot, const char* name);
// Once per host frame with the host frame count.
void openxr_ready_report_tick(uint64_t frame);

}  // extern "C"

// A game execution starts (before its start-up load is staged).
void openxr_ready_note_execution_start();
// PSX_LOAD_SLOT's text as a slot: a whole decimal number 0..11 (leading
// blanks and a sign allowed), else -1.
int openxr_ready_parse_slot(const char* text);

// Test seams: where the statistics, the savestate status and the time come
// from (null: psx_openxr_stats, savestate_get_status, SDL's ticks), the
// request counter as if that many requests had been recorded, and back to
// the state before the first tick.
struct PsxSavestateStatus;
void openxr_ready_set_stats_reader(void (*reader)(PsxOpenxrStats*));
void openxr_ready_set_status_reader(void (*reader)(PsxSavestateStatus*));
void openxr_ready_set_clock_for_test(uint64_t (*now)());
void openxr_ready_set_request_counter_for_test(uint64_t counter);
void openxr_ready_reset_for_test();
