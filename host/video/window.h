// The game window's services: switching between windowed, borderless and
// exclusive fullscreen (and back to the windowed placement), the default
// window size for a display aspect, the pixel height of a window's display,
// the OpenGL context attributes, the software path's SDL renderer and the
// window icon. The window itself is made and destroyed by the start-up code
// and reached through sdl_window. Emulation thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// The game window; null before it exists.
extern SDL_Window* sdl_window;

struct PsxWindowFullscreen {
    int32_t mode;  // 0 windowed, 1 borderless, 2 exclusive fullscreen
    int32_t saved_x, saved_y;
    int32_t saved_w, saved_h;
    uint8_t was_maximized, was_bordered, was_resizable, cursor_was_visible;
};

inline constexpr const char* kWindowIconFile = "tamarind.png";

// The fullscreen mode the Fullscreen hotkey returns to (0: borderless).
extern int g_fullscreen;

// Back to windowed with nothing remembered (right after the window is made).
void psx_window_fullscreen_reset();
int psx_window_fullscreen_mode();
const PsxWindowFullscreen& psx_window_fullscreen_state();
// Switches to mode 0, 1 or 2: 0 on success or when already there; -1 for a
// null window, a mode above 2, or any failure (the mode then stays).
// The move and size a switch asks for are carried out by a window manager
// in its own time: they stay pending until the window is there, and are
// asked for again on later frames (once a frame, never waiting) where the
// manager put it elsewhere.
int psx_window_fullscreen_set(SDL_Window* window, int mode);
// PSX_EXCLUSIVE_REFRESH_HZ when it is a decimal number from 30 to 1000 (Hz), else 0.
double psx_window_exclusive_refresh_request();
// Once a frame: carries on with a pending placement of the game window.
void psx_window_placement_step();
// Fits a new window, with the window manager's frame, to the usable area of
// its display, keeping its shape; carried out on later frames where the
// frame is not there yet.
void psx_window_fit_first(SDL_Window* window);
// Sizes a window to `width` at aspect num:den, fitted to the usable area of
// its display, and moves it to stay on that area: it grows about its centre,
// not from its top-left corner. Answers the width applied (0 without a
// window or a width).
int psx_window_resize_on_display(SDL_Window* window, int width, int num, int den);
// Resizes the game window to w x h points: 0 without a window or with a side
// outside 64..16384, else 1.
int psx_debug_window_size(int w, int h);

// A wanted width (0 or less: none) made into a num:den window that fits the
// primary display.
void clamp_window_aspect(int* width, int* height, int num, int den);
// The same against given usable bounds (null: none known).
void clamp_window_aspect_within(int* width, int* height, int num, int den, const SDL_Rect* usable);
// Pixel height of the window's display (the primary one for null); 0 when
// unknown.
int psx_sdl_display_pixel_height(SDL_Window* window);
void configure_core_gl_context_attributes();
// SDL renderer for the window; flags bit 1 (2) switches its vsync on.
SDL_Renderer* psx_sdl_create_renderer(SDL_Window* window, int flags);

// The icon file next to the program ("" when none); searched once.
const char* psx_window_icon_path(const char* argv0);
void psx_apply_window_icon(SDL_Window* window, const char* argv0);
// The icon file's pixels as RGBA bytes: read only when a regular file of 1
// byte to kWindowIconFileLimit bytes (opened without blocking), then decoded
// as the window's images are; false when it cannot be.
inline constexpr uint64_t kWindowIconFileLimit = 64ull << 20;
bool psx_window_icon_pixels(const char* path, std::vector<uint8_t>& rgba, int& width, int& height);
// Tests: search for the icon again on the next call.
void psx_window_icon_forget();
