// What the start-up, the teardown and the host frame use of host audio
// output: the audio device and the per-frame pump.
#pragma once

#include <SDL.h>

void psx_sdl_audio_clear();
void psx_sdl_audio_close(SDL_AudioDeviceID device);
// Once per host frame: the sound processor's output to the host audio stream.
void sdl_audio_update();
