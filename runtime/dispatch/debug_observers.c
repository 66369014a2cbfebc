#include "runtime/dispatch/debug_observers.h"
#include "runtime/core/bus_modes.h"

PsxBlockObserver g_psx_block_observer;
PsxExecDiagHooks g_psx_exec_diag;
uint32_t g_parity_trace_armed;

void psx_set_exec_diag_hooks(const PsxExecDiagHooks* hooks) { g_psx_exec_diag = hooks ? *hooks : (PsxExecDiagHooks){0}; }

void psx_debug_observers_reset(void) {
    g_psx_block_observer = 0;
    psx_block_observer_note();
    g_psx_exec_diag = (PsxExecDiagHooks){0};
    g_parity_trace_armed = 0;
    psx_watch_note(PSX_WATCH_PARITY, 0);
}
