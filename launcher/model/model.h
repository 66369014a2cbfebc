// The launcher's whole state for one run of its window: a digest of the
// host's game information, a working copy of the host's settings that every
// page edits, the host's defaults, and the content, disc, view and
// start-from state. One flat value without owned heap memory: every text is
// a fixed array or a pointer into the host's game information, which
// outlives the model. Built by launcher_model_init, written back by
// launcher_model_commit, main thread only.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/netplay/lobby_client.h"
#include "launcher/model/start_from.h"

#include <cstddef>
#include <cstdint>

struct LauncherSystemProfile;

inline constexpr int kLauncherMaxStartEntries = 48;
inline constexpr int kLauncherViewCount = 13;  // views 0..12

// The one binding capture of the controls pages at a time.
struct LauncherBindCapture {
    bool capture_active;
    int32_t capture_button;  // button, or assist index
    int32_t capture_slot;    // 0 primary, 1 alternate
    bool capture_from_pad;
    bool map_all_active;
    bool capture_wait_rest;  // the next pad input waits until the pad is at rest
    int32_t map_all_step;    // 0..23
    bool started;            // set at every start; the controls page consumes it
    bool camera_capture_active;
    int32_t camera_capture_index;  // 0..11
    bool assist_capture_active;
    bool hotkey_capture_active;
    int32_t hotkey_capture_index;  // 0..20
    bool capture_mouse_ok;         // a key capture may take mouse buttons
};

// The binding texts the controls pages draw, kept in step with the binding
// stores by launcher/controls/binds.h.
struct LauncherBindLabels {
    char key[RECOMP_LAUNCHER_PLAYERS][RECOMP_LAUNCHER_BUTTONS][32];
    char alt_key[RECOMP_LAUNCHER_PLAYERS][RECOMP_LAUNCHER_BUTTONS][32];
    char pad[RECOMP_LAUNCHER_PLAYERS][RECOMP_LAUNCHER_BUTTONS][32];
    char alt_pad[RECOMP_LAUNCHER_PLAYERS][RECOMP_LAUNCHER_BUTTONS][32];
    char camera[12][32];
    char hotkey[21][32];
};

struct LauncherModel {
    // ---- Identity ----
    const char* title;  // "Unknown Game" without game information
    const char* region;
    const char* platform_name;
    const char* sidecar_name;
    const char* media_noun;  // "ROM" when the host gives none

    // ---- The host's game information, kept for the fields read as they
    // are; null without one. ----
    const RecompLauncherCGameInfo* host;

    // ---- Host switches, each exactly 0 or 1 ----
    bool widescreen_offered;
    bool controller_types_offered;
    bool controller_types_changeable;
    bool window_sizes_offered;
    bool renderer_offered;
    bool internal_resolution_offered;
    bool texture_filter_offered;
    bool screen_kinds_offered;
    bool frame_interpolation_offered;
    bool language_offered;
    bool bios_applies;
    bool deadzone_offered;
    bool mouse_pairing_offered;
    bool adaptive_view_offered;
    bool netplay_offered;
    bool gyro_supported;  // the host record's gyro_offered
    bool sharp_fractional_offered;
    bool affine_filter_offered;
    bool rewind_offered;
    bool vsync_offered;
    bool setup_enabled;
    bool shaders_offered;
    bool movie_filter_offered;
    bool rom_patches_offered;
    bool frame_blend_offered;
    bool run_ahead_offered;
    bool in_game;  // opened over a running game (the host record's resume_mode)
    bool scanlines_offered;
    bool render_pipeline_offered;
    bool content_locked;
    bool quick_controls;
    bool vrr_allowed;
    bool automatic_quality_offered;
    bool record_replay_offered;
    bool identity_offered;
    bool mouse_section_offered;
    bool bindings_hidden;
    bool mouse_binds_allowed;
    bool linear_filter_hidden;
    bool frame_interp_renderer_gated;
    bool supersampling_offered;
    bool skip_fmv_offered;
    bool spu_hq_offered;
    bool players_fixed;
    bool assists_global;
    bool assists_pad_mask;  // the shortcuts' pad bindings are button masks (empty is -1)
    bool netplay_client;  // netplay offered and the host has a netplay client

