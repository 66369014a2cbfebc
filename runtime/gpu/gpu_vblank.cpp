// The GPU's vertical blank: per-frame state, the vertical-blank interrupt and
// the hand-over of the finished frame to the host, deferred while netplay
// runs until the guest is at a point where presenting is safe.
#include "runtime/gpu/gpu_vblank.h"

#include <algorithm>

#include "psx_irq.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"

namespace {

void (*vblank_callback)(void) = nullptr;
int s_present_pending = 0;
int s_flushing_present = 0;
GpuPresentGate s_gate{};
GpuModHooks s_mod{};

bool presents_wait() { return s_gate.presents_wait && s_gate.presents_wait(); }
bool unsafe_present_point() { return s_gate.present_unsafe_now && s_gate.present_unsafe_now(); }

uint8_t older(uint8_t age) { return age == 255 ? 255 : static_cast<uint8_t>(age + 1); }

void roll_draw_offset_stats() {
    if (g_doff_cnt_this != 0) {
        g_doff_cnt_last = g_doff_cnt_this;
        g_doff_min_last = g_doff_min_this;
        g_doff_max_last = g_doff_max_this;
    }
    g_doff_cnt_this = 0;
    g_doff_min_this = 0x7FFFFFFF;
    g_doff_max_this = -2147483647;
}

void roll_split_trace() {
    split_trace_last = split_trace_this;
    const SplitTraceRecord& t = split_trace_this;
    if (t.display_w != 0 &&
        (t.display_w != split_recent_display_w || t.display_h != split_recent_display_h)) {
        split_recent_left_age = split_recent_right_age = 255;
        split_recent_display_w = t.display_w;
        split_recent_display_h = t.display_h;
    }
    split_recent_left_age = t.left_seen ? 0 : older(split_recent_left_age);
    split_recent_right_age = t.right_seen ? 0 : older(split_recent_right_age);
    split_trace_this = SplitTraceRecord{};
}

// Visible lines for the split-screen test: the clamped vertical range, 240
// for an empty range, doubled in 480-line mode.
uint32_t split_display_height() {
    const bool pal = video_mode & 1;
    const uint32_t first = pal ? 20 : 16, last = pal ? 308 : 256;
    uint32_t h = 240;
    if (v_display_y1 < v_display_y2) {
        const uint32_t top = std::clamp(v_display_y1, first, last);
        const uint32_t bottom = std::clamp(v_display_y2, first, last);
        h = top < bottom ? bottom - top : 0;
    }
    return (vres & 1) ? h * 2 : h;
}

bool within(uint32_t a, uint32_t b, uint32_t tolerance) {
    return (a > b ? a - b : b - a) <= tolerance;
}

}  // namespace

extern "C" {

// Counted by the host frame; kept here so devices can stamp records with it.
uint64_t s_frame_count = 0;

SplitTraceRecord split_trace_this, split_trace_last;
uint16_t split_recent_display_w, split_recent_display_h;
uint8_t split_recent_left_age = 255, split_recent_right_age = 255;
int32_t g_doff_min_last, g_doff_max_last;
uint32_t g_doff_cnt_last;

void gpu_set_vblank_callback(void (*fn)(void)) { vblank_callback = fn; }
void gpu_set_present_gate(const GpuPresentGate* gate) { s_gate = gate ? *gate : GpuPresentGate{}; }
void gpu_set_mod_hooks(const GpuModHooks* hooks) { s_mod = hooks ? *hooks : GpuModHooks{}; }

void gpu_mod_vram_upload(int x, int y, int w, int h) {
    if (s_mod.vram_upload) s_mod.vram_upload(x, y, w, h);
}

void gpu_vblank_reset(void) {
    vblank_callback = nullptr;
    s_gate = GpuPresentGate{};
    s_mod = GpuModHooks{};
    s_present_pending = 0;
    s_flushing_present = 0;
    split_trace_this = split_trace_last = SplitTraceRecord{};
    split_recent_display_w = split_recent_display_h = 0;
    split_recent_left_age = split_recent_right_age = 255;
    g_doff_cnt_this = 0;
    g_doff_min_this = 0x7FFFFFFF;
    g_doff_max_this = -2147483647;
    g_doff_min_last = g_doff_max_last = 0;
    g_doff_cnt_last = 0;
}

void gpu_vblank_tick(void) {
    lcf ^= 1;
    gpu_timeline_note(1, lcf, 0);
    if (vertical_interlace & 1) interlace_field = 1 - lcf;
    s_d24_present_skip = s_d24_present_hold > 0 ? 1 : 0;
    if (s_d24_present_hold > 0) --s_d24_present_hold;
    roll_draw_offset_stats();
    roll_split_trace();
    gpustat_poll_count = 0;
    if (s_mod.on_vblank) s_mod.on_vblank();
    psx_irq_raise(0, 0);
    if (!vblank_callback) return;
    if (!presents_wait()) {
        vblank_callback();
    } else if (s_present_pending <= 0) {
        s_present_pending = 1;
    }
}

int gpu_vblank_arm_deferred_present(void) {
    const int previous = s_present_pending;
    if (s_present_pending <= 0) s_present_pending = 1;
    return previous;
}

int gpu_vblank_present_pending(void) { return s_present_pending > 0 ? 1 : 0; }

void gpu_vblank_flush_present(void) {
    if (s_flushing_present || s_present_pending <= 0 || psx_get_in_exception()) return;
    if (presents_wait() && (sio_hold_present_for_card() || unsafe_present_point())) return;
    s_flushing_present = 1;
    while (vblank_callback && s_present_pending > 0) {
        --s_present_pending;
        vblank_callback();
    }
    if (!vblank_callback && s_present_pending > 0) s_present_pending = 0;
    s_flushing_present = 0;
}

void gpu_vblank_clear_deferred_present(void) {
    s_present_pending = 0;
    s_flushing_present = 0;
}

void gpu_vblank_release_present_flush_guard(void) { s_flushing_present = 0; }

void split_trace_reset(void) {
    split_trace_this = split_trace_last = SplitTraceRecord{};
    split_recent_display_w = split_recent_display_h = 0;
    split_recent_left_age = split_recent_right_age = 255;
}

void split_trace_note_draw_area(void) {
    const uint32_t w = Tamarind::gpu_display::width_now();
    const uint32_t h = split_display_height();
    const uint32_t x = display_area_x;
    if ((display_depth & 1) || h < 128 || w < 256 || (w & 1) || (display_disabled & 1)) return;
    if (x + w > 1024 || display_area_y + std::min(h, 512u) > 512) return;
    if (draw_area_left >= draw_area_right || draw_area_top >= draw_area_bottom) return;
    const uint32_t centre = x + w / 2;
    const uint32_t tolerance = w <= 287 ? 8 : w / 32;
    SplitTraceRecord& t = split_trace_this;
    if (t.display_w != 0 && (t.display_w != w || t.display_h != h)) t.left_seen = t.right_seen = 0;
    t.display_w = static_cast<uint16_t>(w);
    t.display_h = static_cast<uint16_t>(h);
    if (draw_area_left <= x + tolerance && within(draw_area_right, centre - 1, tolerance)) {
        t.left_seen = 1;
    }
    if (within(draw_area_left, centre, tolerance) && draw_area_right >= x + w - 1 - tolerance) {
        t.right_seen = 1;
    }
}

}  // extern "C"
