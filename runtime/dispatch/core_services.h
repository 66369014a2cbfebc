/* Machine-core services the dispatch road calls that belong to Parts not
 * built yet (idle skip, the vertical-blank query shortcut). Their smallest
 * forms live in core_services_least.c until those Parts replace them. The
 * instruction cache and the snapshot host-call depth have their own
 * headers (runtime/core/icache.h, runtime/dispatch/irq_snapshot.h). */
#ifndef TAMARIND_DISPATCH_CORE_SERVICES_H
#define TAMARIND_DISPATCH_CORE_SERVICES_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/psx_timing.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Instruction fetch through the cache model: psx_icache_fetch (psx_timing.h). */
/* Idle skip: whether it is on, and its note of an idle interrupt check. */
extern uint32_t g_idle_skip_enabled;
void psx_idle_note_check(CPUState* ctx, uint32_t pc);
/* Answers the guest's vertical-blank query natively (1) or not (0). */
int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
