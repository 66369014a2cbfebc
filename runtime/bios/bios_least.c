/* Smallest working form of the machine-state image flag the cycle counter
 * consumes after a restore. The machine-state image replaces this file. */
#include "runtime/bios/psx_bios.h"

uint32_t g_boot_state_cpu_timing_restored;
