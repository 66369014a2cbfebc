/* Smallest working forms of machine-core services not built yet: no idle
 * skip and no vertical-blank shortcut. Each owning Part replaces its share. */
#include "runtime/dispatch/core_services.h"

uint32_t g_idle_skip_enabled;

void psx_idle_note_check(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address) {
    (void)ctx; (void)address;
    return 0;
}
