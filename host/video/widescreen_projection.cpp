#include "host/video/widescreen_projection.h"

#include <cstdio>

#include "config/runtime_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/video/sdl_shim.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "mods/mod_live_options.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/interp/fntrace.h"
#include "state/state_hooks.h"

int g_ws_projection_num = 4;
int g_ws_projection_den = 3;
uint32_t g_ws_anchor_addr = 0;
int g_ws_hud_sprt = 0;
int g_netplay_local_viewport = 0;
int g_netplay_local_viewport_projection = 0;
std::string g_bezel_path;
int (*g_ws_netplay_active)() = psx_netplay_active;

namespace {

int gcd(int a, int b) {
    while (b != 0) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// A split screen's two halves are each twice as wide as the picture's
// aspect, while the display shows a real picture.
bool split_display_shown() {
    GpuDisplayInfo d;
    gpu_get_display_info(&d);
    return !d.depth24 && !d.disabled && d.width > 1 && d.height != 0;
}

bool aspect_accepted(unsigned num, unsigned den) {
    return num >= 1 && num <= 99 && den >= 1 && den <= 99 && num * 3 >= den * 4;
}

}  // namespace

bool refresh_widescreen_projection() {
    if (g_ws_engaged && !fntrace_is_game_started()) {
        // The BIOS and a reset game draw at 4:3; the host frame engages again
        // once the game runs.
        g_ws_engaged = 0;
        g_ws_projection_mode = -1;
        gte_set_display_aspect(4, 3);
        gpu_ws_configure(4, 3, g_ws_anchor_addr, 0, 0);
    }
    if (g_runtime_settings.fov_scale != 1.0 && g_runtime_settings.fov_scale > 0) {
        const int scale = static_cast<int>(g_runtime_settings.fov_scale * 1000 + 0.5);
        gte_set_fov_scale(1000, scale < 1 ? 1 : scale);
    } else {
        gte_set_fov_scale(1, 1);
    }
    if (!g_ws_engaged) return false;
    int num = g_video_aspect_num, den = g_video_aspect_den;
    const bool square = num * 3 == den * 4;
    const bool netplay = g_netplay_local_viewport == 1 && g_ws_netplay_active();
    const bool split = netplay && gpu_last_frame_vertical_split_screen();
    int mode;
    if (square) {
        mode = 0;
    } else if (g_netplay_local_viewport == 1 && g_netplay_local_viewport_projection) {
        // The projection renderer widens each half through the coprocessor.
        mode = gpu_ws_local_view_only() ? 0 : 1;
    } else {
        const bool wide = g_netplay_local_viewport == 1 ? (netplay ? split : g_ws_native_wide != 0)
                                                        : g_ws_native_wide != 0;
        mode = wide ? 2 : gpu_ws_local_view_only() ? 0 : 1;
    }
    if (mode == 1 && split && den * 4 < num * 3 && split_display_shown()) {
        const int g = gcd(2 * num, den);
        num = 2 * num / g;
        den /= g;
    }
    if (mode == g_ws_projection_mode && num == g_ws_projection_num && den == g_ws_projection_den) return true;
    g_ws_projection_mode = mode;
    g_ws_projection_num = num;
    g_ws_projection_den = den;
    if (mode == 1) gte_set_display_aspect(num, den);
    else gte_set_display_aspect(4, 3);
    gpu_ws_configure(num, den, g_ws_anchor_addr, g_ws_hud_sprt, mode);
    return true;
}

bool adaptive_view_aspect(int width, int height, int* num, int* den) {
    *num = 4;
    *den = 3;
    // Each eye of a local pair has half the window.
    if (gl_renderer_local_pair_presentation_active()) width /= 2;
    if (width <= 0 || height <= 0 || height * 4 >= (width - 1) * 3) return false;
    if (g_ws_adaptive_max_num >= 1 && g_ws_adaptive_max_den >= 1 &&
        static_cast<int64_t>(width) * g_ws_adaptive_max_den >= static_cast<int64_t>(height) * g_ws_adaptive_max_num) {
        *num = g_ws_adaptive_max_num;
        *den = g_ws_adaptive_max_den;
    } else {
        const int g = gcd(width, height);
        *num = width / g;
        *den = height / g;
    }
    if (g_ws_native_wide) gl_renderer_fit_wide_aspect(gpu_ws_display_width(), num, den);
    return true;
}

void adaptive_widescreen_view() {
    if (!g_ws_adaptive_view || !sdl_window) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_window, &w, &h);
    int num = 4, den = 3;
    adaptive_view_aspect(w, h, &num, &den);
    if (num == g_video_aspect_num && den == g_video_aspect_den) return;
    g_video_aspect_num = num;
    g_video_aspect_den = den;
    gl_renderer_set_display_aspect(num, den);
    vk_renderer_set_display_aspect(num, den);
    if (sdl_renderer) {
        g_logical_w = g_video_scale * num * 480 / den;
        Tamarind::sdl3::SetRenderLogicalPresentationLetterbox(sdl_renderer, g_logical_w, g_video_scale * 480);
    }
    refresh_widescreen_projection();
}

