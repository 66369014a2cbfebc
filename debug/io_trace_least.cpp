// Smallest working form of the I/O register traces, the RAM read watch and
// the device trace: nothing is armed and nothing is recorded. Their own
// modules replace this file.
#include "debug/debug_hooks.h"

extern "C" {

uint32_t g_ram_read_watch_active = 0;
uint32_t g_parity_trace_armed = 0;
uint32_t g_card_data_write_armed = 0;

void debug_server_trace_mmio_read(uint32_t, uint32_t, int) {}
void debug_server_trace_mmio_write(uint32_t, uint32_t, int) {}
void debug_server_trace_ram_read_watch(uint32_t, uint32_t) {}
void device_trace_note(int, int) {}

}  // extern "C"
