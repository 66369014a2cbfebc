// What the start-up, the teardown and the host frame use of host audio
// output and of host input (pause service, mouse state).
#pragma once

#include <SDL.h>

// The pause service refuses to pause while the probe answers non-zero.
typedef int (*PsxPauseRefuseProbe)(void);
void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe);
PsxPauseRefuseProbe psx_host_pause_refuse_probe();

void psx_local_mouse_clear();

void psx_sdl_audio_clear();
void psx_sdl_audio_close(SDL_AudioDeviceID device);
// Once per host frame: the sound processor's output to the host audio stream.
void sdl_audio_update();
