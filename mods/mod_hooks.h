/* The mod runtime's hooks into dispatching and interrupt handling. Guest
 * execution reaches them through the record the mod runtime installs
 * (mod_runtime_install_hooks, runtime/dispatch/mod_hooks.h), which also
 * holds the switch words and the entry-context type. */
#ifndef TAMARIND_MODS_MOD_HOOKS_H
#define TAMARIND_MODS_MOD_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dispatch/mod_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs a registered replacement for target's physical address and sets
 * PC = ra (1), or does nothing (0). */
int psx_mod_dispatch_guest_function(CPUState* ctx, uint32_t target);
void mod_runtime_function_entry_context_save(PsxModEntryContext* buffer);
void mod_runtime_function_entry_context_restore(const PsxModEntryContext* buffer);
int psx_mod_function_entry_active(void);

/* Hooks on guest execution: a per-instruction hook and the address a load
 * or store really uses (while g_psx_mod_instruction_hooks is non-zero), and
 * function-entry hooks (while g_psx_mod_function_entry_hooks is non-zero;
 * non-zero result: the hook took the entry). */
void psx_mod_instruction(CPUState* ctx, uint32_t pc, uint32_t insn);
uint32_t psx_mod_memory_address(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address);
int psx_mod_function_entry(CPUState* ctx, uint32_t target);
/* Observers of every dispatch: the committed mod plan and text translation. */
void mod_runtime_on_dispatch(uint32_t target);
void text_xlate_on_dispatch(CPUState* ctx, uint32_t target);
/* Tells the dispatch records whether text translation's hook, when it is
 * the installed one, would return at once; the hook installer calls it. */
void text_xlate_note_hooks(void);
/* Adds n (taken as unsigned 32-bit) to a named statistics counter of the
 * mod runtime; a null or empty name is ignored. */
void psx_mod_counter_add(const char* name, int n);

/* Hands the mod runtime's hooks to the machine: the ones above to guest
 * execution (the dispatch observers only while a committed plan or a
 * translation table watches dispatches), the vertical-blank and VRAM-upload
 * hooks to the GPU and the disc view (mods/mod_runtime.h) to the disc
 * images. mod_runtime_initialize calls it; tests call it after a runtime
 * reset. */
void mod_runtime_install_hooks(void);

#ifdef __cplusplus
}
#endif

#endif
