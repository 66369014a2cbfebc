/* Guest time and the execution state around it after a state load. */
#ifndef TAMARIND_DISPATCH_RESTORE_RESYNC_H
#define TAMARIND_DISPATCH_RESTORE_RESYNC_H

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Keeps the counter and resynchronises everything around it: the
 * scheduler, idle skip, the interpreter's load delay and the interrupt
 * ambient state; resets the CPU timing fields of ctx (when given) unless the
 * image restored them. */
void psx_cycles_resync_after_restore(CPUState* ctx);

#ifdef __cplusplus
}
#endif

#endif
