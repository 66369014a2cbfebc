/* The mod runtime's hooks into dispatching and interrupt handling. */
#ifndef TAMARIND_MODS_MOD_HOOKS_H
#define TAMARIND_MODS_MOD_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Function-entry nesting state: entry depth, replacement depth, two words. */
typedef struct PsxModEntryContext {
    uint32_t words[4];
} PsxModEntryContext;

extern uint32_t g_psx_mod_guest_functions; /* registered guest-function replacements */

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
extern uint32_t g_psx_mod_instruction_hooks;
extern uint32_t g_psx_mod_function_entry_hooks;
void psx_mod_instruction(CPUState* ctx, uint32_t pc, uint32_t insn);
uint32_t psx_mod_memory_address(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address);
int psx_mod_function_entry(CPUState* ctx, uint32_t target);
/* Observers of every dispatch: the committed mod plan and text translation. */
void mod_runtime_on_dispatch(uint32_t target);
void text_xlate_on_dispatch(CPUState* ctx, uint32_t target);
/* Adds n to a named statistics counter of the mod runtime. */
void psx_mod_counter_add(const char* name, int n);

#ifdef __cplusplus
}
#endif

#endif
