// Dynamic resolution control (host side).
#include "host/video/dynres.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codegen/codegen_services.h"
#include "config/runtime_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/video/sdl_shim.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "platform/c_locale_number.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gl/render_thread.h"
#include "runtime/interp/fntrace.h"
#include "runtime/mdec/mdec.h"
#include "state/host_frame_state.h"

namespace {

struct LedgerSnapshot {
    uint64_t v[6] = {};
};

struct DynresState {
    uint8_t enabled = 0;
    DynresController main{};
    DynresController rt{};
    uint8_t render_thread_mode = 0;
    uint64_t prev_counter = 0;
    LedgerSnapshot prev_ledger;
    uint64_t prev_pacing = 0;
    GlRenderThreadCosts prev_costs{};
    uint64_t prev_producer_waits = 0;
    uint64_t pacing_wait = 0;
    uint64_t step_stall = 0;
    int32_t win_w = 0, win_h = 0;
    uint8_t game_started = 0;
    double pending_load_hold = 0;
    const char* hold_text = "";
    uint8_t step_pending = 0;
    int32_t step_from = 0, step_to = 0;
    double step_ms = 0, step_interval_ms = 0;
    FILE* trace = nullptr;
    double start_s = 0;
    uint64_t trace_window_main = 0, trace_window_rt = 0;
    uint8_t rt_header_written = 0;
    double cpu_ms_acc = 0, gpu_ms_acc = 0;
    uint64_t cpu_frames = 0, gpu_frames = 0;
    double cpu_ms = 0, gpu_ms = 0;
};

DynresState g_dynres;

double counter_seconds(uint64_t c) {
    return static_cast<double>(c) / static_cast<double>(psx_host_counter_frequency());
}

LedgerSnapshot read_ledger() {
    LedgerSnapshot s;
    gl_renderer_host_ledger(&s.v[0], &s.v[1], &s.v[2], &s.v[3], &s.v[4], &s.v[5]);
    return s;
}

int renderer_level() {
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    return st.level;
}

bool dynres_wanted() { return g_video_dynres_env >= 0 ? g_video_dynres_env != 0 : g_runtime_settings.video_dynres != 0; }

int floor_level(int f, int display, int ref) {
    if (f <= -101 && f >= -132) return -100 - f;
    if (f == -1 || f == -2) return display > ref ? (display + ref - 1) / ref : 1;
    if (f > 1) return f > ref ? (f + ref - 1) / ref : 1;
    return 1;
}

void trace_line(const char* text) {
    if (!g_dynres.trace) return;
    std::fputs(text, g_dynres.trace);
    std::fflush(g_dynres.trace);
}

double now_since_start(double now_s) { return now_s - g_dynres.start_s; }

const char* decision_text(const DynresController& c, double now_s) {
    return (c.last_reason && c.last_reason_t == now_s) ? c.last_reason : "";
}

void step_renderer(int level) {
    const int from = renderer_level();
    const uint64_t t0 = psx_host_counter();
    if (!gl_renderer_step_internal_scale_now(level)) return;
    const uint64_t ticks = psx_host_counter() - t0;
    const double cost = counter_seconds(ticks);
    dynres_note_step_cost(&g_dynres.main, cost);
    g_dynres.step_stall += ticks;
    g_dynres.step_pending = 1;
    g_dynres.step_from = from;
    g_dynres.step_to = level;
    g_dynres.step_ms = cost * 1000.0;
}

struct Reasons {
    const char* reason = "";
    double hold = 0;
    bool blocked = false;
    bool quick = false;
};

Reasons collect_reasons(double hold_before) {
    Reasons r;
    auto set = [&](const char* why, double hold, bool blocking) {
        r.reason = why;
        r.hold = hold;
        if (blocking) r.blocked = true;
    };
    const bool started = fntrace_is_game_started() != 0;
    if (!started) set("boot", 0, true);
    if (started && !g_dynres.game_started) set("game entry", 5.0, false);
    g_dynres.game_started = started ? 1 : 0;
    if (psx_presentation_fast_forward()) set("fast-forward", 1.0, true);
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.depth24 || info.disabled || mdec_recently_active(2)) set("FMV or no display", 1.0, true);
    if (autocompile_busy()) set("overlay compile", 1.0, true);
    const bool resim = psx_netplay_is_resimulating() != 0;
    if (resim) set("resim", 1.0, true);
    if (sdl_window) {
        int w = 0, h = 0;
        Tamarind::sdl3::GetWindowSizeInPixels(sdl_window, &w, &h);
        if (g_dynres.win_w != 0 && (w != g_dynres.win_w || h != g_dynres.win_h)) set("window resize", 1.0, false);
        if (w != g_dynres.win_w || h != g_dynres.win_h) {
            g_dynres.win_w = w;
            g_dynres.win_h = h;
        }
    }
    bool quick_load = false;
    if (g_dynres.pending_load_hold > 0) {
        const double hold = std::max(g_dynres.pending_load_hold, r.hold);
        quick_load = g_dynres.pending_load_hold > hold_before;
        set("savestate load", hold, false);
        g_dynres.pending_load_hold = 0;
    }
    r.quick = !r.blocked && (std::strcmp(r.reason, "game entry") == 0 || quick_load);
    return r;
}

}  // namespace

