#include "launcher/model/model.h"

#include "launcher/model/cards.h"
#include "launcher/model/discs.h"
#include "launcher/model/extras.h"
#include "launcher/model/model_wiring.h"
#include "launcher/model/setting_ops.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"
#include "platform/locale_codeset.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <filesystem>

namespace {

template <size_t N>
void copy_text(char (&dst)[N], const char* src) {
    std::snprintf(dst, N, "%s", src ? src : "");
}

template <typename T>
int list_count(const T* list, int count) {
    return list && count >= 1 ? count : 0;
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

constexpr int kInterpRates[] = {0, 90, 120, 144, 165, 240, 360};

int refresh_class(int hz) {
    if (hz <= 0) return 6;
    if (hz < 90) return 1;
    if (hz < 120) return 2;
    if (hz < 144) return 3;
    if (hz < 165) return 4;
    if (hz < 240) return 5;
    if (hz < 360) return 6;
    return 7;
}

void copy_game_info(LauncherModel& m, const RecompLauncherCGameInfo& g) {
    m.host = &g;
    // A title with no text is no title.
    m.title = g.title && g.title[0] ? g.title : "Unknown Game";
    m.region = g.region ? g.region : "";
    m.platform_name = g.platform_name;
    m.sidecar_name = g.content_sidecar_name;

    m.widescreen_offered = g.widescreen_offered != 0;
    m.controller_types_offered = g.controller_types_offered != 0;
    m.controller_types_changeable = g.controller_types_changeable != 0;
    m.window_sizes_offered = g.window_sizes_offered != 0;
    m.renderer_offered = g.renderer_offered != 0;
    m.internal_resolution_offered = g.internal_resolution_offered != 0;
    m.texture_filter_offered = g.texture_filter_offered != 0;
    m.screen_kinds_offered = g.screen_kinds_offered != 0;
    m.frame_interpolation_offered = g.frame_interpolation_offered != 0;
    m.language_offered = g.language_offered != 0;
    m.bios_applies = g.bios_applies != 0;
    m.deadzone_offered = g.deadzone_offered != 0;
    m.mouse_pairing_offered = g.mouse_pairing_offered != 0;
    m.adaptive_view_offered = g.adaptive_view_offered != 0;
    m.netplay_offered = g.netplay_offered != 0;
    m.gyro_supported = g.gyro_offered != 0;
    m.sharp_fractional_offered = g.sharp_fractional_offered != 0;
    m.affine_filter_offered = g.affine_filter_offered != 0;
    m.rewind_offered = g.rewind_offered != 0;
    m.vsync_offered = g.vsync_offered != 0;
    m.setup_enabled = g.setup_enabled != 0;
    m.shaders_offered = g.shaders_offered != 0;
    m.movie_filter_offered = g.movie_filter_offered != 0;
    m.rom_patches_offered = g.rom_patches_offered != 0;
    m.frame_blend_offered = g.frame_blend_offered != 0;
    m.run_ahead_offered = g.run_ahead_offered != 0;
    m.in_game = g.resume_mode != 0;
    m.scanlines_offered = g.scanlines_offered != 0;
    m.render_pipeline_offered = g.render_pipeline_offered != 0;
    m.vrr_allowed = g.vrr_allowed != 0;
    m.automatic_quality_offered = g.automatic_quality_offered != 0;
    m.record_replay_offered = g.record_replay_offered != 0;
    m.identity_offered = g.identity_offered != 0;
    m.mouse_section_offered = g.mouse_section_offered != 0;
    m.bindings_hidden = g.bindings_hidden != 0;
    m.mouse_binds_allowed = g.mouse_binds_allowed != 0;
    m.linear_filter_hidden = g.linear_filter_hidden != 0;
    m.frame_interp_renderer_gated = g.frame_interp_renderer_gated != 0;
    m.supersampling_offered = g.supersampling_offered != 0;
    m.skip_fmv_offered = g.skip_fmv_offered != 0;
    m.spu_hq_offered = g.spu_hq_offered != 0;
    m.players_fixed = g.player_tabs_hidden != 0;  // each player's device is the host's
    m.assists_global = g.assists_global != 0;
    m.assists_pad_mask = g.assist_pad_empty_is_minus1 != 0;
    m.password_labels[0] = g.password_labels[0];
    m.password_labels[1] = g.password_labels[1];

    m.language_count = list_count(g.languages, g.language_count);
    m.languages = m.language_count ? g.languages : nullptr;
    m.texture_filter_count =
        g.texture_filter_values ? list_count(g.texture_filter_names, g.texture_filter_count) : 0;
    m.texture_filter_names = m.texture_filter_count ? g.texture_filter_names : nullptr;
    m.texture_filter_values = m.texture_filter_count ? g.texture_filter_values : nullptr;
    m.aspect_count = list_count(g.aspect_list, g.aspect_count);
    m.aspect_list = m.aspect_count ? g.aspect_list : nullptr;
    m.aspect_mask = g.aspect_mask;
    m.display_layout_count = list_count(g.display_layouts, g.display_layout_count);
    m.display_layouts = m.display_layout_count ? g.display_layouts : nullptr;
    // The renderer count serves the names list when there is one, else the
    // labels list.
    m.renderer_names = g.renderer_names;
    m.renderer_labels = g.renderer_labels;
    m.renderer_count = std::max(0, g.renderer_count);
    m.renderer_note = g.renderer_note;
    m.internal_resolution_count =
        g.internal_resolution_values ? list_count(g.internal_resolution_labels, g.internal_resolution_count) : 0;
    m.internal_resolution_labels = m.internal_resolution_count ? g.internal_resolution_labels : nullptr;
    m.internal_resolution_values = m.internal_resolution_count ? g.internal_resolution_values : nullptr;
    m.internal_resolution_note = g.internal_resolution_note;
    m.mod_provider = g.mod_provider;
    m.card_service = g.card_service;
    m.simple_home = g.simple_home;
    m.profiles_folder = g.profiles_folder;
    m.card_folder = g.card_folder;
    m.record_replay_tooltip = g.record_replay_tooltip;

    if (m.setup_enabled) {
        m.rebuild = g.rebuild;
        m.optimize = g.optimize;
        m.fmv_timing = g.fmv_timing;
        m.prepare_with_progress = g.prepare_with_progress;
        m.bios_prepare = g.bios_prepare;
        m.toolchain_ready = g.toolchain_ready;
        m.toolchain_ensure = g.toolchain_ensure;
    }

    m.player_count = g.player_count == 0 ? 2 : clampi(g.player_count, 1, 8);
    m.refresh_class = refresh_class(g.display_refresh_hz);

    if (g.discs) {
        const int limit = std::min(static_cast<int>(RECOMP_LAUNCHER_MAX_DISCS), std::max(0, g.disc_count));
        int n = 0;
        while (n < limit && g.discs[n].default_path && g.discs[n].default_path[0]) ++n;
        m.disc_count = n;
        m.discs = n ? g.discs : nullptr;
    }

    m.media_noun = g.media_noun ? g.media_noun : "ROM";

    if (g.config_path && g.config_path[0]) {
        const char* slash = std::strrchr(g.config_path, '/');
        const char* back = std::strrchr(g.config_path, '\\');
        const char* sep = std::max(slash, back);
        if (sep) {
            const size_t n = static_cast<size_t>(sep - g.config_path) + 1;
            if (n < sizeof m.user_dir) {
                std::memcpy(m.user_dir, g.config_path, n);
                m.user_dir[n] = '\0';
            }
        } else {
            std::error_code ec;
            std::string cwd = std::filesystem::current_path(ec).string();
            if (!ec) {
                if (cwd.empty() || (cwd.back() != '/' && cwd.back() != '\\')) cwd += '/';
                if (cwd.size() < sizeof m.user_dir) copy_text(m.user_dir, cwd.c_str());
            }
        }
    }

    m.assist_count = clampi(g.assist_count, 0, RECOMP_LAUNCHER_ASSISTS);
    m.direct_assist = g.direct_assist >= 1 && g.direct_assist <= m.assist_count ? g.direct_assist - 1 : -1;

    m.fast_forward_min = g.fast_forward_min < 1 ? 2 : g.fast_forward_min;
    m.fast_forward_max = std::max(m.fast_forward_min, g.fast_forward_max);
    m.fast_forward_fixed = g.fast_forward_fixed >= 1 && g.fast_forward_fixed <= 1000 ? g.fast_forward_fixed : 1;

    m.netplay = g.netplay;
    m.lobby_view = g.lobby_view;
    if (m.netplay_offered && g.netplay) {
        m.netplay_client = true;
        m.netplay_region_count = g.netplay_regions ? clampi(g.netplay_region_count, 0, 16) : 0;
        m.netplay_regions = m.netplay_region_count ? g.netplay_regions : nullptr;
    }
}

void normalise_settings(LauncherModel& m) {
    RecompLauncherCSettings& s = m.settings;
    const RecompLauncherCGameInfo* g = m.host;

    if (s.netplay_region < 0 || s.netplay_region >= m.netplay_region_count) s.netplay_region = 0;
    m.disc_selected = m.disc_count > 0 ? clampi(s.remembered_disc - 1, 0, m.disc_count - 1) : -1;

    if (s.rewind_depth != 50 && s.rewind_depth != 100 && s.rewind_depth != 150 && s.rewind_depth != 200) {
        s.rewind_depth = 50;
    }
    const int iv = s.rewind_interval;
    if (iv != 1 && iv != 4 && iv != 8 && iv != 12 && iv != 15) s.rewind_interval = 15;

    // The patch stays on only when it was applied in this run, which a new
    // model has not yet done.
    s.rom_patch_enabled = 0;
    s.rom_patch_source[0] = '\0';
    s.rom_patch_sha1[0] = '\0';
    s.rom_patch_crc32[0] = '\0';
    s.controller_page_switch = s.controller_page_switch ? 1 : 0;

    if (s.fast_forward_speed < m.fast_forward_min) s.fast_forward_speed = m.fast_forward_min;
    if (s.fast_forward_speed > m.fast_forward_max) s.fast_forward_speed = m.fast_forward_max;

    if (g && g->assist_key_defaults && g->assist_pad_defaults) {
        for (int i = 0; i < m.assist_count; ++i) {
            m.assist_key_defaults[i] = g->assist_key_defaults[i];
            m.assist_pad_defaults[i] = g->assist_pad_defaults[i];
            if (s.assist_keys[i] == 0) s.assist_keys[i] = g->assist_key_defaults[i];
            if (s.assist_pads[i] == 0) s.assist_pads[i] = g->assist_pad_defaults[i];
        }
    } else {
        std::memcpy(m.assist_key_defaults, s.assist_keys, sizeof m.assist_key_defaults);
        std::memcpy(m.assist_pad_defaults, s.assist_pads, sizeof m.assist_pad_defaults);
    }

    if (m.sharp_fractional_offered) {
        s.linear_filter = s.linear_filter ? 1 : 0;
        s.sharp_fractional = !s.linear_filter && s.sharp_fractional ? 1 : 0;
    }
    if (m.frame_blend_offered) s.frame_blend = s.frame_blend ? 1 : 0;
    if (m.run_ahead_offered) s.run_ahead = clampi(s.run_ahead, 0, 4);

    s.record_replay = m.record_replay_offered && !m.in_game && s.record_replay > 0 ? 1 : 0;
    std::memset(&s.netplay_launch, 0, sizeof s.netplay_launch);

    const RecompLauncherCNetplayCallbacks* n = m.netplay;
    LauncherNetplayState& np = m.np;
    if (!s.player_name[0] && n && n->default_name) {
        if (const char* name = n->default_name(n->user)) copy_text(s.player_name, name);
    }
    if (n && n->get_lobby_url) copy_text(np.lobby_url, n->get_lobby_url(n->user));
    if (s.player_name[0]) std::snprintf(np.host_lobby_name, sizeof np.host_lobby_name, "%s's Lobby", s.player_name);

    copy_text(np.preferred_port, "7777");
    copy_text(np.advertised_ip, "Detecting...");
    copy_text(np.direct_host, "127.0.0.1");
    copy_text(np.direct_port, "7777");
    np.selected_lobby = -1;
    np.input_delay = 6;
    np.input_prediction = 10;
    np.rollback_enabled = true;
}

bool psx_hints(const RecompLauncherCGameInfo* g) {
    return g && (g->controller_types_offered || g->window_sizes_offered || g->renderer_offered || g->bios_applies ||
                 g->internal_resolution_offered);
}

// A controller type the seat may keep under the profile's type rules.
bool type_allowed(const LauncherModel& m, int type) {
    const LauncherSystemProfile* p = m.system_profile;
    const bool negcon_ok = m.host && m.host->negcon_allowed;
    bool listed = false;
    if (p && p->controller_types) {
        for (int i = 0; i < p->controller_type_count; ++i) listed = listed || p->controller_types[i].id == type;
    }
    if (type == 3 && negcon_ok && p && std::strcmp(p->key, "psx") == 0) return true;
    if (p && p->controller_types) return listed;
    return type == 1 || type == 2;
}

void normalise_after_profile(LauncherModel& m) {
    RecompLauncherCSettings& s = m.settings;
    const LauncherSystemProfile* p = m.system_profile;

    m.player_count = clampi(m.player_count, 1, p->player_limit);

    const RecompLauncherCNetplayCallbacks* n = m.netplay;
    if (!m.netplay_client) {
        m.np.host_max_players = std::max(2, m.player_count);
    } else {
        const int room = n->room_player_limit ? n->room_player_limit(n->user, 0) : 0;
        m.np.host_max_players = room >= 2 ? std::min(room, 8) : std::max(2, m.player_count);
    }
    // A client the host hands over hears the seat count, offered or not.
    if (n && n->max_players_changed) {
        const int answer = n->max_players_changed(n->user, m.np.host_max_players);
        if (answer >= 0) m.np.rollback_enabled = answer != 0;
    }

    if (m.controller_types_offered) {
        if (m.controller_types_changeable) {
            const int repaired = p->controller_types ? p->controller_types[0].id : 1;
            for (int32_t& t : s.controller_type) {
                if (!type_allowed(m, t)) t = repaired;
            }
        } else {
            const int locked = clampi(m.host ? m.host->locked_controller_type : 0, 0, 2);
            for (int32_t& t : s.controller_type) t = locked;
        }
    }

    if (m.aspect_count > 0) {
        s.display_aspect = clampi(s.display_aspect, 0, m.aspect_count - 1);
    } else if (m.aspect_mask) {
        int a = s.display_aspect <= 0 ? 0 : std::min(s.display_aspect, 2);
        // 4:3 is always offered; only 16:9 and 21:9 need their bit.
        if (a != 0 && !(m.aspect_mask & (1 << a))) a = (m.aspect_mask & 2) && a != 1 ? 1 : 0;
        s.display_aspect = a;
    }
    s.display_layout = m.display_layout_count > 0 ? clampi(s.display_layout, 0, m.display_layout_count - 1) : 0;

    if (m.window_sizes_offered) {
        const int w = s.window_size;
        if (w != 960 && w != 1280 && w != 1600 && w != 1920) s.window_size = 960;
    }
    if (m.internal_resolution_offered) {
        s.supersampling = clampi(s.supersampling, 1, 4);
        launcher_model_apply_internal_resolution_settings(&m);
    }
    if (m.screen_kinds_offered) s.screen_kind = clampi(s.screen_kind, 0, launcher_model_screen_kind_count(&m) - 1);
    if (m.texture_filter_offered) s.texture_filter = launcher_model_normalize_texture_filter(&m, s.texture_filter);
    if (m.movie_filter_offered && (s.movie_filter < 1 || s.movie_filter > 4)) s.movie_filter = 4;
    if (m.renderer_offered) launcher_model_apply_renderer_settings(&m);
    if (m.frame_interpolation_offered) {
        bool ok = s.interpolation_rate == 0;
        for (int i = 0; i < m.refresh_class && i < 7; ++i) ok = ok || s.interpolation_rate == kInterpRates[i];
        if (!ok) s.interpolation_rate = 0;
    }
    if (m.vsync_offered && (s.vsync < 1 || s.vsync > (m.vrr_allowed ? 4 : 3))) s.vsync = 1;
    if (m.language_count > 0) s.language = clampi(s.language, 0, m.language_count - 1);
    if (m.deadzone_offered) {
        const int d = clampi(s.deadzone[0], 0, 50) / 5 * 5;
        s.deadzone[0] = s.deadzone[1] = d;
    }
    if (m.mouse_pairing_offered) {
        if (s.mouse_sensitivity <= 0.0f) {
            s.input_source[0] = 1;
            s.mouse_pairing = 1;
            s.mouse_sensitivity = 0.06f;
            s.mouse_invert_x = 0;
            s.mouse_invert_y = 1;
            s.mouse_buttons[0] = 0;
            s.mouse_buttons[1] = 2;
            s.mouse_buttons[2] = -1;
        } else {
            s.mouse_sensitivity = std::clamp(s.mouse_sensitivity, 0.01f, 0.5f);
        }
    }
    if (m.gyro_supported) s.gyro_sensitivity = s.gyro_sensitivity > 0.0f ? std::clamp(s.gyro_sensitivity, 0.25f, 4.0f) : 1.0f;
    if (p->widescreen_cells) s.widescreen_cells = s.widescreen_cells == 0 ? 8 : clampi(s.widescreen_cells, 1, 16);
}

// The content the launcher starts with: the host's path when it opens, else
// a remembered one.
void choose_content(LauncherModel& m, const char* default_path) {
    std::string chosen = default_path ? default_path : "";
    // A path the host names stays the one shown even when it does not open
    // (moved away, or no file): the page says what is wrong with it and the
    // player chooses again; an older record is no stand-in for it.
    if (!m.content_locked && chosen.empty()) {
        const char* names[3] = {m.sidecar_name && m.sidecar_name[0] ? m.sidecar_name : "rom.cfg", "rom.cfg",
                                "disc.cfg"};
        for (int i = 0; i < 3; ++i) {
            bool tried = false;
            for (int j = 0; j < i; ++j) tried = tried || std::strcmp(names[i], names[j]) == 0;
            if (tried) continue;
            // Only a remembered path whose file still opens is taken.
            char found[RECOMP_LAUNCHER_PATH_BYTES];
            if (lm_try_cached_rom_name(names[i], found)) {
                chosen = found;
                break;
            }
        }
    }
    if (!chosen.empty()) {
        m.rom_chosen = true;
        copy_text(m.rom_path, chosen.c_str());
    }
}

// Once per process: file names the pages take are UTF-8 text, which they
// are not under a locale of another codeset.
void note_codeset_once() {
    static bool noted = false;
    if (noted) return;
    noted = true;
    const std::string codeset = Tamarind::platform::environment_codeset();
    if (codeset != "UTF-8")
        std::fprintf(stderr,
                     "[launcher] process codeset is %s, not UTF-8; paths with non-ASCII characters may not open\n",
                     codeset.c_str());
}

}  // namespace

extern "C" void launcher_model_init(LauncherModel* model, const RecompLauncherCSettings* settings,
                                    const RecompLauncherCGameInfo* game_info, const char* default_path) {
    if (!model) return;
    std::memset(model, 0, sizeof *model);
    note_codeset_once();
    LauncherModel& m = *model;
    if (game_info) {
        copy_game_info(m, *game_info);
        m.content_locked = game_info->content_locked != 0;
        m.quick_controls = game_info->quick_controls != 0;
    } else {
        m.title = "Unknown Game";
        m.region = "";
        m.player_count = 2;
        m.media_noun = "ROM";
        m.direct_assist = -1;
    }
    if (settings) std::memcpy(&m.settings, settings, sizeof m.settings);
    normalise_settings(m);
    if (game_info && game_info->default_settings) {
        m.defaults = *game_info->default_settings;
        m.defaults_present = true;
    }
    RecompLauncherCSettings& s = m.settings;
    s.adaptive_view = m.adaptive_view_offered && s.adaptive_view ? 1 : 0;
    for (int32_t& e : s.memcard_enabled) e = e >= 0 ? 1 : 0;

    m.system_profile = launcher_system_profile_for(m.platform_name, psx_hints(game_info));
    m.start_from_offered = m.system_profile == &kSystemProfilePsx;
    m.start_count = 0;
    m.start_selected = -1;
    normalise_after_profile(m);
    // The cartridges the transfer paks of the accessory ports hold (none on
    // the PlayStation, whose host offers no pak port).
    for (int port = 0; port < launcher_model_pak_ports(&m); ++port) lm_inspect_tpak(&m, port);

    choose_content(m, default_path);
    launcher_model_set_rom(&m, m.rom_chosen ? m.rom_path : "");
    launcher_model_password_reload(&m);

    if (game_info && game_info->memcard_inspect) {
        for (int i = 0; i < RECOMP_LAUNCHER_MEMCARDS; ++i) {
            if (!s.memcard_path[i][0]) continue;
            RecompLauncherCMemcard card{};
            if (game_info->memcard_inspect(launcher_model_card_file(&m, s.memcard_path[i]).c_str(), &card)) {
                std::memcpy(m.memcard_blocks[i], card.block_used, sizeof m.memcard_blocks[i]);
                m.memcard_inspected[i] = true;
                m.memcard_valid[i] = card.valid != 0;
            }
        }
    }

    m.view = launcher_model_simple_home(&m) ? 10 : 0;
    // A disc that belongs to another regional build keeps the window closing.
    m.exit_request = m.regional_handoff ? 2 : 0;
    launcher_wizard_init(&m);
    launcher_model_install_script_ops();
}

extern "C" void launcher_model_commit(LauncherModel* model, RecompLauncherCSettings* settings) {
    if (!model) return;
    // The whole record, byte for byte, as the host will read it.
    if (settings) std::memcpy(settings, &model->settings, sizeof *settings);
    lm_persist_cart_rom(model);
}

// ---- Content ----

namespace {

const char* noun_of(const LauncherModel* m) { return m->media_noun && m->media_noun[0] ? m->media_noun : "ROM"; }

// Appends one formatted line and its line feed, cut at the buffer's end.
__attribute__((format(printf, 4, 5))) void append_line(char* buffer, size_t size, size_t& used, const char* form,
                                                       ...) {
    for (int part = 0; part < 2 && used + 1 < size; ++part) {
        int n = 0;
        if (part == 0) {
            va_list args;
            va_start(args, form);
            n = std::vsnprintf(buffer + used, size - used, form, args);
            va_end(args);
        } else {
            n = std::snprintf(buffer + used, size - used, "\n");
        }
        if (n > 0) used = std::min(size - 1, used + static_cast<size_t>(n));
    }
}

bool disc_in_range(const LauncherModel* m, int i) { return m && i >= 0 && i < m->disc_count; }

// The refused-serial note, or an empty text when there is none.
void refused_note(const LauncherModel* m, char* out, size_t size) {
    out[0] = '\0';
    if (!m->rom_chosen || m->disc_serial_state != 2) return;
    if (!m->disc_serial[0] && m->disc_expected[0]) {
        std::snprintf(out, size, "No serial was found on this disc. This build needs %s.", m->disc_expected);
    } else if (m->disc_serial[0] && m->disc_expected[0]) {
        std::snprintf(out, size, "This disc is %s. This build needs %s.", m->disc_serial, m->disc_expected);
    } else if (m->disc_serial[0]) {
        std::snprintf(out, size, "This disc is %s. This build is made for another disc.", m->disc_serial);
    }
}

}  // namespace

extern "C" {

const char* launcher_model_rom_path(LauncherModel* model) { return model->rom_path; }

const char* launcher_model_effective_rom_path(const LauncherModel* model) {
    if (!model) return "";
    return model->prepared_path[0] ? model->prepared_path : model->rom_path;
}

bool launcher_model_rom_verified(const LauncherModel* model) {
    return model && model->rom_chosen && model->rom_verdict == 1;
}

int launcher_model_rom_headline(const LauncherModel* model, char* buffer, size_t size) {
    if (!model || !buffer || !size) return 0;
    const char* n = noun_of(model);
    const char* form = nullptr;
    switch (model->rom_verdict) {
    case 1: form = "%s verified"; break;
    case 2: form = "%s not verified"; break;
    case 3: form = "Wrong %s"; break;
    case 4: form = "%s not recognized"; break;
    case 5: form = "Archive, not a %s"; break;
    case 6: form = "%s unreadable"; break;
    default: form = model->rom_chosen ? "%s not recognized" : "No %s loaded"; break;
    }
    return std::snprintf(buffer, size, form, n);
}

bool launcher_model_rom_has_fingerprint(const LauncherModel* model) {
    const RecompLauncherCGameInfo* g = model ? model->host : nullptr;
    if (!g) return false;
    if (g->rom_has_crc32 && g->rom_crc32 != 0) return true;
    if (g->rom_sha256 && g->rom_sha256_count > 0) return true;
    if (g->rom_sha1) {
        for (uint64_t i = 0; i < g->rom_sha1_count; ++i) {
            if (g->rom_sha1[i] && g->rom_sha1[i][0]) return true;
        }
    }
    if (g->known_dumps) {
        for (int i = 0; i < g->known_dump_count; ++i) {
            const RomDumpInfo& d = g->known_dumps[i];
            const bool any = (d.sha256 && d.sha256[0]) || (d.sha1 && d.sha1[0]) || (d.crc32 && d.crc32[0]);
            if (d.accepted && any) return true;
        }
    }
    return false;
}

int launcher_model_rom_report(const LauncherModel* model, char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = '\0';
    if (!model) return 0;
    size_t used = 0;
    char headline[64];
    launcher_model_rom_headline(model, headline, sizeof headline);
    append_line(buffer, size, used, "%s: %s", model->title ? model->title : "", headline);
    append_line(buffer, size, used, "File: %s", model->rom_chosen ? model->rom_path : "(none)");
    if (model->rom_sha256[0]) {
        append_line(buffer, size, used, "SHA-256: %s", model->rom_sha256);
        append_line(buffer, size, used, "SHA-1: %s", model->rom_sha1);
        append_line(buffer, size, used, "CRC32: %s", model->rom_crc32);
    }
    if (model->rom_identity[0]) append_line(buffer, size, used, "Identified as: %s", model->rom_identity);
    if (model->rom_requirement[0]) append_line(buffer, size, used, "Required: %s", model->rom_requirement);
    if (model->rom_note[0]) append_line(buffer, size, used, "%s", model->rom_note);
    return static_cast<int>(used);
}

// ---- Discs ----

int launcher_model_disc_count(const LauncherModel* model) { return model ? model->disc_count : 0; }

int launcher_model_disc_selected(const LauncherModel* model) {
    if (!model || model->disc_count <= 0) return -1;
    return clampi(model->disc_selected, 0, model->disc_count - 1);
}

int launcher_model_disc_number(const LauncherModel* model, int index) {
    if (!disc_in_range(model, index)) return 0;
    const int n = model->discs[index].number;
    return n > 0 ? n : index + 1;
}

const char* launcher_model_disc_label(LauncherModel* model, int index) {
    if (!disc_in_range(model, index)) return "";
    const char* host = model->discs[index].label;
    if (host && host[0]) copy_text(model->disc_label[index], host);
    else std::snprintf(model->disc_label[index], sizeof model->disc_label[index], "Disc %d",
                       launcher_model_disc_number(model, index));
    return model->disc_label[index];
}

const char* launcher_model_disc_path(const LauncherModel* model, int index) {
    if (!disc_in_range(model, index)) return "";
    if (model->disc_user_path[index][0]) return model->disc_user_path[index];
    const char* d = model->discs[index].default_path;
    return d ? d : "";
}

const char* launcher_model_disc_suggested_name(const LauncherModel* model, int index) {
    if (!disc_in_range(model, index)) return "";
    const char* d = model->discs[index].default_path;
    if (!d) return "";
    const char* name = d;
    for (const char* c = d; *c; ++c) {
        if (*c == '/' || *c == '\\') name = c + 1;
    }
    return name;
}

bool launcher_model_disc_ready(const LauncherModel* model, int index) {
    return disc_in_range(model, index) && lm_file_opens(launcher_model_disc_path(model, index));
}

int launcher_model_discs_ready_count(const LauncherModel* model) {
    int n = 0;
    for (int i = 0; i < launcher_model_disc_count(model); ++i) n += launcher_model_disc_ready(model, i) ? 1 : 0;
    return n;
}

bool launcher_model_disc_serial_ok(const LauncherModel* model) {
    return model && model->disc_serial[0] && model->disc_serial_state != 2;
}

bool launcher_model_disc_serial_refused(const LauncherModel* model) {
    return model && model->rom_chosen && model->disc_verdict == 3 && model->disc_serial_state == 2;
}

const char* launcher_model_disc_note(const LauncherModel* model, char* buffer, size_t size, bool* out_flag) {
    if (out_flag) *out_flag = false;
    if (!buffer || !size) return "";
    buffer[0] = '\0';
    if (!model || !model->rom_chosen) return buffer;
    refused_note(model, buffer, size);
    // A file without a disc's file system says so in words, not only as
    // the check table's "Mismatch".
    if (!buffer[0] && model->disc_verdict == 3 && !model->disc_iso_ok && model->host && model->host->disc_verify) {
        // A pipe, a folder or a device under a disc's name is no file at all.
        std::string why;
        if (!Tamarind::platform::is_openable_regular_file(model->rom_path, &why))
            std::snprintf(buffer, size, "It %s. Pick the .cue or .bin file of the disc, or a .chd file.", why.c_str());
        else
            std::snprintf(buffer, size, "%s", launcher_model_not_a_disc_text());
    }
    if (buffer[0]) {
        if (out_flag) *out_flag = true;
    } else if (model->netplay_client && model->disc_note[0] && model->disc_tracks_confirmed == 0) {
        std::snprintf(buffer, size, "%s", model->disc_note);
    }
    return buffer;
}

const char* launcher_model_not_a_disc_text(void) {
    return "It is not a PlayStation disc image this program can read: no PlayStation file system (ISO 9660) was "
           "found in it. Pick the .cue or .bin file of the disc, or a .chd file.";
}

bool launcher_model_disc_note_reveal(LauncherModel* model) {
    if (!model) return false;
    char note[256];
    refused_note(model, note, sizeof note);
    if (!note[0]) {
        model->disc_note_last[0] = '\0';
        model->disc_note_countdown = 0;
        return false;
    }
    if (std::strcmp(note, model->disc_note_last) != 0) {
        copy_text(model->disc_note_last, note);
        model->disc_note_countdown = 1;
        return true;
    }
    if (model->disc_note_countdown > 0) {
        --model->disc_note_countdown;
        return true;
    }
    return false;
}

// ---- Views and host switches ----

bool launcher_model_simple_home(const LauncherModel* model) {
    return model && model->simple_home && model->profiles_folder && model->profiles_folder[0] &&
           !model->in_game;
}

bool launcher_model_standalone(const LauncherModel* model) {
    return launcher_model_simple_home(model) && model->simple_home->standalone;
}

void launcher_model_set_view(LauncherModel* model, int view) {
    if (!model || view > 12) return;
    // The simple home's rule holds in resume mode too, which only turns
    // standalone mode off.
    if (model->simple_home && model->profiles_folder && model->profiles_folder[0]) {
        if (launcher_model_standalone(model)) {
            if (view != 2 && view != 10 && view != 11 && view != 12) view = 10;
            model->view = view;
            return;
        }
        if (view == 12) view = 1;
    }
    if (view == 0 && model->lobby_entered) {
        model->lobby_entered = false;
        if (model->lobby_view) model->lobby_view(0);
    }
    if ((view == 3 || view == 7 || view == 8 || view == 9) && model->netplay_client && !model->lobby_entered) {
        model->lobby_entered = true;
        if (model->lobby_view) model->lobby_view(1);
    }
    if (model->view == 3 && view != 3) model->netplay_page_transient = false;
    model->view = view;
}

void launcher_model_open_config(LauncherModel* model, int player) {
    if (!model) return;
    model->current_player = clampi(player, 0, 7);
    launcher_model_set_view(model, 2);
}

const char* launcher_model_user_dir(const LauncherModel* model) { return model ? model->user_dir : ""; }

float launcher_model_scroll_into_view(float item_top, float item_bottom, float view_top, float view_bottom,
                                      float margin) {
    const float top = item_top - margin;
    const float bottom = item_bottom + margin;
    // Screen coordinates grow downwards: an item whose top already sits at or
    // above the view top cannot scroll further down.
    if (bottom > view_bottom) return top <= view_top ? 0.0f : std::min(bottom - view_bottom, top - view_top);
    if (top < view_top) return top - view_top;
    return 0.0f;
}

// ---- Defaults ----

bool launcher_model_can_restore_defaults(const LauncherModel* model) { return model && model->defaults_present; }

void launcher_model_request_restore_defaults(LauncherModel* model) {
    if (launcher_model_can_restore_defaults(model)) model->restore_prompt_open = true;
}

void launcher_model_cancel_restore_defaults(LauncherModel* model) {
    if (model) model->restore_prompt_open = false;
}

void launcher_model_restore_defaults(LauncherModel* model) {
    if (!model) return;
    if (model->defaults_present) {
        RecompLauncherCSettings& s = model->settings;
        const int32_t record = s.record_replay;
        s = model->defaults;
        s.record_replay = record;
        const int d = s.rewind_depth;
        if (d != 50 && d != 100 && d != 150 && d != 200) s.rewind_depth = 50;
        const int iv = s.rewind_interval;
        if (iv != 1 && iv != 4 && iv != 8 && iv != 12 && iv != 15) s.rewind_interval = 15;
        s.run_ahead = clampi(s.run_ahead, 0, 4);
    }
    model->restore_prompt_open = false;
}

// ---- Start-from list and replay recording ----

bool launcher_model_start_from_available(const LauncherModel* model) { return model && model->start_from_offered; }

void launcher_model_set_start_entries(LauncherModel* model, const LauncherStartEntry* entries, int count,
                                      const uint8_t* tag) {
    if (!model) return;
    const int n = entries && count > 0 ? std::min(count, kLauncherMaxStartEntries) : 0;
    if (n) std::memcpy(model->start_entries, entries, sizeof(LauncherStartEntry) * static_cast<size_t>(n));
    model->start_count = n;
    model->start_selected = -1;
    if (tag) std::memcpy(model->start_tag, tag, sizeof model->start_tag);
    else std::memset(model->start_tag, 0, sizeof model->start_tag);
}

int launcher_model_start_count(const LauncherModel* model) {
    return launcher_model_start_from_available(model) ? model->start_count : 0;
}

const LauncherStartEntry* launcher_model_start_entry(const LauncherModel* model, int index) {
    if (index < 0 || index >= launcher_model_start_count(model)) return nullptr;
    return &model->start_entries[index];
}

int launcher_model_start_selected(const LauncherModel* model) {
    const int i = model ? model->start_selected : -1;
    return i >= 0 && i < launcher_model_start_count(model) ? i : -1;
}

void launcher_model_start_sync(LauncherModel* model) {
    if (model && model->settings.record_replay) model->start_selected = -1;
}

int launcher_model_start_handover(const LauncherModel* model, int* out_slot, const char** out_path) {
    if (out_slot) *out_slot = -1;
    if (out_path) *out_path = nullptr;
    const LauncherStartEntry* e = launcher_model_start_entry(model, launcher_model_start_selected(model));
    if (!e) return 0;
    if (e->kind == 1 && e->slot >= 0) {
        if (out_slot) *out_slot = e->slot;
        return 1;
    }
    if (e->kind == 2 && e->path[0]) {
        if (out_path) *out_path = e->path;
        return 2;
    }
    return 0;
}

bool launcher_model_record_replay_available(const LauncherModel* model) {
    return model && model->record_replay_offered && !model->in_game;
}

const char* launcher_model_record_replay_tooltip(const LauncherModel* model) {
    const char* t = model ? model->record_replay_tooltip : nullptr;
    return t && t[0] ? t : nullptr;
}

void launcher_model_toggle_record_replay(LauncherModel* model) {
    if (launcher_model_record_replay_available(model)) model->settings.record_replay = model->settings.record_replay ? 0 : 1;
}

}  // extern "C"
