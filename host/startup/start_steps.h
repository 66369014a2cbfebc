// Start-up steps the start sequence walks through, each detailed in its own
// file: the retired precision switches (video_startup.cpp), the regional
// start-up of a program set (regional.h), standalone mode (standalone.h), the
// game configuration hand-off (game_config_handoff.cpp) and the session start
// hook (session_start.cpp).
#pragma once

#include "host/media/bios_resolve.h"
#include "host/media/disc_resolve.h"
#include "host/media/disc_roster.h"
#include "host/media/disc_tray.h"
#include "host/startup/regional.h"
#include "host/startup/remembered_paths.h"
#include "host/startup/standalone.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {
struct GameConfig;

namespace precision {
// Throws std::logic_error when a retired precision switch is set.
void validate_legacy_environment();
}
}  // namespace TamarindV4

// The values of game.toml the start sequence itself uses later.
struct GameConfigHandoff {
    bool in_use = false;
    std::filesystem::path path;
    // The folder game.toml's relative paths and the translation tables
    // are found from.
    std::filesystem::path project_root;
    std::string game_id;
    std::string name;
    std::string region;
    int players = 1;
    bool multitap = true;
    std::filesystem::path exe_path;
    uint32_t load_address = 0;
    uint32_t entry_pc = 0;
    std::vector<std::filesystem::path> discs;  // this program's discs
    bool has_disc_crc = false;
    uint32_t disc_crc = 0;
    int audio_buffer_ms = 180;
    bool window_title_set = false;
    std::string window_title;
    bool debug_port_set = false;
    uint16_t debug_port = 0;
    bool memcard_dir_set = false;
    std::filesystem::path memcard_dir;
    std::string language = "en";
    int renderer = 1;
    bool overlay_cache = false;
    std::string disc_speed;
    uint32_t instant_max_per_frame = 0;
    struct WarmRoute {
        int32_t arm_lba = 0;
        std::vector<int32_t> lbas;
        int32_t rate = 32;
    };
    std::vector<WarmRoute> warm_routes;
    bool fast_boot = false;
    bool bios_hle = false;
    bool bios_hle_keep_intro = false;
    bool fast_loading_optout = false;
    // Pad modes, devices and dead zones of the five pads.
    int pad_mode[5] = {1, 1, 1, 1, 1};
    std::string pad_device[5] = {"keyboard", "none", "none", "none", "none"};
    int pad_deadzone[5] = {3277, 3277, 3277, 3277, 3277};
    int deadzone = -1;
    bool lock_mode = false;
    bool lock_device = false;
    uint32_t overlay_config_hash = 0;
};

// The hotkey game.toml names as the title's direct shortcut: 0 rewind, 1
// save-state menu, 2 fast forward, 3 fast-forward toggle; -1 none.
extern int g_title_direct_shortcut;

// Copies the values of game.toml into the runtime and into handoff. Throws
// std::runtime_error when the BIOS profile game.toml names cannot be read.
void game_config_handoff(const TamarindV4::GameConfig& config, GameConfigHandoff& handoff);

// Runs the session's resets and start services; false ends the start.
// audio_sync_target receives the audio synchronisation target for the
// player's buffer length; controller_modes (five entries) take the modes mods
// chose.
bool session_start_hook(bool netplay_enabled, int audio_buffer_ms, int* audio_sync_target, int* controller_modes);
