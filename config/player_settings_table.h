// The player settings that the launcher's option pages edit. Every reader,
// writer and applier of these options walks the tables below, and every
// value travels as text that player_setting_valid has accepted.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace TamarindV4 {

enum PlayerSettingType : uint32_t {
    kSettingBool = 0,
    kSettingInt = 1,
    kSettingReal = 2,
    kSettingText = 3,
    kSettingChoice = 4,
    kSettingResolutionFloor = 5,
};

struct PlayerSettingSpec {
    const char* section;  // settings.toml table
    const char* key;      // key within that table
    const char* label;
    const char* page;     // "General", "Display" or "PGXP"
    uint32_t type;        // PlayerSettingType
    double minimum;       // integer and real rows
    double maximum;
    const char* choices;  // comma-separated words of a choice row, else ""
    const char* group;    // sub-heading within the page, or null

    // "section.key", the name the setting is stored and addressed under.
    std::string full_key() const;
};

inline constexpr size_t kExistingPlayerSettingCount = 7;
inline constexpr size_t kExtraPlayerSettingCount = 42;

// Settings kept in typed fields of UserSettings.
extern const std::array<PlayerSettingSpec, kExistingPlayerSettingCount> kExistingPlayerSettings;
// Settings kept as text in UserSettings::extra_settings.
extern const std::array<PlayerSettingSpec, kExtraPlayerSettingCount> kExtraPlayerSettings;

// True when text is an acceptable value for the row: shorter than 256 bytes,
// a single line without a NUL, and of the row's type and range.
bool player_setting_valid(const PlayerSettingSpec& setting, std::string_view text);

// True when path names a ".bin" or ".rom" file (any case) whose model token
// equals model exactly.
bool bios_name_matches(const std::filesystem::path& path, std::string_view model);

}  // namespace TamarindV4
