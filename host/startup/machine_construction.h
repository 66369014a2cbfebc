// The stretch of the start that builds the emulated machine (memory, the
// renderer backend, GPU, devices, controller ports, sound, CD-ROM drive with
// the disc, memory cards, debug server), and the host's disc-change hook of
// the disc tray.
#pragma once

#include "host/startup/start_state.h"

// -1 when the machine is built, else the exit status (a refusal or a BIOS
// image memory_init could not load).
int construct_machine(StartState& st);

// The disc tray's host hook: the session's disc becomes the new one, the
// player's settings remember it and the player is told.
void disc_tray_host_changed(void* context, int disc, const char* path);
