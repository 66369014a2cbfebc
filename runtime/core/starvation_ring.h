/* The starvation ring and watchdog: entry points that the scheduler, the host
 * loops, the serial port and the debug server call, and that keep nothing in
 * a ring in this system (only counts, for the callers to be seen). */
#ifndef TAMARIND_CORE_STARVATION_RING_H
#define TAMARIND_CORE_STARVATION_RING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What starvation_ring_get fills; its reader looks at the kind. */
typedef struct PsxStarvationRecord {
    uint64_t cycle;
    uint16_t value;
    uint8_t kind;
    uint8_t a;
    uint8_t b;
} PsxStarvationRecord;

void starvation_ring_record(uint8_t kind, uint8_t a, uint8_t b, uint16_t value); /* the serial port's events */
/* Events of that kind recorded since the last starvation_ring_reset (emulation
 * thread); *latest, when given and one was recorded, gets the latest (cycle 0). */
uint64_t starvation_ring_recorded(uint8_t kind, PsxStarvationRecord* latest);
void starvation_watchdog_heartbeat(void); /* host loops, debug poll, netplay barrier, blocking sends, stack samples */
/* Heartbeats given since the last starvation_ring_reset (any thread). */
uint64_t starvation_watchdog_heartbeats(void);
void starvation_watchdog_check(void);     /* device service, every 0x10000 guest cycles */
void starvation_ring_pc_sample(void);     /* device service, every 0x100000 guest cycles */
void starvation_ring_dump(void);
void starvation_ring_reset(void);         /* start-up; zeroes the heartbeat and event counts */
uint64_t starvation_ring_total(void);     /* always 0 */
int starvation_ring_get(uint64_t index, PsxStarvationRecord* out); /* always 0 */

#ifdef __cplusplus
}
#endif

#endif
