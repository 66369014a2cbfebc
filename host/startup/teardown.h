// The fixed teardown orders that end a game session. Every step tests for
// its object and forgets it afterwards, so the orders may run after each
// other, after a partial start or after a refused one, without touching a
// destroyed object twice.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

// What the host side of a session holds besides the game window and its
// presenter (host/video/window.h, host/video/sw_present.h): the hidden OpenGL window,
// audio (the pads are host input's players, host/input/input_players.h).
struct HostSession {
    SDL_Window* hidden_window = nullptr;
    SDL_AudioDeviceID audio_device = 0;
    unsigned audio_clear_count = 0;
    unsigned audio_close_count = 0;
    bool bridge_ready = false;
    float* bridge_buffers[2] = {nullptr, nullptr};
    bool overlay_menu_attached = false;
};

HostSession& host_session();

// Finishes everything that writes files or holds devices before the process
// ends: capture, replay, mouse, netplay, rewind, memory cards, compile tier,
// overlay capture, audio, resampling bridge, pads, debug server, Vulkan.
void shutdown_runtime();

// A netplay match returning to its lobby: dismantles the session's window and
// renderer but leaves capture, replay, overlay captures and the debug server.
void teardown_game_session_keep_lobby();

// The end of the process entry after shutdown_runtime: OpenGL renderer,
// streaming texture, SDL renderer, game window, hidden window, SDL itself.
void host_release_after_run();

// Names of the teardown steps run so far in this process, in order.
const std::vector<std::string>& teardown_steps_run();
void teardown_steps_clear();
