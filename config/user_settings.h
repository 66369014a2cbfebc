// settings.toml: the player's own settings, beside the program. They override
// the shipped game.toml and are overridden by the command line. The file is
// always read whole into a UserSettings and written whole again; every value
// carries a presence flag, and only present values are written or applied.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace TamarindV4 {

inline constexpr int kUserPlayers = 5;

// The [controller] keys of each player, player 1 first: the reader, the writer
// and the keep-list all name them from here.
inline constexpr std::array<std::string_view, kUserPlayers> kDevKeys{"p1_device", "p2_device", "p3_device",
                                                                     "p4_device", "p5_device"};
inline constexpr std::array<std::string_view, kUserPlayers> kAnalogKeys{"p1_analog", "p2_analog", "p3_analog",
                                                                        "p4_analog", "p5_analog"};
inline constexpr std::array<std::string_view, kUserPlayers> kModeKeys{"p1_mode", "p2_mode", "p3_mode", "p4_mode",
                                                                      "p5_mode"};
inline constexpr std::array<std::string_view, kUserPlayers> kDzKeys{"p1_deadzone", "p2_deadzone", "p3_deadzone",
                                                                    "p4_deadzone", "p5_deadzone"};

struct UserSettings {
    bool has_volume = false;
    int32_t volume = 100;  // [audio] volume, 0..100
    // Launcher option pages: "section.key" -> text accepted by
    // player_setting_valid for its row of kExtraPlayerSettings.
    std::map<std::string, std::string> extra_settings;
    bool legacy_builtin_settings_migrated = false;
    bool load_failed = false;  // the file exists but is not usable TOML; never written
    int32_t settings_format = 0;
    bool legacy_boot_lines_ignored = false;  // fast_boot/bios_hle of an old launcher dropped; never written

    // [video]
    bool has_renderer = false;
    int32_t renderer = 1;  // 0 software, 1 OpenGL, 2 Vulkan
    bool has_window_width = false;
    int32_t window_width = 1280;
    bool has_fov_scale = false;
    double fov_scale = 1.0;
    bool has_auto_skip_fmv = false;
    bool auto_skip_fmv = false;
    bool has_turbo_loads = false;  // read, never written
    bool turbo_loads = false;
    bool has_fast_boot = false;
    bool fast_boot = false;
    bool has_bios_hle = false;
    bool bios_hle = false;
    bool has_fullscreen = false;
    int32_t fullscreen = 0;  // 0, 1 or 2
    bool has_low_latency_input = false;
    bool low_latency_input = true;
    bool has_render_thread = false;
    bool render_thread = false;
    bool has_present_thread = false;
    bool present_thread = false;
    bool has_frame_generation = false;
    bool frame_generation = false;
    bool has_vsync = false;
    int32_t vsync = 1;  // 0 immediate, 1 on, -1 adaptive, 2 variable refresh
    bool has_frame_interpolation = false;
    bool frame_interpolation = false;
    bool has_frame_interpolation_fps = false;
    int32_t frame_interpolation_fps = 0;

    // [launcher]
    bool has_skip_launcher = false;
    bool skip_launcher = false;
    bool has_plain_defaults = false;
    int32_t plain_defaults = 0;

    // [netplay]
    bool has_player_name = false;
    std::string player_name;
    bool has_lobby_url = false;
    std::string lobby_url;

    // [video]
    bool has_aspect_ratio = false;
    int32_t aspect_width = 4;
    int32_t aspect_height = 3;
    bool has_adaptive_view = false;
    bool adaptive_view = false;

    // [hotkeys]: packed gamepad binding codes 0..2098151
    bool has_rewind_pad = false;
    int32_t rewind_pad = 1272;
    bool has_save_state_menu_pad = false;
    int32_t save_state_menu_pad = 2040;
    bool has_fast_forward_pad = false;
    int32_t fast_forward_pad = 1528;
    bool has_fast_forward_speed = false;
    double fast_forward_speed = 4.0;
    bool has_fast_forward_mode = false;
    bool fast_forward_toggle = false;  // false: hold, true: toggle
    bool has_fast_forward_toggle_pad = false;
    int32_t fast_forward_toggle_pad = 0;

    // [bios], [disc], [memcard]
    bool has_bios_path = false;
    std::filesystem::path bios_path;
    bool has_disc_path = false;
    std::filesystem::path disc_path;
    bool has_disc_selected = false;
    int32_t disc_selected = 1;
    bool has_memcard_dir = false;
    std::filesystem::path memcard_dir;
    bool has_card1 = false;
    std::filesystem::path card1;
    bool has_card2 = false;
    std::filesystem::path card2;
    bool has_enable1 = false;
    bool enable1 = true;
    bool has_enable2 = false;
    bool enable2 = true;

