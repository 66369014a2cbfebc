// Arming flags the machine core tests before calling a trace: the parity
// trace and the card data-write trace have no recorder yet and stay off.
#include "debug/debug_hooks.h"

extern "C" {

uint32_t g_parity_trace_armed = 0;
uint32_t g_card_data_write_armed = 0;

}  // extern "C"
