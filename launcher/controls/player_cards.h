// The dashboard's controller panel (player tabs and the chosen player's
// card) and the input-source list every source combo of the launcher
// shows. UI thread.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

#include <cstdint>

struct LauncherModel;

// One gamepad of the source list.
struct SourcePadEntry {
    char guid[40];
    char name[64];  // "Controller" when the pad has no name of its own
    int32_t instance;
    bool connected;
};
inline constexpr int kMaxSourcePads = 32;

// The gamepads a player may choose, in list order: the remembered pads,
// the player's own, then every connected pad; each GUID once. The count.
int source_pad_entries(const LauncherModel* model, int player, const LauncherPad* pads, int pad_count,
                       SourcePadEntry* out);
// Whether another visible gamepad player already holds that GUID.
bool source_pad_taken(const LauncherModel* model, int player, const char* guid);

struct PadModeOpt {
    int32_t id;
    const char* label;
};
// The controller-type choices of the model's family (at most 8).
int pad_mode_options(const LauncherModel* model, PadModeOpt* out);

// The items of an open source combo for player (0-based).
void draw_source_selectables(LauncherModel* model, int player);
// Columns of the player tabs: up to four, else two, else one, so that each
// tab holds the widest label with 32 to spare.
int player_tab_columns(int tabs, float avail, float widest, float gap);
// The tab delta steps to, wrapping around the ends.
int player_tab_step(int current, int tabs, int delta);
// The tab after a gamepad L1 (previous) or R1 (next) pressed this frame.
int player_tab_from_shoulders(int current, int tabs);
int draw_player_strip(LauncherModel* model, const LauncherTheme& theme);
void draw_player_card(LauncherModel* model, const LauncherTheme& theme, int player, float width);
// The player's panel of dashboards without tabs: type buttons in place of
// the type combo.
void draw_player_panel(LauncherModel* model, const LauncherTheme& theme, int player, float width);
// The card of a controller the host fixes in a port: its picture, device
// choice, notes, input gain and device test.
void draw_fixed_controller(const RecompLauncherCFixedController& record, const LauncherTheme& theme, float width);
// The host's device test stops while its card is not on screen (not the
// Dashboard, or another player's tab); called every frame.
void fixed_controller_stop_hidden(LauncherModel* model);
