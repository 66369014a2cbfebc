#include "host/frame_reports.h"

#include <SDL.h>

#include <algorithm>

#include "runtime/gpu/gpu_ports.h"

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

void frame_reports_reset() {
    s_load_transition_total = 0;
    prev_read = prev_load = prev_turbo = -1;
}
