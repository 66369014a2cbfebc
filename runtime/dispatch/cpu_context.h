/* A CPU context as start-up prepares it before the guest runs. */
#ifndef TAMARIND_DISPATCH_CPU_CONTEXT_H
#define TAMARIND_DISPATCH_CPU_CONTEXT_H

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Zero-fills ctx, installs the bus's six memory callbacks and marks no load
 * in flight. */
void psx_cpu_context_reset(CPUState* ctx);

#ifdef __cplusplus
}
#endif

#endif
