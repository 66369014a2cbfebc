// The host side of the launcher's procedural interface: the callbacks the
// launcher calls to check a disc or a BIOS, inspect a memory card and
// prepare a BIOS or a disc dump; the filling of the launcher's game record
// with this game's texts, switches, callbacks and platform profile; and the
// translation between the players' device words and the launcher's source
// numbers. The callbacks never throw: they fill their record or buffer and
// leave one status line for the launcher.
#pragma once

#include "launcher/model/c_api.h"

#include <cstdint>
#include <filesystem>
#include <string>

// What the start sequence sets before the launcher opens.
extern std::string g_lnch_argv0;
extern bool g_lnch_can_regen;
extern std::string g_lnch_expected_serial;
extern bool g_lnch_has_crc;
extern uint32_t g_lnch_expected_crc;
extern bool g_lnch_netplay_available;
extern int g_lnch_direct_shortcut;  // the title's direct shortcut index, -1 none
// The lobby server the player's settings.toml names (empty: none named).
extern std::string g_lnch_lobby_url;
extern std::string g_launcher_disc_path;
extern int g_launcher_quick_controls;
extern int g_offer_frame_interpolation;
extern int g_offer_render_pipeline;
// The required original disc check the start-up installs (null: none).
extern bool (*g_lnch_required_disc_check)(const std::filesystem::path& disc, std::string& reason);
// The disc roster of a multi-disc game, as the start-up installs it (null
// members: no roster). expected_serial answers the serial expected of the
// disc (fallback when the roster names none); roster_judgement answers
// whether the roster judges a disc with no expected serial (the disc is no
// roster entry and every entry has a serial), with the roster's serial list
// and whether the disc's serial is one of them.
struct LauncherDiscRoster {
    std::string (*expected_serial)(const std::filesystem::path& disc, const std::string& fallback);
    bool (*roster_judgement)(const std::filesystem::path& disc, const std::string& disc_serial, std::string& list,
                             bool& matches);
};
extern LauncherDiscRoster g_lnch_disc_roster;

int ae_disc_verify(const char* path, RecompLauncherCDiscVerify* verify);
int ae_bios_verify(const char* path, RecompLauncherCBiosVerify* verify);
int ae_memcard_inspect(const char* path, RecompLauncherCMemcard* card);
int ae_bios_prepare(const char* path, char* error, size_t error_size, RecompLauncherCProgress progress, void* user);
int ae_prepare_disc(const char* source, char* out, size_t out_size, char* error, size_t error_size);

// The action texts of the two preparation callbacks.
extern const char* const kPrepareDiscLabel;
extern const char* const kPrepareDiscHelp;
extern const char* const kBiosPrepareTexts[5];

// Fills the record for this PlayStation game (the fields the caller did not
// prepare are left as they are).
void ae_fill_psx_launcher_game_info(RecompLauncherCGameInfo* info, const char* title, const char* region,
                                    int player_count, bool mode_locked, int default_pad_mode, bool device_locked,
                                    const char* const* extra_texts, int extra_count);
// The platform profile: always the PlayStation's.
void launcher_profile_apply(RecompLauncherCGameInfo* info);
// The profile row for a platform word (case-insensitive); false for words
// the table does not name (the label is then left unchanged).
struct LauncherPlatformProfile {
    const char* name;  // null: none
    const char* label;
    const char* media_noun;
};
bool launcher_platform_profile(const char* word, LauncherPlatformProfile* out);

// The hotkey pads the record offers by default (Rewind, Save states,
// Fast-forward, Fast-forward toggle); false when neither default table is
// installed.
bool launcher_shortcut_pad_defaults(int select_shortcuts, int direct_index, int direct_button, int32_t out[4]);

namespace TamarindV4 {
// Device word -> launcher source (0 none, 1 keyboard, 2 gamepad, 3 mouse, 4
// light gun).
int launcher_source_from_device(const std::string& word, bool mouse_allowed, bool gun_allowed);
std::string launcher_device_from_source(int source, const std::string& previous, bool mouse_allowed,
                                        bool gun_allowed);
}  // namespace TamarindV4

// ---- The game's own launcher hook ----

// One line about this game's save on a card image; 1 when found.
int ruckus_describe_card(const uint8_t* card, uint32_t size, char* out, uint32_t out_size);
// Game-specific set-up of the record: default keyboard bindings written on
// first use, the built-in complete save, the simple home.
void psx_game_launcher_setup(RecompLauncherCGameInfo* info);
// The complete-game card image built into the program (131,072 bytes).
const uint8_t* ruckus_complete_save();
// The default keybinds.ini text.
const char* ruckus_default_keybinds();

// The launcher's paths of the keyboard bindings file and the hotkey file.
extern std::string g_rui_keybinds_path;
extern std::string g_rui_config_ini_path;
