// The player's settings.toml at start, game mode and standalone game data:
// the player's values win over game.toml's; a broken file is set aside with
// one warning and changes nothing.
#include "host/startup/start_state.h"

#include "config/player_settings.h"
#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "host/audio/host_volume.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/present_cadence.h"
#include "host/input/pad_input.h"
#include "host/input/rumble.h"
#include "host/launcher/launcher_host.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/startup/legacy_settings.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "platform/c_locale_number.h"
#include "platform/regular_file.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "platform/atomic_file.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio_pads.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace {

void apply_video(const TamarindV4::UserSettings& s) {
    if (s.has_renderer) {
        g_video_renderer = s.renderer;
        if (s.renderer == 2) {
            std::printf("tamarind: settings requested Vulkan, but this game does not offer Vulkan in the launcher; "
                        "using OpenGL.\n");
            g_video_renderer = 1;
        }
    }
    if (s.has_fov_scale) {
        if (std::isfinite(s.fov_scale) && s.fov_scale > 0 && s.fov_scale <= 8) {
            g_runtime_settings.fov_scale = s.fov_scale;
        } else {
            std::fprintf(stderr, "tamarind: settings.toml [video] fov_scale %g ignored (must be > 0 and <= 8)\n",
                         s.fov_scale);
        }
    }
    if (const char* v = psx_switch(PSX_SW_GTE_FOV_SCALE); v) {
        double fov = 0;
        if (psx_projection_scale_parse(v, &fov)) g_runtime_settings.fov_scale = fov;
        else std::printf("tamarind: PSX_GTE_FOV_SCALE=\"%s\" ignored (must be a number > 0 and <= 8)\n", v);
    }
    if (s.has_window_width) g_video_win_w = s.window_width;
    if (s.has_auto_skip_fmv) g_auto_skip_fmv = s.auto_skip_fmv;
    if (s.has_fullscreen) g_fullscreen = s.fullscreen;
    if (s.has_aspect_ratio) {
        g_video_aspect_num = s.aspect_width;
        g_video_aspect_den = s.aspect_height;
    }
    if (s.has_low_latency_input) g_runtime_settings.low_latency_input = s.low_latency_input;
    if (s.has_render_thread) g_render_thread = s.render_thread;
    if (s.has_present_thread) g_present_thread = s.present_thread;
    if (s.has_vsync) g_video_vsync = s.vsync;
    if (s.has_frame_generation) g_frame_generation = 0;
    if (s.has_frame_interpolation) g_frame_interpolation = 0;
    if (s.has_frame_interpolation_fps) g_frame_interpolation_fps = s.frame_interpolation_fps;
}

void apply_hotkeys(const TamarindV4::UserSettings& s) {
    if (s.has_rewind_pad) {
        g_hotkey_pad_rewind = hotkey_pad_code(s.rewind_pad, hotkey_pad_default(0));
    }
    if (s.has_save_state_menu_pad) {
        g_hotkey_pad_save_state_menu =
            hotkey_pad_code(s.save_state_menu_pad, hotkey_pad_default(1));
    }
    if (s.has_fast_forward_pad) {
        g_hotkey_pad_fast_forward =
            hotkey_pad_code(s.fast_forward_pad, hotkey_pad_default(2));
    }
    if (s.has_fast_forward_toggle_pad) {
        g_hotkey_pad_fast_forward_toggle = hotkey_pad_code(s.fast_forward_toggle_pad, hotkey_pad_default(3));
    }
    if (s.has_fast_forward_speed) {
        g_fast_forward_preference =
            std::isfinite(s.fast_forward_speed) ? psx_fast_forward_preference(s.fast_forward_speed) : 4.0;
    }
    if (s.has_fast_forward_mode) g_fast_forward_toggle_mode = s.fast_forward_toggle ? 1 : 0;
}

void apply_paths(StartState& st, const TamarindV4::UserSettings& s, const char* argv0) {
    if (s.has_bios_path && !st.cli.bios_selected && !s.bios_path.empty()) {
        st.cli.bios_path = anchor_on_exe_dir(argv0, s.bios_path).string();
        st.cli.bios_selected = true;
    }
    if (s.has_memcard_dir) st.memcard_dir = anchor_card_path(argv0, s.memcard_dir);
    if (s.has_card1) st.card_path[0] = anchor_card_path(argv0, s.card1);
    if (s.has_card2) st.card_path[1] = anchor_card_path(argv0, s.card2);
    if (s.has_enable1) st.card_enabled[0] = s.enable1;
    if (s.has_enable2) st.card_enabled[1] = s.enable2;
}

