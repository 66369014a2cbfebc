/* The context diagnostics stamp their records with: the guest PC of the
 * latest store instruction (translated code and the interpreter set it
 * before every store) and the guest function being run (the dispatcher sets
 * it). The core keeps both, so every layer may write or read them; the
 * diagnostics only read them. */
#ifndef TAMARIND_CORE_TRACE_CONTEXT_H
#define TAMARIND_CORE_TRACE_CONTEXT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_debug_last_store_pc; /* guest PC of the latest store instruction */
extern uint32_t g_debug_current_func_addr;

#ifdef __cplusplus
}
#endif

#endif
