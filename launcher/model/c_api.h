/* The launcher's published C interface: the records the host and the
 * launcher exchange. The host describes its build in a
 * RecompLauncherCGameInfo, hands over the player's stored choices in a
 * RecompLauncherCSettings and runs the launcher; every other record is
 * reached through the game information or one of the host's callbacks.
 *
 * Every record is zero-filled by its creator: zero means "not offered",
 * "not given" or "none" in every field, so a host that fills only what it
 * supports gets a working launcher. Switches are int32, non-zero meaning
 * yes. Texts are NUL-terminated UTF-8; pointers in the game information
 * point into host memory that outlives the launcher call. A list is a
 * pointer and a count and counts only when the pointer is set and the count
 * is at least 1. Text buffers hold at most their width minus one character. */
#ifndef TAMARIND_LAUNCHER_C_API_H
#define TAMARIND_LAUNCHER_C_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RECOMP_LAUNCHER_PLAYERS = 8,
    RECOMP_LAUNCHER_BUTTONS = 24,
    RECOMP_LAUNCHER_ASSISTS = 16,
    RECOMP_LAUNCHER_PATH_BYTES = 4096, /* the longest path the system takes, with its end */
    RECOMP_LAUNCHER_GUID_BYTES = 40,
    RECOMP_LAUNCHER_PAK_PORTS = 4,
    RECOMP_LAUNCHER_MEMCARDS = 2,
    RECOMP_LAUNCHER_MAX_DISCS = 8
};

/* ---- The mod provider's records and table ---- */

typedef struct RecompLauncherCModAuthorLink {
    char name[64];
    char url[256];
} RecompLauncherCModAuthorLink;

typedef struct RecompLauncherCModPackage {
    char id[96];
    char version[32];
    char name[128];
    char author[96];
    RecompLauncherCModAuthorLink author_links[8];
    int32_t author_link_count;
    char description[512];
    char license[64];
    char source_name[128];
    char source_url[256];
    char note[256];  /* shown under the package's row when has_note is set */
    int32_t enabled;
    int32_t option_count;
    int32_t removable;
    int32_t has_note;
} RecompLauncherCModPackage;

typedef struct RecompLauncherCModVersion {
    char version[32];
    int32_t selected;
    int32_t removable;
} RecompLauncherCModVersion;

/* Option kinds: 0 boolean, 1 choice, 2 integer, 3 decimal, 4 binding. */
enum {
    RECOMP_OPTION_SWITCH = 0,
    RECOMP_OPTION_CHOICE = 1,
    RECOMP_OPTION_RANGE = 2,
    RECOMP_OPTION_DECIMAL = 3,
    RECOMP_OPTION_BINDING = 4
};

typedef struct RecompLauncherCModOption {
    char id[96];
    char label[128];
    char description[512];
    char feature[96];
    char value[128];
    char default_value[128];
    int32_t kind;
    int64_t min;
    int64_t max;
    int64_t step;
    int32_t choice_count;
    int32_t disabled;
    int32_t slider;
    int32_t allow_wheel;
    int64_t display_divisor;
    char group[96]; /* section heading: the option's group */
} RecompLauncherCModOption;

typedef struct RecompLauncherCModChoice {
    char value[128];
    char label[128];
} RecompLauncherCModChoice;

typedef struct RecompLauncherCModFeature {
    char id[96];
    char package_id[96];
    char package_version[32];
    char package_name[128];
    char name[128];
    char author[96];
    RecompLauncherCModAuthorLink author_links[8];
    int32_t author_link_count;
    char description[512];
    char source_name[128];
    char source_url[256];
    char group[96];
    char status[256];
    int32_t enabled;
    int32_t option_count;
    int32_t conflict;
    int32_t camera_3d; /* the feature brings a 3D camera; this build's provider leaves it 0 */
    int32_t hidden;
    int32_t channel; /* 0 stable, 1 experimental, 2 developer */
    int32_t quick;
    int32_t vsync_off; /* the feature needs vertical sync off */
} RecompLauncherCModFeature;

typedef struct RecompLauncherCModDiagnostic {
    int32_t severity;
    char resource[192];
    char message[512];
    char other_package[96];
    char other_feature[96];
} RecompLauncherCModDiagnostic;

