#include "runtime/dispatch/debug_observers.h"

#include <string.h>

PsxBlockObserver g_psx_block_observer;
PsxExecDiagHooks g_psx_exec_diag;
uint32_t g_parity_trace_armed;

void psx_set_exec_diag_hooks(const PsxExecDiagHooks* hooks) {
    if (hooks) {
        g_psx_exec_diag = *hooks;
    } else {
        memset(&g_psx_exec_diag, 0, sizeof g_psx_exec_diag);
    }
}

void psx_debug_observers_reset(void) {
    g_psx_block_observer = 0;
    memset(&g_psx_exec_diag, 0, sizeof g_psx_exec_diag);
    g_parity_trace_armed = 0;
}
