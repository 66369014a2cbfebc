// The host output volume in percent.
#pragma once

void host_volume_set(int percent);
int host_volume_get();
