// The root counters' machine-state arrays (counts, modes, targets, toggle
// phases, divider remainders), then the counters running on from them under
// a script of time, register reads and writes and the scheduler's questions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "runtime/timers/timers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    timers_init();
    uint16_t counts[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    for (int n = 0; n < 3; ++n) {
        counts[n] = in.u16();
        modes[n] = in.u32();
        targets[n] = in.u16();
        toggles[n] = in.u32();
        fracs[n] = in.u32();
    }
    const int applied = timers_set_snapshot(counts, modes, targets, toggles, fracs);
    uint16_t c2[3], t2[3];
    uint32_t m2[3], g2[3], f2[3];
    timers_get_snapshot(c2, m2, t2, g2, f2);
    for (int n = 0; n < 3; ++n) {
        // Applied: read back unchanged. Refused: the counters as they were.
        const bool same = applied ? c2[n] == counts[n] && m2[n] == modes[n] && t2[n] == targets[n] &&
                                        g2[n] == toggles[n] && f2[n] == fracs[n]
                                  : c2[n] == 0 && m2[n] == 0 && t2[n] == 0 && g2[n] == 0 && f2[n] == 0;
        if (!same) {
            std::fprintf(stderr, "the counters after a restore are not what it gave or had\n");
            std::abort();
        }
    }
    for (int step = 0; step < 32 && in.left(); ++step) {
        const uint8_t op = in.u8();
        const uint32_t reg = 0x1F801100u + 16u * (op >> 4 & 3u) + 4u * (op >> 6 & 3u);
        switch (op & 3) {
        // Batches as the scheduler hands them out: up to the next event, which
        // a counter near its target makes short (a long batch over a target
        // of 1 costs one step per tick).
        case 0: timers_advance((op & 0x40) ? 4096u : in.u8()); break;
        case 1: (void)timers_read(reg); break;
        case 2: timers_write(reg, in.u32()); break;
        default: (void)timers_cycles_to_irq(in.u8()); break;
        }
    }
    timers_init();
    return 0;
}