    // ---- Host lists, each set only with a pointer and a count of 1 or more ----
    const char* const* languages;
    int language_count;
    const char* const* renderer_labels;
    const char* const* renderer_names;
    int renderer_count;
    const char* renderer_note;
    const char* const* internal_resolution_labels;
    const int32_t* internal_resolution_values;
    int internal_resolution_count;
    const char* internal_resolution_note;
    const char* const* aspect_list;
    int aspect_count;
    int aspect_mask;
    const char* const* display_layouts;
    int display_layout_count;
    const char* const* texture_filter_names;
    const int32_t* texture_filter_values;
    int texture_filter_count;
    const char* const* netplay_regions;
    int netplay_region_count;
    const RecompLauncherCNetplayCallbacks* netplay;
    void (*lobby_view)(int on);
    const RecompLauncherCModProvider* mod_provider;
    const struct RecompCardService* card_service;  // null: no memory-card manager
    const RecompLauncherCSimpleHome* simple_home;
    const char* profiles_folder;
    const char* card_folder;  // where relative card paths are taken from; null: as given
    const char* record_replay_tooltip;

    // ---- Setup actions (left zero unless the host enables the setup) ----
    RecompLauncherCJob rebuild;
    RecompLauncherCJob optimize;
    RecompLauncherCJob fmv_timing;
    RecompLauncherCJob prepare_with_progress;
    int (*bios_prepare)(const char* bios_path, char* message, size_t message_size, RecompLauncherCProgress progress,
                        void* job);
    int (*toolchain_ready)(void);
    int (*toolchain_ensure)(int mode, const char* archive, char* message, size_t message_size,
                            RecompLauncherCProgress progress, void* job);

    // ---- Family ----
    const LauncherSystemProfile* system_profile;
    int refresh_class;  // leading interpolation rates that may be chosen, 1..7

    // ---- Assist shortcuts ----
    int assist_count;   // 0..16
    int direct_assist;  // index of the direct shortcut, -1 none
    int32_t assist_key_defaults[RECOMP_LAUNCHER_ASSISTS];
    int32_t assist_pad_defaults[RECOMP_LAUNCHER_ASSISTS];

    bool assist_tools_enabled;  // the Assist Tools view's switch

    // ---- Fast forward ----
    int fast_forward_min;
    int fast_forward_max;
    int fast_forward_fixed;  // 1..1000

    // ---- Hand-off ----
    char relaunch_path[RECOMP_LAUNCHER_PATH_BYTES];
    bool regional_handoff;

    char user_dir[RECOMP_LAUNCHER_PATH_BYTES];  // the configuration file's folder, with a trailing separator
    int player_count;    // 1..8, not above the profile's limit

    // ---- Content ----
    bool rom_chosen;
    char rom_path[RECOMP_LAUNCHER_PATH_BYTES];
    char prepared_path[RECOMP_LAUNCHER_PATH_BYTES];  // replaces the chosen path when set: the ROM-patch step's cache
    char prepared_sha1[41];   // of the prepared image
    int rom_verdict;          // 1 verified .. 6 unreadable
    char rom_identity[128];
    char rom_sha256[65];
    char rom_sha1[41];
    char rom_crc32[9];
    char rom_requirement[256];  // the host's requirement description
    char rom_note[256];         // the verification note

    // ---- Disc roster ----
    const RecompLauncherCDisc* discs;
    int disc_count;     // 0..8
    int disc_selected;  // -1 without discs
    char disc_user_path[RECOMP_LAUNCHER_MAX_DISCS][RECOMP_LAUNCHER_PATH_BYTES];
    char disc_label[RECOMP_LAUNCHER_MAX_DISCS][32];

    // ---- Disc identification ----
    char disc_serial[16];
    char disc_expected[96];
    int disc_serial_state;  // 2: refused
    int disc_verdict;       // as RecompLauncherCDiscVerify's verdict
    char disc_note[160];
    int disc_tracks_confirmed;
    char disc_note_last[256];
    int disc_note_countdown;

    // ---- Settings ----
    RecompLauncherCSettings settings;
    RecompLauncherCSettings defaults;
    bool defaults_present;

    // ---- Views ----
    bool snes_platform;
    int view;  // 0..12
    int exit_request;  // how the window is to close: 0 not yet, 1 play, 2 quit, 3 restart
    int current_player;  // 0..7
    bool lobby_entered;
    bool netplay_page_transient;

