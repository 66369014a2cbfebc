#include "runtime/cdrom/turbo_loads_gate.h"

enum { WINDOW_FRAMES = 60, OPEN_READS = 40 };

static const uint64_t k_window_mask = (1ull << WINDOW_FRAMES) - 1u;

void turbo_loads_gate_reset(TurboLoadsGate* gate) {
    gate->window = 0;
    gate->on = 0;
    gate->hold = 0;
}

int turbo_loads_gate_window_reads(const TurboLoadsGate* gate) {
    int n = 0;
    for (uint64_t w = gate->window & k_window_mask; w; w &= w - 1u) n++;
    return n;
}

int turbo_loads_gate_step(TurboLoadsGate* gate, int read, int active, int hold_frames) {
    gate->window = ((gate->window << 1) | (read != 0)) & k_window_mask;
    if (!gate->on) {
        if (turbo_loads_gate_window_reads(gate) < OPEN_READS) return 0;
        gate->on = 1;
    }
    if (read || active) {
        gate->hold = hold_frames;
    } else if (gate->hold <= 0) {
        turbo_loads_gate_reset(gate);
        return 0;
    } else {
        gate->hold--;
    }
    return 1;
}
