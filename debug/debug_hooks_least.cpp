// Smallest working form of the debug server: it is never started (nothing to
// shut down), nothing is armed and every trace is dropped. The debug server
// replaces this file.
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"

extern "C" {

uint32_t g_ram_read_watch_active = 0;
uint32_t g_debug_last_store_pc = 0;
uint32_t g_debug_current_func_addr = 0;
CPUState* debug_cpu_ptr = nullptr;
uint32_t g_parity_trace_armed = 0;

void debug_server_trace_mmio_read(uint32_t, uint32_t, int) {}
void debug_server_trace_mmio_write(uint32_t, uint32_t, int) {}
void debug_server_trace_write_check(uint32_t, uint32_t, uint32_t, int) {}
void debug_server_trace_ram_read_watch(uint32_t, uint32_t) {}
void device_trace_note(int, int) {}

}  // extern "C"

void debug_server_shutdown() {}
