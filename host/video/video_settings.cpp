// Internal resolution and video settings. Emulation thread only; the applied
// code and supersampling are also read by the debug server's handlers, hence
// their mutex.
#include "host/video/video_settings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "config/host_enhancements.h"
#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/present_cadence.h"
#include "host/startup/start_flags.h"
#include "host/video/dynres.h"
#include "host/video/sdl_shim.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_render.h"
#include "state/state_hooks.h"

int g_video_internal_res = 0;
int g_video_internal_res_env = 0;
int g_video_dynres_env = -1;
int g_video_dynres_min_env = 0;
bool g_video_mod_supersample_chosen = false;
int g_video_scale = 1;
int g_video_requested_scale = 1;
int g_title_scale = 1;
int g_video_ref_lines = 240;
int g_video_renderer = 1;
bool g_video_scale_applies = false;  // start-up decides it
bool g_video_hidpi_window = false;
std::mutex g_video_res_applied_mutex;
int g_video_res_applied_ir = 0;
int g_video_res_applied_ss = 1000;
uint8_t g_video_res_live_capable = 0;
uint8_t g_video_res_live_failed = 0;
PsxHostVideoSettings g_video_boot{};
uint8_t g_video_boot_valid = 0;
std::string g_overlay_settings_path;

int g_video_screen = 0;
uint8_t g_video_scanlines = 0;
float g_video_scanline_strength = 0.5f;
int g_video_texfilter = 0;
uint8_t g_video_texfilter_from_env = 0;
int g_mod_texfilter = -1;
uint8_t g_video_aa = 1;
int g_video_fmv_filter = 0;
uint8_t g_audio_spu_hq = 0;
int g_video_post_aa_env = -1;
int g_rewind_enabled = 0;
int g_rewind_depth = 50;
int g_rewind_interval = 15;
int g_video_aspect_num = 4;
int g_video_aspect_den = 3;

