// The display settings: the "video" panel and the Display card of the
// PlayStation settings page, with the shader preset row that lists the
// post-processing presets under the assets' shaders folder. Every row edits
// the model's working settings through its operations. UI thread only.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <filesystem>
#include <string>
#include <vector>

struct ShaderPresetEntry {
    std::string label;
    std::string path;  // full path, forward slashes
};
extern std::vector<ShaderPresetEntry> g_shader_presets;

// Whether any display row is offered at all.
bool display_settings_offered(const LauncherModel* model);
void draw_display_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_shader_row(LauncherModel* model, const LauncherTheme& theme);
// Rebuilds g_shader_presets from the presets folder.
void refresh_shader_presets();

// The presets under root, sorted by label: regular .glsl and .glslp files,
// none under a name starting with "_" or ".", none reached through a link to
// a folder or leading out of root.
std::vector<ShaderPresetEntry> scan_shader_presets(const std::filesystem::path& root);
// "crt/crt-royale" gives "Crt Crt Royale".
std::string shader_preset_label(const std::string& relative_without_extension);