void apply_controller(StartState& st, const TamarindV4::UserSettings& s) {
    if (s.has_multitap) st.multitap = s.multitap;
    if (s.has_jogcon_force_feedback) psx_jogcon_ffb_set_player_enabled(s.jogcon_force_feedback ? 1 : 0);
    if (s.has_multitap_analog) sio_set_multitap_analog(s.multitap_analog ? 1 : 0);
    for (int i = 0; i < 5; ++i) {
        if (s.has_pad_device[size_t(i)]) st.pad_device[i] = s.pad_device[size_t(i)];
        if (s.has_pad_mode[size_t(i)]) st.pad_mode[i] = s.pad_mode[size_t(i)];
        if (s.has_pad_deadzone[size_t(i)]) st.pad_deadzone[i] = s.pad_deadzone[size_t(i)];
    }
    if (s.has_deadzone) st.deadzone = s.deadzone;
    if (s.has_mouse_sensitivity) g_runtime_settings.mouse_sensitivity = s.mouse_sensitivity;
    if (s.has_mouse_capture) g_runtime_settings.mouse_capture_wanted = s.mouse_capture ? 1 : 0;
}

// The disc the player's settings remember, and the disc number.
void apply_disc(StartState& st, const TamarindV4::UserSettings& s, const char* argv0) {
    const std::vector<fs::path>& list = st.game.discs;
    st.current_disc = list.empty() ? fs::path() : list.front();
    st.disc_number = 1;
    if (!st.cli.disc_given && s.has_disc_path && !s.disc_path.empty()) {
        st.current_disc = resolve_persisted_disc_path(s.disc_path, exe_dir_from_argv(argv0));
    }
    if (list.empty()) return;
    const int count = int(list.size());
    if (s.has_disc_selected) {
        st.disc_number = std::clamp(s.disc_selected, 1, count);
        if (!st.cli.disc_given && count >= 2 &&
            TamarindV4::disc_roster_index(list, st.current_disc) != st.disc_number - 1) {
            st.current_disc = normalize_disc_path_for_launch(list[size_t(st.disc_number) - 1]);
        }
    } else if (!st.cli.disc_given && count >= 2) {
        if (const int at = TamarindV4::disc_roster_index(list, st.current_disc); at >= 0) st.disc_number = at + 1;
    }
    if (!st.cli.disc_given && disc_belongs_to_other_program(st.current_disc)) {
        std::printf("tamarind: the remembered disc belongs to another program of this set; mounting this program's "
                    "own disc instead\n");
        st.disc_number = std::clamp(st.disc_number, 1, count);
        st.current_disc = normalize_disc_path_for_launch(list[size_t(st.disc_number) - 1]);
    }
}

void retired_settings() {
    if (g_auto_skip_fmv) {
        std::printf("tamarind: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n");
        g_auto_skip_fmv = 0;
    }
    if (g_turbo_loads_enabled) {
        std::printf("tamarind: Turbo loads is mod-owned on PSX; ignoring the legacy value\n");
        g_turbo_loads_enabled = 0;
    }
    if (g_frame_interpolation || g_frame_interpolation_fps) {
        std::printf("tamarind: Legacy frame interpolation is retired; ignoring the legacy Settings value\n");
        g_frame_interpolation = 0;
        g_frame_interpolation_fps = 0;
    }
    if (g_video_aspect_num * 3 != g_video_aspect_den * 4) {
        std::printf("tamarind: widescreen is mod-owned on PSX; clamping display aspect %d:%d -> 4:3\n",
                    g_video_aspect_num, g_video_aspect_den);
        g_video_aspect_num = 4;
        g_video_aspect_den = 3;
    }
}

bool contains(const char* hay, const char* needle) { return hay && std::strstr(hay, needle); }

// Where the reader stopped, as a sentence naming the line: the TOML
// library quotes it as "NN | text" under its message; the file's own checks
// say "line NN: why". Empty when the reason names no line.
std::string settings_error_line(const std::string& why) {
    if (why.rfind("line ", 0) == 0) return "The error is on " + why + ".";
    size_t at = 0;
    while (at < why.size()) {
        size_t end = why.find('\n', at);
        if (end == std::string::npos) end = why.size();
        const std::string l = why.substr(at, end - at);
        at = end + 1;
        size_t i = l.find_first_not_of(' ');
        if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(l[i]))) continue;
        const size_t digits = i;
        while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i]))) ++i;
        const std::string number = l.substr(digits, i - digits);
        while (i < l.size() && l[i] == ' ') ++i;
        if (i >= l.size() || l[i] != '|' || number.size() > 9) continue;
        std::string text = l.substr(i + 1);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        if (text.size() > 80) text = text.substr(0, 77) + "...";
        return "The error is on line " + number + ":\n" + text;
    }
    return {};
}

}  // namespace