    // ---- Start-from list ----
    bool start_from_offered;
    LauncherStartEntry start_entries[kLauncherMaxStartEntries];
    int start_count;
    int start_selected;  // -1 none
    uint8_t start_tag[16];

    // ---- Setup ----
    bool setup_open;
    bool job_running;  // a job was started and its result not yet applied

    // ---- Content facts, disc verdict and setup state of the setup services ----
    char rom_name[128];       // the chosen file's name, "(none)" without content
    char rom_size_text[48];   // "--" when unknown
    char rom_verdict_text[1024];
    bool rom_crc_matched;
    bool rom_sha256_matched;
    bool rom_sha1_matched;
    bool refused_in_setup;    // refused right after a failed disc preparation
    int disc_number;          // of the selected disc, 0 without one
    char disc_region[8];
    bool disc_iso_ok;
    int disc_track_count;
    char disc_fingerprint[65];

    float job_pulse;     // 0..1, for an indeterminate bar
    float job_progress;  // 0..1, -1 unknown
    char job_title[128];
    char job_status[256];
    char setup_error[640];
    char setup_error_shown[640];
    int setup_error_countdown;
    char mod_import_line[256];

    int toolchain_step_passed;  // 0 at the toolchain step, 1 past it
    bool download_tools;
    bool use_system_tools;
    bool tools_ready;
    bool update_offered;
    bool update_skipped;
    char toolchain_note[256];
    char toolchain_installed[64];
    char toolchain_latest[64];
    char toolchain_archive[RECOMP_LAUNCHER_PATH_BYTES];
    bool setup_media_ready;
    bool pgo_prompt_open;
    bool fmv_timing_prompt_open;
    int launch_state;  // 0 idle, 1 requested, 2 armed (one frame drawn), 3 launching

    // The BIOS path itself is the working settings' bios_path.
    bool bios_usable;
    bool bios_recognised;
    bool bios_needs_prep;
    bool bios_bundled;  // the empty choice is usable or is the build's own
    bool bios_built_in;
    bool bios_refused;
    bool bios_switch_prompt_open;
    bool bios_rollback_armed;
    bool bios_play_prompt_open;
    bool regen_from_setup;
    char bios_status[256];
    // The build's own BIOS as its profile names it, when the host judged it
    // (RecompLauncherCBiosVerify's profile_state, 0 when not), with the
    // reason and the way to fix it.
    int bios_profile_state;
    char bios_detail[768];
    char bios_image[RECOMP_LAUNCHER_PATH_BYTES];  // the image file the profile names
    char bios_pending[RECOMP_LAUNCHER_PATH_BYTES];
    char bios_previous[RECOMP_LAUNCHER_PATH_BYTES];

    // ---- Netplay pages (launcher/netplay/lobby_client.h) ----
    LauncherNetplayState np;

    // ---- Pages ----
    bool restore_prompt_open;
    bool memcard_inspected[RECOMP_LAUNCHER_MEMCARDS];
    bool memcard_valid[RECOMP_LAUNCHER_MEMCARDS];
    uint8_t memcard_blocks[RECOMP_LAUNCHER_MEMCARDS][15];
    char scratch_labels[20][32];

    // ---- Input sources and binding capture (launcher/controls/input.h) ----
    int32_t player_pad_instance[RECOMP_LAUNCHER_PLAYERS];  // the gamepad each seat was given (its instance id)
    char pad_name[RECOMP_LAUNCHER_PLAYERS][64];
    LauncherBindCapture capture;
    LauncherBindLabels labels;

    // ---- Cards and ports (launcher/model/cards.h) ----
    int player_tab;
    int card_tab;
    uint16_t memcard_mask[RECOMP_LAUNCHER_MEMCARDS];  // bit i: block i + 1 in use
    bool memcard_created[RECOMP_LAUNCHER_MEMCARDS];   // formatted by this run

    // ---- Other consoles' extras (launcher/model/extras.h) ----
    bool tpak_rom_ok[RECOMP_LAUNCHER_PAK_PORTS];
    bool tpak_save_ok[RECOMP_LAUNCHER_PAK_PORTS];
    RecompLauncherCTpakInspect tpak_info[RECOMP_LAUNCHER_PAK_PORTS];  // the host's inspection of each cartridge
    bool tpak_inspected[RECOMP_LAUNCHER_PAK_PORTS];
    bool msu1_offer;    // the MSU-1 patch is offered for the chosen content
    bool msu1_settled;  // the MSU-1 patch offer was taken or declined
    char password_text[128];
    const char* password_labels[2];  // the host's labels of the password row
    bool zapper_mouse;
    bool zapper_crosshair;

