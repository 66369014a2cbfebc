/* The context diagnostics stamp their records with: the guest PC of the
 * latest store instruction (translated code and the interpreter set it
 * before every store), the guest function being run (the dispatcher sets
 * it) and the CPU context the debug server inspects (it sets that one when
 * it is given the context). The core keeps them, so every layer may read
 * them. */
#ifndef TAMARIND_CORE_TRACE_CONTEXT_H
#define TAMARIND_CORE_TRACE_CONTEXT_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_debug_last_store_pc; /* guest PC of the latest store instruction */
extern uint32_t g_debug_current_func_addr;
extern CPUState* debug_cpu_ptr; /* null before the debug server is given one */
/* What runs now, as execution and the devices stamp it: 0 translated code,
 * 1 interpreting, 2 a compiled overlay shard, 3 compiled code, a handler or
 * a native service entered from there, 4 GPU list work. */
extern uint32_t g_exec_phase;

#ifdef __cplusplus
}
#endif

#endif
