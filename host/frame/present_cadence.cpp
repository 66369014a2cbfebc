// Present cadence and frame pacing. Runs on the emulation thread only.
#include "host/frame/present_cadence.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/host_frame_diag.h"
#include "host/frame/host_frame.h"
#include "host/video/sdl_shim.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_render.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

int g_video_vsync = 1;
double g_guest_frame_period_ms = kNtscFramePeriodMs;
double g_frame_period_ms = kNtscFramePeriodMs;
double g_host_refresh_hz = 0;
double g_host_refresh_max_hz = 0;
int g_host_refresh_display_idx = -2;
uint64_t g_host_refresh_last_probe_ms = 0;
int g_video_timing_generation_seen = 0;
uint8_t g_mod_native_vblank_rate = 0;
int g_netplay_vsync_forced_off = 0;
int g_frame_interpolation = 0;
int g_frame_interpolation_fps = 0;
double g_fast_forward_preference = 4;
uint64_t s_frame_pacer = 0;
int g_gl_active = 0;
int g_vk_active = 0;

namespace {

PresentCadenceEnv s_env;
uint64_t (*s_clock)() = nullptr;

uint64_t now_ms() { return s_clock ? s_clock() : SDL_GetTicks64(); }

double positive_switch(PsxSwitchId id) {
    const char* v = psx_switch(id);
    if (!v || !*v) return 0;
    const double d = std::atof(v);
    return d > 0 && std::isfinite(d) ? d : 0;
}

double round_tenth(double x) { return std::floor(x * 10.0 + 0.5) / 10.0; }

double guest_rate() { return g_guest_frame_period_ms > 0 ? 1000.0 / g_guest_frame_period_ms : 0; }

// The panel is within 2 % of the guest's rate.
bool panel_matches_guest() {
    const double guest = guest_rate();
    return g_host_refresh_hz > 0 && g_guest_frame_period_ms > 0 && std::fabs(g_host_refresh_hz - guest) <= 0.02 * guest;
}

void out(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace

void present_cadence_read_env() {
    s_env = PresentCadenceEnv{};
    const char* trust = psx_switch(PSX_SW_TRUST_DRIVER_VSYNC);
    s_env.trust_driver_vsync = trust && *trust && trust[0] != '0';
    s_env.host_refresh_hz = positive_switch(PSX_SW_HOST_REFRESH_HZ);
    s_env.host_refresh_max_hz = positive_switch(PSX_SW_HOST_REFRESH_MAX_HZ);
    const char* ff = psx_switch(PSX_SW_FAST_FORWARD_SPEED);
    if (ff && *ff) {
        if (std::strcmp(ff, "max") == 0 || std::strcmp(ff, "MAX") == 0 || std::strcmp(ff, "0") == 0) {
            s_env.fast_forward_set = true;
            s_env.fast_forward = -1;
        } else {
            // A plain decimal number only: strtod alone would also take
            // hexadecimal, "inf" and leading blanks.
            const bool decimal = std::strspn(ff, "0123456789.+-eE") == std::strlen(ff);
            char* end = nullptr;
            errno = 0;
            const double x = std::strtod(ff, &end);
            if (decimal && end != ff && *end == '\0' && errno == 0 && std::isfinite(x) && x >= 1 && x <= 16) {
                s_env.fast_forward_set = true;
                s_env.fast_forward = round_tenth(x);
            }
        }
    }
}

const PresentCadenceEnv& present_cadence_env() { return s_env; }

void sync_guest_cadence_to_video_standard() {
    const int generation = psx_video_timing_generation();
    if (generation == g_video_timing_generation_seen) return;
    g_video_timing_generation_seen = generation;
    if (g_mod_native_vblank_rate) return;
    const bool pal = psx_video_timing_is_pal() != 0;
    const double rate = pal ? 50.0 : 59.94;
    const double period = pal ? 20.0 : kNtscFramePeriodMs;
    if (period == g_guest_frame_period_ms) return;
    g_guest_frame_period_ms = period;
    g_frame_period_ms = period;
    std::printf("tamarind: guest video standard %s: pacing %.2f Hz\n", pal ? "PAL" : "NTSC", rate);
    std::fflush(stdout);
    if (sdl_window) {
        refresh_host_display_cadence(1, 1);
        log_present_cadence();
    }
    if (g_frame_interpolation && g_gl_active) {
        gl_renderer_set_interpolation(g_frame_interpolation, g_host_refresh_hz, g_frame_interpolation_fps,
                                      1000.0 / g_frame_period_ms);
    }
}

void refresh_host_display_cadence(int force, int reprobe) {
    const int display = Tamarind::sdl3::GetDisplayForWindow(sdl_window);
    const uint64_t now = now_ms();
    if (!reprobe && display == g_host_refresh_display_idx && g_host_refresh_last_probe_ms != 0 &&
        now - g_host_refresh_last_probe_ms < 1000) {
        return;
    }
    g_host_refresh_last_probe_ms = now != 0 ? now : 1;
    double rate = 0, max_rate = 0;
    SDL_DisplayMode mode{};
    if (Tamarind::sdl3::GetCurrentDisplayMode(display, &mode)) {
        rate = mode.refresh_rate;
        max_rate = rate;
        const int n = Tamarind::sdl3::GetNumFullscreenDisplayModes(display);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m{};
            if (Tamarind::sdl3::GetFullscreenDisplayMode(display, i, &m) && m.w == mode.w && m.h == mode.h &&
                m.refresh_rate > max_rate) {
                max_rate = m.refresh_rate;
            }
        }
    }
    if (s_env.host_refresh_hz > 0) rate = s_env.host_refresh_hz;
    if (s_env.host_refresh_max_hz > 0) max_rate = s_env.host_refresh_max_hz;
    g_host_refresh_max_hz = rate > max_rate ? rate : max_rate;
    const bool display_changed = display != g_host_refresh_display_idx;
    const bool moved = std::fabs(rate - g_host_refresh_hz) > 0.05;
    if ((force & 1) || display_changed) {
        g_host_refresh_display_idx = display;
        g_host_refresh_hz = rate;
        if (display_changed || moved) gl_renderer_invalidate_display_rate();
    } else if (!moved) {
        return;
    } else {
        g_host_refresh_hz = rate;
        gl_renderer_invalidate_display_rate();
    }
    g_frame_period_ms = g_guest_frame_period_ms;
    if (panel_matches_guest()) {
        g_frame_period_ms = 1000.0 / g_host_refresh_hz;
        std::printf("tamarind: sync-to-host-refresh: pacing to %.1f Hz panel (%.4f ms/frame)\n", g_host_refresh_hz,
                    g_frame_period_ms);
    } else if (g_host_refresh_hz > 0) {
        std::printf("tamarind: host panel %.1f Hz does not match guest cadence; keeping %.2f Hz pacing\n",
                    g_host_refresh_hz, guest_rate());
    } else {
        std::printf("tamarind: host refresh unknown; keeping %.2f Hz pacing\n", guest_rate());
    }
    std::fflush(stdout);
    apply_present_cadence();
}

int host_driver_vsync_unreliable() {
    if (s_env.trust_driver_vsync) return 0;
    return g_video_renderer == 1 && g_gl_active && psx_window_fullscreen_mode() != 2 &&
                   gl_renderer_render_thread_active() && gl_renderer_vendor_is_nvidia()
               ? 1
               : 0;
}

int present_effective_swap_interval() {
    if (psx_capture_requested() || g_netplay_vsync_forced_off) return 0;
    if (psx_netplay_active() || g_frame_interpolation) return 0;
    if (psx_present_vsync_disabled()) return 0;
    if (host_driver_vsync_unreliable()) return 0;
    if (g_frame_period_ms <= 0) return 0;
    if (g_video_vsync != 1 && g_video_vsync != -1) return 0;
    if (!(g_host_refresh_hz > 0 && g_host_refresh_hz >= 0.98 * (1000.0 / g_frame_period_ms))) return 0;
    return g_video_vsync;
}

void apply_present_cadence() {
    const int interval = present_effective_swap_interval();
    if (g_gl_active) gl_renderer_set_swap_interval(interval);
    if (g_vk_active) vk_renderer_set_present_mode(interval);
    if (sdl_renderer) Tamarind::sdl3::SetRenderVSync(sdl_renderer, interval);
    latency_ring_set_present_mode(interval);
}

int present_should_wall_pace() {
    if (psx_capture_requested()) return 0;
    if (g_frame_interpolation && g_gl_active && gl_renderer_interpolation_owns_cadence()) return 0;
    return g_frame_period_ms > 0 ? 1 : 0;
}

int psx_present_vsync_owns_cadence() {
    return g_video_vsync != 0 && g_video_vsync != 2 && !psx_present_vsync_disabled() &&
                   !host_driver_vsync_unreliable() && g_frame_period_ms > 0 && !g_frame_interpolation &&
                   !g_netplay_vsync_forced_off && !psx_netplay_active() && panel_matches_guest()
               ? 1
               : 0;
}

void log_present_cadence() {
    char line[192];
    if (psx_present_vsync_owns_cadence()) {
        std::snprintf(line, sizeof line,
                      "tamarind: present cadence: driver vsync (%.1f Hz panel; wall-clock cap %.4f ms/frame)\n",
                      g_host_refresh_hz, g_frame_period_ms);
    } else if (g_frame_period_ms > 0 && g_video_vsync != 0 && !g_frame_interpolation && !g_netplay_vsync_forced_off) {
        if (host_driver_vsync_unreliable()) {
            std::snprintf(line, sizeof line,
                          "tamarind: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off (%s)\n",
                          g_frame_period_ms, "Windows GL, NVIDIA render thread: DWM composes");
        } else if (present_effective_swap_interval() != 0) {
            std::snprintf(line, sizeof line,
                          "tamarind: present cadence: wall-clock pacer (%.4f ms/frame); synchronized swaps on %.0f "
                          "Hz panel\n",
                          g_frame_period_ms, g_host_refresh_hz);
        } else if (g_host_refresh_hz > 0) {
            std::snprintf(line, sizeof line,
                          "tamarind: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off on %.0f Hz "
                          "panel\n",
                          g_frame_period_ms, g_host_refresh_hz);
        } else {
            std::snprintf(line, sizeof line,
                          "tamarind: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off (host "
                          "refresh unknown)\n",
                          g_frame_period_ms);
        }
    } else if (g_frame_period_ms > 0) {
        std::snprintf(line, sizeof line, "tamarind: present cadence: wall-clock pacer (%.4f ms/frame)\n",
                      g_frame_period_ms);
    } else {
        std::snprintf(line, sizeof line, "tamarind: present cadence: uncapped (no pacer, no vsync)\n");
    }
    out(line);
}

double psx_fast_forward_preference(double x) {
    if (!std::isfinite(x)) return 4;
    if (x < 1) return 1;
    if (x > 5) return 5;
    return round_tenth(x);
}

double manual_fast_forward_multiplier() {
    if (s_env.fast_forward_set) return s_env.fast_forward;
    return psx_fast_forward_preference(g_fast_forward_preference);
}

void present_cadence_reset() {
    g_video_vsync = 1;
    g_guest_frame_period_ms = g_frame_period_ms = kNtscFramePeriodMs;
    g_host_refresh_hz = g_host_refresh_max_hz = 0;
    g_host_refresh_display_idx = -2;
    g_host_refresh_last_probe_ms = 0;
    g_video_timing_generation_seen = 0;
    g_mod_native_vblank_rate = 0;
    g_netplay_vsync_forced_off = 0;
    g_frame_interpolation = g_frame_interpolation_fps = 0;
    g_fast_forward_preference = 4;
    s_frame_pacer = 0;
    g_gl_active = g_vk_active = 0;
    s_env = PresentCadenceEnv{};
}

void present_cadence_set_clock_for_test(uint64_t (*now)()) { s_clock = now; }
