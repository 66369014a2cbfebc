// The simple home's state record and the three operations of it that reach
// outside the launcher window: importing a save file from anywhere into the
// saves folder, exporting a profile to a place the player chooses, and
// finding the game's disc image beside the program. The choosers run through
// ui_pick; what happens with the chosen file is done by their completions.
// Launcher thread only.
#pragma once

#include "launcher/saves/save_profiles.h"

#include <cstdint>
#include <string>
#include <vector>

struct LauncherModel;

namespace simple_home {

struct State {
    bool initialised = false;
    bool refresh_requested = false;
    int32_t refresh_countdown = 0;
    std::vector<rui_saves::Profile> profiles;
    std::vector<rui_saves::Profile> included_profiles;
    std::vector<bool> included_present;  // per built-in save: read whole
    std::string status_message;
    bool status_ok = false;
    bool open_new_popup = false;
    bool open_rename_popup = false;
    bool open_delete_popup = false;
    bool open_replace_popup = false;
    char name_buffer[64] = {};
    std::string popup_error;
    std::string target_path;
    std::string export_destination;
    bool autodetect_tried = false;
    bool found_beside_program = false;
    bool picked_in_prompt = false;
    int32_t focus_play_frames = 0;
    // While the controls page's key test runs, navigation is off; the shell
    // ends the test on any other view.
    bool key_test_active = false;
    double key_test_last_input = 0.0;
    std::string key_test_last_source;
    bool key_state[512] = {};     // held keys by scancode, kept by the frame loop
    int32_t last_view = -1;       // the view the shell drew last
    bool controls_return = false; // Back from the Controller view goes to Controls
    std::vector<uint32_t> seen_pad_ids;  // gamepads already offered to a player this run
};

extern State g;
extern std::string g_last_dir;  // the folder of the last file chosen on the simple home

// Whether the built-in save at that index was read whole at the last re-scan.
bool included_usable(size_t index);

// The chosen file's folder becomes the next chooser's start.
void remember_dir(const char* path);
// g_last_dir, else the home folder (HOME), else empty.
std::string dialog_dir();
// Creates the folder when missing and opens it in the desktop's file
// manager; false with the reason in words. With VAZEVO_ZE_LOG_OPEN_FOLDER set
// (no desktop session) it only logs the request and answers true.
bool open_folder(const std::string& folder, std::string* reason);
// The gamepad's face-down button is held or was released in this frame: a
// gamepad cannot drive the desktop's dialog, so the built-in picker opens.
bool press_from_gamepad();

// The import chooser's patterns for the store's current extension.
std::vector<std::string> import_patterns();
void do_import(LauncherModel* model);
void do_export(LauncherModel* model, const std::string& profile_path, const std::string& name);
// The chooser completions, called with the chosen path (null or empty: cancelled).
void finish_import(LauncherModel* model, const char* path);
void finish_export(LauncherModel* model, const std::string& profile_path, const char* path);
// Makes the profile the first card the game uses.
void mark_save(LauncherModel* model, const std::string& path);

// Content chosen, measured and, on a disc platform, not refused.
bool content_usable(const LauncherModel* model);
bool content_present(const LauncherModel* model);
// The folder the program runs from (where its disc image is looked for).
std::string program_folder();
// The folders searched for a disc image, in order.
std::vector<std::string> disc_search_folders(const LauncherModel* model);
void autodetect_disc(LauncherModel* model);

}  // namespace simple_home