namespace {

long long ceil_div(long long a, long long b) { return (a + b - 1) / b; }

int clamp_scale(long long v, int max_scale) { return static_cast<int>(std::clamp<long long>(v, 1, max_scale)); }

// The scale for code c (-2 read as -1) with supersampling s (thousandths).
int render_scale(int c, int s, bool chosen, int display_lines, int max_scale, int ref_lines, int match_max, int title) {
    if (c == -2) c = -1;
    const long long R = ref_lines > 0 ? ref_lines : 240;
    const bool active = s > 1000;
    if (c <= -101 && c >= -132) {
        const long long n = -100 - c;
        return chosen ? static_cast<int>(std::min<long long>(ceil_div(n * s, 1000), max_scale))
                      : clamp_scale(n, max_scale);
    }
    if (c == 1) return chosen ? static_cast<int>(ceil_div(s, 1000)) : 1;
    if (c == 0) {
        if (!chosen) return 1;
        return static_cast<int>(
            std::min<long long>(ceil_div(std::max(title, 1) * static_cast<long long>(s), 1000), max_scale));
    }
    if (c >= 2) {
        const long long target = active ? std::min<long long>(ceil_div(static_cast<long long>(c) * s, 1000), 34560) : c;
        return target > R ? clamp_scale(ceil_div(target, R), max_scale) : 1;
    }
    if (c == -1) {
        if (active && display_lines <= 0) return 1;
        const long long target = active ? ceil_div(static_cast<long long>(display_lines) * s, 1000) : display_lines;
        int scale = target > R ? clamp_scale(ceil_div(target, R), max_scale) : 1;
        if (match_max > 0) {
            const int cap = (match_max == 1 || R >= match_max) ? 1 : clamp_scale(ceil_div(match_max, R), max_scale);
            scale = std::min(scale, cap);
        }
        return scale;
    }
    return 1;
}

void record_applied(int ir, int ss) {
    std::lock_guard<std::mutex> lock(g_video_res_applied_mutex);
    g_video_res_applied_ir = ir;
    g_video_res_applied_ss = ss;
}

void refresh_live_capable() {
    const uint8_t v = (g_gl_active && g_video_scale_applies && gl_renderer_internal_scale_live_capable()) ? 1 : 0;
    std::atomic_ref<uint8_t>(g_video_res_live_capable).exchange(v);
}

void persist_live_change(const PsxHostVideoSettings& cur, const PsxHostVideoSettings& want, bool resolution_considered) {
    if (g_overlay_settings_path.empty()) return;
    try {
        TamarindV4::UserSettings s = TamarindV4::load_user_settings(g_overlay_settings_path);
        // A file that no longer reads (edited by hand during the run) would be
        // written over with the defaults and every other choice in it lost.
        if (s.load_failed) return;
        // A hidden window is windowed whatever the player chose: its mode is
        // not theirs, and the saved one stays.
        if (!g_hidden_window) {
            s.has_fullscreen = true;
            s.fullscreen = want.fullscreen;
        }
        s.has_frame_generation = true;
        s.frame_generation = want.frame_generation != 0;
        s.has_renderer = true;
        s.renderer = want.renderer;
        s.has_render_thread = true;
        s.render_thread = want.render_thread != 0;
        s.has_present_thread = true;
        s.present_thread = want.present_thread != 0;
        s.has_vsync = true;
        s.vsync = want.vsync;
        if (resolution_considered && want.internal_resolution != 0 &&
            want.internal_resolution != cur.internal_resolution) {
            if (want.internal_resolution == -2) {
                s.extra_settings["video.dynamic_resolution"] = "true";
            } else if (const PsxIrPreset* p = psx_ir_preset_for_code(want.internal_resolution)) {
                s.extra_settings["video.internal_resolution"] = p->word;
                s.extra_settings["video.dynamic_resolution"] = "false";
            }
        }
        TamarindV4::save_user_settings(g_overlay_settings_path, s);
    } catch (const std::exception&) {
        // The settings file stays as it was; the live change still holds.
    }
}

// PSX_SUPERSAMPLE: a factor 1.0..4.0, optionally followed by "x".
bool parse_int(const char* text, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int capped_display_lines(int lines) {
    if (g_runtime_settings.video_match_max_lines > 0 && lines > g_runtime_settings.video_match_max_lines)
        lines = g_runtime_settings.video_match_max_lines;
    // No display mode known measures as one line, never as none.
    return lines < 1 ? 1 : lines;
}

const PsxIrPreset* psx_ir_preset_for_code(int code) {
    for (const PsxIrPreset& p : k_psx_ir_presets) {
        if (p.value == code) return &p;
    }
    return nullptr;
}

int psx_projection_scale_parse(const char* text, double* out) {
    if (!text || !out) return 0;
    // A decimal number only: strtod would also take a hexadecimal one.
    const char* digits = text;
    while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
    if (*digits == '+' || *digits == '-') ++digits;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return 0;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE) return 0;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r' || *end == '\f' || *end == '\v') ++end;
    if (*end != '\0' || !std::isfinite(v) || v <= 0 || v > 8) return 0;
    *out = v;
    return 1;
}

int effective_internal_resolution() {
    int code = g_video_internal_res_env;
    if (code == 0) code = psx_mod_internal_resolution_request();
    if (code == 0) code = g_video_internal_res;
    return code == -2 ? -1 : code;
}

void session_internal_resolution() {
    PsxHostEnhRequests r{};
    psx_host_enh_requests(&r);
    if (!r.internal_res_present) {
        g_video_internal_res = 1;
        g_runtime_settings.video_dynres = 0;
        g_video_mod_supersample_chosen = false;
        g_video_scale = g_title_scale;
        g_runtime_settings.video_ss_milli = 1000;
        g_runtime_settings.video_dynres_min = g_runtime_settings.title_resolution.dynamic_resolution_min;
        return;
    }
    int code = g_runtime_settings.title_resolution.internal_resolution;
    bool dynamic = g_runtime_settings.title_resolution.dynamic_resolution != 0;
    if (r.internal_res != 0) {
        code = r.internal_res;
        dynamic = code == -2;
    }
    if (r.dynamic_resolution != 0) dynamic = r.dynamic_resolution == 2;
    g_video_internal_res = code;
    g_runtime_settings.video_dynres = dynamic ? 1 : 0;
    g_video_mod_supersample_chosen = r.supersample_milli > 0;
    g_runtime_settings.video_ss_milli =
        r.supersample_milli > 0 ? r.supersample_milli : g_runtime_settings.title_resolution.supersample_milli;
    g_video_scale = g_title_scale;
    g_runtime_settings.video_dynres_min =
        r.resolution_min != 0 ? r.resolution_min : g_runtime_settings.title_resolution.dynamic_resolution_min;
    if (r.internal_res != 0) {
        const PsxIrPreset* p = psx_ir_preset_for_code(r.internal_res);
        std::printf("tamarind: player settings: Internal resolution %s\n", p ? p->label : "?");
        std::fflush(stdout);
    }
}

int psx_host_enh_render_scale(int code, int ref_lines, int display_lines, int max_scale, int ss_milli,
                              int match_max_lines, int title_scale, int ss_chosen) {
    return render_scale(code, ss_milli, ss_chosen != 0, display_lines, max_scale, ref_lines, match_max_lines,
                        title_scale);
}

void apply_internal_resolution(int display_lines) {
    const int code = effective_internal_resolution();
    if (code == 0 && !g_video_mod_supersample_chosen) return;
    int s = std::clamp(g_runtime_settings.video_ss_milli, 1000, 4000);
    if (g_runtime_settings.video_ss_disable_at_lines > 0 &&
        psx_sdl_display_pixel_height(nullptr) >= g_runtime_settings.video_ss_disable_at_lines) {
        s = 1000;
    }
    const int max_scale = g_video_renderer == 1 ? 32 : 4;
    g_video_scale = render_scale(code, s, g_video_mod_supersample_chosen, display_lines, max_scale, g_video_ref_lines,
                                 g_runtime_settings.video_match_max_lines, g_title_scale);
}

void session_host_look() {
    PsxHostEnhRequests r{};
    psx_host_enh_requests(&r);
    PsxTitleLook look = g_runtime_settings.title_look;
    // The title's values, not the live ones: a launcher run may have left a
    // choice the player has since taken back.
    int post_aa = g_runtime_settings.title_post_look.post_aa;
    float bloom = g_runtime_settings.title_post_look.bloom;
    std::string shader = g_runtime_settings.title_post_shader;
    if (r.screen_present) {
        if (r.screen_model != -1) look.screen = r.screen_model;
        if (r.scanlines == 0) {
            look.scanlines = 0;
        } else if (r.scanlines != -1) {
            look.scanlines = 1;
            look.scanline_strength = r.scanline_strength;
        }
    }
    if (r.image_present) {
        if (r.smooth_scaling != -1) look.antialiasing = r.smooth_scaling != 0;
        if (r.texture_filter != -1) look.texture_filter = r.texture_filter;
        if (r.fmv_filter != -1) look.fmv_filter = r.fmv_filter;
        if (r.dithering != -1) look.dithering = r.dithering;
    }
    if (r.spu_hq == 1) look.spu_hq = 1;
    else if (r.spu_hq != 0) look.spu_hq = 0;
    if (r.post_present) {
        if (r.post_aa != -1) post_aa = r.post_aa;
        if (r.bloom_enabled == 0) bloom = 0.0f;
        else if (r.bloom_enabled != -1) bloom = static_cast<float>(r.bloom_strength) / 100.0f;
        if (r.post_shader_enabled == 0) shader.clear();
        else if (r.post_shader_enabled != -1) shader = r.post_shader;
    }
    g_video_scanline_strength = static_cast<float>(look.scanline_strength) / 100.0f;
    g_video_screen = look.screen;
    g_video_scanlines = look.scanlines ? 1 : 0;
    g_video_texfilter = look.texture_filter;
    g_video_aa = look.antialiasing ? 1 : 0;
    g_video_fmv_filter = look.fmv_filter;
    int dithering = 0;
    const char* dither_env = psx_switch(PSX_SW_DITHERING);
    g_runtime_settings.video_dithering = dither_env && parse_int(dither_env, &dithering) ? dithering : look.dithering;
    g_audio_spu_hq = look.spu_hq ? 1 : 0;
    g_runtime_settings.video_post_aa = g_video_post_aa_env >= 0 ? g_video_post_aa_env : post_aa;
    g_runtime_settings.video_bloom = bloom;
    g_runtime_settings.video_post_shader = shader;
    const bool rewind = r.rewind == 1;
    g_rewind_enabled = rewind ? 1 : 0;
    g_rewind_depth = rewind ? r.rewind_depth : 50;
    g_rewind_interval = rewind ? r.rewind_interval : 15;
    if (r.screen_present || r.image_present || r.spu_hq == 1 || rewind) {
        std::printf("tamarind: player settings:%s%s%s%s\n", r.screen_present ? " CRT filter" : "",
                    r.image_present ? " Image filtering" : "", r.spu_hq == 1 ? " Enhanced audio" : "",
                    rewind ? " Rewind" : "");
        std::fflush(stdout);
    }
}

int session_texture_filter(int fallback) {
    PsxHostEnhRequests r{};
    psx_host_enh_requests(&r);
    if (r.image_present && r.texture_filter != -1) return r.texture_filter;
    return fallback >= 0 ? fallback : g_video_texfilter;
}

void psx_mod_set_texture_filter(unsigned mode) {
    if (mode > 2) return;
    g_mod_texfilter = static_cast<int>(mode);
    gr_set_texture_filter(g_video_texfilter_from_env ? g_video_texfilter : session_texture_filter(g_mod_texfilter));
}

int psx_video_set_scanlines(int on, float strength) {
    g_video_scanlines = on != 0 ? 1 : 0;
    if (strength >= 0.0f && strength <= 1.0f) g_video_scanline_strength = strength;
    return gl_renderer_set_scanlines(g_video_scanlines, g_video_scanline_strength);
}

int psx_video_get_scanlines(float* strength) {
    if (strength) *strength = g_video_scanline_strength;
    return g_video_scanlines;
}

void psx_video_current(PsxHostVideoSettings* out) {
    if (!out) return;
    PsxHostVideoSettings v{};
    v.fullscreen = psx_window_fullscreen_mode();
    v.frame_generation = g_frame_generation != 0;
    v.renderer = g_video_renderer;
    v.internal_resolution = g_runtime_settings.video_dynres ? -2 : g_video_internal_res;
    v.scale = g_video_boot_valid ? g_video_boot.scale : g_video_scale;
    v.render_thread = g_render_thread != 0;
    v.present_thread = g_present_thread != 0;
    v.supersample_milli = g_runtime_settings.video_ss_milli;
    // While a session's mods may override vsync, the player's own choice.
    v.vsync = g_mod_owned_baseline.valid ? g_mod_owned_baseline.vsync : g_video_vsync;
    refresh_live_capable();
    *out = v;
    if (!g_video_boot_valid) {
        g_video_boot = v;
        g_video_boot_valid = 1;
        record_applied(v.internal_resolution, v.supersample_milli);
    }
}

int psx_video_apply_live(const PsxHostVideoSettings* want) {
    if (!want) return 0;
    PsxHostVideoSettings cur{};
    psx_video_current(&cur);
    int flags = psx_host_video_live_changes(&cur, want);
    int extra = 0;
    if (psx_netplay_active()) {
        if (flags & ~(0x1 | 0x100)) extra = 8;
        flags &= 0x1 | 0x100;
    }
    if (flags & 0x1) {
        if (psx_window_fullscreen_set(sdl_window, want->fullscreen) == 0) {
            apply_present_cadence();
            log_present_cadence();
        }
    }
    if ((flags & 0x100) && want->vsync >= -1 && want->vsync <= 2) {
        g_video_vsync = want->vsync;
        g_mod_owned_baseline.vsync = want->vsync;
        apply_present_cadence();
        log_present_cadence();
    }
    const bool resolution = (flags & 0x80) != 0;
    if (resolution) {
        const bool dynres_was_requested =
            g_video_dynres_env > 0 || (g_video_dynres_env < 0 && g_runtime_settings.video_dynres != 0);
        int new_code;
        if (want->internal_resolution != 0 && want->internal_resolution != cur.internal_resolution) {
            new_code = want->internal_resolution;
            g_video_internal_res = new_code;
            g_runtime_settings.video_dynres = new_code == -2 ? 1 : 0;
        } else {
            new_code = g_runtime_settings.video_dynres ? -2 : g_video_internal_res;
        }
        if (want->supersample_milli >= 1000 && want->supersample_milli <= 4000) {
            g_runtime_settings.video_ss_milli = want->supersample_milli;
        }
        const int old_scale = g_video_scale;
        refresh_live_capable();
        int applied = 0;
        if (g_video_res_live_capable) {
            if (g_video_internal_res_env == 0 && g_video_internal_res == 0 &&
                psx_mod_internal_resolution_request() == 0) {
                g_video_scale = g_title_scale;
            }
            apply_internal_resolution(capped_display_lines(psx_sdl_display_pixel_height(sdl_window)));
            applied = gl_renderer_set_internal_scale_live(g_video_scale);
        }
        if (applied != 0) {
            std::printf("tamarind: internal scale %dx (live)\n", applied);
            std::fflush(stdout);
            g_video_scale = applied;
            record_applied(new_code, g_runtime_settings.video_ss_milli);
            std::atomic_ref<uint8_t>(g_video_res_live_failed).exchange(0);
            dynres_setup();
        } else {
            g_video_scale = old_scale;
            std::atomic_ref<uint8_t>(g_video_res_live_failed).exchange(1);
            std::printf("tamarind: internal resolution change needs a relaunch (live change unavailable)\n");
            std::fflush(stdout);
        }
        const bool wanted = g_video_dynres_env > 0 || (g_video_dynres_env < 0 && g_runtime_settings.video_dynres != 0);
        if (!wanted) {
            dynres_set_enabled(false);
        } else {
            if (!(dynres_was_requested && dynres_enabled())) dynres_setup();
            if (!dynres_enabled() && gl_renderer_dynamic_resolution_ceiling() > 1) dynres_set_enabled(true);
        }
    }
    if ((flags & 0x40) && g_gl_active) {
        g_frame_generation = 0;
        gl_renderer_set_frame_generation(0);
    }
    persist_live_change(cur, *want, resolution);
    PsxHostVideoSettings boot = g_video_boot;
    {
        std::lock_guard<std::mutex> lock(g_video_res_applied_mutex);
        boot.internal_resolution = g_video_res_applied_ir;
        boot.supersample_milli = g_video_res_applied_ss;
    }
    return psx_host_video_restart_bits_backend(&boot, want, 0) | extra;
}

void psx_video_resolution_applied(int* ir, int* ss, int* live_capable, int* needs_relaunch) {
    {
        std::lock_guard<std::mutex> lock(g_video_res_applied_mutex);
        if (ir) *ir = g_video_res_applied_ir;
        if (ss) *ss = g_video_res_applied_ss;
    }
    if (live_capable) *live_capable = g_video_res_live_capable ? 1 : 0;
    if (needs_relaunch) *needs_relaunch = g_video_res_live_failed ? 1 : 0;
}

void psx_video_resolution_info(int* code, int* ref_lines, int* requested_scale, int* hidpi, int* win_w, int* win_h,
                               int* px_w, int* px_h) {
    if (code) *code = effective_internal_resolution();
    if (ref_lines) *ref_lines = g_video_ref_lines;
    if (requested_scale) *requested_scale = g_video_requested_scale;
    if (hidpi) *hidpi = g_video_hidpi_window ? 1 : 0;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    if (sdl_window) {
        SDL_GetWindowSize(sdl_window, &ww, &wh);
        Tamarind::sdl3::GetWindowSizeInPixels(sdl_window, &pw, &ph);
    }
    if (win_w) *win_w = ww;
    if (win_h) *win_h = wh;
    if (px_w) *px_w = pw;
    if (px_h) *px_h = ph;
}

void psx_video_config_telemetry(int32_t out[5]) {
    if (!out) return;
    out[0] = g_headless ? 0 : (g_gl_active ? 2 : (g_vk_active ? 3 : 1));
    out[1] = effective_internal_resolution();
    out[2] = g_video_aspect_num;
    out[3] = g_video_aspect_den;
    out[4] = (g_ws_engaged && g_video_aspect_num * 3 != g_video_aspect_den * 4) ? 1 : 0;
}

void video_settings_reset() {
    g_video_internal_res = g_video_internal_res_env = 0;
    g_video_dynres_env = -1;
    g_video_dynres_min_env = 0;
    g_video_mod_supersample_chosen = false;
    g_video_scale = g_video_requested_scale = g_title_scale = 1;
    g_video_ref_lines = 240;
    g_video_renderer = 1;
    g_video_scale_applies = false;
    g_video_hidpi_window = false;
    record_applied(0, 1000);
    g_video_res_live_capable = g_video_res_live_failed = 0;
    g_video_boot = PsxHostVideoSettings{};
    g_video_boot_valid = 0;
    g_overlay_settings_path.clear();
    g_video_screen = 0;
    g_video_scanlines = 0;
    g_video_scanline_strength = 0.5f;
    g_video_texfilter = 0;
    g_video_texfilter_from_env = 0;
    g_mod_texfilter = -1;
    g_video_aa = 1;
    g_video_fmv_filter = 0;
    g_audio_spu_hq = 0;
    g_video_post_aa_env = -1;
    g_rewind_enabled = 0;
    g_rewind_depth = 50;
    g_rewind_interval = 15;
    g_video_aspect_num = 4;
    g_video_aspect_den = 3;
}