typedef struct RecompLauncherCModResource {
    char id[96];
    char label[128];
    char description[512];
    char path[1024];
    char status[256];
    char file_patterns[128];
    char file_description[128];
    int32_t required;
    int32_t ready; /* a valid file is chosen */
    char format[64];
    int32_t reserved; /* importable; stays 0 */
} RecompLauncherCModResource;

/* Job progress: progress 0..1, negative means unknown; text up to 255
 * characters; may be called from the preparation worker at any time. */
typedef void (*RecompLauncherCProgress)(void* job, float progress, const char* text);

/* The mod runtime's table: 36 pointer-size slots in this order; slot 30
 * holds two 32-bit words. Every function slot takes `user` first. A null
 * slot is an absent feature. */
typedef struct RecompLauncherCModProvider {
    void* user;                                                                                  /* 0 */
    int (*package_count)(void* user);                                                            /* 1 */
    int (*package_get)(void* user, int index, RecompLauncherCModPackage* out);                   /* 2 */
    int (*option_get)(void* user, const char* package_id, int index, RecompLauncherCModOption* out); /* 3 */
    int (*choice_get)(void* user, const char* package_id, const char* option_id, int index,
                      RecompLauncherCModChoice* out);                                            /* 4 */
    int (*version_count)(void* user, const char* package_id);                                   /* 5 */
    int (*version_get)(void* user, const char* package_id, int index, RecompLauncherCModVersion* out); /* 6 */
    int (*install)(void* user, const char* archive_path);                                       /* 7 */
    int (*remove)(void* user, const char* package_id, const char* version);                     /* 8 */
    int (*enable)(void* user, const char* package_id, int enabled);                             /* 9 */
    int (*select)(void* user, const char* package_id, const char* version);                     /* 10 */
    int (*set_option)(void* user, const char* package_id, const char* option_id, const char* value); /* 11 */
    int (*commit)(void* user, const char* disc_path);                                           /* 12 */
    const char* (*error)(void* user);                                                            /* 13 */
    int (*feature_count)(void* user);                                                            /* 14 */
    int (*feature_get)(void* user, int index, RecompLauncherCModFeature* out);                   /* 15 */
    int (*feature_option_get)(void* user, const char* package_id, const char* feature_id, int index,
                              RecompLauncherCModOption* out);                                    /* 16 */
    int (*feature_choice_get)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                              int index, RecompLauncherCModChoice* out);                         /* 17 */
    int (*feature_enable)(void* user, const char* package_id, const char* feature_id, int enabled); /* 18 */
    int (*feature_set_option)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                              const char* value);                                                /* 19 */
    int (*diagnostic_count)(void* user, const char* package_id, const char* feature_id);         /* 20 */
    int (*diagnostic_get)(void* user, const char* package_id, const char* feature_id, int index,
                          RecompLauncherCModDiagnostic* out);                                    /* 21 */
    void* reserved_1;                                                                            /* 22 */
    void* reserved_2;                                                                            /* 23 */
    int (*commit_netplay)(void* user, const char* disc_path);                                   /* 24 */
    int (*feature_resource_count)(void* user, const char* package_id, const char* feature_id);   /* 25 */
    int (*feature_resource_get)(void* user, const char* package_id, const char* feature_id, int index,
                                RecompLauncherCModResource* out);                                /* 26 */
    int (*feature_resource_set_path)(void* user, const char* package_id, const char* feature_id,
                                     const char* resource_id, const char* path);                 /* 27 */
    int (*catalog_diagnostic_count)(void* user);                                                 /* 28 */
    int (*catalog_diagnostic_get)(void* user, int index, RecompLauncherCModDiagnostic* out);     /* 29 */
    uint32_t hide_hidden_features;                                                               /* 30 */
    uint32_t background_preparation;
    int (*prepare)(void* user, const char* disc_path, const char* content_path, int flag);       /* 31 */
    uint64_t (*preparation_token)(void* user);                                                   /* 32 */
    int (*feature_set_quick)(void* user, const char* package_id, const char* feature_id, int visible); /* 33 */
    void* preparation_user;                                                                      /* 34 */
    int (*import_resource)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                           const char* source_path, const char* content_path, RecompLauncherCProgress progress,
                           void* job, char* message, size_t message_size);                       /* 35 */
} RecompLauncherCModProvider;

