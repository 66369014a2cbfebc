/* Idle-loop detection, as the cycle counter sees it. */
#ifndef TAMARIND_CORE_IDLE_SKIP_H
#define TAMARIND_CORE_IDLE_SKIP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Empties the detector after a state restore. */
void psx_idle_skip_reset_after_restore(void);

#ifdef __cplusplus
}
#endif

#endif
