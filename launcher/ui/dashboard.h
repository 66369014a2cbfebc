// The classic launcher view: the game, controller and save panels arranged
// in columns (or stacked when narrow), with the start-from list beside or
// below them; the disc verdict block and disc selector that the game panel
// and the setup wizard show; the box art that a downloaded cover replaces;
// and the completions of the game panel's content pickers. UI thread.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

#include <string>

// Layout facts the panels read while the dashboard draws them.
extern float g_game_visible_h;  // the dashboard window's height
extern bool g_game_fill_h;      // the game panel sits in a fixed full-height column
extern bool g_save_fill_h;      // the save panel fills the rest of its column

// Shared artwork: the frame loop owns, loads and frees them; each may stay empty.
extern LauncherTexture g_boxart;
extern LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;
extern std::string g_cover_path;   // the cover file last computed
extern char g_cover_line[200];     // the game panel's notice ...
extern double g_cover_line_until;  // ... shown until this ImGui time

// The disc note's item rectangle while its reveal runs, for the game panel
// to scroll it into view.
extern bool g_disc_note_reveal;
extern float g_disc_note_top, g_disc_note_bottom;

// A refused serial and a failed verification share this colour.
inline constexpr DudColor kRefusalColor{0.945f, 0.322f, 0.322f, 1.0f};

// The shell passes its logical width.
void draw_dashboard(LauncherModel* model, const LauncherTheme& theme, int logical_width);

// The panels the dashboard composes; any may be null.
struct DashboardPanels {
    const LauncherPanel* game = nullptr;
    const LauncherPanel* controller = nullptr;
    const LauncherPanel* save = nullptr;
    const LauncherPanel* tpak = nullptr;
    const LauncherPanel* identity = nullptr;
};
// The panels of the model's profile that are available now.
DashboardPanels dashboard_panels(LauncherModel* model);
// The arrangement itself, over the panels given.
void draw_dashboard_with(LauncherModel* model, const LauncherTheme& theme, float width, const DashboardPanels& panels);

void draw_disc_selector(LauncherModel* model, const LauncherTheme& theme, float width, bool framed);
void draw_verdict_block(LauncherModel* model, const LauncherTheme& theme, float width, bool with_selector,
                        bool reveal_note);
// The verdict headline (translated) and its colour, as the block shows it.
const char* verdict_headline(const LauncherModel* model, const LauncherTheme& theme, DudColor* color);
// A disc is chosen and its check passed without warnings.
bool verdict_is_clean(const LauncherModel* model);

// Loads "launcher-cover.jpg" of the user folder into g_boxart when the file
// is a usable cover; a failed load keeps the old box art.
void cover_show(LauncherModel* model);
// The serials the cover is looked up under: the chosen disc's, then the
// first disc's when a later one is selected. The count, 0..2.
int cover_serials(const LauncherModel* model, char out[2][16]);

// Completions of the content pickers of the game panel (null: cancelled).
void dashboard_rom_picked(LauncherModel* model, const char* path);
void dashboard_disc_slot_picked(LauncherModel* model, int slot, const char* path);
