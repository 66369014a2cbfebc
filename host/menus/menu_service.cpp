// The menu request service: carries out on the emulation thread everything
// an in-game menu posted through the host table. It runs once in every host
// frame after the event drain and once in every pass of the host pause loop,
// so requests made while the menu pauses the game take effect during the
// pause. The mailbox lock is held only while records are copied, never while
// they are applied.
#include "host/menus/overlay_menu.h"

#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "debug/crash_trace.h"
#include "host/audio/host_volume.h"
#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/pause_stack.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/menus/settings_exchange.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/self_relaunch.h"
#include "host/startup/teardown.h"
#include "host/video/host_osd.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

extern int g_main_argc;
extern char** g_main_argv;

namespace {

void (*s_exit)(int) = std::exit;

void set_window_scale(int scale) {
    if (!sdl_window || psx_window_fullscreen_mode() != 0) return;
    g_video_win_w = psx_window_resize_on_display(sdl_window, scale * 320, g_video_aspect_num, g_video_aspect_den);
}

void setting_posts() {
    if (const int s = g_ovl_sess_scale.exchange(0); s != 0) set_window_scale(s);
    if (const int v = g_ovl_sess_volume.exchange(-1); v >= 0) host_volume_set(v);
    if (const int p = g_ovl_sess_port.exchange(-1); p >= 0 && (p != 0) != g_controller_ports_swapped) {
        controller_port_swap_toggle();
    }
    if (g_ovl_sess_reinsert.exchange(0) != 0) {
        host_osd_push(menu_discs().cycle(0, 1) == 0 ? "Current disc reinserted"
                                                    : "Disc changes are unavailable in this game mode.",
                      1800);
    }
    if (const int a = g_ovl_sess_aa.exchange(-1); a >= 0) {
        g_runtime_settings.video_post_aa = a;
        gl_renderer_set_post_aa(a);
    }
    if (const int d = g_ovl_sess_dither.exchange(-1); d >= 0) {
        g_runtime_settings.video_dithering = d;
        gl_renderer_set_dithering(d);
    }
    if (const int n = g_ovl_disc_req.exchange(0); n != 0) {
        const int rc = menu_discs().cycle(n, 1);
        if (rc != 0) {
            host_osd_push("Disc unavailable. Check files and choose again.", 5000);
            if (g_ovl && g_ovl->set_open) g_ovl->set_open(g_ovl->user, 1);
        }
        std::printf("tamarind: in-game menu disc %d -> %d\n", n, rc);
        std::fflush(stdout);
    }
}

void follow_open_state() {
    const bool open = g_ovl && g_ovl->is_open && g_ovl->is_open(g_ovl->user);
    psx_host_set_ui_capture(open);
    if (g_ovl_pause_wanted.load() && open) {
        if (!g_ovl_pause_held) g_ovl_pause_held = psx_host_pause_push("overlay") != 0;
    } else if (g_ovl_pause_held) {
        psx_host_pause_pop_reason("overlay");
        g_ovl_pause_held = false;
    }
}

int deadzone_from_percent(int p) {
    if (p <= 0) return 0;
    if (p >= 100) return 0x7FFF;
    return p * 0x7FFF / 100;
}

int percent_of_deadzone(int dz) { return (dz * 100 + 0x3FFF) / 0x7FFF; }

// The record's device types: 0 none, 1 keyboard, 2 gamepad, 3 mouse, 4 light
// gun; anything else is a gamepad.
uint32_t device_class(int kind) {
    switch (kind) {
    case 0: return kDeviceNone;
    case 1: return kDeviceKeyboard;
    case 3: return kDeviceMouse;
    case 4: return kDeviceGuncon;
    default: return kind < 0 ? kDeviceNone : kDeviceGamepad;
    }
}

const char* device_name(uint32_t device_class, const char* gamepad) {
    switch (device_class) {
    case kDeviceNone: return "none";
    case kDeviceKeyboard: return "keyboard";
    case kDeviceMouse: return "mouse";
    case kDeviceGuncon: return "guncon";
    default: return gamepad[0] ? gamepad : "gamepad";
    }
}

// One player of a launcher settings record; true when the player changed.
bool apply_player(int i, const RecompLauncherCSettings& record, TamarindV4::UserSettings& settings, bool netplay) {
    PlayerInput& p = g_players[i];
    bool changed = false;
    const uint32_t wanted_class = device_class(record.input_source[i]);
    char name[RECOMP_LAUNCHER_GUID_BYTES + 1] = {};
    std::memcpy(name, record.gamepad_guid[i], RECOMP_LAUNCHER_GUID_BYTES);
    const int wanted_deadzone = record.deadzone[i];
    int mode = record.controller_type[i];
    if (g_mod_controller_mode_override[i] >= 0) mode = g_mod_controller_mode_override[i];
    else if (g_ovl_lock_mode) mode = g_ovl_locked_modes[i];
    const int deadzone = deadzone_from_percent(wanted_deadzone);
    if (!g_ovl_lock_device) {
        const uint32_t current_class = p.device == kDeviceGamepad ? kDeviceGamepad : p.device;
        bool differs = wanted_class != current_class;
        if (!differs && wanted_class == kDeviceGamepad) {
            differs = std::strncmp(name, p.device_text, sizeof p.device_text) != 0 ||
                      static_cast<uint32_t>(record.pad_slot[i]) != p.pinned_instance;
        }
        if (differs) {
            close_player(p);
            set_player_device(p, device_name(wanted_class, name), static_cast<int>(p.mode));
            changed = true;
        }
    }
    if (!netplay && mode >= static_cast<int>(kModeAnalog) && mode <= static_cast<int>(kModeNegcon) &&
        static_cast<uint32_t>(mode) != p.mode) {
        p.mode = static_cast<uint32_t>(mode);
        changed = true;
    }
    if (percent_of_deadzone(p.deadzone) != wanted_deadzone) {
        p.deadzone = deadzone;
        changed = true;
    }
    settings.has_pad_mode[i] = true;
    settings.pad_mode[i] = static_cast<int32_t>(p.mode);
    settings.has_pad_deadzone[i] = true;
    settings.pad_deadzone[i] = p.deadzone;
    return changed;
}

void apply_launcher_settings(const RecompLauncherCSettings& record, bool netplay) {
    const std::filesystem::path path = exe_dir_from_argv(g_ovl_argv0.empty() ? nullptr : g_ovl_argv0.c_str()) /
                                       "settings.toml";
    TamarindV4::UserSettings settings = TamarindV4::load_user_settings(path);
    bool players_changed = false;
    for (int i = 0; i < kInputPlayers && i < RECOMP_LAUNCHER_PLAYERS; ++i) {
        players_changed = apply_player(i, record, settings, netplay) || players_changed;
    }
    const bool volume_differs = record.volume != host_volume_get();
    if (players_changed) {
        refresh_player_devices();
        controller_deadzone = g_players[0].deadzone;
    }
    if (volume_differs) {
        settings.has_volume = true;
        settings.volume = record.volume;
    }
    if ((players_changed || volume_differs) && !settings.load_failed) TamarindV4::save_user_settings(path, settings);
    host_volume_set(record.volume);
    PsxHostVideoSettings current;
    psx_video_current(&current);
    const PsxHostVideoSettings wanted = mh_launcher_settings_video(record, current);
    psx_video_apply_live(&wanted);
}

void apply_mod_posts(const std::vector<MenuModPost>& posts) {
    const MenuModOps& mods = menu_mods();
    for (const MenuModPost& m : posts) {
        if (!m.option.empty()) {
            mods.set_option(m.package.c_str(), m.feature.c_str(), m.option.c_str(), m.value.c_str());
            mods.set_option_live(m.package.c_str(), m.feature.c_str(), m.option.c_str(), m.value.c_str());
        } else {
            mods.feature_enable(m.package.c_str(), m.feature.c_str(), m.value == "true" ? 1 : 0);
        }
    }
    if (!posts.empty()) mods.save_selection();
}

void reload_bindings() {
    const char* argv0 = g_ovl_argv0.empty() ? nullptr : g_ovl_argv0.c_str();
    psx_keybinds_init(argv0);
    load_input_config(argv0);
    load_host_keymap(argv0);
}

void relaunch_failed() {
    std::fprintf(stderr, "tamarind: relaunch failed (%s)\n", std::strerror(errno));
    s_exit(0);
}

void exit_request(int k) {
    const bool netplay = psx_netplay_active() != 0;
    if (k == 2) {
        g_ovl_pause_wanted.store(0);
        if (g_ovl_pause_held) {
            psx_host_pause_pop_reason("overlay");
            g_ovl_pause_held = false;
        }
        if (g_ovl && g_ovl->set_open) g_ovl->set_open(g_ovl->user, 0);
        if (netplay) {
            netplay_soft_exit("menu_to_frontend");
            return;
        }
        std::printf("tamarind: in-game menu -> relaunch to the launcher\n");
        std::fflush(stdout);
        psx_crash_trace_set_exit_origin("menu_to_launcher");
        shutdown_runtime();
        const char* extra[] = {"--launcher"};
        psx_relaunch_self_with(g_main_argc, g_main_argv, extra, 1);
        relaunch_failed();
        return;
    }
    if (k == 3) {
        std::printf("tamarind: in-game menu -> relaunch into the game\n");
        std::fflush(stdout);
        psx_crash_trace_set_exit_origin("menu_relaunch");
        shutdown_runtime();
        std::fprintf(stderr, "tamarind: relaunching\n");
        if (g_ovl_restart_cold.exchange(0)) {
            psx_relaunch_empty_env_for_child("PSX_LOAD_SLOT");
            psx_relaunch_empty_env_for_child("PSX_REPLAY_FILE");
        }
        const int mounted = menu_discs().mounted();
        const char* mounted_path = mounted > 0 ? menu_discs().path(mounted) : nullptr;
        const std::string disc = mounted_path && mounted_path[0] ? mounted_path : g_ovl_session_disc;
        const char* extra[] = {"--no-launcher", "--disc", disc.c_str()};
        psx_relaunch_self_with(g_main_argc, g_main_argv, extra, disc.empty() ? 1 : 3);
        relaunch_failed();
        return;
    }
    if (netplay) {
        netplay_soft_exit("menu_quit");
        return;
    }
    psx_crash_trace_set_exit_origin("menu_quit");
    shutdown_runtime();
    s_exit(0);
}

}  // namespace

