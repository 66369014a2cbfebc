/* The in-game menu's view of the host: one table of host functions handed
 * to a menu provider, through which it reads state (answered at once from
 * snapshots) and posts requests (carried out later on the emulation thread
 * by the menu request service). Every slot may be called from any thread.
 * Also the provider table a menu provider presents to the host. */
#ifndef TAMARIND_HOST_PSX_MENU_HOST_H
#define TAMARIND_HOST_PSX_MENU_HOST_H

#include <stdint.h>

#include <SDL.h>

#include "host/video/host_video_settings.h"
#include "launcher/model/c_api.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_MENU_HOST_VERSION = 2, PSX_MENU_PROVIDER_VERSION = 2 };

/* 26 slots of pointer size, in this order. */
typedef struct PsxMenuHost {
    uint32_t version; /* 2 */
    int (*set_paused)(int paused);
    int (*netplay_active)(void);
    void (*video_get)(PsxHostVideoSettings* out);
    uint32_t (*video_apply)(const PsxHostVideoSettings* wanted);
    int (*mod_set)(const char* package, const char* feature, const char* option, const char* value);
    int (*reload_bindings)(void);
    int (*request_exit)(int kind); /* 0 quit, 1 to the launcher, 2 relaunch into the game */
    int (*disc_count)(void);
    int (*disc_mounted)(void);
    const char* (*disc_path)(int n);
    int (*disc_insert)(int n);
    void (*launcher_game_info)(RecompLauncherCGameInfo* info);
    void (*launcher_settings_get)(RecompLauncherCSettings* out);
    uint32_t (*launcher_settings_apply)(const RecompLauncherCSettings* record);
    const char* assets_dir;
    uint32_t builtin_provider;
    int (*state_slot_count)(void);
    int (*state_available)(void);
    int (*state_info)(int slot, int64_t* mtime);
    int (*state_thumb)(int slot, uint32_t* pixels, int w, int h);
    int (*state_save)(int slot);
    int (*state_load)(int slot);
    int (*session_get)(int key, int* out);
    int (*session_set)(int key, int value);
    int (*session_enabled)(int key);
} PsxMenuHost;

/* Restart bits of a proposed video record. */
enum {
    PSX_RESTART_RENDERER = 1,
    PSX_RESTART_SCALE = 2,
    PSX_RESTART_THREADS = 4,
    PSX_RESTART_AFTER_MATCH = (int)0x80000000u, /* not allowed during netplay */
};

/* Setting keys of session_get, session_set and session_enabled. */
enum {
    PSX_KEY_WINDOW_SCALE = 1,
    PSX_KEY_VOLUME = 2,
    PSX_KEY_PORT_SWAP = 3,
    PSX_KEY_REINSERT = 4,
    PSX_KEY_COLD_RESTART = 5,
    PSX_KEY_INTERNAL_RESOLUTION = 6,
    PSX_KEY_PGXP = 7,
    PSX_KEY_CRT_FILTER = 8,
    PSX_KEY_ANTIALIASING = 9,
    PSX_KEY_SCANLINES = 10,
    PSX_KEY_SMOOTHING = 11,
    PSX_KEY_TEXTURE_FILTERING = 12,
    PSX_KEY_DITHERING = 14,
};

/* A menu provider: its operations the host calls. */
typedef struct PsxMenuProvider {
    uint32_t version; /* 2 */
    const char* name;
    void* user;
    int (*attach)(void* user, SDL_Window* window, void* gl_context, const PsxMenuHost* host);
    int (*event)(void* user, const SDL_Event* event); /* 1: consumed */
    int (*is_open)(void* user);
    void (*set_open)(void* user, int open);
    void (*draw)(void* user, int width, int height);
    void (*detach)(void* user);
} PsxMenuProvider;

/* The one host table. */
extern PsxMenuHost g_menu_host;

/* Registration of a provider from outside: version 2 or null (1), else 0. */
int psx_menu_set_provider(const PsxMenuProvider* provider);
const PsxMenuProvider* psx_menu_provider(void);
void psx_menu_set_disc_ops(const void* ops);
const void* psx_menu_disc_ops(void);

/* The built-in PSX provider. */
const PsxMenuProvider* vazevo_ze_psx_menu_provider(void);
/* Exported for hosts: a navigation input (0 toggles the menu). */
int vazevo_ze_psx_menu_input(int kind);

/* Change and restart classification of video records. */
uint32_t psx_host_video_restart_bits(const PsxHostVideoSettings* a, const PsxHostVideoSettings* b);

/* The menu host's members as JSON (no braces) for the debug server;
 * answers the length written. */
int psx_debug_menu_host_json(char* buf, int size);

#ifdef __cplusplus
}
#endif

#endif
