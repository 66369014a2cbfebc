// The on-screen display: a short-lived notice, a status line, two diagnostic
// lines and the volume bar, each rendered into a small ARGB image whenever it
// changes. Presenters fetch the images (host_osd_image,
// host_osd_volume_image) or let the OSD draw itself onto an SDL renderer
// (host_osd_draw_sdl). Plain-game mode keeps technical wording off the
// screen. Everything runs on the emulation thread.
#pragma once

#include <SDL.h>

#include <cstdint>

void host_osd_set_plain(int on);
// 1 when the text's lower-case form (first 255 characters) holds one of the
// technical words the plain presentation never shows; 0 for null or none.
int host_osd_plain_banned(const char* text);

// A notice for duration_ms (2000 when not above 0); replaces the current one.
void host_osd_push(const char* text, int duration_ms);
// The notice shown now ("" when none).
const char* host_osd_notice();
// Sets, or with null or an empty text clears, the status line.
void host_osd_set_status(const char* text);
// The two diagnostic lines (null is empty); 0 when nothing changed.
int host_osd_set_diagnostics(const char* line1, const char* line2);
// Shows the volume bar at percent (0..100) for duration_ms (2000 when not
// above 0).
void host_osd_show_volume(int percent, int duration_ms);

// 1 while a present is needed for the overlays (an element is shown, or one
// has just gone and the picture without it must be shown once more).
int host_osd_needs_present();
// The current text image (1), or 0 with a null image and zero sizes.
int host_osd_image(const uint32_t** pixels, int* w, int* h);
// The current volume bar image (1), or 0 with a null image and zero sizes.
int host_osd_volume_image(const uint32_t** pixels, int* w, int* h);
// Called by a presenter after drawing the OSD; whether anything is still on.
int host_osd_present_done();
// Draws every overlay (notice or status or diagnostics, volume bar, rewind
// strip, menu overlay) onto the renderer after the picture.
void host_osd_draw_sdl(SDL_Renderer* renderer);
// The renderer is about to be destroyed: the textures cached for it go with
// it and are forgotten here (a later renderer may even get its address).
void host_osd_renderer_gone(SDL_Renderer* renderer);

// Tests: the millisecond clock the OSD reads (null: SDL's), and the OSD back
// at its start state.
void host_osd_set_ticks_source(uint32_t (*ticks)());
void host_osd_reset();
// Tests: how many overlay textures are cached as made on this renderer.
int host_osd_cached_textures_for(SDL_Renderer* renderer);
