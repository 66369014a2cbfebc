// The game window's front end: opens the window (title, size for the display
// aspect, icon, fullscreen mode), makes the software path's SDL renderer,
// present texture and pixel buffer, reads the host display cadence, and
// registers the host frame with the GPU's vertical blank. Closing undoes it.
#pragma once

#include <string>

struct HostVideoOptions {
    std::string title = "Ruckus Zovirarodu";
    int fullscreen = 0;    // 0 windowed, 1 borderless, 2 exclusive
    int window_width = 0;  // 0: sized from the display
    int window_height = 0; // with a width: exact size (scripted captures, tests)
    bool hidden = false;
    const char* argv0 = nullptr;
    // The OpenGL renderer was chosen: an OpenGL window and context, with the
    // software presenter kept when the context cannot be made.
    bool opengl = false;
    // A scripted capture: a window of exactly its size (not resizable, no
    // high pixel density).
    bool capture = false;
};

// 0 when the window and the presenter are up; otherwise -1 with the refusal
// message (the video_init refusal's text) in *error.
int host_video_open(const HostVideoOptions& options, std::string* error);
// The front end of a headless run that validates the OpenGL renderer: an
// invisible 640x480 window with the renderer's context and no software
// fallback. -1 when the context is up on the hidden window (*window holds
// it), else the exit status after its line on standard error (nothing is
// left open).
struct SDL_Window;
int host_video_open_hidden_gl(SDL_Window** window);
// Whether SDL's video system (initialised) shows windows to someone: false
// when SDL fell back by itself to a driver without a screen because no
// display was found; a driver the player names in SDL_VIDEODRIVER is taken
// as meant.
bool host_video_shows_windows();
// Destroys presenter and window (the teardown's order: texture, renderer,
// window), and unregisters the host frame.
void host_video_close();
// Shuts the OpenGL renderer down when it is active. A mod's heads-up display
// draws with that renderer's context, so its callback goes with it.
void host_gl_renderer_close();
// The start-up's host-side settings read from the environment once:
// PSX_VSYNC, PSX_LOW_LATENCY_INPUT and the cadence switches.
void host_video_read_env();
