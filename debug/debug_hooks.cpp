// The context the debug server inspects (the trace context words are the
// core's, runtime/core/trace_context.c).
#include "debug/debug_hooks.h"

extern "C" {

CPUState* debug_cpu_ptr = nullptr;

}  // extern "C"
