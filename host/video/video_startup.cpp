#include "host/video/video_startup.h"

#include "config/runtime_settings.h"
#include "config/value_words.h"
#include "host/frame/host_frame.h"
#include "host/startup/start_steps.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_switches.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/pgxp/pgxp.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kResolutionWords = "native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or lines";

// "set": present, not empty, not beginning with "0".
bool set(PsxSwitchId id) {
    const char* v = psx_switch(id);
    return v && v[0] && v[0] != '0';
}

bool present(PsxSwitchId id) { return psx_switch(id) != nullptr; }

bool integer_of(PsxSwitchId id, int* out) {
    const char* v = psx_switch(id);
    if (!v || !*v) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (end == v || errno != 0 || n < -2147483647L || n > 2147483647L) return false;
    *out = int(n);
    return true;
}

bool decimal_of(PsxSwitchId id, double* out) {
    const char* v = psx_switch(id);
    if (!v || !*v) return false;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(v, &end);
    // "nan" and "inf" are words to a player, though strtod reads them.
    if (end == v || errno != 0 || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

// A value that is present but empty is not understood either: it is named,
// and the earlier value stays.
void resolution_switch(PsxSwitchId id, int* out) {
    const char* v = psx_switch(id);
    if (!v) return;
    int code = 0;
    if (psx_ir_parse(v, &code)) {
        *out = code;
        return;
    }
    std::printf("tamarind: %s=%s not understood (%s)\n", psx_switch_info(id)->name, v, kResolutionWords);
    std::fflush(stdout);
}

const char* renderer_name(int backend) {
    if (backend == 1) return "opengl";
    if (backend == 2) return "vulkan";
    return "software";
}

void scale_to_backend(bool netplay) {
    const int ceiling = gr_backend() == 1 ? 32 : 4;
    if (g_video_scale > ceiling) {
        std::printf("tamarind: supersampling %dx clamped to %dx (%s maximum)\n", g_video_scale, ceiling,
                    renderer_name(gr_backend()));
        std::fflush(stdout);
        g_video_scale = ceiling;
    }
    const int configured = g_video_scale;
    const bool gl_dual = netplay && s_netplay_gl_present && gl_renderer_cpu_auth_dual();
    if (!netplay || gl_dual) {
        gr_set_scale(configured);
        if (gl_dual && configured > 1) {
            std::printf("tamarind: netplay GL present supersampling %dx (SW authority stays 1x)\n", configured);
        }
    } else {
        gr_set_scale(1);
        if (configured > 1) {
            std::printf("tamarind: netplay sim supersampling clamped to 1x (settings %dx kept for offline)\n",
                        configured);
        }
    }
    std::fflush(stdout);
    g_video_requested_scale = configured;
    g_video_scale_applies = !netplay || gl_dual;
    g_video_scale = gr_scale();
}

// The precision session for this start; answers precise culling and
// whether a title mod asked for precision.
void arm_precision(bool netplay, bool* culling, bool* title_mod) {
    PsxPgxpSessionSettings in{};
    in.geometry_correction = uint32_t(g_runtime_settings.video_geometry_correction);
    in.perspective_texturing = uint32_t(g_runtime_settings.video_perspective_texturing);
    in.cpu_mode = uint32_t(g_runtime_settings.video_pgxp_cpu_mode);
    in.tolerance = g_runtime_settings.video_pgxp_tolerance;
    in.tolerance_set = uint32_t(g_runtime_settings.video_pgxp_tolerance_set);
    in.position_fallback = uint32_t(g_runtime_settings.video_pgxp_position_fallback);
    in.position_fallback_set = uint32_t(g_runtime_settings.video_pgxp_position_fallback_set);
    in.preserve_projection = uint32_t(g_runtime_settings.video_pgxp_preserve_projection);
    in.mod_only = uint32_t(g_runtime_settings.video_pgxp_mod_only);
    in.netplay = netplay ? 1u : 0u;
    in.player_geometry_set = uint32_t(g_runtime_settings.player_geometry_set);
    in.player_texture_set = uint32_t(g_runtime_settings.player_texture_set);
    in.player_cpu_set = uint32_t(g_runtime_settings.player_pgxp_cpu_set);
    in.player_culling = uint32_t(g_runtime_settings.player_pgxp_culling);
    PsxPgxpSessionSwitches out{};
    PsxPgxpSessionReport report{};
    psx_pgxp_session_arm(&out, &in, &report);
    g_runtime_settings.video_geometry_correction = int(out.geometry);
    g_runtime_settings.video_perspective_texturing = int(out.texture);
    if (report.env_geometry >= 0) g_runtime_settings.video_geometry_correction = report.env_geometry;
    if (report.env_texture >= 0) g_runtime_settings.video_perspective_texturing = report.env_texture;
    if (report.env_cpu_mode >= 0) g_runtime_settings.video_pgxp_cpu_mode = report.env_cpu_mode;
    *culling = out.culling != 0;
    *title_mod = report.mod_request != 0;
}

void renderer_switches() {
    if (present(PSX_SW_PGXP_DEPTH)) g_runtime_settings.video_pgxp_depth_buffer = set(PSX_SW_PGXP_DEPTH);
    if (present(PSX_SW_PGXP_COLOR)) g_runtime_settings.video_pgxp_color_correction = set(PSX_SW_PGXP_COLOR);
    integer_of(PSX_SW_PGXP_SEAM, &g_runtime_settings.video_pgxp_seam);
    if (present(PSX_SW_FMV_CHROMA)) g_runtime_settings.video_fmv_chroma = set(PSX_SW_FMV_CHROMA);
    integer_of(PSX_SW_TEXTURE_LOD, &g_runtime_settings.video_texture_lod);
    integer_of(PSX_SW_ANISO, &g_runtime_settings.video_aniso);
    if (present(PSX_SW_ACCURATE_BLENDING)) g_runtime_settings.video_accurate_blending = set(PSX_SW_ACCURATE_BLENDING);
    // The threshold is a float: a decimal past its range would be infinite.
    if (double d = 0; decimal_of(PSX_SW_PGXP_DEPTH_THRESHOLD, &d) && std::fabs(d) <= FLT_MAX)
        g_runtime_settings.video_pgxp_depth_threshold = float(d);
    // The renderer keeps these across its context: the window made later
    // draws with them from its first frame.
    const RuntimeSettings& v = g_runtime_settings;
    gl_renderer_set_pgxp_depth(v.video_pgxp_depth_buffer);
    gl_renderer_set_fmv_chroma_smoothing(v.video_fmv_chroma);
    gl_renderer_set_texture_lod(v.video_texture_lod, v.video_aniso);
    gl_renderer_set_accurate_blending(v.video_accurate_blending);
    gl_renderer_set_dithering(v.video_dithering);
    gl_renderer_set_pgxp_color_perspective(v.video_pgxp_color_correction);
    gl_renderer_set_pgxp_seam(v.video_pgxp_seam);
    gl_renderer_set_pgxp_depth_threshold(v.video_pgxp_depth_threshold);
    if (present(PSX_SW_GL_TEXWIN_BATCH)) gl_renderer_set_texture_window_batching(set(PSX_SW_GL_TEXWIN_BATCH));
    if (present(PSX_SW_RENDER_THREAD)) g_render_thread = set(PSX_SW_RENDER_THREAD);
    if (present(PSX_SW_PRESENT_THREAD)) g_present_thread = set(PSX_SW_PRESENT_THREAD);
    if (present(PSX_SW_PRESENT_THREAD_SLOTS)) {
        int n = 0;
        g_present_thread_slots = integer_of(PSX_SW_PRESENT_THREAD_SLOTS, &n) && n > 0 ? n : 3;
    }
    if (present(PSX_SW_FRAME_GEN)) g_frame_generation = 0;
    if (const char* v = psx_switch(PSX_SW_FRAME_GEN_METHOD); v && *v) {
        if (std::string(v) == "reprojection") g_runtime_settings.frame_generation_method = 1;
        else if (std::string(v) == "redraw") g_runtime_settings.frame_generation_method = 0;
        else std::fprintf(stderr, "tamarind: PSX_FRAME_GEN_METHOD=%s ignored (redraw|reprojection)\n", v);
    }
    if (present(PSX_SW_RENDER_THREAD_FRAMES)) {
        int n = 0;
        g_render_thread_frames = integer_of(PSX_SW_RENDER_THREAD_FRAMES, &n) && n > 0 ? n : 2;
    }
    if (present(PSX_SW_SCANLINES)) g_video_scanlines = set(PSX_SW_SCANLINES) ? 1 : 0;
    if (double d = 0; decimal_of(PSX_SW_SCANLINE_STRENGTH, &d) && d >= 0.0 && d <= 1.0) {
        g_video_scanline_strength = float(d);
    }
    gl_renderer_set_scanlines(g_video_scanlines, g_video_scanline_strength);
}

void summaries(bool culling, bool title_mod) {
    if (g_runtime_settings.video_geometry_correction || g_runtime_settings.video_perspective_texturing) {
        std::printf("tamarind: geometry correction %s, perspective texturing %s%s%s%s\n",
                    g_runtime_settings.video_geometry_correction ? "on" : "off",
                    g_runtime_settings.video_perspective_texturing ? "on" : "off", culling ? ", precise culling" : "",
                    title_mod ? " (title mod)" : "",
                    g_runtime_settings.video_geometry_correction && g_video_requested_scale <= 1
                        ? " (needs an internal resolution of 2x or more to be visible)"
                        : "");
    }
    gl_renderer_set_display_aspect(g_video_aspect_num, g_video_aspect_den);
    vk_renderer_set_display_aspect(g_video_aspect_num, g_video_aspect_den);
    if (g_video_aspect_num * 3 != g_video_aspect_den * 4) {
        // Widescreen engages at game entry, not before.
        g_ws_engaged = 0;
        std::printf("tamarind: widescreen %d:%d (%s%s%s; engages at game entry)\n", g_video_aspect_num,
                    g_video_aspect_den,
                    g_ws_native_wide ? "native-wide, present 1:1" : "GTE X-squash + stretched present",
                    g_ws_anchor_addr ? " + sprite tags" : "", g_ws_hud_sprt ? " + HUD squash" : "");
    }
    gpu_set_screen_kind(uint32_t(std::max(g_video_screen, 0)));
    if (const int ir = effective_internal_resolution(); ir != 0) {
        const PsxIrPreset* preset = psx_ir_preset_for_code(ir);
        const std::string label = preset ? preset->label : std::to_string(ir) + " lines";
        if (ir == -1 && g_video_requested_scale <= 1) {
            std::printf("tamarind: internal resolution %s (reference %d lines): measured when the game window opens\n",
                        label.c_str(), g_video_ref_lines);
        } else {
            std::printf("tamarind: internal resolution %s (reference %d lines): %dx requested\n", label.c_str(),
                        g_video_ref_lines, g_video_requested_scale);
        }
    }
    if (g_video_requested_scale > 1 || g_video_texfilter != 0) {
        std::printf("tamarind: supersampling %dx (antialiasing %s, texture filter %s)\n", g_video_requested_scale,
                    g_video_aa ? "on" : "off", g_video_texfilter != 0 ? "bilinear" : "nearest");
    }
    if (g_video_screen > 0) {
        std::printf("tamarind: screen-colour model %s\n",
                    g_video_screen == 1 ? "crt" : g_video_screen == 2 ? "composite" : "trinitron");
    }
    std::fflush(stdout);
}

}  // namespace

bool video_startup_parse_supersample(const char* text, int* milli) {
    if (!text || !milli) return false;
    const char* p = text;
    if (*p < '0' || *p > '9') return false;
    long whole = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + (*p - '0');
        if (whole > 100) return false;
    }
    long fraction = 0, scale = 1;
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            if (scale < 1000) {
                fraction = fraction * 10 + (*p - '0');
                scale *= 10;
            }
        }
    }
    if (*p == 'x' || *p == 'X') ++p;
    if (*p) return false;
    const long m = whole * 1000 + fraction * 1000 / scale;
    if (m < 1000 || m > 4000) return false;
    *milli = int(m);
    return true;
}

