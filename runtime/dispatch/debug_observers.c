#include "runtime/dispatch/debug_observers.h"

uint32_t g_psx_debug_block_interest;
PsxBlockObserver g_psx_block_observer;
PsxCallObserver g_psx_call_observer;

void psx_debug_observers_reset(void) {
    g_psx_debug_block_interest = 0;
    g_psx_block_observer = 0;
    g_psx_call_observer = 0;
}
