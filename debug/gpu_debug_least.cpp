// Smallest form of the debugger state the GPU's transfer histories read: no
// current guest function and no inspected CPU. Weak, so the dispatcher and the
// debug server supply the real ones when linked in.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

__attribute__((weak)) uint32_t g_debug_current_func_addr = 0;
__attribute__((weak)) CPUState* debug_cpu_ptr = nullptr;

}  // extern "C"
