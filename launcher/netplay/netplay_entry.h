// Before any lobby: the netplay mode page (view 8), the sign-in page
// (view 9), the Player Name dialog, the network settings kept across runs in
// "saves/netplay/network settings", the addresses a host may advertise, and
// the connection step the lobby pages share. Launcher UI thread only.
#pragma once

#include "launcher/ui/theme.h"

#include <string>

struct LauncherModel;

// The name other players see: the signed-in account's, else the player's.
const char* np_effective_name(const LauncherModel* model);
void np_open_name_modal(LauncherModel* model);
// The lobby browser's one offer per run of the name dialog to a player
// without a name.
void np_offer_name_prompt(LauncherModel* model);

// 0 when the file cannot be written; the folders are made first.
int np_save_network_settings(const LauncherModel* model);
// The same below another folder than the working directory.
int np_save_network_settings_in(const LauncherModel* model, const std::string& root);
// Takes in the file's values; false when there is no file.
bool np_read_network_settings(LauncherModel* model, const std::string& root);
// Once per launcher run, the first time the lobby browser is drawn: reads
// the file and tells the client what it needs to start.
void np_load_network_settings_once(LauncherModel* model);
void np_reset_network_settings_loaded();

void np_refresh_host_ip(LauncherModel* model);
// Connects when needed and asks for a fresh lobby list.
void np_connect_and_list(LauncherModel* model);

// The mode page's and the sign-in page's choices, as their buttons make them.
void np_choose_lan(LauncherModel* model);
void np_choose_online(LauncherModel* model);
// The Player Name dialog's Save (true: it closes) and Cancel.
bool np_name_modal_save(LauncherModel* model);
void np_name_modal_cancel(LauncherModel* model);

// "Your display": the display size combo at the top of the netplay pages.
void np_display_choice(LauncherModel* model);
// A disabled card draws and answers false.
bool np_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* text, float width,
                  bool primary, bool enabled = true);

void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_signin_page(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_player_modal(LauncherModel* model, const LauncherTheme& theme);

// Tests: the sign-in timers.
void np_reset_signin_timers();
