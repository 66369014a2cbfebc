/* Guest time: the 64-bit guest cycle counter and the next device deadline. */
#ifndef TAMARIND_PSX_CYCLES_H
#define TAMARIND_PSX_CYCLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint64_t psx_cycle_count;        /* the machine's "now" */
extern uint64_t psx_next_service_cycle; /* next device deadline; 0 = service at the next charge */

/* Exact guest time: psx_cycle_count plus cycles charged but not yet flushed. */
uint64_t psx_get_cycle_count(void);

#ifdef __cplusplus
}
#endif

#endif