void video_startup_options(bool netplay) {
    session_internal_resolution();
    resolution_switch(PSX_SW_INTERNAL_RESOLUTION, &g_video_internal_res_env);
    if (const char* v = psx_switch(PSX_SW_SUPERSAMPLE)) {
        if (!video_startup_parse_supersample(v, &g_runtime_settings.video_ss_milli)) {
            std::printf("tamarind: PSX_SUPERSAMPLE=%s not understood (1.0..4.0)\n", v);
        }
    }
    if (const char* v = psx_switch(PSX_SW_AA_MODE)) {
        const std::string w = v;
        if (w == "off") g_video_post_aa_env = 0;
        else if (w == "fxaa") g_video_post_aa_env = 1;
        else if (w == "fxaa_hq") g_video_post_aa_env = 2;
        else std::printf("tamarind: PSX_AA_MODE=%s not understood (off, fxaa, fxaa_hq)\n", v);
    }
    if (g_runtime_settings.video_ss_disable_at_lines == 0 && g_runtime_settings.video_ss_milli != 1000) {
        std::printf("tamarind: supersample %.3gx on the internal-resolution target\n",
                    g_runtime_settings.video_ss_milli / 1000.0);
    }
    std::fflush(stdout);
    apply_internal_resolution(capped_display_lines(psx_sdl_display_pixel_height(nullptr)));
    if (g_video_scale < 1) g_video_scale = 1;
    // An integer: 0 off, anything else on; a word that is no number leaves
    // the player's choice in force.
    if (int dynres = 0; integer_of(PSX_SW_DYNRES, &dynres)) g_video_dynres_env = dynres != 0 ? 1 : 0;
    resolution_switch(PSX_SW_DYNRES_MIN, &g_video_dynres_min_env);
    scale_to_backend(netplay);
    session_host_look();
    if (int filter = 0; integer_of(PSX_SW_TEXTURE_FILTER, &filter)) {
        g_video_texfilter = filter;
        g_video_texfilter_from_env = 1;
    } else if (!g_video_texfilter_from_env) {
        g_video_texfilter = session_texture_filter(g_mod_texfilter);
    }
    gr_set_texture_filter(g_video_texfilter);
    bool culling = false, title_mod = false;
    arm_precision(netplay, &culling, &title_mod);
    renderer_switches();
    summaries(culling, title_mod);
}

namespace TamarindV4::precision {

void validate_legacy_environment() {
    static const PsxSwitchId kRetired[] = {PSX_SW_NATIVE_PRECISION_SLICES, PSX_SW_PGXP_DATAFLOW,
                                           PSX_SW_PGXP_OPERATIONS};
    for (PsxSwitchId id : kRetired) {
        const char* v = psx_switch(id);
        if (!v || !*v) continue;
        std::string w = v;
        for (char& c : w) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (w.size() <= 5 && (w == "0" || w == "off" || w == "false" || w == "no")) continue;
        throw std::logic_error(std::string(psx_switch_info(id)->name) +
                               " is DEPRECATED and disabled. Use PSX_PGXP_DEMAND_REGIONS only with regenerated, "
                               "qualified ENHANCED sources, or leave the deprecated options OFF for full precision "
                               "tracking and REFERENCE builds.");
    }
}

}  // namespace TamarindV4::precision
