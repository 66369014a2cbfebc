#include "host/frame/frame_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codegen/autocapture.h"
#include "codegen/overlay_capture.h"
#include "debug/crash_trace.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/startup/teardown.h"
#include "host/video/dynres.h"
#include "platform/c_locale_number.h"
#include "platform/signals.h"
#include "platform/thread_sampler.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gl/openxr_stats.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gl/render_thread.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu_shadow.h"

namespace {

struct FrameReport {
    int interval_ms = -1;  // not read yet
    uint64_t first_ms = 0, first_frames = 0, last_ms = 0, last_frames = 0, last_pc = 0, last_wait = 0, last_q_ns = 0, last_busy_ns = 0;
    uint64_t last_gen = 0, last_real = 0;
};
FrameReport s_report;

uint64_t render_thread_wait_ns(const RtStats& rt) {
    return rt.frame_throttle_wait_ns + rt.room_wait_ns + rt.acquire_wait_ns;
}

}  // namespace

uint64_t g_frame_report_wait_ticks = 0;

void frame_report_tick() {
    FrameReport& r = s_report;
    if (r.interval_ms < 0) {
        const char* v = psx_switch(PSX_SW_FRAME_REPORT_MS);
        const int ms = v ? Tamarind::platform::c_locale_atoi(v) : 0;
        r.interval_ms = ms > 0 ? ms : 0;
        r.first_ms = r.last_ms = psx_host_mono_ms();
        r.first_frames = r.last_frames = s_frame_count;
        r.last_pc = psx_host_counter();
        r.last_wait = g_frame_report_wait_ticks;
        gl_renderer_frame_gen_counts(&r.last_gen, &r.last_real);
        if (r.interval_ms) std::printf("tamarind: frame report every %d ms\n", r.interval_ms);
    }
    if (r.interval_ms <= 0) return;
    const uint64_t now_ms = psx_host_mono_ms();
    if (now_ms - r.last_ms < static_cast<uint64_t>(r.interval_ms)) return;
    const uint64_t pc = psx_host_counter();
    const double frequency = static_cast<double>(psx_host_counter_frequency());
    const double w = static_cast<double>(pc - r.last_pc) / frequency;
    RtStats rt{};
    rt_get_stats(&rt);
    const uint64_t q = render_thread_wait_ns(rt);
    uint64_t gen = 0, real = 0;
    gl_renderer_frame_gen_counts(&gen, &real);
    double emu_busy = 0, render_busy = 0, gen_fps = 0, real_fps = 0;
    if (w > 0) {
        gen_fps = static_cast<double>(gen - r.last_gen) / w;
        real_fps = static_cast<double>(real - r.last_real) / w;
        const double idle =
            static_cast<double>(g_frame_report_wait_ticks - r.last_wait) / frequency + static_cast<double>(q - r.last_q_ns) * 1e-9;
        emu_busy = (1 - idle / w) * 100;
        if (rt.running) render_busy = static_cast<double>(rt.render_busy_ns - r.last_busy_ns) * 100 * 1e-9 / w;
    }
    GlDynresStats dynres{};
    gl_renderer_dynres_stats(&dynres);
    const double since_last = static_cast<double>(now_ms - r.last_ms) / 1000.0;
    const double since_first = static_cast<double>(now_ms - r.first_ms) / 1000.0;
    const double fps = static_cast<double>(s_frame_count - r.last_frames) / since_last;
    const double avg_fps = since_first > 0 ? static_cast<double>(s_frame_count - r.first_frames) / since_first : 0;
    std::printf("tamarind: frames=%llu elapsed_ms=%llu fps=%.1f avg_fps=%.1f emu_busy=%.1f%% render_busy=%.1f%% "
                "dynres=%d load=%.2f gen_fps=%.1f real_fps=%.1f\n",
                static_cast<unsigned long long>(s_frame_count), static_cast<unsigned long long>(now_ms - r.first_ms),
                fps, avg_fps, emu_busy, render_busy, dynres.level, dynres_load(), gen_fps, real_fps);
    std::fflush(stdout);
    r.last_ms = now_ms;
    r.last_frames = s_frame_count;
    r.last_pc = pc;
    r.last_wait = g_frame_report_wait_ticks;
    r.last_q_ns = q;
    r.last_busy_ns = rt.render_busy_ns;
    r.last_gen = gen;
    r.last_real = real;
}

