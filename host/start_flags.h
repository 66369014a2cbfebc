// Process-wide start flags: the window-less modes set by the command line
// and the environment, the interactive flag that decides whether dialogs may
// be shown, and the standalone presentation switch.
#pragma once

#include "runtime/core/switches.h"

extern int g_headless;         // no window at all
extern int g_headless_opengl;  // headless, but with an OpenGL context
extern int g_hidden_window;    // a window exists but is never shown
extern bool s_start_interactive;
extern bool g_standalone;

// A switch of the start-up counts as on when it is set, not empty and does
// not begin with "0".
bool env_switch_on(PsxSwitchId id);
