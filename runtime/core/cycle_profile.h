/* The periodic checks of the guest cycle profile that device service runs. */
#ifndef TAMARIND_CORE_CYCLE_PROFILE_H
#define TAMARIND_CORE_CYCLE_PROFILE_H

#ifdef __cplusplus
extern "C" {
#endif

void starvation_watchdog_check(void); /* every 0x10000 guest cycles */
void starvation_ring_pc_sample(void); /* every 0x100000 guest cycles */

#ifdef __cplusplus
}
#endif

#endif
