/* The mod runtime's hooks on guest execution (runtime/dispatch/mod_hooks.h). */
#include "runtime/dispatch/mod_hooks.h"
#include "runtime/core/bus_modes.h"

PsxModExecHooks g_psx_mod_exec;
uint32_t g_psx_mod_dispatch_phys = 0xFFFFFFFFu;
uint32_t g_psx_xlate_quiet;
uint32_t g_psx_mod_guest_functions;
uint32_t g_psx_mod_instruction_hooks;
uint32_t g_psx_mod_function_entry_hooks;

void psx_set_mod_exec_hooks(const PsxModExecHooks* hooks) {
    g_psx_mod_exec = hooks ? *hooks : (PsxModExecHooks){0};
    g_psx_xlate_quiet = 0;
    g_psx_mod_dispatch_phys = g_psx_mod_exec.on_dispatch && g_psx_mod_exec.on_dispatch_one_address
                                  ? g_psx_mod_exec.on_dispatch_address & 0x1FFFFFFFu
                                  : 0xFFFFFFFFu;
    /* Text translation's observer and a one-address observer are called
     * from the short record itself. */
    psx_watch_note(PSX_WATCH_MOD_DISPATCH, psx_mod_dispatch_everywhere());
    psx_mod_guest_functions_note();
}

void psx_mod_exec_hooks_reset(void) {
    g_psx_mod_exec = (PsxModExecHooks){0};
    g_psx_xlate_quiet = 0;
    g_psx_mod_dispatch_phys = 0xFFFFFFFFu;
    psx_watch_note(PSX_WATCH_MOD_DISPATCH, 0);
    g_psx_mod_guest_functions = 0;
    psx_mod_guest_functions_note();
    g_psx_mod_instruction_hooks = 0;
    g_psx_mod_function_entry_hooks = 0;
}
