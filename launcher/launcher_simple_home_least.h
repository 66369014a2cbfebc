// Stand-in: the simple home's state record and the save choosers' entry
// points, in their smallest form, until the real ones are merged.
#pragma once

#include "launcher/launcher_save_profiles_least.h"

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
    uint32_t included_present = 0;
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
};

extern State g;

void do_import(LauncherModel* model);
void do_export(LauncherModel* model, const std::string& profile_path, const std::string& name);
// Makes the profile the first card the game uses.
void mark_save(LauncherModel* model, const std::string& path);
bool open_folder(const std::string& folder, std::string* reason);

}  // namespace simple_home
