/* Smallest working form of the cycle profile's periodic checks: both do
 * nothing. The cycle profile module replaces this file. */
#include "runtime/core/cycle_profile.h"

void starvation_watchdog_check(void) {}
void starvation_ring_pc_sample(void) {}
