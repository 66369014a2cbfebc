// The arming flag the machine core tests before calling the parity trace,
// which has no recorder yet and stays off.
#include "debug/debug_hooks.h"

extern "C" {

uint32_t g_parity_trace_armed = 0;

}  // extern "C"
