/* The starvation entry points: callers keep calling them; nothing is kept. */
#include "runtime/core/starvation_ring.h"

void starvation_ring_record(uint8_t kind, uint8_t a, uint8_t b, uint16_t value) {
    (void)kind, (void)a, (void)b, (void)value;
}
void starvation_watchdog_heartbeat(void) {}
void starvation_watchdog_check(void) {}
void starvation_ring_pc_sample(void) {}
void starvation_ring_dump(void) {}
void starvation_ring_reset(void) {}
uint64_t starvation_ring_total(void) { return 0; }
int starvation_ring_get(uint64_t index, PsxStarvationRecord* out) {
    (void)index, (void)out;
    return 0;
}