/* ---- Netplay ---- */

/* The match a netplay hand-off took from the netplay client. */
typedef struct RecompLauncherCNetplayLaunch {
    uint32_t active;
    int32_t slot;
    int32_t input_player;
    char bind[64];
    char peer[64];
    uint32_t session;
    int32_t delay;
    int32_t prediction;
    int32_t player_count;
    int32_t slot_limit;
    uint32_t mask;
    int32_t flag_a;
    int32_t force_relay;
    int32_t rollback;
    int32_t flag_b;
    int32_t value;
    int32_t guest_memcard;
    int32_t host_spectates;
    int32_t seat_map_valid;
    int32_t seat_map[9];
    uint64_t ice_hub;
} RecompLauncherCNetplayLaunch;

/* The host's lobby client (null in this build): its table and records are in
 * launcher/netplay/lobby_client.h. */
typedef struct RecompLauncherCNetplayCallbacks RecompLauncherCNetplayCallbacks;

/* ---- The player's settings ---- */

typedef struct RecompLauncherCSettings {
    int32_t output_method; /* 0 SDL, 1 SDL-Software, 2 OpenGL */
    int32_t window_scale;  /* 1..6 */
    int32_t fullscreen;    /* 0 off, 1 borderless, 2 exclusive */
    int32_t ignore_aspect;
    int32_t linear_filter;
    int32_t widescreen;
    int32_t audio_enabled;
    int32_t audio_rate; /* Hz */
    int32_t volume;     /* 0..100 */
    int32_t input_source[RECOMP_LAUNCHER_PLAYERS]; /* 0 none, 1 keyboard, 2 gamepad, 3 PS1 Mouse, 4 GunCon */
    int32_t deadzone[RECOMP_LAUNCHER_PLAYERS];     /* percent */
    int32_t skip_launcher;
    int32_t msu1_enabled;
    char msu1_folder[RECOMP_LAUNCHER_PATH_BYTES];
    int32_t controller_type[RECOMP_LAUNCHER_PLAYERS]; /* 1 analog ("Auto"), 2 digital pad, 3 negCon */
    int32_t display_aspect;
    int32_t window_size; /* window width */
    int32_t renderer_index;
    int32_t supersampling;
    int32_t antialiasing;
    int32_t texture_filter;
    int32_t screen_kind;
    int32_t frame_interpolation;
    int32_t interpolation_rate; /* 0 display refresh, 90, 120, 144, 165, 240 or 360 */
    int32_t spu_hq;
    int32_t skip_fmv;
    int32_t turbo_loads;
    int32_t language;
    char bios_path[RECOMP_LAUNCHER_PATH_BYTES];
    char memcard_path[RECOMP_LAUNCHER_MEMCARDS][RECOMP_LAUNCHER_PATH_BYTES];
    int32_t memcard_enabled[RECOMP_LAUNCHER_MEMCARDS];
    char audio_device[128]; /* empty: the system default */
    char tpak_rom[RECOMP_LAUNCHER_PAK_PORTS][RECOMP_LAUNCHER_PATH_BYTES];
    char tpak_save[RECOMP_LAUNCHER_PAK_PORTS][RECOMP_LAUNCHER_PATH_BYTES];
    int32_t pak_choice[RECOMP_LAUNCHER_PAK_PORTS];
    int32_t mouse_pairing;
    float mouse_sensitivity;
    int32_t mouse_invert_x;
    int32_t mouse_invert_y;
    int32_t mouse_buttons[3];
    int32_t integer_scale;
    int32_t hd_pack;
    char hd_pack_folder[RECOMP_LAUNCHER_PATH_BYTES];
    int32_t widescreen_cells; /* 1..16; 0 counts as 8 */
    int32_t adaptive_view;
    char player_name[64];
    RecompLauncherCNetplayLaunch netplay_launch;
    char gamepad_guid[RECOMP_LAUNCHER_PLAYERS][RECOMP_LAUNCHER_GUID_BYTES];
    float gyro_sensitivity;
    int32_t sharp_fractional;
    int32_t affine_filter;
    char solar_zip[16];
    char solar_country[8];
    int32_t solar_source;
    int32_t solar_level;
    int32_t solar_full_sun;
    int32_t display_layout;
    int32_t multitap;
    int32_t multitap_analog;
    int32_t key_bindings[RECOMP_LAUNCHER_PLAYERS][RECOMP_LAUNCHER_BUTTONS];
    int32_t pad_bindings[RECOMP_LAUNCHER_PLAYERS][RECOMP_LAUNCHER_BUTTONS];
    int32_t fast_forward_speed;
    int32_t assist_keys[RECOMP_LAUNCHER_ASSISTS];
    int32_t assist_pads[RECOMP_LAUNCHER_ASSISTS];
    int32_t rewind_depth;
    int32_t rewind_interval;
    char shader_path[RECOMP_LAUNCHER_PATH_BYTES];
    int32_t movie_filter;
    int32_t vsync;
    int32_t rom_patch_enabled;
    char rom_patch_path[RECOMP_LAUNCHER_PATH_BYTES];
    char rom_patch_source[RECOMP_LAUNCHER_PATH_BYTES];
    char rom_patch_sha1[41];
    char rom_patch_crc32[9];
    int32_t rewind_enabled;
    int32_t remembered_disc;
    int32_t virtual_stylus; /* 1 on, -1 off */
    int32_t frame_blend;
    int32_t run_ahead;
    char renderer_name[64];
    int32_t pad_slot[RECOMP_LAUNCHER_PLAYERS]; /* gamepad slot + 1, 0 none */
    int32_t scanlines;
    int32_t scanline_strength;
    int32_t netplay_region;
    int32_t internal_resolution;
    int32_t zapper_mouse;
    int32_t zapper_crosshair;
    int32_t render_thread;
    int32_t present_thread;
    int32_t frame_generation;
    int32_t controller_page_switch;
    int32_t automatic_quality;
    int32_t record_replay;
    char nickname[64]; /* the name other players see online; empty: the console's */
    int32_t fast_forward_shortcut_mode; /* 0 hold the shortcut, 1 press to start and again to stop */
    /* 1 when the player's settings named memory card 1: a card missing then
     * is a save lost; 0 when the card is only the folder's default. */
    int32_t memcard_remembered;
    /* The save the saves page marked by itself on opening (the folder's first
     * save, say) and the state of card 1 it left; empty when it marked none.
     * A card 1 still as marked then is no choice of the player's. */
    char memcard_marked[RECOMP_LAUNCHER_PATH_BYTES];
    int32_t memcard_marked_enabled;
} RecompLauncherCSettings;

