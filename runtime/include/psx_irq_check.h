/* The interrupt check's deadline word. Translated code ends every block with
 * an interrupt check (psx_check_interrupts_at, runtime/dispatch/guest_calls.h);
 * while nothing can be due its inline part only compares the guest cycle
 * counter with this word and counts the check, and the full check runs out
 * of line.
 *
 * Only the full check raises the word: when it finds nothing pending and
 * nothing to do it sets the word to the device deadline and allows the fast
 * checks up to its next periodic poll. Everything else only lowers it, so
 * that the next check runs in full; every path that can make something due
 * does so:
 *   - the device scheduler, whenever it moves the device deadline;
 *   - the interrupt controller, whenever I_STAT & I_MASK becomes non-zero;
 *   - guest time freezes, lobby requests, run-loop escapes, state restores,
 *     a local cycle accumulator published;
 *   - exception entry, deferred thread switches, idle skip switched on;
 *   - from the layers above: a savestate request, netplay starting, a debug
 *     pause, or anything else that wants the next check to look
 *     (psx_irq_check_request).
 * Software interrupts need no lowering: the inline part reads Cause's
 * software bits itself. The fast checks are counted by the countdown, which
 * the full check folds into its statistics before it looks at anything, so
 * the counters and the periodic polls are those of a full check at every
 * block end. Emulation thread only. */
#ifndef TAMARIND_PSX_IRQ_CHECK_H
#define TAMARIND_PSX_IRQ_CHECK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A check may stay inline while psx_cycle_count is below this; 0 = the
 * next check runs in full. */
extern uint64_t g_psx_irq_check_deadline;
/* Fast checks still allowed before the full check must run (its periodic
 * poll); counts down from g_psx_irq_fast_checks_armed, the number the full
 * check last allowed, so their difference is the fast checks made since. */
extern int32_t g_psx_irq_fast_checks_left;
extern int32_t g_psx_irq_fast_checks_armed;

static inline void psx_irq_check_deadline_lower(uint64_t cycle) {
    if (cycle < g_psx_irq_check_deadline) g_psx_irq_check_deadline = cycle;
}

/* The next interrupt check runs in full. */
static inline void psx_irq_check_request(void) { g_psx_irq_check_deadline = 0; }

/* Program start: no fast check allowed until a full check has looked. */
void psx_irq_check_deadline_reset(void);

#ifdef __cplusplus
}
#endif

#endif
