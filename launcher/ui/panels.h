// The launcher's pages are assembled from named panels; this table lists
// each with its view, its place there, its availability test and its
// drawing function, and is published to hosts. Also here: where the
// launcher's asset files are found, how a stored shader path is matched
// against a preset file, and the back end's name.
#pragma once

#include "launcher/ui/theme.h"

#include <string>

struct LauncherModel;

struct LauncherPanel {
    const char* id;  // null ends the table
    int view;        // 0 dashboard, 1 settings, 2 controller configuration
    int slot;        // 0, 1 or 2: the panel's place within its view
    bool (*available)(const LauncherModel* model);  // null: always available
    void (*draw)(LauncherModel* model, const LauncherTheme* theme);
};

// The table; it ends with the record whose id is null.
const LauncherPanel* launcher_panels_all();
// The record with that id; null for a null or unknown id.
const LauncherPanel* launcher_panel_find(const char* id);
// False for a null record, true without a test, else the test's answer.
bool launcher_panel_available(const LauncherPanel* panel, const LauncherModel* model);

const char* launcher_backend_name();
// Stores the folder the host named for the launcher's assets (null: none).
void launcher_backend_set_assets_directory(const char* dir);
// The full path of an asset file (UTF-8, forward slashes).
std::string asset(const char* relative_path);
// Whether a stored shader path names the candidate preset file.
bool shader_path_matches(const char* stored_path, const char* candidate);

// ---- What the panel table names of the pages (their owners draw them) ----
bool avail_identity(const LauncherModel* model);
bool avail_input(const LauncherModel* model);
bool avail_solar(const LauncherModel* model);
bool avail_save(const LauncherModel* model);
bool avail_tpak(const LauncherModel* model);
void panel_game_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_controller_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_identity_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_save_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_tpak_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_video_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_input_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_system_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_solar_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_hotkeys_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_controller_config_draw(LauncherModel* model, const LauncherTheme* theme);