/* ---- Records of the host's callbacks ---- */

typedef struct RecompLauncherCDisc {
    int32_t number; /* 0 or less: its position + 1 */
    const char* label;
    const char* default_path;
} RecompLauncherCDisc;

/* Zeroed by the launcher before each call. */
typedef struct RecompLauncherCDiscVerify {
    char serial[16];
    char region[8];
    int32_t iso_header_matches;
    int32_t verdict; /* 1 accepted, 2 accepted with a warning, 3 refused */
    int32_t track_count;
    int32_t tracks_as_expected;
    char fingerprint[65];
    char note[160];
    int32_t regional_handoff;
    int32_t roster_match; /* 1 the serial belongs to the build's disc set, 2 it does not */
    char expected_serials[96];
} RecompLauncherCDiscVerify;

typedef struct RecompLauncherCBiosVerify {
    int32_t usable;
    int32_t recognised;
    char status[160];
    int32_t needs_preparation;
    int32_t built_in; /* the build's own BIOS: counts as usable */
    /* The build's own BIOS as its profile names it (the empty path only):
     * 0 not judged, 1 found and matching, 2 digest differs, 3 no profile,
     * 4 file missing; with the reason and the way to fix it, and the image
     * file the profile names (empty without a profile). */
    int32_t profile_state;
    char detail[768];
    char image[RECOMP_LAUNCHER_PATH_BYTES];
} RecompLauncherCBiosVerify;

typedef struct RecompLauncherCMemcard {
    int32_t valid;
    int32_t used_blocks;
    uint8_t block_used[15]; /* blocks 1..15 */
} RecompLauncherCMemcard;

/* What the host's device test reports (operation 0 fills it; 1 starts and
 * 2 stops the test). */
