/* The trace context words (runtime/core/trace_context.h). */
#include "runtime/core/trace_context.h"

#include "runtime/core/core_reset.h"

uint32_t g_debug_last_store_pc;
uint32_t g_debug_current_func_addr;
CPUState* debug_cpu_ptr;
uint32_t g_exec_phase;

void psx_trace_context_reset(void) {
    g_debug_last_store_pc = 0;
    g_debug_current_func_addr = 0;
    debug_cpu_ptr = 0;
    g_exec_phase = 0;
}
