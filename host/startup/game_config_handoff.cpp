// game.toml's values handed to the modules that own them, before the
// player's settings.toml is read (so the player's values win), and the
// values the start sequence itself keeps.
#include "host/startup/start_steps.h"

#include "config/bios_config.h"
#include "config/game_config.h"
#include "config/path_rules.h"
#include "config/project_root.h"
#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_keymap.h"
#include "host/input/pad_input.h"
#include "host/input/rumble.h"
#include "host/launcher/launcher_host.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/media/disc_resolve.h"
#include "host/media/disc_roster.h"
#include "host/startup/guest_start.h"
#include "host/startup/start_flags.h"
#include "host/startup/widescreen_start.h"
#include "host/video/host_osd.h"
#include "host/video/netplay_view.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "runtime/gpu/widescreen/projection_scale_config.h"
#include "mods/mod_launcher_provider.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/switches.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/vsync_query.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/gpu/gl/gl_renderer_switches.h"
#include "runtime/gpu/widescreen/gpu_ws_clamps.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/sio/sio_pads.h"
#include "runtime/validity/dirty_ram.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

int g_title_direct_shortcut = -1;

TamarindV4::NetplayDiscExpect g_netplay_disc_expect;
std::vector<std::string> g_netplay_disc_fps;

TamarindV4::NetplayDiscExpect netplay_expect_for_disc(const std::filesystem::path& disc) {
    TamarindV4::NetplayDiscExpect expect = g_netplay_disc_expect;
    const int index = TamarindV4::disc_roster_index(g_disc_metadata_roster, disc);
    if (index >= 0 && static_cast<size_t>(index) < g_netplay_disc_fps.size() && !g_netplay_disc_fps[index].empty()) {
        expect.fingerprint = g_netplay_disc_fps[index];
    }
    return expect;
}