bool dynres_requested() { return dynres_wanted(); }

void dynres_setup() {
    if (g_dynres.trace) std::fclose(g_dynres.trace);
    g_dynres = DynresState{};
    // The renderer allocates for its ceiling when dynamic resolution is on.
    if (g_gl_active) gl_renderer_set_dynamic_resolution(dynres_wanted() ? 1 : 0);
    const int ceiling = g_gl_active ? gl_renderer_dynamic_resolution_ceiling() : 0;
    if (!g_gl_active || ceiling <= 1) {
        if (dynres_wanted() && g_gl_active) {
            std::printf("tamarind: dynamic resolution off: the internal scale is fixed here (1x, the high-resolution "
                        "window, or dual raster)\n");
            std::fflush(stdout);
        }
        return;
    }
    const int display = capped_display_lines(psx_sdl_display_pixel_height(nullptr));
    const int ref = g_video_ref_lines > 0 ? g_video_ref_lines : 240;
    const int code = effective_internal_resolution();
    int f = g_video_dynres_min_env != 0 ? g_video_dynres_min_env : g_runtime_settings.video_dynres_min;
    if (f == -1 && code != 0) f = code;
    const int floor = std::clamp(floor_level(f, display, ref), 1, ceiling);
    DynresParams pm{};
    DynrtParams pr{};
    dynres_default_params(&pm);
    dynrt_default_params(&pr);
    dynres_init(&g_dynres.main, &pm, floor, ceiling, ceiling);
    dynrt_init(&g_dynres.rt, &pr, floor, ceiling, ceiling);
    g_dynres.enabled = ceiling > floor ? 1 : 0;
    if (const char* v = psx_switch(PSX_SW_DYNRES_FORCE); v && Tamarind::platform::c_locale_atoi(v) > 0) {
        const int n = Tamarind::platform::c_locale_atoi(v);
        g_dynres.enabled = 1;
        dynres_force(&g_dynres.main, n);
        dynrt_force(&g_dynres.rt, n);
        gl_renderer_step_internal_scale_now(g_dynres.main.level);
    }
    if (const char* path = psx_switch(PSX_SW_DYNRES_TRACE); path && *path) {
        g_dynres.trace = std::fopen(path, "w");
        trace_line("t_s,level,load,late,vblank_hz,decision\n");
    }
    g_dynres.start_s = counter_seconds(psx_host_counter());
    std::printf("tamarind: dynamic resolution %s: %dx..%dx (%d..%d lines)\n",
                g_dynres.enabled ? "on" : "inert (floor = ceiling)", floor, ceiling, floor * ref, ceiling * ref);
    std::fflush(stdout);
}

