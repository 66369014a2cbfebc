// The process entry: the one orchestrator of a run. It drives the start-up
// in its fixed order on the main thread, runs the guest, and ends every path
// (refusals included) with the fixed teardown.
#pragma once

extern int g_main_argc;
extern char** g_main_argv;
// The game.toml path in use; null when none.
extern const char* g_active_config_path;

// The whole run; answers the process exit status.
int tamarind_main(int argc, char** argv);
