/* Smallest working form of the BIOS HLE kernel dispatch: no native kernel
 * services are installed. The HLE kernel dispatch replaces this file. */
#include "runtime/bios/bios_backend.h"

PsxBiosHleHookFn g_psx_bios_hle_hook;
