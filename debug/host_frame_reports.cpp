#include "debug/host_frame_reports.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/interp/interp.h"

namespace {

LoadTransition s_load_transitions[kLoadTransitionRing];
uint64_t s_load_transition_total = 0;
int prev_read = -1, prev_load = -1, prev_turbo = -1;

PresentRingEntry s_pres_ring[kPresentRing];
uint64_t s_pres_ring_total = 0;

uint16_t clamp16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }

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

// The widescreen values as its debug record holds them when the present is
// recorded; the last field is the backdrop veto (a 2D screen confirmed
// lately).
PresentRingEntry* present_ring_commit(int kind, int width, int height, int source_width) {
    PresentRingEntry& e = s_pres_ring[s_pres_ring_total % kPresentRing];
    e = PresentRingEntry{};
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.width = clamp16(width);
    e.height = clamp16(height);
    e.source_width = clamp16(source_width);
    e.kind = static_cast<uint8_t>(kind);
    GpuWsDebug ws{};
    gpu_ws_get_debug(&ws);
    // As gpu_state reports them: whether the game shows its world, not the
    // widescreen mode setting.
    e.ws_game_mode = ws.game_mode ? 1 : 0;
    e.ws_native43 = ws.present_native_43 ? 1 : 0;
    e.wide_offset = clamp16(ws.nw_extra);
    // Frame numbers wrap, and a reset stamps "long ago" as a frame before the
    // present one: the age is the wrapping difference, as the widescreen
    // layer reads it.
    e.tag_age = static_cast<int32_t>(e.frame - ws_last_tag_stamp());
    GpuWsGteActivity gte{};
    gpu_ws_gte_activity(&gte);
    e.ws_verts = clamp16(gte.prev_verts);
    e.ws_overhead = clamp16(ws_ovh_prev);
    e.ws_stable = ws.backdrop.veto ? 1 : 0;
    ++s_pres_ring_total;
    return &e;
}

uint64_t present_ring_total() { return s_pres_ring_total; }

bool present_ring_get(uint64_t seq, PresentRingEntry* out) {
    if (seq >= s_pres_ring_total || s_pres_ring_total - seq > kPresentRing) return false;
    if (out) *out = s_pres_ring[seq % kPresentRing];
    return true;
}

const char* present_ring_kind_name(int kind) {
    static const char* const kNames[] = {"blank", "native43", "wide", "canonical"};
    return kind >= 0 && kind < 4 ? kNames[kind] : "";
}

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

void host_frame_reports_reset() {
    s_load_transition_total = 0;
    s_pres_ring_total = 0;
    prev_read = prev_load = prev_turbo = -1;
    g_stack_frame_now = g_stack_used_now_kb = g_stack_used_max_kb = 0;
    g_stack_prof_seq = 0;
}
