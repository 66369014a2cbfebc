/* Root counters, advanced arithmetically: one call covers a batch of cycles
 * and loops once per target, wrap or hold boundary inside it. */
#include "runtime/timers/timers.h"
#include "psx_cycles.h"

#include <string.h>

#include "runtime/core/diag_hooks.h"
#include "runtime/core/video_timing.h"
#include "psx_irq.h"

enum {
    MODE_SYNC_ENABLE = 1u << 0,
    MODE_RESET_AT_TARGET = 1u << 3,
    MODE_IRQ_AT_TARGET = 1u << 4,
    MODE_IRQ_AT_WRAP = 1u << 5,
    MODE_REPEAT = 1u << 6,
    MODE_TOGGLE = 1u << 7,
    MODE_SRC_BIT8 = 1u << 8,
    MODE_SRC_BIT9 = 1u << 9,
    MODE_IRQ_N = 1u << 10, /* interrupt request, active low */
    MODE_REACHED_TARGET = 1u << 11,
    MODE_REACHED_WRAP = 1u << 12,
    MODE_STORED_BITS = 0x1FFFu
};

typedef struct RootCounter {
    uint16_t counter;
    uint32_t mode;
    uint16_t target;
    uint32_t toggle_phase;
    uint32_t irq_latched;
    uint8_t reset_hold;
} RootCounter;

static RootCounter timers[3];
static uint32_t timer_frac[3];
uint64_t g_timer_irq_fired[3];
static const int timer_irq[3] = {4, 5, 6};

void timers_init(void) {
    psx_devices_note_change();
    memset(timers, 0, sizeof timers);
    memset(timer_frac, 0, sizeof timer_frac);
}

/* Counter 2 takes no ticks while synchronisation is on in mode 0 or 3. */
static int stopped(uint32_t n) {
    if (n != 2) return 0;
    uint32_t m = timers[2].mode;
    uint32_t sync = (m >> 1) & 3u;
    return (m & MODE_SYNC_ENABLE) && (sync == 0 || sync == 3);
}

static uint32_t hblank_cycles(void) { return g_psx_hblank_cycles ? g_psx_hblank_cycles : 1u; }

/* System cycles per tick of counter n's current clock source. */
static uint32_t cycles_per_tick(uint32_t n) {
    uint32_t m = timers[n].mode;
    if (n == 0) return (m & MODE_SRC_BIT8) ? 5u : 1u;
    if (n == 1) return (m & MODE_SRC_BIT8) ? hblank_cycles() : 1u;
    return (m & MODE_SRC_BIT9) ? 8u : 1u;
}

static void timer_fire_irq(uint32_t n) {
    RootCounter* t = &timers[n];
    if (!(t->mode & MODE_REPEAT) && t->irq_latched) return;
    g_timer_irq_fired[n]++;
    t->irq_latched = 1;
    if (t->mode & MODE_TOGGLE) {
        t->toggle_phase ^= 1u;
        if (t->toggle_phase) {
            t->mode &= ~MODE_IRQ_N;
            psx_irq_raise(timer_irq[n], (int)n);
        } else {
            t->mode |= MODE_IRQ_N;
        }
    } else {
        /* A momentary pulse: bit 10 reads 1 again afterwards. */
        t->mode &= ~MODE_IRQ_N;
        psx_irq_raise(timer_irq[n], (int)n);
        t->mode |= MODE_IRQ_N;
    }
    psx_diag_event_aux(10, 24u + n, t->counter);
}

static void timer_advance_boundaries(uint32_t n, uint64_t k);

static inline void timer_advance_counts(uint32_t n, uint64_t k) {
    RootCounter* t = &timers[n];
    /* The usual step reaches neither the target nor the wrap. */
    if (!t->reset_hold) {
        const uint32_t count = t->counter;
        const uint32_t to_target = (uint16_t)(t->target - count);
        if (k < (to_target ? to_target : 0x10000u) && k < 0x10000u - count) {
            t->counter = (uint16_t)(count + k);
            return;
        }
    }
    timer_advance_boundaries(n, k);
}

