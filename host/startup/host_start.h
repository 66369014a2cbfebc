// The host side of the session after the machine exists: the headless front
// ends, or the video and gamepad layer, the controller dead zones, the host
// audio device, the game window and its presenter.
#pragma once

#include "host/startup/start_state.h"

#include <cstdint>
#include <filesystem>
#include <string>

// -1 when the host side is up, else the exit status (the "video_init"
// refusal, or 1 for a hidden OpenGL context that cannot be validated).
int host_start(StartState& st, const char* argv0);

// Before a window the player is to see: -1 when one can be shown, else the
// "video_init" refusal's exit status (SDL found no display and would open
// windows nobody sees).
int host_start_display_check();

// SDL_InitSubSystem(subsystems), with the Wayland driver left out when its
// connection cannot succeed (no WAYLAND_SOCKET, no absolute WAYLAND_DISPLAY,
// no absolute XDG_RUNTIME_DIR) and no driver is named.
int host_start_video_init(unsigned subsystems);
bool host_start_wayland_reachable();
// Whether a desktop display is named for a message box to draw on: always on
// Windows and macOS; elsewhere DISPLAY, WAYLAND_DISPLAY or WAYLAND_SOCKET set.
bool host_start_display_named();

// The dead-zone rule: a configured value of 0 or more clamped to 0..32767, a
// negative one means fallback.
int host_start_deadzone(int configured, int fallback);

// The bezel artwork file, read whole: only a regular file (a pipe or a
// device named as the artwork would block the start) of at most
// kBezelFileLimit bytes (a PNG the decoder accepts is far smaller).
inline constexpr uint64_t kBezelFileLimit = 256ull << 20;
bool host_start_read_bezel(const std::filesystem::path& path, std::string& bytes);
