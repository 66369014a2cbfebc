/* The procedural records between the host and the launcher, in the least
 * form the host's settings pages and in-game exchange need: only the fields
 * those use. The launcher owns the full records. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RecompLauncherCModFeature {
    char feature_id[96];
    char package_id[96];
    char name[128];
    char category[96];
    char status[256];
    uint32_t enabled;
    uint32_t option_count;
    uint32_t forces_vsync_off; /* the feature needs vsync off */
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
} RecompLauncherCModOption;

typedef struct RecompLauncherCModChoice {
    char value[128];
    char label[128];
} RecompLauncherCModChoice;

/* The mod provider table: a user pointer handed to every slot, and 36 slots;
 * 13 to 19 are the feature pages' slots. */
typedef struct RecompLauncherCModProvider {
    void* user;
    void* slots_0_12[13];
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

enum { RECOMP_LAUNCHER_PLAYERS = 5, RECOMP_LAUNCHER_DEVICE_NAME_BYTES = 40 };

typedef struct RecompLauncherCPlayer {
    int32_t device_kind; /* 0 none, 1 keyboard, 2 or more a gamepad */
    int32_t deadzone_pct;
    int32_t pad_mode; /* 1 analog, 2 digital, 3 NeGcon */
    char device_name[RECOMP_LAUNCHER_DEVICE_NAME_BYTES];
    int32_t device_instance;
} RecompLauncherCPlayer;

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
} RecompLauncherCSettings;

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
} RecompLauncherCGameInfo;

#ifdef __cplusplus
}
#endif