    // ---- Launch gate (launcher/model/gate.h) ----
    bool skip_prompt_open;

    // ---- ROM patch and mods page (launcher/model/model_wiring.h) ----
    char rom_patch_status[256];
    int mod_selected;       // the feature shown on the Mods view's Features tab
    char mods_status_text[256];  // the last mod failure, shown on the Mods view
    uint8_t mods_tab;       // 0 Features, 1 Installed packages
    int mod_package_selected;
    char mods_search[96];   // shared by both tabs
};

extern "C" {

// Builds the model whole from the host's records; every pointer may be null.
void launcher_model_init(LauncherModel* model, const RecompLauncherCSettings* settings,
                         const RecompLauncherCGameInfo* game_info, const char* default_path);
// Copies the working settings into settings (when given).
void launcher_model_commit(LauncherModel* model, RecompLauncherCSettings* settings);

// ---- Content ----
const char* launcher_model_rom_path(LauncherModel* model);
const char* launcher_model_effective_rom_path(const LauncherModel* model);
bool launcher_model_rom_verified(const LauncherModel* model);
int launcher_model_rom_headline(const LauncherModel* model, char* buffer, size_t size);
bool launcher_model_rom_has_fingerprint(const LauncherModel* model);
// The multi-line content report; its length, 0 for a null or empty buffer.
int launcher_model_rom_report(const LauncherModel* model, char* buffer, size_t size);

// ---- Discs ----
int launcher_model_disc_count(const LauncherModel* model);
int launcher_model_disc_selected(const LauncherModel* model);
int launcher_model_disc_number(const LauncherModel* model, int index);
const char* launcher_model_disc_label(LauncherModel* model, int index);
const char* launcher_model_disc_path(const LauncherModel* model, int index);
const char* launcher_model_disc_suggested_name(const LauncherModel* model, int index);
bool launcher_model_disc_ready(const LauncherModel* model, int index);
int launcher_model_discs_ready_count(const LauncherModel* model);
bool launcher_model_disc_serial_ok(const LauncherModel* model);
bool launcher_model_disc_serial_refused(const LauncherModel* model);
const char* launcher_model_disc_note(const LauncherModel* model, char* buffer, size_t size, bool* out_flag);
// Why a file the disc check could not read as a disc is refused.
const char* launcher_model_not_a_disc_text(void);
bool launcher_model_disc_note_reveal(LauncherModel* model);

// ---- Views and host switches ----
bool launcher_model_simple_home(const LauncherModel* model);
bool launcher_model_standalone(const LauncherModel* model);
void launcher_model_set_view(LauncherModel* model, int view);
void launcher_model_open_config(LauncherModel* model, int player);
const char* launcher_model_user_dir(const LauncherModel* model);
float launcher_model_scroll_into_view(float item_top, float item_bottom, float view_top, float view_bottom,
                                      float margin);

// ---- Defaults ----
bool launcher_model_can_restore_defaults(const LauncherModel* model);
void launcher_model_request_restore_defaults(LauncherModel* model);
void launcher_model_cancel_restore_defaults(LauncherModel* model);
void launcher_model_restore_defaults(LauncherModel* model);

// ---- Start-from list and replay recording ----
bool launcher_model_start_from_available(const LauncherModel* model);
void launcher_model_set_start_entries(LauncherModel* model, const LauncherStartEntry* entries, int count,
                                      const uint8_t* tag);
int launcher_model_start_count(const LauncherModel* model);
const LauncherStartEntry* launcher_model_start_entry(const LauncherModel* model, int index);
int launcher_model_start_selected(const LauncherModel* model);
void launcher_model_start_sync(LauncherModel* model);
int launcher_model_start_handover(const LauncherModel* model, int* out_slot, const char** out_path);
bool launcher_model_record_replay_available(const LauncherModel* model);
const char* launcher_model_record_replay_tooltip(const LauncherModel* model);
void launcher_model_toggle_record_replay(LauncherModel* model);

}  // extern "C"
