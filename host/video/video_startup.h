// The start-up's video options, after the GPU exists: the settled internal
// resolution and supersampling with their environment overrides, the scale
// handed to the renderer backend, the look, the texture filter, the
// precision (PGXP) switches, the renderer switches the environment sets, the
// display aspect and the summary lines. No option refuses the start: one
// that is not understood keeps its value and says so.
#pragma once

// Steps after gpu_init; netplay tells whether this session is a match.
void video_startup_options(bool netplay);

// A PSX_SUPERSAMPLE text in thousandths ("1.5" 1500, "2x" 2000): an integer
// part of at most 100, up to three counted fraction digits, an optional "x";
// only 1000..4000 is accepted. False leaves *milli alone.
bool video_startup_parse_supersample(const char* text, int* milli);