/* A step that meets a target, a wrap or a hold. */
static __attribute__((noinline)) void timer_advance_boundaries(uint32_t n, uint64_t k) {
    RootCounter* t = &timers[n];
    while (k) {
        if (t->reset_hold) {
            uint64_t c = k < t->reset_hold ? k : t->reset_hold;
            t->counter = 0;
            t->reset_hold = (uint8_t)(t->reset_hold - c);
            k -= c;
            continue;
        }
        uint32_t count = t->counter;
        uint32_t to_target = (uint16_t)(t->target - count);
        if (to_target == 0) to_target = 0x10000u;
        uint32_t to_wrap = 0x10000u - count;
        uint64_t step = to_target;
        if (k < step) step = k;
        if (to_wrap < step) step = to_wrap;
        t->counter = (uint16_t)(count + step);
        if (step == to_target) {
            t->mode |= MODE_REACHED_TARGET;
            if (t->mode & MODE_IRQ_AT_TARGET) timer_fire_irq(n);
            if (t->mode & MODE_RESET_AT_TARGET) {
                if (n == 2 && !(t->mode & MODE_SRC_BIT9) && t->target != 0) {
                    /* Counter 2 on the system clock holds the target for two
                     * more ticks' worth of zeroes before counting again. */
                    t->reset_hold = 2;
                } else {
                    t->counter = 0;
                }
            }
        }
        if (count + step > 0xFFFFu) {
            t->mode |= MODE_REACHED_WRAP;
            if (t->mode & MODE_IRQ_AT_WRAP) timer_fire_irq(n);
        }
        k -= step;
    }
}

/* Turns cycles into ticks of a divided clock, carrying the remainder. */
static uint64_t divided_ticks(uint32_t n, uint32_t cycles, uint32_t divisor) {
    uint64_t sum = (uint64_t)timer_frac[n] + cycles;
    timer_frac[n] = (uint32_t)(sum % divisor);
    return sum / divisor;
}

void timers_advance(uint32_t cycles) {
    if (cycles == 0) return;
    for (uint32_t n = 0; n < 3; ++n) {
        if (stopped(n)) continue;
        uint32_t d = cycles_per_tick(n);
        uint64_t ticks = d == 1 ? cycles : divided_ticks(n, cycles, d);
        if (ticks) timer_advance_counts(n, ticks);
    }
}

uint32_t timers_cycles_to_irq(uint32_t mask) {
    uint64_t best = 0xFFFFFFFFu;
    for (uint32_t n = 0; n < 3; ++n) {
        const RootCounter* t = &timers[n];
        /* The cheapest reason to pass a counter by first: no interrupt on. */
        if (!(t->mode & (MODE_IRQ_AT_TARGET | MODE_IRQ_AT_WRAP))) continue;
        if (!(mask & (1u << (4 + n)))) continue;
        if (stopped(n)) continue;
        if (!(t->mode & MODE_REPEAT) && t->irq_latched) continue;
        uint32_t d = (uint16_t)(t->target - t->counter);
        if (d == 0) d = 0x10000u;
        uint32_t w = 0x10000u - t->counter;
        uint32_t h = t->reset_hold;
        uint64_t ticks;
        if (t->mode & MODE_IRQ_AT_TARGET) {
            ticks = h > 0 ? (uint64_t)h + t->target : d;
            if ((t->mode & MODE_IRQ_AT_WRAP) && (h == 0 || !(t->mode & MODE_RESET_AT_TARGET)) && w < ticks) ticks = w;
        } else {
            if ((t->mode & MODE_RESET_AT_TARGET) && (h > 0 || d < w)) continue;
            ticks = w;
        }
        uint64_t cycles = ticks * cycles_per_tick(n);
        cycles = cycles > timer_frac[n] ? cycles - timer_frac[n] : 0;
        if (cycles > 0xFFFFFFFFu) continue;
        if (cycles < best) best = cycles;
    }
    return (uint32_t)best;
}

static int decode(uint32_t address, uint32_t* n, uint32_t* reg) {
    if (address < 0x1F801100u || address > 0x1F80112Fu) return 0;
    *n = (address - 0x1F801100u) / 16u;
    *reg = address & 0xFu;
    return 1;
}

uint32_t timers_read(uint32_t address) {
    psx_devices_note_change();
    uint32_t n, reg;
    if (!decode(address, &n, &reg)) return 0;
    RootCounter* t = &timers[n];
    switch (reg) {
    case 0: return t->counter;
    case 4: {
        uint32_t m = t->mode;
        t->mode &= ~(MODE_REACHED_TARGET | MODE_REACHED_WRAP);
        return m;
    }
    case 8: return t->target;
    default: return 0;
    }
}