namespace {

// The guest RAM bytes a cycle-scale condition reads, little-endian; 0
// without RAM. The address wraps within RAM.
uint32_t gcs_gate_read_ram(uint32_t address, uint32_t width) {
    if (!g_psx_ram || g_psx_ram_size == 0 || width == 0) return 0;
    const uint32_t mask = g_psx_ram_size - 1u;
    uint32_t value = 0;
    for (uint32_t i = 0; i < width && i < 4; ++i) value |= uint32_t(g_psx_ram[(address + i) & mask]) << (8 * i);
    return value;
}

// An unsigned number whose base follows its prefix (0x hexadecimal, a
// leading zero octal, else decimal); false for anything else.
bool prefixed_number(const char* text, unsigned long long* out) {
    if (!text || !*text || *text == '-' || *text == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text || *end || errno) return false;
    *out = v;
    return true;
}

void game_table(const TamarindV4::GameConfig& c, GameConfigHandoff& h) {
    const TamarindV4::RuntimeConfig& r = c.runtime;
    h.name = c.name;
    h.game_id = c.id;
    h.region = c.region;
    h.players = c.players;
    h.multitap = !r.multitap_set || r.multitap;
    g_offline_pad_count = std::clamp(c.players, 1, 5);
    if (!h.multitap && g_offline_pad_count >= 3) g_offline_pad_count = 2;
    h.has_disc_crc = c.has_disc_crc;
    h.disc_crc = c.disc_crc;
    TamarindV4::required_disc_sha256() = c.required_disc_sha256;
    TamarindV4::required_disc_fps() = c.required_disc_fps;
    h.audio_buffer_ms = r.audio_buffer_ms;
}

// What a disc must be for online play.
void netplay_disc_expectations(const TamarindV4::GameConfig& c) {
    g_netplay_disc_expect = {};
    g_netplay_disc_expect.require_cue = c.netplay_require_cue;
    g_netplay_disc_expect.required_tracks = c.netplay_required_tracks;
    g_netplay_disc_expect.check_leadout = c.netplay_has_required_leadout;
    g_netplay_disc_expect.required_leadout_lba = uint32_t(c.netplay_required_leadout_lba);
    g_netplay_disc_expect.fingerprint = c.netplay_required_disc_fp;
    g_netplay_disc_fps = c.netplay_required_disc_fps;
    g_netplay_local_viewport = netplay_local_viewport_code(c.netplay_local_viewport);
    g_netplay_local_viewport_aspect = netplay_local_viewport_aspect_code(c.netplay_local_viewport_aspect);
    // How a split screen draws each player's view: the width sites, the
    // renderer path and the guest state that says the split is on.
    gpu_ws_set_local_viewport_width_sites(c.netplay_local_viewport_width_sites.data(),
                                          int(c.netplay_local_viewport_width_sites.size()));
    g_netplay_local_viewport_projection = c.netplay_local_viewport_renderer == "projection" ? 1 : 0;
    gpu_ws_set_local_viewport_native_wide(!g_netplay_local_viewport_projection && g_netplay_local_viewport == 1);
    gpu_ws_set_local_viewport_state_gate(c.netplay_local_viewport_state_addr,
                                         c.netplay_local_viewport_state_values.data(),
                                         int(c.netplay_local_viewport_state_values.size()));
}

void disc_set(const TamarindV4::GameConfig& c, GameConfigHandoff& h) {
    g_disc_metadata_roster = c.discs;
    g_disc_serials = c.disc_serials;
    g_program_discs.assign(c.program_discs.begin(), c.program_discs.end());
    h.discs = TamarindV4::disc_roster_program_subset(c.discs, g_program_discs);
    if (!g_program_discs.empty()) {
        std::printf("tamarind: program of a %zu-disc set; this build boots %zu of them (first: set disc %d)\n",
                    c.discs.size(), h.discs.size(), g_program_discs.front());
    }
    h.memcard_dir_set = c.runtime.memcard_dir_set;
    h.memcard_dir = c.runtime.memcard_dir;
}

void runtime_table(const TamarindV4::GameConfig& c, GameConfigHandoff& h) {
    const TamarindV4::RuntimeConfig& r = c.runtime;
    h.fast_loading_optout = r.fast_loading_optout;
    g_fast_loading_optout = r.fast_loading_optout ? 1 : 0;
    TamarindV4::set_user_settings_install_root(c.project_root);
    h.window_title_set = r.window_title_set;
    h.window_title = r.window_title;
    h.debug_port_set = r.debug_port_set;
    h.debug_port = r.debug_port;
    g_standalone = r.standalone;
    g_standalone_game_data = r.game_data;
    if (const char* v = psx_switch(PSX_SW_STANDALONE); v && (v[0] == '0' || v[0] == '1')) g_standalone = v[0] == '1';
    host_keymap_set_plain_game(g_standalone ? 1 : 0);
    host_osd_set_plain(g_standalone ? 1 : 0);
    if (g_standalone) std::printf("tamarind: standalone presentation (PSX_STANDALONE=0 shows the full framework UI)\n");
    h.language = r.language;
    h.disc_speed = r.disc_speed_set ? r.disc_speed : std::string();
    h.instant_max_per_frame = r.instant_max_per_frame_set ? r.instant_max_per_frame : 0;
    h.warm_routes.clear();
    for (const auto& w : r.warm_cd_routes) h.warm_routes.push_back({w.arm_lba, w.lbas, w.instant_max_per_frame});
    if (r.turbo_loads_set || r.offer_turbo_loads_set) {
        std::printf("tamarind: game.toml [runtime] %s%s%s is DEPRECATED and ignored; load acceleration is off unless "
                    "the player enables the \"Fast Loading (host pacing)\" mod. Remove the key from game.toml.\n",
                    r.turbo_loads_set ? "turbo_loads" : "", r.turbo_loads_set && r.offer_turbo_loads_set ? " / " : "",
                    r.offer_turbo_loads_set ? "offer_turbo_loads" : "");
    }
    host_frame_take_movie_config(r);
}

void idle_skip(const TamarindV4::GameConfig& c) {
    const TamarindV4::RuntimeConfig& r = c.runtime;
    psx_idle_skip_configure(r.idle_skip, r.idle_skip_store_counters);
    psx_idle_skip_set_host_writer(psx_host_write_word);
    psx_idle_skip_set_store_tracker(&g_psx_track_last_store, &g_guest_last_store_addr, &g_guest_last_store_val);
    psx_idle_skip_set_store_counter_sites(r.idle_skip_store_counter_sites.data(),
                                          int(r.idle_skip_store_counter_sites.size()));
    const int family = psx_build_idle_wait_configure();
    const bool env = psx_switch(PSX_SW_IDLE_SKIP) != nullptr;
    std::printf("tamarind: idle_skip %s%s\n", g_idle_skip_enabled ? "enabled" : "disabled",
                family >= 0 ? " (build-selected wait family)" : env ? " (environment override)" : "");
    if (g_idle_skip_enabled && g_idle_skip_ext) {
        const size_t count = family >= 0 ? size_t(family) : r.idle_skip_store_counter_sites.size();
        std::printf("tamarind: idle_skip store-counter loops on%s, %zu audited site(s)%s\n",
                    psx_switch(PSX_SW_IDLE_SKIP_EXT) ? " (environment override)" : "", count,
                    count == 0 ? " -- none listed, so nothing is skipped" : "");
    }
    for (uint32_t site : c.vsync_query_event_horizon_sites) psx_vsync_query_hle_add_event_horizon_site(site);
    for (uint32_t site : c.vsync_query_event_horizon_extra_sites) psx_vsync_query_hle_add_extra_event_horizon_site(site);
}

void video_table(const TamarindV4::GameConfig& c) {
    const TamarindV4::RuntimeConfig& r = c.runtime;
    g_video_internal_res = r.internal_resolution;
    g_video_scale = r.supersampling;
    g_title_scale = r.supersampling;
    g_video_depth24_trailing_margin = r.depth24_trailing_margin;
    g_video_ref_lines = r.resolution_reference_lines;
    g_runtime_settings.video_match_max_lines = r.match_display_max_lines;
    g_runtime_settings.video_ss_disable_at_lines = r.supersample_disable_at_lines;
    g_runtime_settings.video_dynres = r.dynamic_resolution || r.internal_resolution == -2;
    g_runtime_settings.video_dynres_min = r.dynamic_resolution_min;
    g_video_aa = r.antialiasing ? 1 : 0;
    g_runtime_settings.video_post_aa = r.antialiasing_mode;
    g_runtime_settings.video_bloom = r.bloom;
    g_runtime_settings.video_post_shader = TamarindV4::path_to_utf8(r.post_shader);
    g_runtime_settings.video_ss_milli = r.supersample;
    g_runtime_settings.video_pgxp_tolerance = float(r.pgxp_tolerance);
    g_runtime_settings.video_pgxp_tolerance_set = r.pgxp_tolerance_set;
    g_video_texfilter = r.texture_filtering;
    g_video_fmv_filter = r.fmv_filter;
    g_runtime_settings.video_geometry_correction = r.geometry_correction;
    g_runtime_settings.video_perspective_texturing = r.perspective_texturing;
    g_runtime_settings.video_pgxp_cpu_mode = r.pgxp_cpu_mode;
    g_runtime_settings.video_pgxp_position_fallback = r.pgxp_position_fallback;
    g_runtime_settings.video_pgxp_position_fallback_set = r.pgxp_position_fallback_set;
    g_runtime_settings.video_pgxp_preserve_projection = r.pgxp_preserve_projection;
    g_runtime_settings.video_pgxp_depth_buffer = r.pgxp_depth_buffer;
    g_runtime_settings.video_fmv_chroma = r.fmv_chroma_smoothing;
    g_runtime_settings.video_texture_lod = r.texture_lod;
    g_runtime_settings.video_aniso = r.anisotropic_filtering;
    g_runtime_settings.video_accurate_blending = r.accurate_blending;
    g_runtime_settings.video_pgxp_depth_threshold = float(r.pgxp_depth_threshold);
    g_video_scanline_strength = float(r.scanline_strength);
    g_runtime_settings.video_dithering = r.dithering;
    g_runtime_settings.video_pgxp_color_correction = r.pgxp_color_correction;
    g_runtime_settings.video_pgxp_seam = r.pgxp_seam;
    g_video_renderer = r.renderer;
    if (r.window_width >= 1) g_video_win_w = r.window_width;
    g_video_screen = r.crt_filter;
    g_video_scanlines = r.scanlines ? 1 : 0;
    g_video_aspect_num = r.aspect_width;
    g_video_aspect_den = r.aspect_height;
    g_runtime_settings.low_latency_input = r.low_latency_input;
    g_render_thread = r.render_thread;
    g_runtime_settings.fov_scale = psx_projection_scale_load_config(c.config_path);
    g_runtime_settings.video_pgxp_mod_only = r.pgxp_mod_only;
    g_runtime_settings.player_texture_window_batching = r.texture_window_batching;
    gl_renderer_set_texture_window_batching(r.texture_window_batching);
    // What the launcher offers the player.
    g_offer_render_pipeline = r.offer_render_pipeline ? 1 : 0;
    g_offer_frame_interpolation = r.offer_frame_interpolation ? 1 : 0;
    g_launcher_quick_controls = r.launcher_quick_controls ? 1 : 0;
}

void cycle_scale(const TamarindV4::RuntimeConfig& r) {
    psx_guest_cycle_scale_set_gated(r.guest_cycle_scale_gated);
    const char* batch = psx_switch(PSX_SW_GCS_BATCH);
    g_psx_gcs_batch = batch ? (batch[0] == '1') : r.guest_cycle_scale_batch;
    // The scale holds at 1 until the guest's RAM says it may run faster.
    psx_guest_cycle_scale_ram_gate_clear();
    psx_guest_cycle_scale_set_ram_reader(gcs_gate_read_ram);
    for (const auto& p : r.guest_cycle_scale_gate) psx_guest_cycle_scale_ram_gate_add(p.addr, p.size, p.mask, p.value);
    psx_guest_cycle_scale_set(uint32_t(std::max(r.guest_cycle_scale, 0)));
    if (const char* v = psx_switch(PSX_SW_GUEST_CYCLE_SCALE); v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end != v && !*end && n >= 1) psx_guest_cycle_scale_set(uint32_t(std::min(n, 64L)));
    }
    const uint32_t scale = psx_guest_cycle_scale_config();
    if (scale != 1) {
        std::fprintf(stderr,
                     "[timing] guest_cycle_scale %u%s%s (instructions charge 1/%u of their guest cycles; "
                     "VBlank/timers/CD/SPU/DMA unchanged)\n",
                     scale, r.guest_cycle_scale_gate.empty() ? "" : ", RAM gate",
                     r.guest_cycle_scale_gated ? ", mod gate" : "", scale);
    }
}