void ovl_snapshot() {
    PsxHostVideoSettings current;
    psx_video_current(&current);
    PsxHostVideoSettings applied = g_video_boot_valid ? g_video_boot : current;
    psx_video_resolution_applied(&applied.internal_resolution, &applied.supersample_milli, nullptr, nullptr);
    MenuHostSnapshot h;
    h.window = sdl_window != nullptr;
    h.windowed = psx_window_fullscreen_mode() == 0;
    h.window_width = g_video_win_w;
    if (h.window_width <= 0 && sdl_window) SDL_GetWindowSize(sdl_window, &h.window_width, nullptr);
    h.ports_swapped = g_controller_ports_swapped;
    const bool netplay = psx_netplay_active() != 0;
    h.port_swap_allowed = !netplay && !sio_pad_on_multitap(0) && !sio_pad_on_multitap(1) &&
                          !psx_selfcheck_input_locked() && !mod_controller_source_present(0) &&
                          !mod_controller_source_present(1);
    h.disc_in_drive = cdrom_has_disc() != 0;
    h.post_aa = g_runtime_settings.video_post_aa;
    h.dithering = g_runtime_settings.video_dithering;
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    g_ovl_netplay = netplay;
    g_ovl_video_current = current;
    g_ovl_video_boot = g_video_boot_valid ? g_video_boot : current;
    g_ovl_video_applied = applied;
    g_ovl_host = h;
}