void dynres_tick() {
    if (!g_dynres.enabled || !g_gl_active) return;
    const uint64_t now = psx_host_counter();
    const LedgerSnapshot ledger = read_ledger();
    if (g_dynres.prev_counter == 0) {
        g_dynres.prev_counter = now;
        g_dynres.prev_pacing = g_dynres.pacing_wait;
        g_dynres.prev_ledger = ledger;
        return;
    }
    const double elapsed = counter_seconds(now - g_dynres.prev_counter);
    const double period = g_frame_period_ms / 1000.0;
    const double wait = counter_seconds(g_dynres.pacing_wait - g_dynres.prev_pacing);
    double swap = counter_seconds(ledger.v[3] - g_dynres.prev_ledger.v[3]);
    const double lateness = g_dynres.main.params.late_factor > 0 ? g_dynres.main.params.late_factor : 1.1;
    if (elapsed > period * lateness) swap = 0;
    const double step = counter_seconds(g_dynres.step_stall);
    const double busy = elapsed - wait - swap - step;
    const double now_s = counter_seconds(now);
    g_dynres.prev_counter = now;
    g_dynres.prev_pacing = g_dynres.pacing_wait;
    g_dynres.prev_ledger = ledger;
    g_dynres.step_stall = 0;
    char line[256];
    if (g_dynres.step_pending) {
        g_dynres.step_pending = 0;
        g_dynres.step_interval_ms = elapsed * 1000.0;
        std::snprintf(line, sizeof line, "%.3f,%d,,,,step %d->%d %.2f ms interval %.2f ms\n", now_since_start(now_s),
                      g_dynres.step_to, g_dynres.step_from, g_dynres.step_to, g_dynres.step_ms,
                      g_dynres.step_interval_ms);
        trace_line(line);
    }
    const double hold_before = std::max(g_dynres.main.hold_until, g_dynres.rt.hold_until) - now_s;
    Reasons r = collect_reasons(hold_before);
    const bool rt_active = gl_renderer_render_thread_active() != 0;
    if (!rt_active && g_dynres.render_thread_mode) {
        gl_renderer_render_thread_measure(0);
        const int forced = g_dynres.main.forced;
        dynres_init(&g_dynres.main, &g_dynres.main.params, g_dynres.main.floor, g_dynres.main.ceiling, renderer_level());
        if (forced > 0) dynres_force(&g_dynres.main, forced);
        dynres_hold(&g_dynres.main, now_s, std::max(r.hold, 1.0));
        g_dynres.hold_text = *r.reason ? r.reason : "render thread stopped";
        g_dynres.render_thread_mode = 0;
        r.hold = 0;
    } else if (rt_active && !g_dynres.render_thread_mode) {
        gl_renderer_render_thread_measure(1);
        const int forced = g_dynres.rt.forced;
        dynrt_init(&g_dynres.rt, &g_dynres.rt.rt_params, g_dynres.main.floor, g_dynres.main.ceiling, renderer_level());
        if (forced > 0) dynrt_force(&g_dynres.rt, forced);
        gl_renderer_render_thread_costs(&g_dynres.prev_costs);
        RtStats st{};
        rt_get_stats(&st);
        g_dynres.prev_producer_waits = st.frame_throttle_wait_ns + st.room_wait_ns;
        r.hold = std::max(r.hold, r.quick ? 0.5 : 1.0);
        if (!*r.reason) r.reason = "render thread started";
        g_dynres.render_thread_mode = 1;
    }
    if (!g_dynres.render_thread_mode) {
        if (r.hold > 0) {
            dynres_hold(&g_dynres.main, now_s, r.hold);
            g_dynres.hold_text = r.reason;
        } else if (now_s >= g_dynres.main.hold_until) {
            g_dynres.hold_text = "";
        }
        const DynresSample sample{period, elapsed, busy, r.blocked ? 1 : 0};
        const int level = dynres_sample(&g_dynres.main, now_s, &sample);
        if (g_dynres.trace && g_dynres.main.windows != g_dynres.trace_window_main) {
            g_dynres.trace_window_main = g_dynres.main.windows;
            std::snprintf(line, sizeof line, "%.3f,%d,%.3f,%d,%.2f,%s\n", now_since_start(now_s), level,
                          g_dynres.main.load, g_dynres.main.late, g_dynres.main.vblank_hz,
                          decision_text(g_dynres.main, now_s));
            trace_line(line);
        }
        dynres_apply_level(level);
        return;
    }
    if (r.quick && r.hold > 0.5) r.hold = 0.5;
    if (!std::strcmp(r.reason, "savestate load") || !std::strcmp(r.reason, "game entry") ||
        !std::strcmp(r.reason, "window resize")) {
        dynrt_arm_descent(&g_dynres.rt);
    }
    if (r.hold > 0) {
        dynrt_hold(&g_dynres.rt, now_s, r.hold);
        g_dynres.hold_text = r.reason;
    } else if (now_s >= g_dynres.rt.hold_until) {
        g_dynres.hold_text = "";
    }
    GlRenderThreadCosts costs{};
    gl_renderer_render_thread_costs(&costs);
    RtStats st{};
    rt_get_stats(&st);
    const uint64_t waits_ns = st.frame_throttle_wait_ns + st.room_wait_ns;
    const uint64_t frames = costs.frames_measured - g_dynres.prev_costs.frames_measured;
    const double render = static_cast<double>(costs.render_ns - g_dynres.prev_costs.render_ns) * 1e-9;
    const double waits = static_cast<double>(waits_ns - g_dynres.prev_producer_waits) * 1e-9;
    g_dynres.cpu_ms_acc += static_cast<double>(costs.cpu_ns - g_dynres.prev_costs.cpu_ns) * 1e-6;
    g_dynres.gpu_ms_acc += static_cast<double>(costs.gpu_ns - g_dynres.prev_costs.gpu_ns) * 1e-6;
    g_dynres.cpu_frames += frames;
    g_dynres.gpu_frames += costs.gpu_frames - g_dynres.prev_costs.gpu_frames;
    g_dynres.prev_costs = costs;
    g_dynres.prev_producer_waits = waits_ns;
    const DynrtSample sample{period, elapsed, static_cast<int>(frames), render, waits, r.blocked ? 1 : 0, 0.0};
    const int level = dynrt_sample(&g_dynres.rt, now_s, &sample);
    if (g_dynres.rt.windows != g_dynres.trace_window_rt) {
        g_dynres.trace_window_rt = g_dynres.rt.windows;
        g_dynres.cpu_ms = g_dynres.cpu_frames ? g_dynres.cpu_ms_acc / static_cast<double>(g_dynres.cpu_frames) : 0;
        g_dynres.gpu_ms = g_dynres.gpu_frames ? g_dynres.gpu_ms_acc / static_cast<double>(g_dynres.gpu_frames) : 0;
        g_dynres.cpu_ms_acc = g_dynres.gpu_ms_acc = 0;
        g_dynres.cpu_frames = g_dynres.gpu_frames = 0;
        if (g_dynres.trace) {
            if (!g_dynres.rt_header_written) {
                g_dynres.rt_header_written = 1;
                trace_line("# render thread: t_s,level,load,bp_share,guest_hz,cpu_ms,gpu_ms,guest_bound,decision\n");
            }
            std::snprintf(line, sizeof line, "%.3f,%d,%.3f,%.3f,%.2f,%.2f,%.2f,%d,%s\n", now_since_start(now_s), level,
                          g_dynres.rt.load, g_dynres.rt.bp_share, g_dynres.rt.guest_hz, g_dynres.cpu_ms,
                          g_dynres.gpu_ms, g_dynres.rt.guest_bound, decision_text(g_dynres.rt, now_s));
            trace_line(line);
        }
    }
    dynres_apply_level(level);
}