typedef struct RecompLauncherCFixedStatus {
    int32_t testing; /* the test runs */
    float level;     /* input level 0..1 */
    char detail[512];
    char text[128]; /* the one-line status */
} RecompLauncherCFixedStatus;

/* A controller the host fixes in one port (a microphone, say), drawn as its
 * own card in that port's place. Fields past the name may be left zero. */
typedef struct RecompLauncherCFixedController {
    int32_t port;
    const char* name; /* the card's caption; required */
    const char* note;
    const char* description;
    const char* picture_path;
    const char* device_label;
    const char* const* devices;
    int32_t device_count;
    int32_t* device_selected; /* null: no choice */
    int32_t* input_gain_db;   /* 0..30; null: no gain row */
    void (*device)(void* user, int op, int device_index, RecompLauncherCFixedStatus* status);
    void* device_user;
} RecompLauncherCFixedController;

/* A known content dump. */
typedef struct RomDumpInfo {
    const char* name;
    const char* sha256;
    const char* sha1;
    const char* crc32;
    int32_t accepted;
    const char* note;
} RomDumpInfo;

/* What the host's transfer-pak inspection reports about a cartridge. */
typedef struct RecompLauncherCTpakInspect {
    int32_t cart_color; /* 0..4, the cartridge picture */
    char title[64];
    char id[16];
} RecompLauncherCTpakInspect;

typedef struct RecompLauncherCBundledSave {
    const char* label;
    const char* file_path;
    const char* description;
    const uint8_t* data;
    uint32_t size;
} RecompLauncherCBundledSave;

typedef struct RecompLauncherCGameOption {
    const char* section; /* null: "OPTIONS" */
    const char* label;
    const char* description;
    const char* package_id;
    const char* feature_id;
    const char* option_id; /* null: the choices switch the feature itself */
    const char* const* choice_labels;
    const char* const* choice_values; /* a null value: the feature is off */
    int32_t choice_count;
} RecompLauncherCGameOption;

/* The game's simple home: texts, the card describer, built-in saves, game
 * options and help lines. */
typedef struct RecompLauncherCSimpleHome {
    int (*describe_card)(const uint8_t* card, uint32_t size, char* out, uint32_t out_size);
    const RecompLauncherCBundledSave* bundled;
    int32_t bundled_count;
    const char* const* actions;
    int32_t action_count;
    const char* save_note;
    const char* controls_note;
    const char* disc_picker_title;
    const char* disc_picker_help;
    int32_t standalone;
    const char* header_title; /* the standalone header's title; empty: the game's title */
    const char* further_text;
    const char* file_names[5]; /* player save stem, save extension, profiles folder, card extension, data folder */
    const char* default_disc_name;
    const RecompLauncherCGameOption* options;
    int32_t option_count;
    const char* const* help_lines;
    int32_t help_count;
    const char* game_button_label;
    const char* header_subtitle; /* the standalone header's line under the game's name */
} RecompLauncherCSimpleHome;

typedef int (*RecompLauncherCJob)(const char* input, char* out_path, size_t out_path_size, char* message,
                                  size_t message_size, RecompLauncherCProgress progress, void* job);

/* ---- The host's description of its build ---- */

