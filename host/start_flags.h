// Process-wide window-less mode flags set by the command line and the
// environment at start.
#pragma once

extern int g_headless;
extern int g_hidden_window;