int psx_mod_set_fixed_display_aspect(unsigned num, unsigned den) {
    if (!aspect_accepted(num, den)) {
        std::fprintf(stderr, "tamarind: mod rejected invalid display aspect %u:%u\n", num, den);
        return 0;
    }
    g_video_aspect_num = static_cast<int>(num);
    g_video_aspect_den = static_cast<int>(den);
    g_ws_adaptive_view = 0;
    gl_renderer_set_display_aspect(static_cast<int>(num), static_cast<int>(den));
    vk_renderer_set_display_aspect(static_cast<int>(num), static_cast<int>(den));
    std::printf("tamarind: mod selected fixed display aspect %u:%u\n", num, den);
    return 1;
}

int psx_mod_set_adaptive_display_aspect(unsigned num, unsigned den) {
    if (num == 0 && den == 0) {
        g_ws_adaptive_view = 1;
        g_ws_adaptive_max_num = g_ws_adaptive_max_den = 0;
        std::printf("tamarind: mod selected adaptive display aspect (initial %d:%d, fit to window, no upper aspect "
                    "limit)\n",
                    g_video_aspect_num, g_video_aspect_den);
        return 1;
    }
    if (!aspect_accepted(num, den)) {
        std::fprintf(stderr, "tamarind: mod rejected invalid adaptive display aspect %u:%u\n", num, den);
        return 0;
    }
    g_ws_adaptive_view = 1;
    g_ws_adaptive_max_num = static_cast<int>(num);
    g_ws_adaptive_max_den = static_cast<int>(den);
    std::printf("tamarind: mod selected adaptive display aspect (initial %d:%d, range 4:3 through %u:%u)\n",
                g_video_aspect_num, g_video_aspect_den, num, den);
    return 1;
}

int psx_debug_display_aspect(unsigned num, unsigned den, int adaptive) {
    if (adaptive) return psx_mod_set_adaptive_display_aspect(num, den);
    if (!psx_mod_set_fixed_display_aspect(num, den)) return 0;
    if (sdl_renderer) {
        g_logical_w = static_cast<int>(num) * g_video_scale * 480 / static_cast<int>(den);
        Tamarind::sdl3::SetRenderLogicalPresentationLetterbox(sdl_renderer, g_logical_w, g_video_scale * 480);
    }
    g_ws_projection_mode = -1;
    refresh_widescreen_projection();
    return 1;
}

void psx_ws_set_native_wide(int on) {
    g_ws_projection_mode = -1;
    g_ws_native_wide = on != 0;
    refresh_widescreen_projection();
}

int psx_ws_get_native_wide() { return g_ws_native_wide; }

int psx_mod_set_native_vblank_rate(unsigned fps) {
    if (fps != 0 && (fps < 60 || fps > 1000)) {
        std::fprintf(stderr, "tamarind: mod rejected invalid native VBlank rate %u FPS\n", fps);
        return 0;
    }
    g_mod_native_vblank_rate = 1;
    if (fps == 0) {
        g_frame_period_ms = g_guest_frame_period_ms = 0;
        g_video_vsync = 0;
        // The launcher marks the feature that turned vsync off.
        TamarindV4::mod_runtime_note_vsync_forced_off();
        std::printf("tamarind: mod selected uncapped native guest VBlank pacing\n");
        return 1;
    }
    g_frame_period_ms = g_guest_frame_period_ms = 1000.0 / fps;
    if (fps != 60) {
        g_video_vsync = 0;
        TamarindV4::mod_runtime_note_vsync_forced_off();
    }
    std::printf("tamarind: mod selected native guest VBlank pacing at %u FPS (%.4f ms/frame)\n", fps,
                g_frame_period_ms);
    return 1;
}

int psx_mod_set_bezel_artwork(const char* path) {
    if (!path || !*path) {
        std::fprintf(stderr, "tamarind: mod rejected empty bezel artwork path\n");
        return 0;
    }
    g_bezel_path = path;
    g_video_renderer = 1;
    std::printf("tamarind: mod selected bezel artwork %s\n", path);
    return 1;
}

int psx_mod_set_frame_interpolation(int) { return 0; }
int psx_mod_set_frame_interpolation_blend(int) { return 0; }
int psx_mod_set_frame_interpolation_source(int) { return 0; }
