/* The starvation entry points: callers keep calling them; nothing is kept
 * in a ring. What is kept is the count of heartbeats and, per event kind,
 * the count of recorded events and the latest of them (from the start-up's
 * reset on), so the callers that owe them can be seen to give them. */
#include "runtime/core/starvation_ring.h"

#include <string.h>

static uint64_t s_heartbeats;
/* Indexed by kind; kinds from 16 up share the last slot. */
static uint64_t s_recorded[16];
static PsxStarvationRecord s_latest[16];

void starvation_ring_record(uint8_t kind, uint8_t a, uint8_t b, uint16_t value) {
    const unsigned k = kind < 16u ? kind : 15u;
    s_recorded[k]++;
    s_latest[k].cycle = 0;
    s_latest[k].value = value;
    s_latest[k].kind = kind;
    s_latest[k].a = a;
    s_latest[k].b = b;
}
uint64_t starvation_ring_recorded(uint8_t kind, PsxStarvationRecord* latest) {
    const unsigned k = kind < 16u ? kind : 15u;
    if (latest && s_recorded[k]) *latest = s_latest[k];
    return s_recorded[k];
}
void starvation_watchdog_heartbeat(void) { __atomic_fetch_add(&s_heartbeats, 1, __ATOMIC_RELAXED); }
uint64_t starvation_watchdog_heartbeats(void) { return __atomic_load_n(&s_heartbeats, __ATOMIC_RELAXED); }
void starvation_watchdog_check(void) {}
void starvation_ring_pc_sample(void) {}
void starvation_ring_dump(void) {}
void starvation_ring_reset(void) {
    __atomic_store_n(&s_heartbeats, 0, __ATOMIC_RELAXED);
    memset(s_recorded, 0, sizeof s_recorded);
    memset(s_latest, 0, sizeof s_latest);
}
uint64_t starvation_ring_total(void) { return 0; }
int starvation_ring_get(uint64_t index, PsxStarvationRecord* out) {
    (void)index, (void)out;
    return 0;
}