void timers_write(uint32_t address, uint32_t value) {
    psx_devices_note_change();
    uint32_t n, reg;
    if (!decode(address, &n, &reg)) return;
    RootCounter* t = &timers[n];
    switch (reg) {
    case 0:
        t->counter = (uint16_t)value;
        t->reset_hold = 0;
        break;
    case 4:
        t->mode = (value & 0x3FFu) | MODE_IRQ_N;
        t->counter = 0;
        t->toggle_phase = 0;
        t->irq_latched = 0;
        timer_frac[n] = 0;
        t->reset_hold = 0;
        psx_diag_event_aux(9, 24u + n, t->target);
        break;
    case 8: t->target = (uint16_t)value; break;
    default: break;
    }
}

void timers_get_snapshot(uint16_t counts[3], uint32_t modes[3], uint16_t targets[3], uint32_t toggles[3],
                         uint32_t fracs[3]) {
    for (int n = 0; n < 3; ++n) {
        const RootCounter* t = &timers[n];
        counts[n] = t->counter;
        modes[n] = (t->mode & MODE_STORED_BITS) | (t->irq_latched ? 1u << 16 : 0u) | ((uint32_t)t->reset_hold << 17);
        targets[n] = t->target;
        toggles[n] = t->toggle_phase;
        fracs[n] = timer_frac[n];
    }
}

/* The largest divider remainder counter n can carry: its slowest clock
 * (counter 1's line clock in either video standard). */
static uint32_t frac_limit(uint32_t n) {
    if (n == 0) return 5u;
    if (n == 2) return 8u;
    return PSX_PAL_HBLANK_CYCLES > PSX_NTSC_HBLANK_CYCLES ? PSX_PAL_HBLANK_CYCLES : PSX_NTSC_HBLANK_CYCLES;
}

int timers_snapshot_validate(const uint16_t counts[3], const uint32_t modes[3], const uint16_t targets[3],
                             const uint32_t toggles[3], const uint32_t fracs[3]) {
    (void)counts, (void)targets;
    /* A remainder beyond the divider would count billions of ticks in one
     * step; the toggle phase and the reset hold have only the values a
     * running counter gives them. */
    for (uint32_t n = 0; n < 3; ++n) {
        if (fracs[n] >= frac_limit(n) || toggles[n] > 1u || ((modes[n] >> 17) & 3u) > 2u) return 0;
        if (modes[n] & ~(MODE_STORED_BITS | 0x70000u)) return 0;
    }
    return 1;
}

int timers_set_snapshot(const uint16_t counts[3], const uint32_t modes[3], const uint16_t targets[3],
                        const uint32_t toggles[3], const uint32_t fracs[3]) {
    psx_devices_note_change();
    /* Checked whole before anything changes. */
    if (!timers_snapshot_validate(counts, modes, targets, toggles, fracs)) return 0;
    for (int n = 0; n < 3; ++n) {
        RootCounter* t = &timers[n];
        t->counter = counts[n];
        t->mode = modes[n] & MODE_STORED_BITS;
        t->irq_latched = (modes[n] >> 16) & 1u;
        t->reset_hold = (uint8_t)((modes[n] >> 17) & 3u);
        t->target = targets[n];
        t->toggle_phase = toggles[n];
        timer_frac[n] = fracs[n];
    }
    return 1;
}

void timers_get_debug(uint32_t n, uint16_t* count, uint16_t* target, uint32_t* mode, uint64_t* irq_count) {
    if (n > 2) return;
    if (count) *count = timers[n].counter;
    if (target) *target = timers[n].target;
    if (mode) *mode = timers[n].mode;
    if (irq_count) *irq_count = g_timer_irq_fired[n];
}

void timers_tick(uint32_t cycles) {
    psx_devices_note_change();
    if (timers[1].mode & MODE_SRC_BIT8) {
        for (uint32_t i = 0; i < g_psx_lines_per_frame; ++i) timer_advance_counts(1, 1);
    }
    if (cycles == 0) return;
    if (!(timers[0].mode & MODE_SRC_BIT8)) timer_advance_counts(0, cycles);
    if (!(timers[1].mode & MODE_SRC_BIT8)) timer_advance_counts(1, cycles);
    if (!stopped(2)) timer_advance_counts(2, (timers[2].mode & MODE_SRC_BIT9) ? cycles / 8u : cycles);
}
