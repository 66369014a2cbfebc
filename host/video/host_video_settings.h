// The live video settings exchanged between the host frame and the in-game
// menu (and the debug server): nine values, in this order.
#pragma once

#include <cstdint>

struct PsxHostVideoSettings {
    int32_t fullscreen;  // 0 windowed, 1 borderless, 2 exclusive
    int32_t frame_generation;
    int32_t renderer;             // 0 software, 1 OpenGL, 2 Vulkan
    int32_t internal_resolution;  // internal-resolution code; -2 dynamic
    int32_t scale;                // internal scale
    int32_t render_thread;
    int32_t present_thread;
    int32_t supersample_milli;  // 1000..4000
    int32_t vsync;              // 0 immediate, 1 on, -1 adaptive, 2 variable refresh
};

// What differs between current and wanted and can change while the game
// runs: 1 fullscreen mode, 0x40 frame generation, 0x80 internal resolution
// or supersampling, 0x100 vsync mode.
int psx_host_video_live_changes(const PsxHostVideoSettings* current, const PsxHostVideoSettings* wanted);
// What needs a relaunch: 1 renderer, 2 scale, resolution code or
// supersampling, 4 render or present thread.
int psx_host_video_restart_bits_backend(const PsxHostVideoSettings* boot, const PsxHostVideoSettings* wanted,
                                        int backend);