void dynres_apply_level(int level) {
    if (renderer_level() == level) return;
    step_renderer(level);
}

void psx_dynres_summary(int* enabled, int* level, int* floor, int* ceiling) {
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    if (enabled) *enabled = g_dynres.enabled;
    if (level) *level = st.level;
    if (floor) *floor = g_dynres.enabled ? g_dynres.main.floor : 0;
    if (ceiling) *ceiling = st.ceiling;
}

double dynres_load() { return g_dynres.main.load; }

int psx_dynres_force(int level) {
    if (!g_dynres.enabled) return -1;
    const int result =
        g_dynres.render_thread_mode ? dynrt_force(&g_dynres.rt, level) : dynres_force(&g_dynres.main, level);
    if (result != renderer_level()) step_renderer(result);
    return result;
}

void psx_dynres_status_json(char* buf, int size) {
    if (!buf || size <= 0) return;
    const double now_s = counter_seconds(psx_host_counter());
    const bool rt = g_dynres.render_thread_mode != 0;
    const DynresController& c = rt ? g_dynres.rt : g_dynres.main;
    char up[256] = "";
    size_t used = 0;
    for (int l = c.floor; g_dynres.enabled && l <= c.ceiling && used <= 231; ++l) {
        const double s = rt ? dynrt_up_blocked_s(&c, l, now_s) : dynres_up_blocked_s(&c, l, now_s);
        if (s <= 0) continue;
        const int n = std::snprintf(up + used, sizeof up - used, "%s\"%d\":%.1f", used ? "," : "", l, s);
        if (n < 0 || static_cast<size_t>(n) >= sizeof up - used) break;
        used += static_cast<size_t>(n);
    }
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    const int requested = g_video_dynres_env >= 0 ? g_video_dynres_env : g_runtime_settings.video_dynres;
    const double hold_s = std::max(0.0, c.hold_until - now_s);
    const double down_blocked = std::max(0.0, c.down_blocked_until - now_s);
    const char* last = c.last_reason ? c.last_reason : "";
    using ull = unsigned long long;
    if (rt) {
        GlRenderThreadCosts costs{};
        gl_renderer_render_thread_costs(&costs);
        std::snprintf(
            buf, static_cast<size_t>(size),
            "\"mode\":\"render_thread\",\"enabled\":%d,\"requested\":%d,\"ceiling\":%d,\"floor\":%d,\"level\":%d,"
            "\"internal_lines\":%d,\"forced\":%d,\"load\":%.3f,\"budget\":%.3f,\"bp_share\":%.3f,\"guest_hz\":%.2f,"
            "\"cpu_ms\":%.3f,\"gpu_ms\":%.3f,\"guest_bound\":%d,\"over\":%d,\"scaled_share\":%.3f,\"hold\":\"%s\","
            "\"hold_s\":%.2f,\"last_reason\":\"%s\",\"downs\":%llu,\"ups\":%llu,\"undos\":%llu,\"relapses\":%llu,"
            "\"windows\":%llu,\"held_windows\":%llu,\"guest_bound_windows\":%llu,\"thin_windows\":%llu,\"steps\":%llu,"
            "\"last_from\":%d,\"last_to\":%d,\"last_ms\":%.3f,\"frames_measured\":%llu,\"gpu_frames\":%llu,"
            "\"frames_dropped\":%llu,\"down_blocked_s\":%.1f,\"up_blocked\":{%s},\"fast_downs\":%llu,"
            "\"descent_armed\":%d",
            g_dynres.enabled, requested, st.ceiling, c.floor, st.level, g_video_ref_lines * st.level, c.forced, c.load,
            1.0 - c.rt_params.budget_margin, c.bp_share, c.guest_hz, g_dynres.cpu_ms, g_dynres.gpu_ms, c.guest_bound,
            c.over, c.scaled_share, g_dynres.hold_text, hold_s, last, ull(c.downs), ull(c.ups), ull(c.undos),
            ull(c.relapses), ull(c.windows), ull(c.held_windows), ull(c.guest_bound_windows), ull(c.thin_windows),
            ull(st.steps), st.last_from, st.last_to, st.last_ms, ull(costs.frames_measured), ull(costs.gpu_frames),
            ull(costs.frames_dropped), down_blocked, up, ull(c.fast_downs), c.descent_armed);
        return;
    }
    std::snprintf(
        buf, static_cast<size_t>(size),
        "\"enabled\":%d,\"requested\":%d,\"ceiling\":%d,\"floor\":%d,\"level\":%d,\"internal_lines\":%d,"
        "\"forced\":%d,\"load\":%.3f,\"late\":%d,\"vblank_hz\":%.2f,\"scaled_share\":%.3f,\"hold\":\"%s\","
        "\"hold_s\":%.2f,\"last_reason\":\"%s\",\"downs\":%llu,\"ups\":%llu,\"undos\":%llu,\"relapses\":%llu,"
        "\"windows\":%llu,\"held_windows\":%llu,\"steps\":%llu,\"deferred\":%llu,\"last_from\":%d,\"last_to\":%d,"
        "\"last_ms\":%.3f,\"last_interval_ms\":%.3f,\"last_prep_ms\":%.3f,\"last_seed_ms\":%.3f,"
        "\"last_rects_ms\":%.3f,\"last_wide_ms\":%.3f,\"hr_reallocs\":%llu,\"wide_reallocs\":%llu,"
        "\"step_cost_ms\":%.3f,\"down_blocked_s\":%.1f,\"up_blocked\":{%s}",
        g_dynres.enabled, requested, st.ceiling, g_dynres.enabled ? c.floor : 0, st.level, g_video_ref_lines * st.level,
        c.forced, c.load, c.late, c.vblank_hz, c.scaled_share, g_dynres.hold_text, hold_s, last, ull(c.downs),
        ull(c.ups), ull(c.undos), ull(c.relapses), ull(c.windows), ull(c.held_windows), ull(st.steps),
        ull(st.deferred), st.last_from, st.last_to, st.last_ms, g_dynres.step_interval_ms, st.last_prep_ms,
        st.last_seed_ms, st.last_rects_ms, st.last_wide_ms, ull(st.hr_reallocs), ull(st.wide_reallocs),
        1000.0 * c.step_cost_s, down_blocked, up);
}

bool dynres_enabled() { return g_dynres.enabled != 0; }
void dynres_set_enabled(bool on) { g_dynres.enabled = on ? 1 : 0; }
void dynres_add_pacing_wait(uint64_t ticks) { g_dynres.pacing_wait += ticks; }
uint64_t dynres_pacing_wait_ticks() { return g_dynres.pacing_wait; }
void dynres_request_load_hold(double seconds) { g_dynres.pending_load_hold = seconds; }
const char* dynres_hold_text() { return g_dynres.hold_text; }