void pacing_and_look(const TamarindV4::GameConfig& c) {
    const TamarindV4::RuntimeConfig& r = c.runtime;
    g_present_thread = r.present_thread;
    g_video_vsync = r.vsync;
    g_frame_interpolation_fps = r.frame_interpolation_fps;
    g_frame_generation = 0;
    g_frame_interpolation = 0;
    g_runtime_settings.frame_generation_method = r.frame_generation_method;
    if (!c.call_sites.empty()) gte_ws_configure_dome_sites(c.call_sites.data(), int(c.call_sites.size()));
    g_runtime_settings.title_resolution = {r.internal_resolution, r.dynamic_resolution ? 1 : 0, r.dynamic_resolution_min,
                          r.supersample};
    g_runtime_settings.title_look = {r.crt_filter,
                    r.scanlines ? 1 : 0,
                    int(std::lround(r.scanline_strength * 100.0)),
                    r.antialiasing ? 1 : 0,
                    r.texture_filtering,
                    r.fmv_filter,
                    r.audio_spu_hq ? 1 : 0,
                    r.dithering};
    g_runtime_settings.title_post_look = {r.antialiasing_mode, float(r.bloom)};
    g_runtime_settings.title_post_shader = TamarindV4::path_to_utf8(r.post_shader);
    g_audio_spu_hq = r.audio_spu_hq ? 1 : 0;
    g_jogcon_ffb = r.jogcon_force_feedback;
    g_runtime_settings.jogcon_ffb_invert = r.jogcon_force_feedback_invert;
    if (r.jogcon_force_feedback) {
        std::printf("tamarind: EXPERIMENTAL JogCon force feedback on by the title's default (wheels only; the player "
                    "setting overrides)\n");
    }
    g_auto_skip_fmv = r.auto_skip_fmv;
}

