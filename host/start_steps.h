// Start-up steps that the start sequence walks through but that are built
// only in their smallest form so far: the legacy precision check, the
// regional start-up, the game configuration hand-off, the disc and BIOS
// resolution, the required-disc check and the session start hook.
#pragma once

#include "runtime/bios/psx_bios.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {
struct GameConfig;

namespace precision {
// Throws std::runtime_error when a retired precision switch is set.
void validate_legacy_environment();
}

namespace regional {
// 0 or more: the process exit status, decided by the regional start-up;
// negative: the start goes on.
int startup(int argc, char** argv);
std::string selected_disc();
bool has_profiles();
int handoff();
}  // namespace regional

bool required_original_disc_matches(const std::filesystem::path& disc, std::string& reason);
}  // namespace TamarindV4

// The values of game.toml the start sequence itself uses later.
struct GameConfigHandoff {
    bool in_use = false;
    std::filesystem::path path;
    std::string game_id;
    std::string name;
    std::filesystem::path exe_path;
    uint32_t load_address = 0;
    std::vector<std::filesystem::path> discs;
    bool has_disc_crc = false;
    uint32_t disc_crc = 0;
    bool window_title_set = false;
    std::string window_title;
    bool debug_port_set = false;
    uint16_t debug_port = 0;
    bool memcard_dir_set = false;
    std::filesystem::path memcard_dir;
    std::string language = "en";
    int renderer = 1;
    bool overlay_cache = false;
    uint32_t overlay_config_hash = 0;
    std::string overlay_backend;
};

// Copies the values of game.toml into the runtime and into handoff.
void game_config_handoff(const TamarindV4::GameConfig& config, GameConfigHandoff& handoff);

// The game's display name for picker titles and first-run dialogs.
extern std::string s_picker_game_name;
// The last wrong-disc sentence of the disc check; empty when none.
extern std::string s_wrong_disc_sentence;

// The image to mount, or an empty path when none was obtained.
std::filesystem::path resolve_disc_for_runtime(const std::filesystem::path& configured_disc,
                                               const std::string& command_line_disc,
                                               const std::string& expected_serial, const char* argv0);
std::string session_disc_path(const std::filesystem::path& path);

// The remembered-path files ("disc.cfg", "bios.cfg") beside the executable.
std::filesystem::path read_cached_path(const char* argv0, const char* name);

// Runs the session's resets and start services; false ends the start.
bool session_start_hook(bool netplay_enabled);

// BIOS resolution and validation.
extern std::string s_bundled_bios_rel;
extern bool s_zovirarodu_allowed;
std::string bios_model_token(const std::filesystem::path& path);
namespace TamarindV4 {
std::filesystem::path resolve_bios_rom(const std::filesystem::path& path);
}
std::filesystem::path resolve_bios_path(const char* requested, const char* argv0);
const PsxBiosBackend* bios_backend_for_file(const std::filesystem::path& path, uint32_t* out_crc,
                                            uint64_t* out_size);
std::string bios_accepted_images();
bool validate_bios_for_launch(const std::filesystem::path& path);
std::filesystem::path resolve_bios_for_runtime(const std::string& requested, const char* argv0, bool use_requested);

// An automatic disc change asked for by the running session: -1 nothing
// attempted, 0 mounted, else the failure kind (1 no roster, 2 out of range,
// 3 netplay, 4 open failed).
int psx_disc_tray_auto_poll(int disc, int armed);

// The disc tray: disc 0 reinserts the current disc, n >= 1 changes to disc
// n; 0 done, 1 a disc number for a single-disc game, 2 out of range, 3
// refused during netplay, 4 the disc failed to open. mode is only logged.
int psx_disc_tray_cycle(int disc, int mode);
// The game's disc roster: the number of discs, the mounted disc (1-based, 0
// none) and the path of disc n (null when out of range).
int psx_disc_tray_disc_count();
int psx_disc_tray_mounted_disc();
const char* psx_disc_tray_disc_path(int n);
// Standalone mode: the remembered fullscreen mode and the volume written
// back to the player's settings.
void standalone_persist_display();
