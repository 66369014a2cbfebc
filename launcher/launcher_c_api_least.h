/* The procedural records between the host and the launcher, in the least
 * form the host's settings pages, the in-game exchange, the launcher run and
 * the host's launcher callbacks need: only the fields those use. The
 * launcher owns the full records. */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RecompLauncherCModAuthorLink {
    char name[64];
    char url[256];
} RecompLauncherCModAuthorLink;

enum { RECOMP_LAUNCHER_AUTHOR_LINKS = 8 };

typedef struct RecompLauncherCModPackage {
    char id[96];
    char version[32];
    char name[128];
    char author[96];
    RecompLauncherCModAuthorLink author_links[RECOMP_LAUNCHER_AUTHOR_LINKS];
    int32_t author_link_count;
    char description[512];
    char license[64];
    char source_name[128];
    char source_url[256];
    int32_t enabled;
    int32_t option_count;
    int32_t removable;
} RecompLauncherCModPackage;

typedef struct RecompLauncherCModVersion {
    char version[32];
    int32_t selected;
    int32_t removable;
} RecompLauncherCModVersion;

typedef struct RecompLauncherCModDiagnostic {
    int32_t severity; /* 2: an error */
    char resource[192];
    char message[512];
    char other_package[96];
    char other_feature[96];
} RecompLauncherCModDiagnostic;

typedef struct RecompLauncherCModFeature {
    char feature_id[96];
    char package_id[96];
    char name[128];
    char category[96];
    char status[256];
    uint32_t enabled;
    uint32_t option_count;
    uint32_t forces_vsync_off; /* the feature needs vsync off */
    char package_version[32];
    char package_name[128];
    char author[96];
    RecompLauncherCModAuthorLink author_links[RECOMP_LAUNCHER_AUTHOR_LINKS];
    int32_t author_link_count;
    char description[512];
    char source_name[128];
    char source_url[256];
    int32_t conflict; /* a diagnostic of the previewed plan names the feature */
    int32_t reserved;
    int32_t hidden;
    int32_t channel; /* 0 stable, 1 experimental, 2 developer */
    int32_t quick;   /* shown in the quick list */
} RecompLauncherCModFeature;

enum { RECOMP_OPTION_SWITCH = 0, RECOMP_OPTION_CHOICE = 1, RECOMP_OPTION_RANGE = 2, RECOMP_OPTION_TEXT = 3 };

typedef struct RecompLauncherCModOption {
    char option_id[96];
    char label[128];
    char description[512];
    char group[96];
    char value[128];
    uint32_t kind;
    int64_t minimum;
    int64_t maximum;
    int64_t step;
    uint32_t choice_count;
    char feature[96];
    char default_value[128];
    int32_t disabled;
    int32_t slider;
    int32_t allow_wheel;
    int64_t display_divisor;
} RecompLauncherCModOption;

typedef struct RecompLauncherCModChoice {
    char value[128];
    char label[128];
} RecompLauncherCModChoice;

/* The mod provider table: 36 pointer-size slots, the first the user pointer
 * handed to every other; 13 to 19 are the feature pages' slots. Slot 30
 * holds two 32-bit words (hide hidden features, background preparation). */
typedef struct RecompLauncherCModProvider {
    void* user;
    void* slots_1_12[12];
    const char* (*error)(void* user);
    int (*feature_count)(void* user);
    int (*feature)(void* user, int index, RecompLauncherCModFeature* out);
    int (*option)(void* user, const char* package_id, const char* feature_id, int index, RecompLauncherCModOption* out);
    int (*choice)(void* user, const char* package_id, const char* feature_id, const char* option_id, int index,
                  RecompLauncherCModChoice* out);
    int (*enable)(void* user, const char* package_id, const char* feature_id, int enabled);
    int (*set_value)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                     const char* value);
    void* slots_20_35[16];
} RecompLauncherCModProvider;

#ifdef __cplusplus
static_assert(sizeof(RecompLauncherCModProvider) == 36 * sizeof(void*), "the launcher reads 36 slots");
#endif

enum { RECOMP_LAUNCHER_PLAYERS = 5, RECOMP_LAUNCHER_DEVICE_NAME_BYTES = 40 };

typedef struct RecompLauncherCPlayer {
    int32_t device_kind; /* 0 none, 1 keyboard, 2 or more a gamepad */
    int32_t deadzone_pct;
    int32_t pad_mode; /* 1 analog, 2 digital, 3 NeGcon */
    char device_name[RECOMP_LAUNCHER_DEVICE_NAME_BYTES];
    int32_t device_instance;
} RecompLauncherCPlayer;

/* A netplay match the launcher's lobby set up. */
typedef struct RecompLauncherCNetplayLaunch {
    int32_t slot;
    int32_t input_player;
    int32_t input_delay;
    int32_t prediction_depth;
    uint32_t session_id;
    char bind_address[64];
    char peer_address[64];
    int32_t force_relay;
    int32_t rollback;
    int32_t guest_cards;
    int32_t host_spectates;
    int32_t seats[9];
    int32_t seat_count; /* 0: no seats */
    uint32_t player_mask;
    int32_t slot_count;
    int32_t second_slot_count;
} RecompLauncherCNetplayLaunch;

