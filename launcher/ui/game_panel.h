// The dashboard's game panel: the cover gallery of the current disc (which
// enlarges into a window), the disc verdict with the file's name, the image
// chooser, what is still missing, and two corner actions that fetch the
// cover and write a desktop icon file. It changes the model only through
// its operations and the choosers. UI thread only.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr int64_t kGalleryPixelBudget = 0x2000000;  // width x height over every loaded cover

void draw_game_panel(LauncherModel* model, const LauncherTheme& theme, bool fill);

// The height the rest of the panel is expected to take, without the wrapped
// texts (error and failure lines), which the drawing adds.
float game_panel_rest_height(const LauncherModel* model);
// The cover's height for the space left: at most 368, none below 96.
float game_cover_height(float space);
// Which covers of these sizes stay loaded within the pixel budget.
std::vector<bool> gallery_within_budget(const std::vector<std::pair<int, int>>& sizes);
// The gallery index one step back or forward, wrapping around.
size_t gallery_step(size_t index, size_t count, int direction);
// The chooser button's label: "Browse For Disc", with the disc number when
// several discs are known.
std::string game_chooser_label(const LauncherModel* model);
// The chooser's title: "Select Disc 2" or "Select Disc".
std::string game_chooser_title(const LauncherModel* model);
// The chooser's patterns and filter name: the host's own, else the profile's.
const char* const* game_chooser_patterns(const LauncherModel* model, int* count, const char** filter);
// Puts the chosen file's report (checksums, what is required) on the clipboard.
void game_copy_rom_details(const LauncherModel* model);

// The card slot (1 or 2) whose image holds the game's save, its icon in out;
// 0 when neither card in use does.
int game_save_icon_card(const LauncherModel* model, uint8_t out[16 * 16 * 4]);
// Writes launcher-icon.ico and launcher-icon.png into the game folder from
// RGBA pixels (a save icon stays sharp) and sets the cover notice.
bool icon_write(LauncherModel* model, const uint8_t* rgba, int width, int height, bool from_save);
// Frees the cover gallery's textures (they belong to the launcher window's
// GL context); the next drawn game panel builds the gallery again.
void game_panel_free_artwork();
int game_panel_gallery_size();
// Sets the cover notice for eight seconds from now.
void cover_notice(const char* text);
