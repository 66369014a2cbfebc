// What every screen that shows a mod feature does with it, so a feature
// behaves the same on the Mods view, in Quick Mods, in the lobby and on the
// settings pages: the one-line error note, switching a feature (and then
// asking for the files it still needs, one picker at a time), picking one
// such file, and drawing one option with the control its kind calls for.
// UI thread only, inside an ImGui frame; pickers answer later on it.
#pragma once

#include "launcher/model/c_api.h"

#include <functional>
#include <string>
#include <vector>

struct LauncherModel;

// The provider's error text (or "The mod operation failed.") into the Mods
// status line.
void mod_note_error(LauncherModel* model);
// After a mod change: re-checks the BIOS when the host requires one and can
// check it.
void mod_bios_recheck(LauncherModel* model);
// Writes text (at most 255 characters) into the Mods status line.
void mod_status_set(LauncherModel* model, const std::string& text);

void change_mod_feature(LauncherModel* model, const RecompLauncherCModFeature& feature, bool enable);
void prompt_missing_mod_resources(LauncherModel* model, const std::string& package_id, const std::string& feature_id,
                                  int start);
// done (may be empty) gets the chosen path (null when cancelled) and whether
// it was stored.
void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const RecompLauncherCModResource& resource,
                               std::function<void(const char* path, bool stored)> done);
void draw_mod_feature_option(LauncherModel* model, const RecompLauncherCModFeature& feature,
                             const RecompLauncherCModOption& option);

// The picker patterns of a resource: split at every comma, empty pieces
// dropped, spaces kept.
std::vector<std::string> mod_resource_patterns(const char* text);
// Whether a resource is chosen with the folder picker.
bool mod_resource_is_folder(const char* kind);

// One option row of either page: the control its kind calls for, its
// description as tooltip. choice(index, out) fetches a choice. True when the
// value in buffer (128 bytes) changed and is to be stored.
bool draw_mod_option_control(LauncherModel* model, const char* package_id, const char* feature_id,
                             const RecompLauncherCModOption& option, char* buffer, bool audio_buffer,
                             const std::function<bool(int, RecompLauncherCModChoice*)>& choice);

// The pickers the resource prompts open; the launcher's own by default.
struct ModResourcePickers {
    std::function<void(LauncherModel*, const char* title, std::vector<std::string> patterns,
                       const char* description, std::function<void(const char*)> done)>
        file;
    std::function<void(LauncherModel*, const char* title, std::function<void(const char*)> done)> folder;
};
void mod_feature_ops_set_pickers(const ModResourcePickers& pickers);
// The mods pages open every picker through these.
void mod_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                   const char* description, std::function<void(const char*)> done);
void mod_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> done);
