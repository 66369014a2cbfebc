#include "host/frame/frame_report.h"

#include <cstdio>
#include <cstdlib>

#include "host/frame/host_time.h"
#include "host/video/dynres.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/render_thread.h"

namespace {

struct FrameReport {
    int interval_ms = -1;  // not read yet
    uint64_t first_ms = 0, first_frames = 0, last_ms = 0, last_frames = 0, last_pc = 0, last_wait = 0, last_q_ns = 0, last_busy_ns = 0;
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
        const int ms = v ? std::atoi(v) : 0;
        r.interval_ms = ms > 0 ? ms : 0;
        r.first_ms = r.last_ms = psx_host_mono_ms();
        r.first_frames = r.last_frames = s_frame_count;
        r.last_pc = psx_host_counter();
        r.last_wait = g_frame_report_wait_ticks;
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
    double emu_busy = 0, render_busy = 0;
    if (w > 0) {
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
    // Frame generation makes no frames in this system: both of its rates are 0.
    std::printf("tamarind: frames=%llu elapsed_ms=%llu fps=%.1f avg_fps=%.1f emu_busy=%.1f%% render_busy=%.1f%% "
                "dynres=%d load=%.2f gen_fps=%.1f real_fps=%.1f\n",
                static_cast<unsigned long long>(s_frame_count), static_cast<unsigned long long>(now_ms - r.first_ms),
                fps, avg_fps, emu_busy, render_busy, dynres.level, dynres_load(), 0.0, 0.0);
    std::fflush(stdout);
    r.last_ms = now_ms;
    r.last_frames = s_frame_count;
    r.last_pc = pc;
    r.last_wait = g_frame_report_wait_ticks;
    r.last_q_ns = q;
    r.last_busy_ns = rt.render_busy_ns;
}

void frame_report_reset() {
    s_report = FrameReport{};
    g_frame_report_wait_ticks = 0;
}
