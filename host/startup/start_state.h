// What the process entry owns for the whole run: the values the start
// sequence settles step by step (command line, game.toml, settings.toml,
// launcher, disc and BIOS) and the guest CPU context. The start steps in
// host/*.cpp read and fill it; nothing else does.
#pragma once

#include "config/user_settings.h"
#include "cpu_state.h"
#include "host/startup/command_line.h"
#include "host/startup/overlay_worker.h"
#include "host/startup/start_steps.h"
#include "state/session_services.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct StartState {
    CommandLine cli;
    PsxNetplayConfig netplay{};
    GameConfigHandoff game;
    std::string active_config_path;
    std::filesystem::path settings_path;  // settings.toml beside the program
    std::filesystem::path current_disc;
    int disc_number = 1;
    std::filesystem::path memcard_dir;
    std::filesystem::path card_path[2];
    bool card_enabled[2] = {true, true};
    std::filesystem::path disc;
    std::filesystem::path bios;
    std::string window_title = "Ruckus Zovirarodu";
    std::string language = "en";
    uint16_t debug_port = 4370;
    int renderer = 1;
    bool skip_launcher = false;
    bool plain_defaults = false;
    bool fast_boot = false;
    bool bios_hle = false;
    bool keep_bios_intro = false;
    int audio_buffer_ms = 180;
    int audio_sync_target = 180;
    bool multitap = true;
    int pad_mode[5] = {1, 1, 1, 1, 1};
    std::string pad_device[5] = {"keyboard", "none", "none", "none", "none"};
    int pad_deadzone[5] = {3277, 3277, 3277, 3277, 3277};
    int deadzone = -1;
    int pad_number[5] = {};  // the gamepad the launcher gave each pad (1-based, 0 none)
    bool returned_to_lobby = false;
    // The overlay worker's inputs, read with game.toml when overlay_cache is on.
    bool overlay_worker_wanted = false;
    OverlayWorkerInputs overlay_inputs;
    // The languages game.toml offers the launcher.
    std::vector<std::string> languages;
    std::unique_ptr<CPUState> cpu;
};

// The player's settings.toml at start (its values over game.toml's), the
// interactive flag, the pad-code rule and the disc it remembers.
void player_settings_at_start(StartState& st, const char* argv0);
// Game mode and the standalone game data, after the launcher-disc check.
void game_mode_and_game_data(StartState& st, const char* argv0);
// The settings the launcher's play result leaves in its snapshot, applied
// over the start's values as settings.toml's are at start.
void apply_launcher_snapshot(StartState& st, const TamarindV4::UserSettings& s, const char* argv0);
// The pad-code rule: 0, 1..26, 100..111 and above 1000 are kept, anything
// else gives fallback.
int hotkey_pad_code(int value, int fallback);
// The default of a hotkey (0 rewind, 1 save-state menu, 2 fast forward,
// 3 fast-forward toggle): the title's direct button for the one game.toml
// names, else the standard chord while the title's select shortcuts are on.
int hotkey_pad_default(int which);

// Game mode from its signals; reason receives the deciding rule's text.
struct GameModeSignals {
    const char* psx_game_mode;
    const char* xdg_current_desktop;
    const char* gamescope_wayland_display;
    const char* steam_gamepad_ui;
    int command_line;  // -1 undecided, 0 off, 1 on
};
bool psx_game_mode_detect(const GameModeSignals* signals, std::string& reason);
