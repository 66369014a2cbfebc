/* Idle-loop detection: whether it is on, its note of an idle interrupt
 * check, and its reset after a state restore. */
#ifndef TAMARIND_CORE_IDLE_SKIP_H
#define TAMARIND_CORE_IDLE_SKIP_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_idle_skip_enabled;
void psx_idle_note_check(CPUState* ctx, uint32_t pc);
/* Empties the detector after a state restore. */
void psx_idle_skip_reset_after_restore(void);

#ifdef __cplusplus
}
#endif

#endif
