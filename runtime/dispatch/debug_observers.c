#include "runtime/dispatch/debug_observers.h"

PsxBlockObserver g_psx_block_observer;

void psx_debug_observers_reset(void) {
    g_psx_block_observer = 0;
}