int hotkey_pad_default(int which) {
    // The toggle has no standard chord and never takes the title's button.
    if (which < 0 || which > 2) return 0;
    if (g_title_direct_shortcut == which) return title_pad_default(which);
    static constexpr int kStandard[3] = {1272, 2040, 1528};
    return g_runtime_settings.title_select_shortcuts ? kStandard[which] : 0;
}

int hotkey_pad_code(int v, int fallback) {
    if (v == 0 || (v >= 1 && v <= 26) || (v >= 100 && v <= 111) || v > 1000) return v;
    return fallback;
}

void player_settings_at_start(StartState& st, const char* argv0) {
    st.settings_path = exe_dir_from_argv(argv0) / "settings.toml";
    g_overlay_settings_path = st.settings_path.string();
    // Choices earlier versions kept as builtin mod features move in once.
    std::string migrate_error;
    if (!TamarindV4::preserve_legacy_player_settings(st.settings_path, &migrate_error,
                                                     st.game.in_use ? st.game.path : fs::path())) {
        std::fprintf(stderr, "tamarind: legacy player settings were not preserved: %s\n", migrate_error.c_str());
    }
    if (const size_t n = Tamarind::platform::atomic_file_clear_stale(st.settings_path)) {
        std::fprintf(stderr, "tamarind: removed %zu temporary file(s) an interrupted write of %s left\n", n,
                     st.settings_path.string().c_str());
    }
    std::string why;
    std::vector<std::string> skipped;
    const TamarindV4::UserSettings loaded = TamarindV4::load_user_settings(st.settings_path, &why, &skipped);
    for (const std::string& value : skipped) {
        std::fprintf(stderr, "tamarind: settings.toml: %s; the line is ignored\n", value.c_str());
    }
    std::string not_a_file;
    if (loaded.load_failed && !Tamarind::platform::is_openable_regular_file(st.settings_path, &not_a_file)) {
        // A folder, a pipe or a device is no settings file that could be
        // repaired: it is named for what it is and left where it is.
        const std::string text = "settings.toml " + not_a_file +
                                 ", so no setting was read from it this run (renderer, BIOS/disc paths, "
                                 "everything).\n\nIt was left where it is:\n" +
                                 st.settings_path.string() +
                                 "\n\nPut a settings file there, or remove what is there and set your options again "
                                 "from the launcher.";
        launcher_warning("Settings file ignored", text.c_str());
    } else if (loaded.load_failed) {
        const fs::path moved = TamarindV4::set_aside_broken_user_settings(st.settings_path);
        std::string text = "settings.toml has a TOML syntax error, so ALL settings in it were ignored this run "
                           "(renderer, BIOS/disc paths, everything).\n\n";
        if (const std::string line = settings_error_line(why); !line.empty()) text += line + "\n\n";
        text += moved.empty() ? "The broken file was left at:\n" + st.settings_path.string()
                              : "The broken file was preserved as:\n" + moved.string();
        text += "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a fresh "
                "settings.toml will be written).";
        launcher_warning("Settings file ignored", text.c_str());
    }
    const TamarindV4::UserSettings s = loaded.load_failed ? TamarindV4::UserSettings{} : loaded;
    if (s.has_volume) host_volume_set(s.volume);
    g_runtime_settings.player_title_select_allowed = g_runtime_settings.title_select_shortcuts;
    apply_extra_player_settings(s, st.keep_bios_intro, st.audio_buffer_ms);
    if (s.has_skip_launcher) st.skip_launcher = s.skip_launcher;
    if (s.has_plain_defaults) st.plain_defaults = s.plain_defaults >= 1;
    s_start_interactive = start_is_interactive(st.cli.launcher_requested, st.cli.no_launcher, st.skip_launcher);
    apply_video(s);
    if (s.has_fast_boot) st.fast_boot = s.fast_boot;
    if (s.has_bios_hle) st.bios_hle = s.bios_hle;
    apply_hotkeys(s);
    apply_paths(st, s, argv0);
    apply_controller(st, s);
    if (s.has_language) st.language = s.language;
    if (s.has_lobby_url && !s.lobby_url.empty()) g_lnch_lobby_url = s.lobby_url;
    if (s.has_turbo_loads && s.turbo_loads) {
        std::printf("tamarind: settings.toml [video] turbo_loads = true is DEPRECATED and ignored; enable the \"Fast "
                    "Loading (host pacing)\" mod instead. The stale key is dropped on the next settings save.\n");
    }
    if (s.legacy_boot_lines_ignored) {
        std::printf("tamarind: settings.toml holds fast_boot/bios_hle lines that an earlier launcher wrote by itself; "
                    "they are ignored and the game's own values are used. The lines are dropped on the next "
                    "settings save. To choose a value yourself, add the line again after that save.\n");
    }
    apply_disc(st, s, argv0);
    g_offline_pad_count = std::clamp(st.game.players, 1, 5);
    if (!st.multitap && g_offline_pad_count >= 3) g_offline_pad_count = 2;
    if (st.game.lock_mode) {
        g_controller_mode_locked = true;
        bool all_digital = true;
        for (int i = 0; i < 5; ++i) {
            st.pad_mode[i] = st.game.pad_mode[i];
            all_digital = all_digital && st.pad_mode[i] == 2;
        }
        if (all_digital) {
            g_force_digital_pads = true;
            sio_set_multitap_analog(0);
        }
    }
    retired_settings();
    if (const char* v = psx_switch(PSX_SW_LOW_LATENCY_INPUT); v && *v)
        g_runtime_settings.low_latency_input = Tamarind::platform::c_locale_atoi(v) != 0;
    if (const char* v = psx_switch(PSX_SW_VSYNC); v && *v) g_video_vsync = Tamarind::platform::c_locale_atoi(v);
    std::fflush(stdout);
}

