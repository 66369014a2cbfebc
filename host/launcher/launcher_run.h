// The launcher decision and run: whether the launcher window opens, seeding
// it with the current choices (the settings snapshot, a UserSettings), and
// carrying out its result: 0 play (choices applied and saved), 1 closed
// (choices saved, exit 0), 2 or any other no window (direct start), 3
// relaunch after a rebuild, 4 hand-off to another executable of the
// regional program set.
#pragma once

#include "config/user_settings.h"
#include "launcher/model/c_api.h"
#include "state/netplay_services.h"
#include "state/session_services.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The launcher runs when asked for ("--launcher", "--netplay-query");
// otherwise not when PSX_NO_LAUNCHER is set, the no-launcher flag is set
// (command line, headless, hidden window, capture, game mode) or
// settings.toml skips it.
bool launcher_wanted(bool requested, bool no_launcher_switch, bool no_launcher_flag, bool skip_launcher);

struct LauncherRun {
    // ---- What the start sequence knows ----
    const char* argv0 = nullptr;
    std::string title;        // game.toml's title; "PSX" when empty
    std::string game_id;
    std::string region_text;  // game.toml's region text
    uint32_t expected_crc = 0;
    bool crc_required = false;
    int players = 2;
    bool lock_mode = false;
    bool lock_device = false;
    int default_pad_mode = 1;
    std::vector<std::string> languages;
    std::vector<std::filesystem::path> discs;  // this program's discs
    std::filesystem::path game_toml;           // empty: none in use
    std::filesystem::path settings_path;
    std::filesystem::path memcard_dir;  // the start's memory-card folder
    bool memcard_dir_from_command_line = false;
    // The player's settings named memory card 1 (the start kept it).
    bool card_remembered = false;
    std::string command_line_disc;
    bool renderer_from_settings = false;
    bool pads_forced_digital = false;
    int mod_pad_mode[5] = {-1, -1, -1, -1, -1};
    bool mouse_allowed = true;
    bool gun_allowed = true;
    // The settings snapshot, filled from the current effective values; the
    // launcher's choices are read back into it.
    TamarindV4::UserSettings snapshot;
    std::string current_disc;
    // The last run's report, whose refusal the launcher shows first.
    std::filesystem::path last_report = "psx_last_run_report.json";

    // ---- What the run settles ----
    int result = 2;
    std::filesystem::path bios;  // the run's BIOS after result 0
    bool bios_selected = false;
    int disc_number = 1;
    int pad_number[5] = {};  // gamepad number per pad (1-based, 0 none)
    bool keep_bios_intro = false;
    int audio_buffer_ms = 180;
    // Netplay from the launcher (result 0): the run's configuration, filled
    // when the launcher started a match; from_lobby says it came from the
    // lobby rather than a lobby hand-off.
    PsxNetplayConfig* netplay = nullptr;
    bool lobby_handoff_active = false;
    bool netplay_from_lobby = false;

    // ---- Seams (defaults: the real window system, worker and programs) ----
    std::function<bool()> init_video;
    std::function<void()> shutdown_video;
    std::function<void()> join_overlay_worker;
    // Starts the relaunch target; answers the exit status.
    std::function<int(const std::string& path)> relaunch;
};

// The launcher window's title: the game's title, "PSX" without one.
std::string launcher_window_title(const std::string& game_title);

// Runs the launcher and carries out its result. Answers -1 when the start
// goes on (play or direct start), else the process exit status.
int launcher_run(LauncherRun& run);
// After a generate or rebuild: refreshes the sidecars and starts what the
// launcher names (the deferred rebuild script or the new product); answers
// the exit status this process ends with.
int psx_game_codegen_relaunch_or_exit(const std::string& disc);
// The arguments of the relaunch when no code-generation host is set up: the
// program itself with its launcher open, on the disc when one is named (no
// sidecar carries it then).
std::vector<std::string> launcher_self_relaunch_arguments(const std::string& self, const std::string& disc);

// The conversions between the snapshot and the launcher's settings record.
void launcher_settings_to_record(const LauncherRun& run, RecompLauncherCSettings& record);
void launcher_settings_from_record(const RecompLauncherCSettings& record, LauncherRun& run);

// The number of netplay slots of a launched match: the launch's slot count
// when it is 2 or more, else its second count when that is 2 or more, else
// the game's players (at least 2); raised to hold the local slot and limited
// to 5 (6 when the host spectates).
int launcher_netplay_slots(const RecompLauncherCNetplayLaunch& launch, int game_players);
// Whether a launched match joins an ICE hub seat: the launch goes through a
// hub and the lobby client's join information is valid and names a hub seat
// (the lobby client's own by default; this build has none, so never).
int ae_np_launch_is_ice_hub(const RecompLauncherCNetplayLaunch& launch,
                            const PsxLobbyJoinInfo* join = psx_lobby_join_info());

// The launcher's disc check ("--launcher-disc-check"): joins the overlay
// worker when it runs, checks the disc, prints its line and answers the exit
// status (0 only for a good disc of this executable).
int launcher_disc_check(const std::string& game_id, uint32_t expected_crc, bool crc_required,
                        const std::string& disc, const std::string& config_path, const char* argv0);