/* The host settings record exchanged with the launcher. */
typedef struct RecompLauncherCSettings {
    int32_t fullscreen;
    int32_t volume; /* percent */
    int32_t renderer;
    int32_t vsync; /* 1 on, 2 off (immediate), 3 adaptive, 4 variable refresh */
    int32_t render_thread;
    int32_t present_thread;
    int32_t frame_generation;
    RecompLauncherCPlayer players[RECOMP_LAUNCHER_PLAYERS];
    /* What the launcher run seeds and reads back besides. */
    int32_t window_scale;  /* 1..4 */
    int32_t window_width;
    int32_t aspect;        /* 0 4:3, 1 16:9, 2 21:9 */
    int32_t deadzone_pct;  /* the common dead zone */
    int32_t hotkey_pads[4]; /* rewind, save states, fast forward, fast-forward toggle */
    int32_t fast_forward_tenths;
    int32_t fast_forward_toggle;
    int32_t language_index;
    int32_t audio_rate;
    char card_path[2][512];
    int32_t card_enabled[2]; /* 1 on, -1 off */
    char player_name[64];
    char bios_path[512];
    int32_t disc_number;     /* 1-based */
    int32_t multitap;
    int32_t multitap_analog;
    int32_t auto_skip_movies;
    int32_t turbo_loads;
    int32_t netplay_launch_set; /* the launcher started a netplay match */
    RecompLauncherCNetplayLaunch netplay;
} RecompLauncherCSettings;

/* ---- The host's launcher callbacks ---- */

typedef struct RecompLauncherCDiscVerify {
    char serial[16];
    char region[8];
    int32_t recognised;
    int32_t verdict; /* 1 ok, 2 warning, 3 refused */
    int32_t tracks;
    int32_t netplay_ok;
    char toc_fp[65];
    char note[160];
    int32_t regional_handoff;
    int32_t serial_state; /* 0 not judged, 1 match, 2 mismatch */
    char expected[96];
} RecompLauncherCDiscVerify;

typedef struct RecompLauncherCBiosVerify {
    int32_t usable;
    int32_t crc_ok;
    char text[160];
    int32_t needs_prepare;
    int32_t reserved;
} RecompLauncherCBiosVerify;

typedef struct RecompLauncherCMemcard {
    int32_t valid;
    int32_t used_blocks;
    uint8_t block_used[15];
} RecompLauncherCMemcard;

typedef void (*RecompLauncherCProgress)(void* user, float fraction, const char* text);

typedef struct RecompLauncherCBundledSave {
    const char* label;
    const char* second;
    const char* description;
    const uint8_t* data;
    uint32_t size;
} RecompLauncherCBundledSave;

typedef struct RecompLauncherCGameOption {
    const char* section;
    const char* label;
    const char* description;
    const char* provider_id;
    const char* feature_id;
    const char* option_key;
    const char* const* choice_labels;
    const char* const* choice_values; /* a null value: the option is off */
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
    const char* game_name;
    const char* further_text;
    const char* file_names[5]; /* player save stem, save extension, profiles folder, card extension, data folder */
    const char* default_disc_name;
    const RecompLauncherCGameOption* options;
    int32_t option_count;
    const char* const* help_lines;
    int32_t help_count;
    const char* game_button_label;
} RecompLauncherCSimpleHome;

typedef struct RecompLauncherCDisc {
    int32_t number;
    const char* path;
} RecompLauncherCDisc;

/* The host's game information for the launcher, as the in-game menu reads
 * it: only the fields the menu uses. */
typedef struct RecompLauncherCGameInfo {
    const char* title;
    const char* config_ini_path;
    const char* keybinds_ini_path;
    int32_t controller_mode_changeable;
    int32_t locked_mode_p1; /* 0: not locked */
    int32_t device_locked;
    int32_t frame_interpolation_offered;
    const char* mounted_disc_name; /* "Game disc"; null: none */
    const char* mounted_disc_path;
    int (*disc_verify)(const char* path, void* result);
    const char* const* renderer_labels; /* null: "Software", "OpenGL", "Vulkan" */
    int32_t renderer_count;             /* outside 1..3 counts as 2 */
    int32_t variable_refresh;           /* offers variable-refresh presentation */
    const RecompLauncherCModProvider* mod_provider;
    /* What the launcher run and the host's callbacks fill besides. */
    const char* subtitle;
    int32_t player_count;
    int32_t controller_mode_locked;
    int32_t render_pipeline_offered;
    int32_t selectable_bios;
    const char* const* extra_texts;
    int32_t extra_text_count;
    int (*memcard_inspect)(const char* path, RecompLauncherCMemcard* out);
    int (*bios_verify)(const char* path, RecompLauncherCBiosVerify* out);
    const char* const* shortcut_labels;
    int32_t shortcut_count;
    int32_t shortcuts_offered;
    const int32_t* shortcut_key_defaults;
    const int32_t* shortcut_pad_defaults;
    int32_t int_a; /* 10 */
    int32_t int_b; /* 50 */
    int32_t direct_shortcut; /* index + 1, 0 none */
    int32_t int_c; /* 10 */
    int32_t disc_selection_locked;
    const char* artwork_dir;
    int32_t quick_controls;
    void (*lobby_view)(int on);
    const char* window_icon_path;
    int (*prepare_disc)(const char* source, char* out, size_t out_size, char* error, size_t error_size);
    const char* prepare_disc_label;
    const char* prepare_disc_help;
    bool (*bios_prepare)(const char* path, char* error, size_t error_size, RecompLauncherCProgress progress,
                         void* user);
    const char* bios_prepare_texts[5];
    int32_t bios_offered; /* the BIOS switch */
    int32_t can_regenerate;
    int32_t setup_needed; /* 0 only when the disc validates and the BIOS is usable */
    const RecompLauncherCSimpleHome* simple_home;
    const char* platform_name;
    const char* platform_label;
    const char* media_noun;
    int32_t platform_switches[4];
    const RecompLauncherCDisc* discs;
    int32_t disc_count;
    const char* region_label;
    int32_t default_pad_mode;
} RecompLauncherCGameInfo;

#ifdef __cplusplus
}
#endif
