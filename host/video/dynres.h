// Dynamic resolution control: the host side around the presentation's two
// controllers (main thread, render thread). Sets them up from the video
// settings, measures each host frame (work only: pacing waits, swaps and
// level steps are left out), holds the controller through moments whose
// measurements must not count, feeds it, steps the renderer to the level it
// answers, writes the optional CSV trace (PSX_DYNRES_TRACE) and reports its
// state to the debug server. Emulation thread only; idle without OpenGL.
#pragma once

#include <cstdint>

// Whether the environment (else the settings) asks for dynamic resolution.
bool dynres_requested();
void dynres_setup();
void dynres_tick();
void dynres_apply_level(int level);
void psx_dynres_summary(int* enabled, int* level, int* floor, int* ceiling);
int psx_dynres_force(int level);
void psx_dynres_status_json(char* buf, int size);

// The main-thread controller's load value (share of the frame period worked).
double dynres_load();
// The running flag (the controllers run).
bool dynres_enabled();
void dynres_set_enabled(bool on);
// The host frame adds the counter ticks it spent in the pacer while enabled.
void dynres_add_pacing_wait(uint64_t ticks);
// The counter ticks added so far.
uint64_t dynres_pacing_wait_ticks();
// A state load or a menu asks the next tick to hold for that long (seconds).
void dynres_request_load_hold(double seconds);
// The reason holding the controller now ("" when none).
const char* dynres_hold_text();