bool psx_game_mode_detect(const GameModeSignals* g, std::string& reason) {
    if (!g) {
        reason = "no environment";
        return false;
    }
    if (g->command_line >= 0) {
        reason = g->command_line ? "--game-mode" : "--no-game-mode";
        return g->command_line != 0;
    }
    if (g->psx_game_mode && *g->psx_game_mode) {
        reason = "PSX_GAME_MODE";
        return std::strcmp(g->psx_game_mode, "0") != 0;
    }
    if (contains(g->xdg_current_desktop, "gamescope") ||
        (g->gamescope_wayland_display && *g->gamescope_wayland_display)) {
        reason = "gamescope session";
        return true;
    }
    if (g->steam_gamepad_ui && std::strcmp(g->steam_gamepad_ui, "1") == 0) {
        reason = "Steam gamepad session";
        return true;
    }
    reason = "desktop";
    return false;
}

void apply_launcher_snapshot(StartState& st, const TamarindV4::UserSettings& s, const char* argv0) {
    apply_video(s);
    // The launcher still shows these switches, but mods own them now: a
    // game started from it runs with each of them off.
    g_frame_generation = 0;
    g_frame_interpolation = 0;
    g_auto_skip_fmv = 0;
    g_turbo_loads_enabled = 0;
    apply_hotkeys(s);
    apply_paths(st, s, argv0);
    apply_controller(st, s);
    if (s.has_language) st.language = s.language;
    if (s.has_fast_boot) st.fast_boot = s.fast_boot;
    if (s.has_bios_hle) st.bios_hle = s.bios_hle;
}

void game_mode_and_game_data(StartState& st, const char* argv0) {
    if (g_standalone && !st.cli.disc_given) {
        const fs::path found = standalone_game_data_find(exe_dir_from_argv(argv0));
        if (!found.empty()) {
            st.current_disc = found;
            std::printf("tamarind: game data: %s\n", found.string().c_str());
        } else {
            std::printf("tamarind: no game data beside the program (%s)\n", g_standalone_game_data.c_str());
        }
    }
    if (g_standalone && !st.plain_defaults) {
        g_fullscreen = 1;
        std::printf("tamarind: standalone first run: fullscreen by default\n");
    }
    const GameModeSignals signals{psx_switch(PSX_SW_GAME_MODE), std::getenv("XDG_CURRENT_DESKTOP"),
                                  std::getenv("GAMESCOPE_WAYLAND_DISPLAY"), std::getenv("SteamGamepadUI"),
                                  st.cli.game_mode};
    std::string reason;
    if (psx_game_mode_detect(&signals, reason) && !g_headless && !g_hidden_window) {
        const bool disc_known =
            st.cli.disc_given || (!st.current_disc.empty() && TamarindV4::path_entry_exists(st.current_disc));
        const char* how = "launcher first (no disc set up yet)";
        if ((disc_known && !st.cli.launcher_requested) || st.cli.no_launcher) {
            st.cli.no_launcher = true;
            g_fullscreen = 1;
            how = "no launcher";
        }
        std::printf("tamarind: game mode (%s): fullscreen, %s\n", reason.c_str(), how);
    }
    std::fflush(stdout);
}
