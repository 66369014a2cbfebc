// The player settings against the running program: the baseline the option
// pages show, and the application of the extra settings to the runtime.
#include "config/player_settings.h"

#include "config/c_number.h"
#include "config/host_enhancements.h"
#include "config/runtime_settings.h"
#include "config/value_words.h"
#include "runtime/gpu/gl/gl_renderer_switches.h"

#include <cmath>

namespace fs = std::filesystem;
using TamarindV4::PlayerSettingSpec;
using TamarindV4::UserSettings;

namespace {

const char* tf(int v) { return v ? "true" : "false"; }

// Word v of a list, or other for any value outside it.
const char* word_at(int v, std::initializer_list<const char*> words, const char* other) {
    return (v >= 0 && v < int(words.size())) ? words.begin()[v] : other;
}

std::string resolution_word(int value) {
    for (const PsxIrPreset& p : k_psx_ir_presets) {
        if (p.value == value) return p.word;
    }
    return player_setting_text(value);
}

float as_float(const std::string& text) { return float(TamarindV4::c_strtod(text.c_str(), nullptr)); }
// Validated integer rows may be written "1e2" or "100.0"; read them as numbers.
int as_int(const std::string& text) { return int(TamarindV4::c_strtod(text.c_str(), nullptr)); }

}  // namespace

PlayerSettingValues player_settings_baseline(bool fast_boot, bool bios_hle, bool keep_bios_intro, int audio_buffer_ms,
                                             const fs::path& memcard_dir) {
    const PsxTitleLook& look = g_runtime_settings.title_look;
    PlayerSettingValues m;
    m["video.antialiasing_mode"] = word_at(g_runtime_settings.video_post_aa, {"off", "fxaa"}, "fxaa_hq");
    m["video.bloom"] = player_setting_text(g_runtime_settings.video_bloom);
    m["video.post_shader"] = g_runtime_settings.video_post_shader;
    m["video.supersample"] = player_setting_text(double(g_runtime_settings.video_ss_milli) / 1000.0);
    m["video.pgxp_tolerance"] = player_setting_text(g_runtime_settings.video_pgxp_tolerance);
    m["video.pgxp_position_fallback"] = tf(g_runtime_settings.video_pgxp_position_fallback);
    m["video.pgxp_preserve_projection"] = tf(g_runtime_settings.video_pgxp_preserve_projection);
    m["video.pgxp_depth_buffer"] = tf(g_runtime_settings.video_pgxp_depth_buffer);
    m["video.fmv_chroma_smoothing"] = tf(g_runtime_settings.video_fmv_chroma);
    m["video.texture_lod"] = g_runtime_settings.video_texture_lod ? "mipmap" : "off";
    m["video.anisotropic_filtering"] = player_setting_text(g_runtime_settings.video_aniso);
    m["video.accurate_blending"] = tf(g_runtime_settings.video_accurate_blending);
    m["video.dithering"] = word_at(g_runtime_settings.video_dithering, {"off", "on"}, "fine");
    m["video.pgxp_color_correction"] = tf(g_runtime_settings.video_pgxp_color_correction);
    m["video.pgxp_seam"] = word_at(g_runtime_settings.video_pgxp_seam, {"off", "fine"}, "wide");
    m["video.pgxp_depth_threshold"] = player_setting_text(g_runtime_settings.video_pgxp_depth_threshold);
    m["video.texture_window_batching"] = tf(g_runtime_settings.player_texture_window_batching);
    m["video.frame_generation_method"] = g_runtime_settings.frame_generation_method ? "reprojection" : "redraw";
    m["video.dynamic_resolution"] = tf(g_runtime_settings.video_dynres);
    m["video.dynamic_resolution_min"] = resolution_word(g_runtime_settings.video_dynres_min);
    m["video.match_display_max_lines"] = player_setting_text(g_runtime_settings.video_match_max_lines);
    m["video.supersample_disable_at_lines"] = player_setting_text(g_runtime_settings.video_ss_disable_at_lines);
    m["video.geometry_correction"] = tf(g_runtime_settings.video_geometry_correction);
    m["video.perspective_texturing"] = tf(g_runtime_settings.video_perspective_texturing);
    // The pages show the player's starting point, not what the runtime uses.
    m["video.internal_resolution"] = "4x";
    m["video.crt_filter"] = word_at(look.screen, {"raw", "crt", "composite", "trinitron"}, "raw");
    m["video.scanlines"] = tf(look.scanlines);
    m["video.scanline_strength"] = player_setting_text(double(look.scanline_strength) / 100.0);
    m["video.antialiasing"] = tf(look.antialiasing);
    m["video.texture_filtering"] = word_at(look.texture_filter, {"nearest", "bilinear", "stable", "xbr"}, "nearest");
    m["video.fmv_filter"] = word_at(look.fmv_filter, {"nearest", "bilinear", "sharp", "bicubic"}, "nearest");
    m["audio.spu_hq"] = tf(look.spu_hq);
    m["video.rewind"] = "false";
    m["video.rewind_depth"] = "50";
    m["video.rewind_interval"] = "15";
    m["video.pgxp_cpu_mode"] = tf(g_runtime_settings.video_pgxp_cpu_mode);
    m["video.pgxp_culling"] = "false";
    m["runtime.bios_hle_keep_intro"] = tf(keep_bios_intro);
    m["audio.buffer_ms"] = player_setting_text(audio_buffer_ms);
    m["controller.anti_deadzone"] = player_setting_text(g_runtime_settings.controller_anti_deadzone);
    m["controller.experimental_jogcon_force_feedback_invert"] = tf(g_runtime_settings.jogcon_ffb_invert);
    m["controller.select_shortcuts"] = tf(g_runtime_settings.title_select_shortcuts);
    m["video.fast_boot"] = tf(fast_boot);
    m["video.bios_hle"] = tf(bios_hle);
    m["video.fov_scale"] = player_setting_text(g_runtime_settings.fov_scale);
    m["video.low_latency_input"] = tf(g_runtime_settings.low_latency_input);
    m["memcard.dir"] = memcard_dir.string();
    m["controller.mouse_sensitivity"] = player_setting_text(g_runtime_settings.mouse_sensitivity);
    m["controller.mouse_capture"] = tf(g_runtime_settings.mouse_capture_wanted);
    return m;
}