// The instructions whose distance register a mod may cap.
void draw_distance_clamps(const TamarindV4::GameConfig& c) {
    std::vector<PsxDrawDistanceClamp> sites;
    for (const TamarindV4::DrawDistanceClampSite& d : c.draw_distance_clamps)
        sites.push_back(PsxDrawDistanceClamp{d.address, d.expected, d.reg, d.max});
    psx_draw_distance_set_clamp_sites(sites.data(), static_cast<int>(sites.size()));
}

// The immediate-operand sites mods may switch between choices.
void mod_immediate_sites(const TamarindV4::GameConfig& c) {
    std::vector<PsxModImmediateSite> sites;
    for (const TamarindV4::ModImmediateSite& m : c.mod_immediate_sites) {
        PsxModImmediateSite s{m.address, m.expected, m.group, static_cast<uint32_t>(m.values.size()), {}};
        for (size_t i = 0; i < m.values.size() && i < 16; i++) s.values[i] = m.values[i];
        sites.push_back(s);
    }
    psx_mod_immediate_set_sites(sites.data(), static_cast<int>(sites.size()));
}

void controller_table(const TamarindV4::RuntimeConfig& r, GameConfigHandoff& h) {
    g_runtime_settings.title_select_shortcuts = r.select_shortcuts ? 1 : 0;
    g_title_direct_shortcut = -1;
    if (!r.select_shortcuts) g_hotkey_pad_rewind = g_hotkey_pad_save_state_menu = g_hotkey_pad_fast_forward = 0;
    if (!r.direct_shortcut.empty()) {
        static const char* const kShortcuts[] = {"rewind", "save_state_menu", "fast_forward", "fast_forward_toggle"};
        int which = -1;
        for (int i = 0; i < 4; ++i) {
            if (r.direct_shortcut == kShortcuts[i]) which = i;
        }
        const int button = int(SDL_GameControllerGetButtonFromString(r.direct_shortcut_button.c_str()));
        if (which >= 0 && button >= 0 && button < 26) {
            g_title_direct_button = button;
            g_title_direct_shortcut = which;
            int* pads[] = {&g_hotkey_pad_rewind, &g_hotkey_pad_save_state_menu, &g_hotkey_pad_fast_forward,
                           &g_hotkey_pad_fast_forward_toggle};
            *pads[which] = 1000 + (1 << button);
        } else {
            std::fprintf(stderr, "tamarind: [controller] direct_shortcut '%s' / button '%s' not recognised; ignored\n",
                         r.direct_shortcut.c_str(), r.direct_shortcut_button.c_str());
        }
    }
    if (r.pad_modes_set) {
        for (int i = 0; i < 5; ++i) h.pad_mode[i] = i == 1 ? r.p2_pad_mode : r.p1_pad_mode;
    }
    if (r.p1_device_set) h.pad_device[0] = r.p1_device;
    if (r.p2_device_set) h.pad_device[1] = r.p2_device;
    if (r.deadzone_set) {
        h.deadzone = r.deadzone;
        for (int& d : h.pad_deadzone) d = r.deadzone;
    }
    h.lock_mode = r.lock_mode;
    h.lock_device = r.lock_device;
    if (r.anti_deadzone_set) g_runtime_settings.controller_anti_deadzone = r.anti_deadzone;
    // The serial port takes whether the multitap sits in port 2.
    if (r.multitap_port_set) sio_set_multitap_port(r.multitap_port == 2 ? 1 : 0);
    if (r.multitap_analog_set) sio_set_multitap_analog(r.multitap_analog ? 1 : 0);
    sio_set_legacy_cfg(r.legacy_pad_config ? 1 : 0);
    if (const char* v = psx_switch(PSX_SW_GL_FORCE_CPU_PRESENT); v && v[0] && v[0] != '0') g_gl_fbo_present = 0;
}

