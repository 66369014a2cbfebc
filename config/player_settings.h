// The player settings as the launcher's option pages and the start sequence
// use them: lookup and typed access over UserSettings, the three pages that
// wrap the mod runtime's provider table, and the baseline, merge and
// application of the settings to the runtime.
#pragma once

#include "config/player_settings_table.h"
#include "config/user_settings.h"
#include "launcher/model/c_api.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

using PlayerSettingValues = std::map<std::string, std::string>;

inline constexpr const char* kPlayerSettingsPackage = "psx.runtime.settings";

// The row of either table whose full key is full_key, or null.
const TamarindV4::PlayerSettingSpec* player_setting_named(std::string_view full_key);

// A setting's value as text from settings: the typed field when present,
// else the extra settings map. False when neither holds it.
bool player_setting_typed_get(const TamarindV4::UserSettings& settings, std::string_view full_key, std::string& out);
// The inverse: the typed field (marked present) or the extra settings map.
void player_setting_typed_set(TamarindV4::UserSettings& settings, std::string_view full_key, const std::string& text);

// A number as the pages show it: 17 significant digits (floats widened).
std::string player_setting_text(double value);
std::string player_setting_text(float value);
std::string player_setting_text(int value);

// Wraps the mod runtime's table so the three settings pages follow its
// features. Returns the table to hand to the launcher: the wrapped copy, or
// original itself when it lacks the slots the pages need (or is null).
const RecompLauncherCModProvider* player_settings_install(const RecompLauncherCModProvider* original);

// True for "psx" in any letter case.
bool lps_streq_ci(const char* name);

// Every player setting's current runtime value as text.
PlayerSettingValues player_settings_baseline(bool fast_boot, bool bios_hle, bool keep_bios_intro, int audio_buffer_ms,
                                             const std::filesystem::path& memcard_dir);
// The settings file the pages save to, and the values they show: the
// baseline overlaid by what that file holds.
void player_settings_configure(const std::filesystem::path& settings_path, PlayerSettingValues baseline);
// Copies into settings what only settings.toml holds, and every player
// setting that the file holds.
void player_settings_merge(TamarindV4::UserSettings& settings);
// The valid extra settings into the runtime switches and the host
// enhancement requests; keep_bios_intro and audio_buffer_ms are written only
// when their settings are present and valid.
void apply_extra_player_settings(const TamarindV4::UserSettings& settings, bool& keep_bios_intro,
                                 int& audio_buffer_ms);

// The values the pages show now (for the launcher and tests).
const PlayerSettingValues& player_settings_values();

extern "C" {
const char* player_settings_error(void* user);
int player_settings_count(void* user);
int player_settings_feature(void* user, int index, RecompLauncherCModFeature* out);
int player_settings_option(void* user, const char* package_id, const char* feature_id, int index,
                           RecompLauncherCModOption* out);
int player_settings_choice(void* user, const char* package_id, const char* feature_id, const char* option_id,
                           int index, RecompLauncherCModChoice* out);
int player_settings_commit(void* user, const char* disc_path);
int player_settings_commit_netplay(void* user, const char* disc_path);
int player_settings_enable(void* user, const char* package_id, const char* feature_id, int enabled);
int player_settings_set(void* user, const char* package_id, const char* feature_id, const char* option_id,
                        const char* value);
}
