// What host input, the hotkeys, the host frame and presentation use of the
// in-game menus: the runtime (pause) menu, the save-state menu and rewind
// strip loops, the menu request service, the hook points through which an
// attached menu provider takes input and draws (input sink, overlay and HUD
// draw callbacks, UI capture), and the menu overlay image.
#pragma once

#include <SDL.h>

#include <cstdint>

// ---- The runtime pause menu (opened and asked through its own header) ----
#include "host/menus/psx_runtime_menu.h"
// The nested loop, run by the host frame while the runtime menu is open.
void runtime_menu_host_loop();

// ---- Save states and rewind ----
// The nested loops, run by the host frame while the save-state menu or the
// rewind strip is open.
void savestate_menu_host_pause_loop();
void rewind_host_pause_loop();
// Submits a save or load of slot 0..12 (12 = quick); non-zero when queued.
int savestate_submit_slot(int slot, int save);

// ---- The menu request service ----
// Carries out the requests an in-game menu posted (may push or pop the
// "overlay" pause reason).
void host_pause_service();

// ---- Hook points of an attached menu provider ----
// True when an attached menu consumed the event.
bool host_input_sink_offer(const SDL_Event& e);
typedef int (*PsxHostInputSink)(const SDL_Event* event, void* user);
void psx_host_set_input_sink(PsxHostInputSink fn, void* user);
// 1 when the sink consumed the event; 0 without a sink or event.
int psx_host_input_sink_dispatch(const SDL_Event* event);
// While set, game input is kept away from the game (pads read neutral).
void psx_host_set_ui_capture(bool on);
bool psx_host_ui_capture_active();
// The overlay draw callback, called by whichever thread presents. Replacing
// it waits until no call of the old one is in flight (unless the caller is
// inside that call).
typedef void (*PsxHostDrawFn)(int width, int height, void* user);
void psx_host_overlay_set_draw_cb(PsxHostDrawFn fn, void* user);
bool psx_host_overlay_has_draw();
void psx_host_overlay_draw(int width, int height);
// Called by a replacing or clearing call each time it finds a draw still in
// flight (nullptr: none).
void overlay_hooks_set_wait_step_for_test(void (*step)());
// The HUD draw callback of mods: 1 when set from inside a HUD draw (no wait).
int psx_host_set_hud_draw_cb(PsxHostDrawFn fn, void* user);
void psx_host_hud_draw(int width, int height);

// Attaches the registered menu provider, else the built-in one, once the
// window and the renderer exist. locked_modes: five controller modes.
void recomp_overlay_setup(const char* argv0, const char* disc_path, int lock_mode, int lock_device,
                          const int locked_modes[5]);
// Teardown on return to the netplay lobby: hooks removed, capture cleared,
// a held "overlay" pause popped, the provider detached, the runtime menu
// enabled again.
void recomp_overlay_detach();

// The runtime or save-state menu drawn as an ARGB image over the output.
int psx_host_menu_overlay_image(const uint32_t** pixels, int* w, int* h);

// The start-up steps of the menus once the window, the renderer and host
// input exist: the runtime menu (plain in standalone mode) with its host
// setting access, the look catalog, and the menu provider attached.
// lock_device is the game's lock of the players' devices, which the menu's
// settings pages must keep.
void ingame_menus_startup(const char* argv0, const char* disc_path, bool lock_device = false);

// Every in-game menu module back to program start (tests).
void ingame_menus_reset();
