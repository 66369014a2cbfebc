// The context the traces stamp their records with.
#include "debug/debug_hooks.h"

extern "C" {

uint32_t g_debug_last_store_pc = 0;
uint32_t g_debug_current_func_addr = 0;
CPUState* debug_cpu_ptr = nullptr;

}  // extern "C"
