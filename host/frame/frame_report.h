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

// Runtime performance diagnostics (PSX_RUNTIME_PERF_DIAG): the host frame's
// sections timed into accumulators, a runtime cadence report every
// PSX_RUNTIME_PERF_DIAG_MS and a one-shot benchmark window
// (PSX_BENCH_WINDOW "start:end") that writes one [BENCH] line.
struct RuntimePerfSnapshot {
    uint64_t now = 0, frames = 0;
    uint64_t guest = 0, pacer = 0, present = 0, autocapture = 0, provider = 0;
    uint64_t dirty_insns = 0, dirty_dispatches = 0;
    uint64_t overlay_native = 0, overlay_interp = 0;
    uint32_t overlay_loads = 0, overlay_invalidations = 0, overlay_unregistered = 0;
    uint64_t overlay_stale = 0;
    uint32_t overlay_revalidations = 0;
    uint32_t hot_owner = 0;
    uint64_t hot_activations = 0;
    uint64_t shadow_runs = 0, shadow_divergences = 0;
    uint32_t first_divergence = 0;
    uint32_t capture_triggers = 0;
    uint64_t capture_last_dispatch_delta = 0;
    int capture_overlays = 0;
};

struct RuntimePerf {
    uint8_t initialised = 0, enabled = 0;
    uint32_t interval_ms = 5000;
    uint64_t frequency = 1;
    uint64_t frame_end = 0;
    uint64_t guest_ticks = 0, pacer_ticks = 0, present_ticks = 0, autocapture_ticks = 0, provider_ticks = 0;
    uint8_t bench_configured = 0, bench_started = 0, bench_done = 0;
    uint64_t bench_start = 0, bench_end = 0;
    RuntimePerfSnapshot bench_base;
};
extern RuntimePerf g_runtime_perf;

// The switch texts as the set-up reads them: false (and the value left as it
// was) for text that does not parse whole or breaks the rules.
bool runtime_perf_parse_interval(const char* text, uint32_t* ms);
bool runtime_perf_parse_bench_window(const char* text, uint64_t* start, uint64_t* end);
// Reads the switches once (the first host frame).
void runtime_perf_setup();
void runtime_perf_snapshot(RuntimePerfSnapshot* out, uint64_t now);
// The counter for a section start (0 while the diagnostics are off), and the
// section's time added to an accumulator.
uint64_t runtime_perf_section_begin();
void runtime_perf_section_end(uint64_t start, uint64_t* accumulator);
// At the host frame body's start (guest time, benchmark window) and at its
// every exit.
void runtime_perf_frame_begin();
void runtime_perf_frame_end();
// Once per host frame: the runtime cadence report when its interval passed.
void runtime_perf_diag_tick();
void runtime_perf_reset();

// The display timing as a JSON fragment (no braces): video standard, guest,
// pacer and host rates, vsync and swap requests, fast forward and the sound
// processor's high-quality path; answers the characters written.
int psx_display_timing_json(char* buf, int size);
