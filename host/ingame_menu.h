// What host input, the hotkeys and the host frame use of the in-game menus:
// the runtime (pause) menu, the save-state menu and rewind strip loops, the
// menu request service, the host input sink through which an open menu
// takes events, and the menu overlay image.
#pragma once

#include <SDL.h>

#include <cstdint>

void psx_runtime_menu_open();
int psx_runtime_menu_is_open();
void runtime_menu_host_loop();
void savestate_menu_host_pause_loop();
void rewind_host_pause_loop();
// Carries out the requests an in-game menu posted (may pop the "overlay"
// pause reason).
void host_pause_service();
// True when an attached menu consumed the event.
bool host_input_sink_offer(const SDL_Event& e);
// True while an in-game menu takes all input (pads then read neutral).
bool psx_host_ui_capture_active();
// Submits a save or load of slot 0..12 (12 = quick); non-zero when queued.
int savestate_submit_slot(int slot, int save);
// The runtime or save-state menu drawn as an ARGB image over the output.
int psx_host_menu_overlay_image(const uint32_t** pixels, int* w, int* h);
