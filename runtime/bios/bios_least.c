/* Smallest working form of the BIOS backend state the machine core reads: no
 * backend is active. The BIOS backend registry replaces this file. */
#include "runtime/bios/psx_bios.h"

PsxBiosImage psx_bios_image;
uint32_t g_boot_state_cpu_timing_restored;
