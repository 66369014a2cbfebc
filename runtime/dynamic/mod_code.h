/* Native code in place of guest code: guest function overrides (native
 * handlers guarded by the guest words they replace, installed for mods and
 * start-up), mod function replacements for code without a translation, and
 * mod choices of immediate operands at configured guest instructions. */
#ifndef TAMARIND_DYNAMIC_MOD_CODE_H
#define TAMARIND_DYNAMIC_MOD_CODE_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Guest function overrides ---- */

typedef int (*FuncOverrideHandler)(CPUState* ctx);
typedef int (*FuncOverrideInvoker)(CPUState* ctx, FuncOverrideHandler handler, void* package);

/* Results of the adding functions. */
enum { FUNC_OVERRIDE_ADDED = 0, FUNC_OVERRIDE_FULL = 1, FUNC_OVERRIDE_INVALID = 2, FUNC_OVERRIDE_EXISTS = 3 };
enum { FUNC_OVERRIDE_CAP = 128, FUNC_OVERRIDE_CREDIT_SELF = -1 };

int func_override_add(const char* id, uint32_t address, FuncOverrideHandler handler, int32_t credit);
int func_override_add_guarded(const char* id, uint32_t address, FuncOverrideHandler handler, const uint32_t* guard_words,
                              uint32_t guarded, int32_t credit);
int func_override_add_package(const char* id, uint32_t address, FuncOverrideHandler handler,
                              const uint32_t* guard_words, uint32_t guarded, int32_t credit);
int func_override_add_package_scoped(const char* id, uint32_t address, FuncOverrideHandler handler,
                                     const uint32_t* guard_words, uint32_t guarded, int32_t credit,
                                     FuncOverrideInvoker invoker, void* package);
/* Sets the dispatcher's override hook when any override exists. */
void func_override_install(void);
int func_override_reset_package_armed(void);
int func_override_active(void);
void func_override_guest_call(CPUState* ctx, uint32_t target, uint32_t return_pc);
void func_override_call_original(CPUState* ctx);
int func_override_count(void);
int func_override_get(int index, char* name, int name_size, uint32_t* address, uint64_t* calls);
int func_override_get_ex(int index, char* name, int name_size, uint32_t* address, uint64_t* calls,
                         uint64_t* guard_misses, uint32_t* guarded, int32_t* credit);
/* The hook itself: non-zero when the call at physical was handled. */
int func_override_lookup(CPUState* ctx, uint32_t physical);

/* ---- Mod function replacements ---- */

typedef int (*PsxModReplacementFn)(CPUState* ctx);
enum { PSX_MOD_REPLACEMENT_CAP = 64 };
int psx_mod_set_function_replacement(uint32_t address, PsxModReplacementFn replacement);
int psx_mod_try_function_replacement(CPUState* ctx, uint32_t address);
/* The number of registered replacements: with none, the dispatch roads
 * skip the lookup. */
extern uint32_t g_psx_mod_replacement_count;
void psx_mod_clear_function_replacements(void);
int32_t psx_mod_function_replacement_depth(void);
void psx_mod_function_replacement_restore_depth(int32_t depth);

/* ---- Mod immediate-operand sites ---- */

typedef struct PsxModImmediateSite {
    uint32_t address;
    uint32_t expected;
    uint32_t group;
    uint32_t count;
    uint16_t values[16];
} PsxModImmediateSite;
enum { PSX_MOD_IMMEDIATE_SITE_CAP = 4096, PSX_MOD_IMMEDIATE_GROUPS = 64 };

extern uint32_t g_psx_mod_immediate_live;
int psx_mod_immediate_set_sites(const PsxModImmediateSite* sites, int n);
int psx_mod_immediate_site_count(void);
void psx_mod_immediate_reset(void);
int psx_mod_immediate_begin_session(int online);
void psx_mod_immediate_begin_activation(void);
void psx_mod_immediate_end_activation(void);
int psx_mod_immediate_session_valid(void);
int psx_mod_set_immediate_selector(uint32_t group, uint32_t choice);
int psx_mod_immediate_select(uint32_t group);
int psx_mod_immediate_selector(uint32_t group);
uint32_t psx_mod_immediate_patch(uint32_t address, uint32_t instruction);

/* Everything here back to program start. */
void psx_mod_code_reset(void);

#ifdef __cplusplus
}
#endif

#endif
