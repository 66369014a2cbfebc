// The software presenter and the screenshot requests every presenter shares.
//
// Pictures not drawn by OpenGL reach the window through an SDL renderer: the
// frame goes into a host pixel buffer, is uploaded into one streaming
// texture, drawn letterboxed, overlaid with the on-screen display and
// presented. Renderer, texture and buffer only grow and live until teardown.
//
// Screenshots: a requester (the debug server, a hotkey) files a request
// naming a bare file name; the next present takes it and writes the PNG into
// the screenshots folder (written under a temporary name, then moved into
// place), then advances the sequence number the requester waits for.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "runtime/gpu/gpu_display.h"

extern SDL_Renderer* sdl_renderer;
extern SDL_Texture* sdl_texture;
extern int sdl_texture_width;
extern int sdl_texture_height;
extern uint32_t* sdl_pixel_buf;
extern size_t sdl_pixel_buf_capacity;
// Logical presentation width last set (480 x scale is its height).
extern int g_logical_w;
// Netplay presentation modes; the software path then works at scale 1.
extern int s_netplay_sw_gpu_locked;
extern int s_netplay_gl_present;
extern int s_netplay_sim_native_scale;
// Right band width the 24-bit staging leaves (configuration).
extern int g_video_depth24_trailing_margin;
// Frames still to be shown black at a cut-over into a 24-bit movie.
extern int s_d24_cutover_blank;

// 0 when a texture of at least w x h exists (or was made), else -1.
int ensure_sdl_present_texture(int w, int h);
// Counts the present textures made and released: while it stands still the
// texture keeps what was last uploaded into it.
extern uint64_t sdl_texture_generation;
// Counts the times the window system asked for the window to be drawn again
// (shown, exposed, resized): what was presented before may be gone.
extern uint64_t sdl_window_repaints;
// Counts the software presents of every loop (frames, menus, blank frames).
extern uint64_t sdl_presents;
bool ensure_sdl_pixel_buf_capacity(size_t pixels);
// The host pixel buffer's 0xAARRGGBB words put into the present texture's
// byte order (R, G, B, A), in place.
void sw_present_to_texture_order(uint32_t* pixels, size_t n);
// Makes whatever of renderer, texture and buffer is missing; 0 or -1.
int ensure_sw_sdl_present();
// Takes a pending screenshot, then presents (with telemetry).
void software_present_with_telemetry(SDL_Renderer* renderer);
// Writes a pending screenshot from the renderer's output; 1 when written.
int software_present_capture(SDL_Renderer* renderer);
void depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* out, unsigned width);
// Destroys texture and renderer and frees the pixel buffer (teardown).
void sw_present_release_texture();
void sw_present_release_renderer();
void sw_present_release_pixels();

// Screenshot requests. name is a bare file name ("shot.png"): no folder part,
// not "." or "..", made of letters, digits, '.', '_' and '-', not starting
// with '.'. Refused (0) for anything else, while headless, or with the
// Vulkan backend.
int present_shot_request(const char* name);
// The same, but a name of 512 characters or more is refused, not cut.
int psx_video_telemetry_capture(const char* name);
// For a presenter: takes a pending request's name into buf; 1 when one was
// pending.
int present_shot_take(char* buf, int size);
// 1 while a screenshot request waits for the next present.
int present_shot_pending();
void present_shot_done(int ok);
unsigned present_shot_seq();
int present_shot_ok();
// Null when name is an acceptable screenshot file name, else the reason.
const char* present_shot_name_error(const char* name);
// The folder screenshots go to ("screenshots" in the working folder until
// the start-up sets one).
void present_shot_set_folder(const std::filesystem::path& folder);
std::filesystem::path present_shot_folder();
// Writes width x height RGB pixels as the PNG file name in the screenshots
// folder (made when missing); true when the file is in place.
bool present_shot_write_png(const char* name, const uint8_t* rgb, int width, int height);

// Tests: presenter resources forgotten (after their renderer went away) and
// the screenshot state cleared.
void sw_present_reset();