void apply_extra_player_settings(const UserSettings& settings, bool& keep_bios_intro, int& audio_buffer_ms) {
    psx_host_enh_player_clear();
    g_runtime_settings.player_pgxp_cpu_set = 0;
    g_runtime_settings.player_pgxp_culling = 0;
    for (const PlayerSettingSpec& row : TamarindV4::kExtraPlayerSettings) {
        const std::string key = row.full_key();
        auto it = settings.extra_settings.find(key);
        if (it == settings.extra_settings.end() || !TamarindV4::player_setting_valid(row, it->second)) continue;
        const std::string& t = it->second;
        psx_host_enh_player_set(key.c_str(), t.c_str());
        const bool on = t == "true";
        if (key == "video.antialiasing_mode") {
            g_runtime_settings.video_post_aa = t == "off" ? 0 : (t == "fxaa" ? 1 : 2);
        } else if (key == "video.bloom") {
            g_runtime_settings.video_bloom = as_float(t);
        } else if (key == "video.post_shader") {
            g_runtime_settings.video_post_shader = t;
        } else if (key == "video.supersample") {
            const int v = int(TamarindV4::c_strtod(t.c_str(), nullptr) * 1000.0 + 0.5);
            g_runtime_settings.video_ss_milli = v;
            g_runtime_settings.title_resolution.supersample_milli = v;
        } else if (key == "video.pgxp_tolerance") {
            g_runtime_settings.video_pgxp_tolerance_set = 1;
            g_runtime_settings.video_pgxp_tolerance = as_float(t);
        } else if (key == "video.pgxp_position_fallback") {
            g_runtime_settings.video_pgxp_position_fallback_set = 1;
            g_runtime_settings.video_pgxp_position_fallback = on;
        } else if (key == "video.pgxp_preserve_projection") {
            g_runtime_settings.video_pgxp_preserve_projection = on;
        } else if (key == "video.pgxp_depth_buffer") {
            g_runtime_settings.video_pgxp_depth_buffer = on;
        } else if (key == "video.fmv_chroma_smoothing") {
            g_runtime_settings.video_fmv_chroma = on;
        } else if (key == "video.texture_lod") {
            g_runtime_settings.video_texture_lod = t != "off";
        } else if (key == "video.anisotropic_filtering") {
            g_runtime_settings.video_aniso = as_int(t);
        } else if (key == "video.accurate_blending") {
            g_runtime_settings.video_accurate_blending = on;
        } else if (key == "video.dithering") {
            g_runtime_settings.video_dithering = t == "off" ? 0 : (t == "on" ? 1 : 2);
        } else if (key == "video.pgxp_color_correction") {
            g_runtime_settings.video_pgxp_color_correction = on;
        } else if (key == "video.pgxp_seam") {
            g_runtime_settings.video_pgxp_seam = t == "off" ? 0 : (t == "fine" ? 1 : 2);
        } else if (key == "video.pgxp_depth_threshold") {
            g_runtime_settings.video_pgxp_depth_threshold = as_float(t);
        } else if (key == "video.texture_window_batching") {
            g_runtime_settings.player_texture_window_batching = on;
            gl_renderer_set_texture_window_batching(on);
        } else if (key == "video.frame_generation_method") {
            g_runtime_settings.frame_generation_method = t == "redraw" ? 0 : 1;
        } else if (key == "video.dynamic_resolution") {
            g_runtime_settings.video_dynres = on;
            g_runtime_settings.title_resolution.dynamic_resolution = on;
        } else if (key == "video.dynamic_resolution_min") {
            // Same reading as the request's floor; 0 means the text named no floor.
            const int v = psx_host_enh_parse_resolution_min(t.c_str());
            if (v != 0) g_runtime_settings.video_dynres_min = v;
            g_runtime_settings.title_resolution.dynamic_resolution_min = g_runtime_settings.video_dynres_min;
        } else if (key == "video.match_display_max_lines") {
            g_runtime_settings.video_match_max_lines = as_int(t);
        } else if (key == "video.supersample_disable_at_lines") {
            g_runtime_settings.video_ss_disable_at_lines = as_int(t);
        } else if (key == "video.geometry_correction") {
            g_runtime_settings.player_geometry_set = 1;
            g_runtime_settings.video_geometry_correction = on;
        } else if (key == "video.perspective_texturing") {
            g_runtime_settings.player_texture_set = 1;
            g_runtime_settings.video_perspective_texturing = on;
        } else if (key == "video.pgxp_cpu_mode") {
            g_runtime_settings.player_pgxp_cpu_set = 1;
            g_runtime_settings.video_pgxp_cpu_mode = on;
        } else if (key == "video.pgxp_culling") {
            g_runtime_settings.player_pgxp_culling = on;
        } else if (key == "runtime.bios_hle_keep_intro") {
            keep_bios_intro = on;
        } else if (key == "audio.buffer_ms") {
            audio_buffer_ms = as_int(t);
        } else if (key == "controller.anti_deadzone") {
            g_runtime_settings.controller_anti_deadzone = as_int(t);
        } else if (key == "controller.experimental_jogcon_force_feedback_invert") {
            g_runtime_settings.jogcon_ffb_invert = on;
        } else if (key == "controller.select_shortcuts") {
            g_runtime_settings.title_select_shortcuts = g_runtime_settings.player_title_select_allowed && on;
        }
    }
}
