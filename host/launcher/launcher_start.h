// The launcher step of the start sequence: the launcher run built from the
// start state, and its play result (BIOS, disc, disc number, gamepads and the
// settings chosen) carried back into it.
#pragma once

#include "host/launcher/launcher_run.h"
#include "host/startup/start_state.h"

// The launcher's view of the start so far; the settings snapshot is
// settings.toml with the start's values where it is silent.
LauncherRun launcher_run_from_start(StartState& st, const char* argv0);
// Takes launcher_run's answer rc: after a play result the run's choices go
// into the start and its settings are applied again. Answers rc.
int launcher_result_to_start(StartState& st, const LauncherRun& run, int rc, const char* argv0);
// The launcher's disc checks judge by the start's required disc and roster:
// for the launcher window and for the one-shot disc check alike.
void install_launcher_hooks();
// Installs the launcher's disc hooks, then runs the launcher when wanted.
// Answers -1 to go on, else the process exit status.
int launcher_step(StartState& st, const char* argv0);
