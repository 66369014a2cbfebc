// The launcher's fonts, its Dear ImGui style made from the theme, and the
// mapping from window pixels to the launcher's logical units. UI thread.
#pragma once

#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

#include <imgui.h>

#include <cstddef>
#include <string>

extern int g_emoji_px;            // pixel size the colour sprites were last rendered at
extern int g_emoji_sprite_bytes;  // their pixels in total
extern bool g_emoji_atlas_dirty;  // the lobby added sprites since the last rebuild

// Polyfill (this Dear ImGui has no text-link colour): links are drawn in it.
extern ImVec4 g_link_color;

// Whether the bytes hold a font (or a collection whose first font) the
// atlas can take: its table directory, the tables it needs and their
// headers lie inside the data. The glyphs and the character maps' own
// arrays are not checked.
bool launcher_font_data_usable(const unsigned char* data, size_t size);

// The four font files: the assets folder's own, else the system's copies of
// the same families; "" for a family that is in neither place.
struct LauncherFontPaths {
    std::string text, japanese, symbols, emoji;
};
LauncherFontPaths launcher_font_paths();

// Rebuilds the font atlas (and its GL texture when a GL back end runs) for
// the display scale and replaces the style with the theme's. Any path may be
// null or empty.
void apply_scale(const LauncherTheme& theme, float scale, const char* text_font_path, const char* japanese_font_path,
                 const char* symbols_font_path, const char* emoji_font_path);
// Per frame after the back end's new frame: layout in logical units.
void apply_logical_display(const LauncherPlatform& platform);
// The style apply_scale installs, for the theme.
ImGuiStyle launcher_style(const LauncherTheme& theme);