typedef struct RecompLauncherCGameInfo {
    const char* title; /* null: "Unknown Game" */
    const char* region;
    uint32_t rom_crc32;
    int32_t rom_has_crc32;
    const uint8_t (*rom_sha256)[32];
    uint64_t rom_sha256_count;
    const char* const* rom_sha1;
    uint64_t rom_sha1_count;
    int32_t widescreen_offered;
    int32_t player_count; /* 0 gives 2 */
    int32_t msu1_offered;
    const char* msu1_patch;
    const char* native_save_path;
    const char* platform_name;
    const char* platform_key;
    const char* config_path;
    const char* keybinds_path;
    int32_t controller_types_offered;
    int32_t controller_types_changeable;
    int32_t locked_controller_type;
    int32_t player_tabs_hidden; /* each player's device is the host's: no player tabs, no device choice */
    int32_t aspect_mask;
    int32_t window_sizes_offered;
    int32_t renderer_offered;
    int32_t internal_resolution_offered;
    int32_t antialiasing_offered;
    int32_t texture_filter_offered;
    int32_t screen_kinds_offered;
    int32_t frame_interpolation_offered;
    int32_t language_offered;
    int32_t picture_row_offered;
    int32_t bios_applies;
    int32_t deadzone_offered;
    const char* media_noun; /* null: "ROM" */
    const char* const* languages;
    int32_t language_count;
    int (*disc_verify)(const char* path, RecompLauncherCDiscVerify* out);
    int (*memcard_inspect)(const char* path, RecompLauncherCMemcard* out);
    const char* const* aspect_list;
    int32_t aspect_count;
    int32_t aspect_experimental;
    const char* const* audio_devices;
    int32_t audio_device_count;
    const char* const* renderer_labels;
    int32_t renderer_count;
    const char* const* renderer_names;
    const char* renderer_note;
    int32_t pak_ports;
    int (*tpak_inspect)(const char* cartridge, const char* save, RecompLauncherCTpakInspect* out);
    int32_t controller_page_option;
    int32_t mouse_pairing_offered;
    int32_t integer_scale_offered;
    int32_t hd_pack_offered;
    const char* password_text_path;
    const char* password_record_path;
    int32_t password_record_min_size;
    int32_t password_record_offset;
    int32_t zapper_offered;
    int32_t solar_offered;
    int32_t adaptive_view_offered;
    int32_t netplay_offered;
    const RecompLauncherCNetplayCallbacks* netplay;
    int32_t setup_needed;
    int (*bios_verify)(const char* bios_path, RecompLauncherCBiosVerify* out);
    int (*prepare_disc)(const char* image, char* out_path, size_t out_path_size, char* message, size_t message_size);
    const char* prepare_title;
    const char* prepare_note;
    const char* content_sidecar_name; /* null: "rom.cfg" */
    void (*persist_setup)(void* user, const char* content_path, const char* bios_path);
    void* persist_user;
    const RecompLauncherCModProvider* mod_provider;
    int32_t gyro_offered;
    int32_t sharp_fractional_offered;
    int32_t affine_filter_offered;
    const char* const* display_layouts;
    int32_t display_layout_count;
    int32_t generate_offered;
    const char* generate_title;
    const char* generate_status;
    const char* prepared_text;
    RecompLauncherCJob prepare_with_progress;
    RecompLauncherCJob rebuild;
    int32_t build_after_prepare;
    int32_t restart_after_build;
    const char* rebuild_text;
    const char* rebuilt_text;
    RecompLauncherCJob optimize;
    const char* optimize_status;
    const char* optimize_done_text;
    RecompLauncherCJob fmv_timing;
    const char* fmv_timing_status;
    const char* fmv_timing_done_text;
    int32_t setup_requires_build;
    int32_t setup_has_toolchain;
    int (*toolchain_ready)(void);
    int (*toolchain_ensure)(int mode, const char* archive, char* message, size_t message_size,
                            RecompLauncherCProgress progress, void* job);
    int32_t rewind_offered;
    int32_t vsync_offered;
    int32_t setup_enabled;
    int (*toolchain_update_available)(char* installed, size_t installed_size, char* latest, size_t latest_size);
    const char* (*toolchain_repair_note)(void);
    const char* aspect_row_label;
    const char* aspect_row_tooltip;
    const RecompLauncherCSettings* default_settings;
    int32_t assist_tools_offered;
    const char* assist_disclosure;
    int32_t bindings_in_settings;
    const char* const* assist_labels;
    int32_t assist_count; /* clamped 0..16 */
    int32_t identity_offered;
    const void* identity_data;
    int32_t shaders_offered;
    int32_t movie_filter_offered;
    const int32_t* assist_key_defaults; /* 16 entries */
    const int32_t* assist_pad_defaults; /* 16 entries */
    int32_t fast_forward_min;
    int32_t fast_forward_max;
    int32_t rom_patches_offered;
    const char* rom_patch_texts[2];
    const char* rom_patch_sha1;
    const RecompLauncherCDisc* discs;
    int32_t disc_count;
    const char* icon_path;
    void (*persist_setup_discs)(void* user, const char* const* paths, int count, const char* bios_path);
    int32_t virtual_stylus_offered;
    int32_t frame_blend_offered;
    int32_t run_ahead_offered;
    int32_t resume_mode;
    int32_t open_launcher_hotkey;
    int32_t scanlines_offered;
    const char* const* netplay_regions;
    int32_t netplay_region_count;
    const char* const* content_patterns;
    int32_t content_pattern_count;
    const char* content_description;
    const char* required_system_file;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_description;
    int (*bios_verify_ex)(void* user, const char* bios_path, const char* content_path, RecompLauncherCBiosVerify* out);
    void* bios_verify_user;
    int32_t host_persists_setup;
    const char* const* internal_resolution_labels;
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    int32_t render_pipeline_offered;
    void (*lobby_view)(int on);
    int (*bios_prepare)(const char* bios_path, char* message, size_t message_size, RecompLauncherCProgress progress,
                        void* job);
    const char* bios_prepare_title;
    const char* bios_prepare_note;
    const char* bios_prepare_button;
    const char* bios_prepare_status;
    const char* bios_ready_text;
    int32_t direct_assist; /* 1-based; 0 none */
    const char* const* texture_filter_names;
    const int32_t* texture_filter_values;
    int32_t texture_filter_count;
    const RomDumpInfo* known_dumps;
    int32_t known_dump_count;
    const char* rom_note;
    int (*describe_rom)(void* user, const void* data, size_t size, char* out, size_t out_size);
    void* describe_rom_user;
    int32_t fast_forward_fixed; /* 1..1000, else 1 */
    int32_t content_locked;
    const char* regional_artwork;
    int32_t quick_controls;
    int32_t video_row_switch;
    int32_t vrr_allowed;
    int32_t smooth_motion_hidden;
    int32_t memcard_slots; /* 0 or less: no limit */
    const char* (*native_save_callback)(void* user, const char* content_path);
    void* native_save_user;
    int (*load_rom)(void* user, const char* path, void** data, size_t* size, char* message, size_t message_size);
    void (*free_rom)(void* user, void* data);
    void* load_rom_user;
    int32_t mouse_source_allowed;
    int32_t guncon_allowed;
    int32_t negcon_allowed;
    int32_t automatic_quality_offered;
    int32_t record_replay_offered;
    const char* record_replay_tooltip;
    const char* cover_art_url;
    int32_t assist_pad_empty_is_minus1;
    int32_t screenshot_hotkey;
    int (*content_changed)(const char* path);
    int32_t capture_option;
    int32_t display_refresh_hz;
    int32_t tpak_offered;
    uint8_t controller_port_mask; /* bit p shows port p */
    const RecompLauncherCFixedController* fixed_controller;
    const RecompLauncherCSimpleHome* simple_home;
    const char* profiles_folder;
    const struct RecompCardService* card_service; /* null: no memory-card manager */
    const char* identity_note; /* under the identity panel's name field */
    int32_t mouse_section_offered; /* keyboard players may drive the host mouse */
    int32_t bindings_hidden;       /* the Controller view ends before its binding cards */
    int32_t mouse_binds_allowed;   /* a key capture of a one-key family also takes clicks (never touches) */
    int32_t linear_filter_hidden;        /* no plain linear-filter row (the picture options come elsewhere) */
    int32_t frame_interp_renderer_gated; /* frame interpolation only on a renderer other than the first */
    int32_t supersampling_offered;
    int32_t skip_fmv_offered;
    int32_t assists_global; /* the shortcuts are global assist controls, working only with Assist Tools on */
    const char* password_labels[2]; /* the password row's label; the second when the first is empty */
    const char* start_from_folder;  /* where the session keeps its save states and replays; null: "saves" */
    const char* toolchain_page;     /* the toolchain's release repository address; null: no links */
    int32_t spu_hq_offered;         /* the audio rows carry the high-quality SPU switch */
    const char* card_folder; /* relative memory-card paths are taken from here, as the runtime takes them; null: as given */
    const char* boxart_path; /* the box art picture; null or empty: the assets' default picture */
    const char* credits_text; /* the Credits view's text; null or empty: no Credits button */
    int32_t prepare_uses_chosen_image; /* prepare_disc takes the chosen disc; 0: the player picks the dump to prepare */
    const char* prepare_button;        /* the preparation button's caption; null or empty: the launcher's own */
} RecompLauncherCGameInfo;

#ifdef __cplusplus
}
#endif

#endif