void overlay_floor(const TamarindV4::GameConfig& c) {
    const uint32_t end = (c.load_address + c.text_size) & 0x1FFFFFFFu;
    if (end > 0x10000u) g_overlay_region_floor = end;
    const uint32_t lo = c.load_address & 0x1FFFFFFFu;
    if (lo > 0x10000u && lo < g_overlay_region_floor) g_text_image_lo = lo;
    if (c.runtime.overlay_region_floor_set && (c.runtime.overlay_region_floor & 0x1FFF0000u)) {
        g_overlay_region_floor = c.runtime.overlay_region_floor & 0x1FFFFFFFu;
    }
    unsigned long long v = 0;
    if (prefixed_number(psx_switch(PSX_SW_OVERLAY_REGION_FLOOR), &v) && (v & 0x1FFF0000u)) {
        g_overlay_region_floor = uint32_t(v) & 0x1FFFFFFFu;
    }
    std::printf("tamarind: overlay_region_floor = 0x%05X (game text end), text_image_lo = 0x%05X\n",
                g_overlay_region_floor, g_text_image_lo);
}

// The BIOS profile game.toml names tells where the shipped BIOS image is and,
// when it gives one, the identity of the image the built-in BIOS was
// translated from.
void bios_profile(const TamarindV4::GameConfig& c) {
    if (c.bios_config.empty()) return;
    if (!TamarindV4::path_entry_exists(c.bios_config)) {
        // Say where the name was looked for and why there.
        const TamarindV4::ProjectRoot root = TamarindV4::explain_project_root(c.config_path);
        const std::string file = c.config_path.filename().string();
        throw std::runtime_error("config file not found: " + c.bios_config.string() + "\n\n" + file +
                                 "'s [recompiler] bios_config is taken from this folder:\n" + root.folder.string() +
                                 "\n" + root.why + "\n\nPut the BIOS profile there, or write its path from there or "
                                 "as an absolute path.");
    }
    const TamarindV4::BiosConfig b = TamarindV4::load_bios_config(c.bios_config);
    const TamarindV4::ProjectRoot root = TamarindV4::explain_project_root(b.config_path);
    bios_set_profile_origin(b.config_path, root.folder, root.why);
    if (!b.image_path.empty()) s_bundled_bios_rel = b.image_path.string();
    if (b.image_sha256.empty()) return;
    if (!bios_set_builtin_identity(b.image_sha256)) {
        throw std::runtime_error(b.config_path.string() + ": [program.image] sha256 must be 64 hexadecimal digits");
    }
    std::printf("tamarind: BIOS profile %s: built-in BIOS image %s (SHA-256 %s)\n", b.config_path.string().c_str(),
                s_bundled_bios_rel.c_str(), b.image_sha256.c_str());
}

}  // namespace

