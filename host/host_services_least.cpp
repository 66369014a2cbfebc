// Smallest working form of host audio output: no sound is pumped, and the
// audio device is closed through SDL. Host audio output replaces this file.
#include "host/host_services.h"

void psx_sdl_audio_clear() {}

void psx_sdl_audio_close(SDL_AudioDeviceID device) {
    if (device != 0) SDL_CloseAudioDevice(device);
}

void sdl_audio_update() {}