void frame_report_reset() {
    s_report = FrameReport{};
    g_frame_report_wait_ticks = 0;
}

// ---- Runtime performance diagnostics ----

RuntimePerf g_runtime_perf;

namespace {

using ull = unsigned long long;

struct CadenceBase {
    bool taken = false;
    RuntimePerfSnapshot snap;
    uint64_t gl[6] = {};
    uint64_t load_total_us = 0;
    uint64_t underruns = 0, overflows = 0;
    uint64_t spu_frames = 0;  // the mixer's output tap
};
CadenceBase s_cadence;

bool parse_u64_whole(const char* text, size_t len, uint64_t* out) {
    if (len == 0 || len > 20) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < len; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        const uint64_t d = static_cast<uint64_t>(text[i] - '0');
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

double ticks_ms(uint64_t ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(g_runtime_perf.frequency);
}

void write_bench_line(const RuntimePerfSnapshot& a, const RuntimePerfSnapshot& b) {
    const RuntimePerf& p = g_runtime_perf;
    std::printf("[BENCH] window=%llu:%llu frames=%llu wall_ms=%.3f guest_work_ms=%.3f pacer_ms=%.3f canonical_ms=%.3f "
                "sim_ms=%.3f autocapture_main_ms=%.3f provider_poll_ms=%.3f dirty_insns=+%llu dirty_dispatches=+%llu "
                "overlay_native=+%llu overlay_interp=+%llu overlay_loads=+%u overlay_invalidations=+%u "
                "overlay_unregistered=+%u overlay_stale=+%llu overlay_revalidations=+%u capture_triggers=+%u "
                "capture_overlays=+%d capture_last_dispatch_delta=%llu\n",
                ull(p.bench_start), ull(p.bench_end), ull(b.frames - a.frames), ticks_ms(b.now - a.now),
                ticks_ms(b.guest - a.guest), ticks_ms(b.pacer - a.pacer), ticks_ms(b.present - a.present),
                ticks_ms(b.guest - a.guest), ticks_ms(b.autocapture - a.autocapture),
                ticks_ms(b.provider - a.provider), ull(b.dirty_insns - a.dirty_insns),
                ull(b.dirty_dispatches - a.dirty_dispatches), ull(b.overlay_native - a.overlay_native),
                ull(b.overlay_interp - a.overlay_interp), b.overlay_loads - a.overlay_loads,
                b.overlay_invalidations - a.overlay_invalidations, b.overlay_unregistered - a.overlay_unregistered,
                ull(b.overlay_stale - a.overlay_stale), b.overlay_revalidations - a.overlay_revalidations,
                b.capture_triggers - a.capture_triggers, b.capture_overlays - a.capture_overlays,
                ull(b.capture_last_dispatch_delta));
    std::fflush(stdout);
}

// Each thread's processor time at the window's start, for its share of the
// window's frames.
constexpr int kBenchThreads = 256;
std::vector<Tamarind::platform::ThreadCpuTime> s_bench_threads;

// The thread that runs the frames (the guest's) is marked: other threads
// may carry the same name.
void write_bench_thread_lines(const std::vector<Tamarind::platform::ThreadCpuTime>& start) {
    std::vector<Tamarind::platform::ThreadCpuTime> now(kBenchThreads);
    now.resize(static_cast<size_t>(Tamarind::platform::process_thread_times(now.data(), kBenchThreads)));
    const uint32_t self = Tamarind::platform::current_thread_id();
    for (const Tamarind::platform::ThreadCpuTime& t : now) {
        uint64_t before = 0;
        for (const Tamarind::platform::ThreadCpuTime& s : start) {
            if (s.tid == t.tid) before = s.on_cpu_ns;
        }
        std::printf("[BENCH_THREAD] cpu_ms=%.3f%s name=%s\n", static_cast<double>(t.on_cpu_ns - before) / 1e6,
                    t.tid == self ? " frame_thread=1" : "", t.name);
    }
    std::fflush(stdout);
}

void bench_window_tick(uint64_t now) {
    RuntimePerf& p = g_runtime_perf;
    if (!p.bench_configured || p.bench_done) return;
    if (s_frame_count == p.bench_start) {
        runtime_perf_snapshot(&p.bench_base, now);
        s_bench_threads.resize(kBenchThreads);
        s_bench_threads.resize(
            static_cast<size_t>(Tamarind::platform::process_thread_times(s_bench_threads.data(), kBenchThreads)));
        p.bench_started = 1;
    } else if (s_frame_count == p.bench_end && p.bench_started) {
        RuntimePerfSnapshot end;
        runtime_perf_snapshot(&end, now);
        write_bench_line(p.bench_base, end);
        write_bench_thread_lines(s_bench_threads);
        p.bench_done = 1;
        const char* exit_switch = psx_switch(PSX_SW_BENCH_EXIT);
        if (exit_switch && std::strcmp(exit_switch, "1") == 0) {
            std::printf("[BENCH] self_exit=normal frame=%llu\n", ull(s_frame_count));
            std::fflush(stdout);
            psx_crash_trace_set_exit_origin("finite_guest_frame_complete");
            shutdown_runtime();
            std::exit(0);
        }
    }
}

}  // namespace

bool runtime_perf_parse_interval(const char* text, uint32_t* ms) {
    uint64_t v = 0;
    if (!text || !parse_u64_whole(text, std::strlen(text), &v)) return false;
    if (ms) *ms = static_cast<uint32_t>(v < 250 ? 250 : (v > 600000 ? 600000 : v));
    return true;
}

bool runtime_perf_parse_bench_window(const char* text, uint64_t* start, uint64_t* end) {
    if (!text) return false;
    const char* colon = std::strchr(text, ':');
    if (!colon || std::strchr(colon + 1, ':')) return false;
    uint64_t a = 0, b = 0;
    if (!parse_u64_whole(text, static_cast<size_t>(colon - text), &a) ||
        !parse_u64_whole(colon + 1, std::strlen(colon + 1), &b) || a < 1 || b <= a) {
        return false;
    }
    if (start) *start = a;
    if (end) *end = b;
    return true;
}

void runtime_perf_setup() {
    RuntimePerf& p = g_runtime_perf;
    if (p.initialised) return;
    p.initialised = 1;
    p.enabled = psx_switch_on(PSX_SW_RUNTIME_PERF_DIAG) ? 1 : 0;
    if (!p.enabled) return;
    p.frequency = psx_host_counter_frequency();
    if (p.frequency == 0) p.frequency = 1;
    if (const char* v = psx_switch(PSX_SW_RUNTIME_PERF_DIAG_MS)) {
        if (!runtime_perf_parse_interval(v, &p.interval_ms)) {
            std::fprintf(stderr, "tamarind: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='%s'\n", v);
        }
    }
    if (const char* v = psx_switch(PSX_SW_BENCH_WINDOW)) {
        if (runtime_perf_parse_bench_window(v, &p.bench_start, &p.bench_end)) {
            p.bench_configured = 1;
        } else {
            std::fprintf(stderr,
                         "tamarind: ignoring invalid PSX_BENCH_WINDOW='%s' (expected start:end, start >= 1, end > "
                         "start)\n",
                         v);
        }
    }
    std::printf("tamarind: runtime perf diagnostics enabled: interval=%u ms", p.interval_ms);
    if (p.bench_configured) std::printf(", bench=%llu:%llu", ull(p.bench_start), ull(p.bench_end));
    std::printf("\n");
    std::fflush(stdout);
}

void runtime_perf_snapshot(RuntimePerfSnapshot* out, uint64_t now) {
    if (!out) return;
    const RuntimePerf& p = g_runtime_perf;
    RuntimePerfSnapshot s;
    s.now = now;
    s.frames = s_frame_count;
    s.guest = p.guest_ticks;
    s.pacer = p.pacer_ticks;
    s.present = p.present_ticks;
    s.autocapture = p.autocapture_ticks;
    s.provider = p.provider_ticks;
    s.dirty_insns = g_dirty_ram_insns_run;
    s.dirty_dispatches = g_dirty_window_dispatches;
    int loaded = 0, loaded_again = 0;
    uint64_t invalidations = 0, unregistered = 0, revalidations = 0;
    uint32_t pc = 0, addr = 0, size = 0;
    overlay_loader_get_counters(&loaded, &invalidations, &unregistered, &s.overlay_native, &s.overlay_interp,
                                &s.overlay_stale, &pc, &addr, &size, &loaded_again, &revalidations);
    s.overlay_loads = static_cast<uint32_t>(loaded);
    s.overlay_invalidations = static_cast<uint32_t>(invalidations);
    s.overlay_unregistered = static_cast<uint32_t>(unregistered);
    s.overlay_revalidations = static_cast<uint32_t>(revalidations);
    overlay_loader_take_hot_native(&s.hot_owner, &s.hot_activations);
    overlay_loader_get_shadow_summary(&s.shadow_runs, &s.shadow_divergences, &s.first_divergence);
    overlay_autocapture_get_status(nullptr, &s.capture_triggers, &s.capture_last_dispatch_delta);
    s.capture_overlays = static_cast<int>(overlay_capture_count());
    *out = s;
}

uint64_t runtime_perf_section_begin() { return g_runtime_perf.enabled ? psx_host_counter() : 0; }

void runtime_perf_section_end(uint64_t start, uint64_t* accumulator) {
    if (!g_runtime_perf.enabled || !accumulator || start == 0) return;
    const uint64_t now = psx_host_counter();
    if (now >= start) *accumulator += now - start;
}

void runtime_perf_frame_begin() {
    runtime_perf_setup();
    RuntimePerf& p = g_runtime_perf;
    if (!p.enabled) return;
    const uint64_t now = psx_host_counter();
    if (p.frame_end && now >= p.frame_end) p.guest_ticks += now - p.frame_end;
    bench_window_tick(now);
}

void runtime_perf_frame_end() {
    if (g_runtime_perf.enabled) g_runtime_perf.frame_end = psx_host_counter();
}

void runtime_perf_diag_tick() {
    const RuntimePerf& p = g_runtime_perf;
    if (!p.enabled) return;
    const uint64_t now = psx_host_counter();
    CadenceBase& b = s_cadence;
    if (b.taken && now - b.snap.now < static_cast<uint64_t>(p.interval_ms) * p.frequency / 1000) return;
    CadenceBase n;
    n.taken = true;
    runtime_perf_snapshot(&n.snap, now);
    gl_renderer_runtime_diag(n.gl);
    uint64_t max_us = 0, last_us = 0;
    overlay_loader_get_load_timing(&n.load_total_us, &max_us, &last_us);
    n.spu_frames = audio_trace_tap_total(AUDIO_TAP_SPU_OUT);
    double fill_ms = 0, target_ms = 0, adjust = 0;
    int legacy = 0, host_rate = 0;
    psx_audio_out_stats(&fill_ms, &target_ms, &n.underruns, &n.overflows, &adjust, &legacy, &host_rate);
    if (b.taken) {
        const RuntimePerfSnapshot& a = b.snap;
        const RuntimePerfSnapshot& c = n.snap;
        const double s = static_cast<double>(c.now - a.now) / static_cast<double>(p.frequency);
        auto rate = [s](double v) { return s > 0 ? v / s : 0.0; };
        auto ms_per_s = [&](uint64_t ticks) { return rate(ticks_ms(ticks)); };
        const double gl_tick_ms = 1000.0 / static_cast<double>(gl_renderer_perf_frequency() ? gl_renderer_perf_frequency() : 1);
        std::printf(
            "tamarind: runtime cadence: guest=%.2f Hz, spu=%.1f Hz, audio_fill=%.1f ms, underruns=+%llu, "
            "overflows=+%llu, corr=%+.5f; GL upload=%.1f calls/s %.1f rect/s %.2f Mpix/s, cpu=%.1f tex=%.1f "
            "draw=%.1f ms/s; work guest=%.1f pacer=%.1f canonical=%.1f sim=%.1f autocapture=%.1f provider_poll=%.1f "
            "ms/s, dirty=%.0f insn/s %.0f dispatch/s; overlay native=+%llu interp=+%llu "
            "hot_native_owner=0x%08X/activations>=+%llu shadow=+%llu div=+%llu first_div=0x%08X loads=+%u "
            "revalidations=+%u load_wall=%.1f ms max=%.1f last=%.1f ms; capture triggers=+%u overlays=+%d "
            "last_dispatch_delta=%llu\n",
            rate(static_cast<double>(c.frames - a.frames)),
            rate(static_cast<double>(n.spu_frames - b.spu_frames)), fill_ms, ull(n.underruns - b.underruns),
            ull(n.overflows - b.overflows), adjust, rate(static_cast<double>(n.gl[0] - b.gl[0])),
            rate(static_cast<double>(n.gl[1] - b.gl[1])), rate(static_cast<double>(n.gl[2] - b.gl[2])) / 1e6,
            rate(static_cast<double>(n.gl[3] - b.gl[3]) * gl_tick_ms),
            rate(static_cast<double>(n.gl[4] - b.gl[4]) * gl_tick_ms),
            rate(static_cast<double>(n.gl[5] - b.gl[5]) * gl_tick_ms), ms_per_s(c.guest - a.guest),
            ms_per_s(c.pacer - a.pacer), ms_per_s(c.present - a.present), ms_per_s(c.guest - a.guest),
            ms_per_s(c.autocapture - a.autocapture), ms_per_s(c.provider - a.provider),
            rate(static_cast<double>(c.dirty_insns - a.dirty_insns)),
            rate(static_cast<double>(c.dirty_dispatches - a.dirty_dispatches)),
            ull(c.overlay_native - a.overlay_native), ull(c.overlay_interp - a.overlay_interp), c.hot_owner,
            ull(c.hot_activations), ull(c.shadow_runs - a.shadow_runs),
            ull(c.shadow_divergences - a.shadow_divergences), c.first_divergence, c.overlay_loads - a.overlay_loads,
            c.overlay_revalidations - a.overlay_revalidations,
            static_cast<double>(n.load_total_us - b.load_total_us) / 1000.0, static_cast<double>(max_us) / 1000.0,
            static_cast<double>(last_us) / 1000.0, c.capture_triggers - a.capture_triggers,
            c.capture_overlays - a.capture_overlays, ull(c.capture_last_dispatch_delta));
        PsxOpenxrStats xr{};
        psx_openxr_stats(&xr);
        if (xr.running) {
            RenderStereoStats st{};
            render_stereo_get_stats(&st);
            RenderPassStats rp{};
            render_pass_get_stats(&rp);
            std::printf("tamarind: VR pairs=%llu shed=%llu empty=%llu failures=%llu avg_pair_ms=%.3f "
                        "last_pair_ms=%.3f verify=%llu mismatch=%llu\n",
                        ull(st.pairs), ull(st.shed), ull(xr.empty), ull(xr.failures), st.avg_pair_ms,
                        st.last_pair_ms, ull(rp.verify_checks), ull(rp.verify_mismatch));
        }
        std::fflush(stdout);
    }
    s_cadence = n;
}

void runtime_perf_reset() {
    g_runtime_perf = RuntimePerf{};
    s_cadence = CadenceBase{};
}

int psx_display_timing_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    char swaps[2048];
    if (gl_renderer_swap_timing_json(swaps, sizeof swaps) <= 0) swaps[0] = '\0';
    const int pal = psx_video_timing_is_pal() ? 1 : 0;
    SpuShadowInfo spu{};
    spu_shadow_get_info(&spu);
    const int n = std::snprintf(
        buf, static_cast<size_t>(size),
        "\"pal\":%d,\"guest_hz\":%.6f,\"pacer_hz\":%.6f,\"host_hz\":%.3f,\"vsync_requested\":%d,"
        "\"swap_requested\":%d,\"vsync_owns_clock\":%d,\"fast_forward\":%d,\"spu_hq_enabled\":%d,"
        "\"spu_hq_proven\":%d,\"spu_hq_reverts\":%llu,\"spu_hq_correlation\":%.6f,\"spu_hq_level_ratio\":%.6f,"
        "\"spu_hq_gain\":%.6f,\"fast_forward_target\":%.1f,\"fast_forward_toggle_mode\":%d,\"swaps\":{%s}",
        pal, pal ? 50.0 : 59.94, g_frame_period_ms > 0 ? 1000.0 / g_frame_period_ms : 0.0, g_host_refresh_hz,
        g_video_vsync, present_effective_swap_interval(), psx_present_vsync_owns_cadence(),
        psx_presentation_fast_forward(), spu.enabled ? 1 : 0, spu.active ? 1 : 0, ull(spu.degrades),
        static_cast<double>(spu.correlation), static_cast<double>(spu.level_ratio), static_cast<double>(spu.gain),
        manual_fast_forward_multiplier(), g_fast_forward_toggle_mode, swaps);
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}
