// The host output volume in percent (0..100), shown by the on-screen
// display's volume bar and read by the host audio output.
#pragma once

// Clamps to 0..100; shows no bar.
void host_volume_set(int percent);
int host_volume_get();
// Adds delta, clamps to 0..100, shows the bar for 2 s; the new volume.
int host_volume_adjust(int delta);
