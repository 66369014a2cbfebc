/* The starvation entry points: callers keep calling them; nothing is kept
 * but the count of heartbeats (from the start-up's reset on), so the loops
 * that owe one can be seen to give it. */
#include "runtime/core/starvation_ring.h"

static uint64_t s_heartbeats;

void starvation_ring_record(uint8_t kind, uint8_t a, uint8_t b, uint16_t value) {
    (void)kind, (void)a, (void)b, (void)value;
}
void starvation_watchdog_heartbeat(void) { __atomic_fetch_add(&s_heartbeats, 1, __ATOMIC_RELAXED); }
uint64_t starvation_watchdog_heartbeats(void) { return __atomic_load_n(&s_heartbeats, __ATOMIC_RELAXED); }
void starvation_watchdog_check(void) {}
void starvation_ring_pc_sample(void) {}
void starvation_ring_dump(void) {}
void starvation_ring_reset(void) { __atomic_store_n(&s_heartbeats, 0, __ATOMIC_RELAXED); }
uint64_t starvation_ring_total(void) { return 0; }
int starvation_ring_get(uint64_t index, PsxStarvationRecord* out) {
    (void)index, (void)out;
    return 0;
}
