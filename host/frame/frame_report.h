// The periodic frame report (PSX_FRAME_REPORT_MS): frame rate, busy shares of
// the emulation and render threads, dynamic resolution.
#pragma once

#include <cstdint>

// Counter ticks the host frame spent waiting in its pacer (the frame report's
// idle share).
extern uint64_t g_frame_report_wait_ticks;
// Once per host frame: with a positive PSX_FRAME_REPORT_MS, one line on
// standard output per interval (frame rate, busy shares of the emulation and
// render threads, dynamic resolution).
void frame_report_tick();

// Everything back to program start.
void frame_report_reset();
