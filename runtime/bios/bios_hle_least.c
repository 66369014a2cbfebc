/* Smallest working form of the BIOS HLE kernel dispatch: no native kernel
 * services are installed and the guest's vertical-blank query is never
 * answered natively. The HLE kernel dispatch replaces this file. */
#include "runtime/bios/bios_backend.h"

PsxBiosHleHookFn g_psx_bios_hle_hook;

int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address) {
    (void)ctx; (void)address;
    return 0;
}
