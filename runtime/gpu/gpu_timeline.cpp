// The GPU event timeline: a ring over the newest events, indexed by the count
// of events ever noted so a reader can tell an overwritten one.
#include "runtime/gpu/gpu_timeline.h"

#include "psx_cycles.h"
#include "runtime/gpu/gpu_ports.h"

namespace {

GpuTimelineEntry s_ring[GPU_TIMELINE_CAPACITY];
uint64_t s_total;
bool s_frozen;

}  // namespace

extern "C" {

void gpu_timeline_note(int kind, uint32_t a, uint32_t b) {
    if (s_frozen) return;
    GpuTimelineEntry& e = s_ring[s_total % GPU_TIMELINE_CAPACITY];
    e.cycle = psx_cycle_count;
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.a = a;
    e.b = b;
    e.kind = static_cast<uint8_t>(kind);
    ++s_total;
}

void gpu_timeline_set_frozen(int frozen) { s_frozen = frozen != 0; }

uint64_t gpu_timeline_total(void) { return s_total; }

int gpu_timeline_get(uint64_t index, GpuTimelineEntry* out) {
    if (index >= s_total || s_total - index > GPU_TIMELINE_CAPACITY) return 0;
    if (out) *out = s_ring[index % GPU_TIMELINE_CAPACITY];
    return 1;
}

const char* gpu_timeline_kind_name(int kind) {
    static const char* const names[] = {"?",       "vblank",       "disp_start",   "draw_area", "ll_start",
                                        "ll_end",  "present",      "present_skip", "disp_capture", "fill"};
    return kind >= 1 && kind <= 9 ? names[kind] : "?";
}

void gpu_timeline_reset(void) {
    s_total = 0;
    s_frozen = false;
}

}  // extern "C"
