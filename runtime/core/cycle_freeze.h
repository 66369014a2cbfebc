/* Guest time freeze (render passes) and uncharged sections, as the scheduler
 * and the bus see them. */
#ifndef TAMARIND_CORE_CYCLE_FREEZE_H
#define TAMARIND_CORE_CYCLE_FREEZE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_psx_guest_time_frozen;  /* a freeze or uncharged section is active */
extern uint32_t g_psx_render_pass_active; /* a render pass runs (set by a freeze) */

/* Called whenever the counter reaches the deadline while guest time is
 * frozen (after the scheduler moved the deadline to now + 16,384): tests the
 * freeze's cycle limit and thaws or reports an overrun. */
void psx_cycle_freeze_limit_check(void);

#ifdef __cplusplus
}
#endif

#endif
