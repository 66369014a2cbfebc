// What the start-up, the teardown and the host frame use of host audio
// output (the audio device and the per-frame pump): host/psx_sdl_audio.h.
#pragma once

#include "host/psx_sdl_audio.h"
