// Process-wide start flags: the window-less modes set by the command line
// and the environment, the interactive flag that decides whether dialogs may
// be shown, and the standalone presentation switch.
#pragma once

extern int g_headless;         // no window at all
extern int g_headless_opengl;  // headless, but with an OpenGL context
extern int g_hidden_window;    // a window exists but is never shown
extern bool s_start_interactive;
extern bool g_standalone;
