// The shell's netplay dialogs ("Network Settings", "Join Lobby", "Join
// Direct", "Ignored & Blocked"), the footer under the lobby browser and the
// name button of the netplay pages' top bar. Launcher UI thread only.
#pragma once

#include "launcher/ui/theme.h"

struct LauncherModel;

void draw_network_settings_dialog(LauncherModel* model, const LauncherTheme& theme);
void draw_join_lobby_dialog(LauncherModel* model, const LauncherTheme& theme);
void draw_join_direct_dialog(LauncherModel* model, const LauncherTheme& theme);
void draw_moderation_list_dialog(LauncherModel* model, const LauncherTheme& theme);

// The dialogs' buttons: true when the dialog closes.
bool np_network_settings_save(LauncherModel* model);
void np_network_settings_cancel(LauncherModel* model);
bool np_join_lobby_submit(LauncherModel* model);
bool np_join_direct_submit(LauncherModel* model);
// A decimal port of 1 to 65535, nothing else.
bool np_direct_port_valid(const char* port);

// The footer under the lobby browser (view 3), on the footer's row.
void draw_netplay_footer(LauncherModel* model, const LauncherTheme& theme, float row_y, float left, float width);
// Its actions.
void np_host_action(LauncherModel* model);
void np_footer_refresh(LauncherModel* model);
void np_footer_network_settings(LauncherModel* model);
void np_footer_automatch(LauncherModel* model);
// The automatch button's label ("⚡ Automatch" or "⚡ Queued m:ss") and its
// hover text, from the client's state this frame.
struct NetplayAutomatchView {
    bool supported, offered, queued, pending, enabled;
    int waiting, queued_secs;
};
NetplayAutomatchView np_automatch_view(const LauncherModel* model);
const char* np_automatch_tooltip(const NetplayAutomatchView& view);

// At the start of every shell frame: the room view follows whether the
// client reports a room (without a room query, whether a LAN room was
// joined).
void np_track_room(LauncherModel* model);

// The top bar's player-name button on the netplay pages, right-aligned at
// right_x.
void draw_netplay_name_button(LauncherModel* model, float right_x, float top);
