// How a netplay match shows itself: the split-screen viewport of the local
// player with its display aspect, and the renderer set-up that keeps the
// software rasteriser's 1x VRAM authoritative for the simulation.
#pragma once

#include <string>

// The game configuration's [netplay] local_viewport ("vertical_split" gives
// 1, anything else 0) and local_viewport_aspect ("16:9" 1, "21:9" 2,
// "adaptive" 3, "fixed" 4, anything else 0).
extern int g_netplay_local_viewport_aspect;
int netplay_local_viewport_code(const std::string& viewport);
int netplay_local_viewport_aspect_code(const std::string& aspect);

// Switches the netplay split-screen viewport on (for the local port, with
// the configured aspect) or off; off as well without a split viewport or an
// aspect.
void apply_netplay_local_viewport_aspect(bool on);

extern "C" {
// The software-authoritative set-up: OpenGL presents over the 1x software
// VRAM when it is there (dual raster), else the SDL software presenter
// shows it; later calls re-assert the choice.
void psx_frontend_netplay_force_sw_gpu(void);
}
