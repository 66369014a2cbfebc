// What the start-up hands the diagnostics below the host: the record through
// which the debug server and the run report reach the host (start texts, disc
// tray, load turbo, menus, window, host input, pause stack).
#pragma once

void diagnostics_host_controls_install();
