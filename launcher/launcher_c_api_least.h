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

#ifdef __cplusplus
}
#endif
