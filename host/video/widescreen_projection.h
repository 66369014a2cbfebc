// How the geometry coprocessor projects the picture: its field-of-view scale,
// and its aspect once widescreen is engaged (after the game has started).
// The host frame refreshes it every vblank; anything that changes the display
// aspect or native-wide mode sets g_ws_projection_mode to -1 and refreshes.
// Also the presentation setters mods and the debug server call: they check
// their arguments, log what they did, and answer 1 (done) or 0 (refused).
#pragma once

#include <cstdint>
#include <string>

// Projection modes: 0 at 4:3, 1 at the display aspect, 2 native wide (the
// projection stays 4:3 and the GPU widens the view). -1 forces the next
// refresh to configure.
extern int g_ws_projection_num;
extern int g_ws_projection_den;
// The HUD sprite anchor and squash rule handed to every widescreen
// configuration.
extern uint32_t g_ws_anchor_addr;
extern int g_ws_hud_sprt;
// Netplay local viewport ("vertical_split") and whether it widens through
// the projection rather than native wide.
extern int g_netplay_local_viewport;
extern int g_netplay_local_viewport_projection;
// Whether a netplay session runs (the session's own answer by default).
extern int (*g_ws_netplay_active)();
// The bezel artwork a mod chose (empty: none).
extern std::string g_bezel_path;

// Answers whether widescreen is engaged.
bool refresh_widescreen_projection();

// The adaptive view's aspect for a window of width x height: the window's
// own ratio (or the mod's widest one once the window reaches it) when the
// window is wider than 4:3, else 4:3; false for 4:3.
bool adaptive_view_aspect(int width, int height, int* num, int* den);
// Once per host frame while a mod asked for an adaptive aspect: the display
// aspect follows the window.
void adaptive_widescreen_view();

// Display aspect num:den, each 1..99 and at least 4:3.
int psx_mod_set_fixed_display_aspect(unsigned num, unsigned den);
// The aspect follows the window up to num:den (0:0 = no limit).
int psx_mod_set_adaptive_display_aspect(unsigned num, unsigned den);
// The fixed or adaptive setter; a fixed aspect also resizes the software
// presenter's logical size and reconfigures the projection.
int psx_debug_display_aspect(unsigned num, unsigned den, int adaptive);
void psx_ws_set_native_wide(int on);
int psx_ws_get_native_wide();
// 0 (uncapped) or 60..1000 guest vertical blanks per second.
int psx_mod_set_native_vblank_rate(unsigned fps);
int psx_mod_set_bezel_artwork(const char* path);
// Frame interpolation cannot be requested: always 0.
int psx_mod_set_frame_interpolation(int on);
int psx_mod_set_frame_interpolation_blend(int on);
int psx_mod_set_frame_interpolation_source(int source);
