/* What guest execution asks of the mod runtime, through the record the mod
 * runtime installs when it starts (mod_runtime_initialize): registered
 * guest-function replacements, the per-instruction and function-entry hooks,
 * the function-entry nesting context kept across exceptions, and the
 * observers of every dispatch (the committed plan and text translation).
 * Each switch word below says whether its hooks are wanted; without a record
 * there are no replacements or hooks, the entry context is empty and nothing
 * watches dispatches. Emulation thread only. */
#ifndef TAMARIND_DISPATCH_MOD_HOOKS_H
#define TAMARIND_DISPATCH_MOD_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/bus_modes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The mod call context, kept across nested guest execution: entry depth,
 * replacement depth, the running plugin and its CPU, the finish flag. */
typedef struct PsxModEntryContext {
    uint64_t words[4];
} PsxModEntryContext;

typedef struct PsxModExecHooks {
    /* Runs a registered replacement for target's physical address and sets
     * PC = ra (1), or does nothing (0). */
    int (*dispatch_guest_function)(CPUState* ctx, uint32_t target);
    void (*entry_context_save)(PsxModEntryContext* buffer);
    void (*entry_context_restore)(const PsxModEntryContext* buffer);
    int (*function_entry_active)(void);
    /* The interpreter's hooks: each instruction, the address a load or
     * store really uses, and function entries (non-zero: the hook took it). */
    void (*instruction)(CPUState* ctx, uint32_t pc, uint32_t insn);
    uint32_t (*memory_address)(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address);
    int (*function_entry)(CPUState* ctx, uint32_t target);
    /* Observers of every dispatch, first and after the dispatch rings;
     * installed only while something watches (a null member costs nothing). */
    void (*on_dispatch)(uint32_t target);
    void (*xlate_on_dispatch)(CPUState* ctx, uint32_t target);
    /* With on_dispatch_one_address non-zero, on_dispatch waits for one
     * physical address (on_dispatch_address) and does nothing elsewhere: the
     * dispatcher's short record then calls it only there, after one compare,
     * instead of sending every dispatch down the full record. */
    uint32_t on_dispatch_one_address;
    uint32_t on_dispatch_address;
} PsxModExecHooks;

extern PsxModExecHooks g_psx_mod_exec;
/* The physical address a one-address on_dispatch waits for; 0xFFFFFFFF,
 * which no physical address (29 bits) equals, without one. */
extern uint32_t g_psx_mod_dispatch_phys;
/* An on_dispatch that sees every dispatch (the full record's reason). */
static inline int psx_mod_dispatch_everywhere(void) {
    return g_psx_mod_exec.on_dispatch != 0 && !g_psx_mod_exec.on_dispatch_one_address;
}
/* Set by the text translation while its dispatch hook is installed and
 * would return at once (it neither captures nor applies): the dispatch
 * records then skip the call. Installing hooks clears it. */
extern uint32_t g_psx_xlate_quiet;

/* Switches the mod runtime sets: registered guest-function replacements,
 * per-instruction hooks, function-entry hooks. */
extern uint32_t g_psx_mod_guest_functions;
extern uint32_t g_psx_mod_instruction_hooks;
extern uint32_t g_psx_mod_function_entry_hooks;

/* Copies the record; null (or a null member) takes that hook away. */
void psx_set_mod_exec_hooks(const PsxModExecHooks* hooks);

/* Every writer of g_psx_mod_guest_functions calls this after it. */
static inline void psx_mod_guest_functions_note(void) {
    psx_watch_note(PSX_WATCH_MOD_FUNCTIONS, g_psx_mod_guest_functions && g_psx_mod_exec.dispatch_guest_function);
}
static inline int psx_mod_try_guest_function(CPUState* ctx, uint32_t target) {
    return g_psx_mod_guest_functions && g_psx_mod_exec.dispatch_guest_function &&
           g_psx_mod_exec.dispatch_guest_function(ctx, target);
}
static inline int psx_mod_try_function_entry(CPUState* ctx, uint32_t target) {
    return g_psx_mod_function_entry_hooks && g_psx_mod_exec.function_entry && g_psx_mod_exec.function_entry(ctx, target);
}
static inline void psx_mod_entry_context_save(PsxModEntryContext* buffer) {
    if (g_psx_mod_exec.entry_context_save) {
        g_psx_mod_exec.entry_context_save(buffer);
    } else if (buffer) {
        for (int i = 0; i < 4; ++i) buffer->words[i] = 0;
    }
}
static inline void psx_mod_entry_context_restore(const PsxModEntryContext* buffer) {
    if (g_psx_mod_exec.entry_context_restore) g_psx_mod_exec.entry_context_restore(buffer);
}
static inline int psx_mod_entry_active(void) {
    return g_psx_mod_exec.function_entry_active ? g_psx_mod_exec.function_entry_active() : 0;
}

/* No hooks, every switch 0. */
void psx_mod_exec_hooks_reset(void);

#ifdef __cplusplus
}
#endif

#endif
