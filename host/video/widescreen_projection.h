// How the geometry coprocessor projects the picture: its field-of-view scale,
// and its aspect once widescreen is engaged (after the game has started).
// The host frame refreshes it every vblank; anything that changes the display
// aspect or native-wide mode sets g_ws_projection_mode to -1 and refreshes.
#pragma once

// Projection modes: 0 at 4:3, 1 at the display aspect, 2 native wide (the
// projection stays 4:3 and the GPU widens the view). -1 forces the next
// refresh to configure.
extern int g_ws_projection_num;
extern int g_ws_projection_den;

// Answers whether widescreen is engaged.
bool refresh_widescreen_projection();
