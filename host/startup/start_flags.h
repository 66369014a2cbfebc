// Process-wide start flags: the window-less modes set by the command line
// and the environment, the interactive flag that decides whether dialogs may
// be shown, and the standalone presentation switch.
#pragma once

extern int g_headless;         // no window at all
extern int g_headless_opengl;  // headless, but with an OpenGL context
extern int g_hidden_window;    // a window exists but is never shown
extern bool s_start_interactive;
// Set once the program's own command line is read: a start of the program,
// which shows its refusals in a window unless it has none to show.
extern bool s_program_start;
extern bool g_standalone;
