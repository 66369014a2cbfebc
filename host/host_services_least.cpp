// Smallest working form of host audio output's and host input's services the
// start-up, the teardown and the host frame call: no mouse state is kept, no
// sound is pumped, and the audio device is closed through SDL.
#include "host/host_services.h"

namespace {
PsxPauseRefuseProbe s_refuse_probe = nullptr;
}  // namespace

void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe) { s_refuse_probe = probe; }
PsxPauseRefuseProbe psx_host_pause_refuse_probe() { return s_refuse_probe; }

void psx_local_mouse_clear() {}

void psx_sdl_audio_clear() {}

void psx_sdl_audio_close(SDL_AudioDeviceID device) {
    if (device != 0) SDL_CloseAudioDevice(device);
}

void sdl_audio_update() {}
