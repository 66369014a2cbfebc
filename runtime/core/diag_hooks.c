/* The diagnostics' hooks into the machine (runtime/core/diag_hooks.h). */
#include "runtime/core/diag_hooks.h"

#include "runtime/core/core_reset.h"

PsxDiagHooks g_psx_diag_hooks;
void (*g_psx_diag_line_raised)(int source, int detail);

void psx_diag_hooks_reset(void) {
    g_psx_diag_hooks = (PsxDiagHooks){0};
    g_psx_diag_line_raised = 0;
}

void psx_set_diag_hooks(const PsxDiagHooks* hooks) { g_psx_diag_hooks = hooks ? *hooks : (PsxDiagHooks){0}; }