void game_config_handoff(const TamarindV4::GameConfig& c, GameConfigHandoff& h) {
    const TamarindV4::RuntimeConfig& r = c.runtime;
    h.in_use = true;
    h.path = c.config_path;
    h.project_root = c.project_root;
    game_table(c, h);
    netplay_disc_expectations(c);
    disc_set(c, h);
    runtime_table(c, h);
    idle_skip(c);
    video_table(c);
    cycle_scale(r);
    pacing_and_look(c);
    draw_distance_clamps(c);
    mod_immediate_sites(c);
    widescreen_config_apply(c);
    controller_table(r, h);
    TamarindV4::mod_runtime_set_hide_hidden_features(r.hide_hidden_mod_features);
    s_zovirarodu_allowed = r.zovirarodu;
    h.fast_boot = r.fast_boot;
    h.bios_hle = r.bios_hle;
    h.bios_hle_keep_intro = r.bios_hle_keep_intro;
    psx_hle_scheduler_set_default(r.hle_scheduler ? 1 : 0);
    h.exe_path = c.exe_path;
    h.entry_pc = c.entry_pc;
    h.load_address = c.load_address;
    h.renderer = r.renderer;
    h.overlay_cache = r.overlay_cache;
    h.overlay_config_hash = TamarindV4::overlay_codegen_config_hash(c);
    overlay_floor(c);
    bios_profile(c);
    std::printf("tamarind: loaded game config %s (%s, %s)\n", c.config_path.string().c_str(), c.name.c_str(),
                c.id.c_str());
    std::fflush(stdout);
    if (!c.name.empty()) s_picker_game_name = c.name;
}
