// What the start-up and the teardown use of the host frame loop (audio
// device, on-screen display wording) and of host input (pause service,
// mouse state).
#pragma once

#include <SDL.h>

#include "host/psx_sdl_audio.h"  // the audio device the teardown closes

// True when the text (first 255 characters, lowercased) holds a technical
// word that the plain presentation never shows to the player.
bool host_osd_plain_banned(const char* text);

// The pause service refuses to pause while the probe answers non-zero.
typedef int (*PsxPauseRefuseProbe)(void);
void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe);
PsxPauseRefuseProbe psx_host_pause_refuse_probe();

void psx_local_mouse_clear();
