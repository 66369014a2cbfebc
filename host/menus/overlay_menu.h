// The in-game menu's mailbox and snapshots: what the menu host table (called
// from any thread) and the menu request service (emulation thread) share.
// Records are guarded by g_ovl_mu; single values are exchanged atomically.
#pragma once

#include "host/input/input_players.h"
#include "host/menus/psx_menu_host.h"
#include "host/video/host_video_settings.h"
#include "launcher/model/c_api.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

extern std::mutex g_ovl_mu;
// Guarded by g_ovl_mu: the snapshots.
extern bool g_ovl_netplay;
extern PsxHostVideoSettings g_ovl_video_current;
extern PsxHostVideoSettings g_ovl_video_boot;
extern PsxHostVideoSettings g_ovl_video_applied;  // boot, with the resolution the renderer applied
// Guarded by g_ovl_mu: the posted records.
extern PsxHostVideoSettings g_ovl_video_post;
extern bool g_ovl_video_pending;
extern RecompLauncherCSettings g_ovl_ls_post;
extern std::atomic<int> g_ovl_ls_pending;  // a record waits in g_ovl_ls_post

struct MenuModPost {
    std::string package, feature, option, value;
};
extern std::vector<MenuModPost> g_ovl_mod_posts;  // guarded by g_ovl_mu

// The host's state the setting keys read, refreshed with the snapshots
// (guarded by g_ovl_mu).
struct MenuHostSnapshot {
    bool window = false;
    bool windowed = false;
    int window_width = 0;  // remembered width, else the window's
    bool ports_swapped = false;
    bool port_swap_allowed = false;
    bool disc_in_drive = false;
    int post_aa = 0;
    int dithering = 0;
};
extern MenuHostSnapshot g_ovl_host;

// Exchanged single values (0 or -1 empty, see the mailbox table).
extern std::atomic<int> g_ovl_pause_wanted, g_ovl_state_req, g_ovl_reload_binds, g_ovl_exit, g_ovl_disc_req;
extern std::atomic<int> g_ovl_sess_scale, g_ovl_sess_volume, g_ovl_sess_port, g_ovl_sess_reinsert;
extern std::atomic<int> g_ovl_restart_cold, g_ovl_sess_aa, g_ovl_sess_dither;
extern std::atomic<int> g_ovl_look_posted[15];
extern std::atomic<bool> g_ovl_look_posted_init;
extern std::atomic<bool> g_ovl_look_available[15];

// Attachment state (emulation thread).
extern const PsxMenuProvider* g_ovl;
extern bool g_ovl_on;
extern std::string g_ovl_name, g_ovl_disc_path, g_ovl_argv0, g_ovl_keybinds, g_ovl_config, g_ovl_assets;
extern bool g_ovl_lock_mode, g_ovl_lock_device;
extern int g_ovl_locked_modes[kInputPlayers];
extern bool g_ovl_pause_held;
extern std::string g_ovl_session_disc;

// The restart bits of a proposed video record (video_apply and the launcher
// settings record).
int mh_restart_bits(const PsxHostVideoSettings& wanted);
// Refreshes the snapshots from the host (emulation thread).
void ovl_snapshot();
// Marks the look rows the mod runtime offers (start-up).
void ovl_look_catalog_snapshot();

// What the menu host uses of the mod runtime and the disc tray, replaceable
// for tests.
struct MenuModOps {
    int (*set_option)(const char* package, const char* feature, const char* option, const char* value);
    int (*set_option_live)(const char* package, const char* feature, const char* option, const char* value);
    int (*feature_enable)(const char* package, const char* feature, int on);
    void (*save_selection)();
    int (*feature_selected)(const char* package, const char* feature);
    int (*feature_active)(const char* package, const char* feature);
    int (*option_value)(const char* package, const char* feature, const char* option, char* buffer, uint32_t size);
    int (*option_live_host_only)(const char* package, const char* feature);
    int (*option_live_capable)(const char* package, const char* feature);
    const RecompLauncherCModProvider* (*launcher_provider)();
};
struct MenuDiscOps {
    int (*count)();
    int (*mounted)();
    const char* (*path)(int n);
    int (*cycle)(int disc, int mode);
};
const MenuModOps& menu_mods();
const MenuDiscOps& menu_discs();
void menu_host_set_mods_for_test(const MenuModOps* ops);
void menu_host_set_discs_for_test(const MenuDiscOps* ops);

// Tests: what ends the process after a quit request (std::exit by default).
void menu_service_set_exit_for_test(void (*exit_fn)(int));

// The mailbox, snapshots and registration back to program start (tests).
void menu_host_reset();
