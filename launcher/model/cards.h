// Controller seats, emulated ports, the multitap, netplay room sizes and the
// two memory-card slots: how many seat cards show, which port each stands
// for, and each card slot's image, whether it is a valid card and which of
// its 15 blocks are used. Only the card operations touch files, through the
// host's inspection callback and the card formatter. User-interface thread
// only.
#pragma once

#include "launcher/model/c_api.h"

#include <cstdint>

struct LauncherModel;

extern "C" {

int launcher_model_visible_player_count(const LauncherModel* model);
// The emulated port 0..7 of seat card `index`, -1 for none.
int launcher_model_controller_port(const LauncherModel* model, int index);
int launcher_model_player_tabs(const LauncherModel* model);
int launcher_model_player_tab(const LauncherModel* model);
void launcher_model_set_player_tab(LauncherModel* model, int tab);
int launcher_model_dashboard_tabbed(const LauncherModel* model);
const RecompLauncherCFixedController* launcher_model_fixed_controller(const LauncherModel* model, int port);
int launcher_model_multitap_available(const LauncherModel* model);
int launcher_model_multitap_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap(LauncherModel* model);
int launcher_model_multitap_analog_available(const LauncherModel* model);
int launcher_model_multitap_analog_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap_analog(LauncherModel* model);
int launcher_model_netplay_room_max_players(const LauncherModel* model, int room);
int launcher_model_memcard_slot_count(const LauncherModel* model, int requested);
int launcher_model_card_tabs(const LauncherModel* model);
int launcher_model_card_tab(const LauncherModel* model);
void launcher_model_set_card_tab(LauncherModel* model, int tab);
void launcher_model_toggle_memcard(LauncherModel* model, int slot);
// Stores the image path (null: none) and inspects the card.
void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path);
// Formats a new blank card at path (never over an existing file) and
// selects it; a failed format changes nothing.
void launcher_model_new_memcard(LauncherModel* model, int slot, const char* path);
// The used-block mask the card view shows (bit i: block i + 1).
uint16_t launcher_model_memcard_blocks_used(LauncherModel* model, int slot);

}  // extern "C"

#include <filesystem>
#include <string>

// A card path as the runtime reads it: a relative one names a file in the
// card folder; an empty or absolute one, or any path without a folder, is
// taken as it is.
std::filesystem::path launcher_card_path_in(const std::filesystem::path& folder, const std::filesystem::path& path);

// The file a card path names, as the runtime and the card manager read it: a
// relative path is taken from the host's card folder, not from whatever the
// working folder happens to be; empty and absolute paths are unchanged.
std::string launcher_model_card_file(const LauncherModel* model, const char* path);
// The same for the image of card slot 0 or 1 (empty for another slot).
std::string launcher_model_slot_card_file(const LauncherModel* model, int slot);