void host_pause_service() {
    if (!g_ovl_on) return;
    ovl_snapshot();
    setting_posts();
    follow_open_state();

    PsxHostVideoSettings video{};
    bool video_pending = false;
    RecompLauncherCSettings launcher{};
    bool launcher_pending = false;
    std::vector<MenuModPost> mods;
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        video_pending = std::exchange(g_ovl_video_pending, false);
        if (video_pending) video = g_ovl_video_post;
        launcher_pending = g_ovl_ls_pending.exchange(0) != 0;
        if (launcher_pending) launcher = g_ovl_ls_post;
        mods.swap(g_ovl_mod_posts);
    }
    if (video_pending) psx_video_apply_live(&video);
    if (launcher_pending) apply_launcher_settings(launcher, psx_netplay_active() != 0);
    apply_mod_posts(mods);
    if (const int r = g_ovl_state_req.exchange(0); r != 0) savestate_submit_slot((r & 0xFF) - 1, (r & 0x100) ? 1 : 0);
    if (g_ovl_reload_binds.exchange(0) != 0) reload_bindings();
    ovl_snapshot();
    if (const int k = g_ovl_exit.exchange(0); k != 0) exit_request(k);
}

void menu_service_set_exit_for_test(void (*exit_fn)(int)) { s_exit = exit_fn ? exit_fn : std::exit; }
