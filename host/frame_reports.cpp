#include "host/frame_reports.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/dynres.h"
#include "host/host_time.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/render_thread.h"
#include "runtime/interp/interp.h"

namespace {

LoadTransition s_load_transitions[kLoadTransitionRing];
uint64_t s_load_transition_total = 0;
int prev_read = -1, prev_load = -1, prev_turbo = -1;

}  // namespace

void load_transition_note(bool read, bool load, bool turbo, int window_reads) {
    if (prev_read == read && prev_load == load && prev_turbo == turbo) return;
    prev_read = read;
    prev_load = load;
    prev_turbo = turbo;
    LoadTransition& e = s_load_transitions[s_load_transition_total % kLoadTransitionRing];
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.ticks_ms = SDL_GetTicks();
    e.window_reads = static_cast<uint16_t>(std::clamp(window_reads, 0, 0xFFFF));
    e.read = read;
    e.load = load;
    e.turbo = turbo;
    ++s_load_transition_total;
}

uint64_t load_transition_total() { return s_load_transition_total; }

bool load_transition_get(uint64_t seq, LoadTransition* out) {
    if (seq >= s_load_transition_total || s_load_transition_total - seq > kLoadTransitionRing) return false;
    if (out) *out = s_load_transitions[seq % kLoadTransitionRing];
    return true;
}

// ---- Frame report ------------------------------------------------------------------------------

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

// ---- Stack profile --------------------------------------------------------------------------------

uint32_t g_stack_frame_now = 0;
uint32_t g_stack_used_now_kb = 0;
uint32_t g_stack_used_max_kb = 0;
StackSample g_stack_prof[kStackProfileRing];
uint64_t g_stack_prof_seq = 0;

void stack_profile_sample() {
    volatile char here = 0;
    const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
    const uintptr_t base = interp_host_stack_base(at);
    g_stack_frame_now = static_cast<uint32_t>(s_frame_count);
    g_stack_used_now_kb = base > at ? static_cast<uint32_t>((base - at) >> 10) : 0;
    g_stack_used_max_kb = std::max(g_stack_used_max_kb, g_stack_used_now_kb);
    if (g_stack_frame_now % kStackProfileStride == 0) {
        g_stack_prof[g_stack_prof_seq % kStackProfileRing] = {g_stack_frame_now, g_stack_used_now_kb};
        ++g_stack_prof_seq;
    }
}

int stack_profile_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(g_stack_prof_seq, kStackProfileRing));
    int n = std::snprintf(buf, static_cast<size_t>(size),
                          "{\"now\":{\"f\":%u,\"kb\":%u},\"max_kb\":%u,\"stride\":%u,\"count\":%u,\"samples\":[",
                          g_stack_frame_now, g_stack_used_now_kb, g_stack_used_max_kb, kStackProfileStride, count);
    if (n < 0 || n >= size) return n < 0 ? 0 : size - 1;
    for (uint32_t i = 0; i < count && size - n >= 48; ++i) {
        const StackSample& e = g_stack_prof[(g_stack_prof_seq - count + i) % kStackProfileRing];
        n += std::snprintf(buf + n, static_cast<size_t>(size - n), "%s{\"f\":%u,\"kb\":%u}", i ? "," : "", e.frame,
                           e.kb);
    }
    if (size - n >= 3) n += std::snprintf(buf + n, static_cast<size_t>(size - n), "]}");
    return n;
}

void frame_reports_reset() {
    s_load_transition_total = 0;
    prev_read = prev_load = prev_turbo = -1;
    s_report = FrameReport{};
    g_frame_report_wait_ticks = 0;
    g_stack_frame_now = g_stack_used_now_kb = g_stack_used_max_kb = 0;
    g_stack_prof_seq = 0;
}