    // [controller]
    std::array<bool, kUserPlayers> has_pad_device{};
    std::array<std::string, kUserPlayers> pad_device{"keyboard", "none", "none", "none", "none"};
    std::array<bool, kUserPlayers> has_pad_mode{};
    std::array<int32_t, kUserPlayers> pad_mode{1, 1, 1, 1, 1};  // 1 analog, 2 digital, 3 NeGcon
    std::array<bool, kUserPlayers> has_pad_deadzone{};
    std::array<int32_t, kUserPlayers> pad_deadzone{3277, 3277, 3277, 3277, 3277};  // 0..32767
    bool has_deadzone = false;
    int32_t deadzone = 3277;
    bool has_multitap = false;
    bool multitap = true;
    bool has_multitap_analog = false;
    bool multitap_analog = true;
    bool has_mouse_sensitivity = false;
    double mouse_sensitivity = 1.0;
    bool has_mouse_capture = false;
    bool mouse_capture = true;
    bool has_jogcon_force_feedback = false;
    bool jogcon_force_feedback = false;

    // [localization], [corvane_timing]
    bool has_language = false;
    std::string language = "en";
    bool has_timing_mode = false;
    std::string timing_mode = "stock";
    bool has_timing_extra_early = false;
    int32_t timing_extra_early = 0;
    bool has_timing_extra_late = false;
    int32_t timing_extra_late = 0;

    bool operator==(const UserSettings&) const = default;
};

// Reads settings.toml. Never throws: an empty path or a missing file gives
// the defaults; a file that is not usable TOML (syntax error, nesting too
// deep, unreadable) gives the defaults with load_failed set, and why (the
// line, for text that is not UTF-8 or a syntax error) in `why` when given.
// Keys of the wrong type or out of range are skipped, each named in
// `skipped` when given ("[video] window_width is not a whole number"); a
// table name holding something other than a table is skipped silently (that
// table's keys keep their defaults).
UserSettings load_user_settings(const std::filesystem::path& path, std::string* why = nullptr,
                                std::vector<std::string>* skipped = nullptr);

// The record of a settings text, as load_user_settings reads a file.
UserSettings user_settings_from_text(const std::string& text);

// Saves settings through a temporary file in the same folder that is renamed
// over the old one. A file that is not there yet is written whole in the
// fixed layout; one that is there is saved as save_user_settings_changes does
// against what it holds. False when the file could not be written; the old
// file is then left as it was.
bool save_user_settings(const std::filesystem::path& path, const UserSettings& settings);

// Saves what changed from before to settings, and only that: a file that is
// there is written only when a value changed, and then only the lines of
// those values change (each in its place, its key, alignment and comment
// kept; a new key at the end of its table, a new table at the end of the
// file); comments, order and keys this program does not read stay. A file
// that is not there gets the header and the changed values only. The stale
// lines the reader announces it drops go with the first such save. A file
// that does not read, or an edit that would not read back as meant, is
// written whole in the fixed layout instead.
bool save_user_settings_changes(const std::filesystem::path& path, const UserSettings& settings,
                                const UserSettings& before);
// The text such a save writes; empty when nothing changed.
std::optional<std::string> user_settings_changed_text(const std::filesystem::path& path, const UserSettings& settings,
                                                      const UserSettings& before);

// The whole file in its fixed layout, with the lines of the file at path that
// the writer does not own put back under their tables.
std::string user_settings_text(const std::filesystem::path& path, const UserSettings& settings);

// The install root that memory-card paths are written relative to when they
// lie inside it. Set once at start.
void set_user_settings_install_root(const std::filesystem::path& root);

// Moves a settings file that could not be read to "<name>.bad" beside it,
// or, while that name is taken by an earlier broken file, to the first free
// "<name>.bad.2" ... "<name>.bad.100", so the next save starts a fresh file
// and every broken one is kept. Returns the new path, or empty when the move
// failed or every name is taken (the file then stays where it was).
inline constexpr int kMaxBadCopies = 100;
std::filesystem::path set_aside_broken_user_settings(const std::filesystem::path& path);

// Fast-forward speed as stored: not finite 4, clamped to 1..5, rounded to
// one decimal (halves up).
double normalize_fast_forward_speed(double speed);

}  // namespace TamarindV4
