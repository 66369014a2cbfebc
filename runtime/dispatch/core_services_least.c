/* Smallest working forms of machine-core services not built yet: a cache
 * model that costs nothing, no idle skip, no vertical-blank shortcut and a
 * plain host-call depth. Each owning Part replaces its share. */
#include "runtime/dispatch/core_services.h"

uint32_t g_idle_skip_enabled;
static uint32_t s_host_call_depth;

void psx_idle_note_check(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address) {
    (void)ctx; (void)address;
    return 0;
}
uint32_t psx_snapshot_host_call_depth(void) { return s_host_call_depth; }
void psx_snapshot_host_call_restore(uint32_t depth) { s_host_call_depth = depth; }
void psx_snapshot_host_call_reset(void) { s_host_call_depth = 0; }
