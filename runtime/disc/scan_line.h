// sscanf for the fixed shapes of disc description lines (cue sheets, CHD
// track metadata), with numbers that saturate.
#pragma once

namespace TamarindV4 {

// Reads `text` as sscanf would read it with `shape`, which may hold blanks
// (any run of white space, none included), literal characters, %d (int*)
// and %Ns (char* of N + 1 bytes, N at least 1). Answers the number of
// fields stored. A number past an int's range gives INT_MIN or INT_MAX:
// sscanf's %d wraps it, so "TRACK 4294967298" read as track 2.
int scan_line(const char* text, const char* shape, ...);

}  // namespace TamarindV4
