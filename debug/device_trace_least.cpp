// Smallest working form of the device trace: nothing is armed and nothing
// is recorded. Its own module replaces this file.
#include "debug/debug_hooks.h"

extern "C" {

uint32_t g_parity_trace_armed = 0;
uint32_t g_card_data_write_armed = 0;

void device_trace_note(int, int) {}

}  // extern "C"
