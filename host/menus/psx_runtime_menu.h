// The runtime pause menu: the host's own small menu over the frozen game
// (resume, fullscreen, window size, volume, disc change, start screen,
// quit) when no in-game menu provider is attached. It is built on the menu
// model and drawn by the software menu renderer into a 640 x 480 image that
// presentation lays over the frame. In standalone mode it is the game's
// only pause menu and takes a reduced ("plain") form. Emulation thread only.
#pragma once

#include <cstdint>

#include "host/menus/recomp_runtime_ui.h"

// The host's settings as the menu reads and writes them. Ids: 0 fullscreen
// mode (0 windowed, 1 borderless, 2 exclusive), 1 window scale (1..4, width =
// scale x 320), 2 volume (0..100).
struct PsxRuntimeMenuHost {
    void* user;
    bool (*setting_get)(void* user, int id, int* out);
    bool (*setting_set)(void* user, int id, int value);
    bool (*setting_enabled)(void* user, int id);  // may be null
};

enum : int { kRuntimeSettingFullscreen = 0, kRuntimeSettingWindowScale = 1, kRuntimeSettingVolume = 2 };
inline constexpr int kRuntimeMenuWidth = 640;
inline constexpr int kRuntimeMenuHeight = 480;
// The menu hides the frozen game: its image starts as this opaque colour.
inline constexpr uint32_t kRuntimeMenuBackdrop = 0xFF10151Cu;

void psx_runtime_menu_set_plain(int on);
// A host without get or set clears it.
void psx_runtime_menu_set_host(const PsxRuntimeMenuHost* host);
// Builds the items and the model (none in plain mode without a host, nor in
// normal mode with fewer than two discs and no host).
void psx_runtime_menu_init();
// 1 when opened; 0 without a model, with the fallback disabled or during
// netplay.
int psx_runtime_menu_open();
void psx_runtime_menu_close();
int psx_runtime_menu_is_open();
RecompRuntimeUi* psx_runtime_menu_model();
int psx_runtime_menu_selected_disc();
// Navigation code 0..6 (RUI_INPUT_*); in plain mode back closes the menu.
void psx_runtime_menu_input(int code, int repeat);
int psx_runtime_menu_select_disc(int n);
// Changes to the selected disc; 1 (and closed) when done.
int psx_runtime_menu_insert();
// 0 none, 1 quit, 2 the start screen; cleared by the call.
int psx_runtime_menu_take_quit();
void psx_runtime_menu_set_fallback_enabled(int on);
// The menu drawn into its image when open (1).
int psx_runtime_menu_overlay_image(const uint32_t** pixels, int* w, int* h);

// The host's setting access installed by start-up.
extern const PsxRuntimeMenuHost kRuntimeMenuHost;
bool runtime_menu_setting_get(void* user, int id, int* out);
bool runtime_menu_setting_set(void* user, int id, int value);
bool runtime_menu_setting_enabled(void* user, int id);
// The window width the menus last set (0: none); window scale reads it.
extern int g_video_win_w;
// A window width as a window scale: below 480 1, from 1120 4, else
// (width + 160) / 320.
int runtime_menu_scale_for_width(int width);

// Tests: called once per pass of the runtime menu loop with the pass number.
void runtime_menu_set_pass_observer(void (*observer)(int pass));
// Everything of the menu back to program start (tests).
void psx_runtime_menu_reset();
