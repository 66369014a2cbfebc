/* Smallest working form of the mod runtime's dispatch hooks: no replacement
 * is ever registered and the entry context is four plain words. The mod
 * runtime replaces this file. */
#include "mods/mod_hooks.h"

uint32_t g_psx_mod_guest_functions;
static PsxModEntryContext s_entry_context;

int psx_mod_dispatch_guest_function(CPUState* ctx, uint32_t target) {
    (void)ctx; (void)target;
    return 0;
}
void mod_runtime_function_entry_context_save(PsxModEntryContext* buffer) {
    if (buffer) *buffer = s_entry_context;
}
void mod_runtime_function_entry_context_restore(const PsxModEntryContext* buffer) {
    if (buffer) s_entry_context = *buffer;
}
int psx_mod_function_entry_active(void) { return s_entry_context.words[0] != 0; }
