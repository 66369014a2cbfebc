/* Guest function overrides, mod function replacements and mod choices of
 * immediate operands. */
#include "runtime/dynamic/mod_code.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "psx_cycle_charge.h"
#include "psx_memory.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/core/ring_clear.h"

/* ---------------------------------------------------------- overrides */

typedef struct FuncOverride {
    char id[64];
    uint32_t addr;
    FuncOverrideHandler handler;
    FuncOverrideInvoker invoker;
    void* package;
    uint64_t calls;
    uint64_t guard_misses;
    uint32_t guard_words[4];
    uint32_t guarded;
    uint32_t package_armed;
    int32_t credit;
} FuncOverride;

static FuncOverride s_entries[FUNC_OVERRIDE_CAP];
static int s_count;
static uint32_t s_active_phys;
static uint32_t s_bypass_phys;

static int add_record(const char* id, uint32_t address, FuncOverrideHandler handler, const uint32_t* guard,
                      uint32_t guarded, int32_t credit, uint32_t package_armed, FuncOverrideInvoker invoker,
                      void* package) {
    if (credit < FUNC_OVERRIDE_CREDIT_SELF) return FUNC_OVERRIDE_INVALID;
    if (s_count >= FUNC_OVERRIDE_CAP) return FUNC_OVERRIDE_FULL;
    uint32_t phys = address & 0x1FFFFFFFu;
    if (phys == 0) return FUNC_OVERRIDE_INVALID;
    for (int i = 0; i < s_count; i++)
        if (s_entries[i].addr == phys) return FUNC_OVERRIDE_EXISTS;
    FuncOverride* e = &s_entries[s_count];
    memset(e, 0, sizeof *e);
    if (id) snprintf(e->id, sizeof e->id, "%s", id);
    e->addr = phys;
    e->handler = handler;
    for (uint32_t i = 0; i < guarded; i++) e->guard_words[i] = guard[i];
    e->guarded = guarded;
    e->package_armed = package_armed;
    e->credit = credit;
    e->invoker = invoker;
    e->package = package;
    s_count++;
    return FUNC_OVERRIDE_ADDED;
}

int func_override_add(const char* id, uint32_t address, FuncOverrideHandler handler, int32_t credit) {
    if (!handler) return FUNC_OVERRIDE_INVALID;
    return add_record(id, address, handler, NULL, 0, credit, 0, NULL, NULL);
}

int func_override_add_guarded(const char* id, uint32_t address, FuncOverrideHandler handler, const uint32_t* guard_words,
                              uint32_t guarded, int32_t credit) {
    if (guarded < 1 || guarded > 4 || !handler || !guard_words) return FUNC_OVERRIDE_INVALID;
    return add_record(id, address, handler, guard_words, guarded, credit, 0, NULL, NULL);
}

static int package_args_ok(FuncOverrideHandler handler, const uint32_t* guard_words, uint32_t guarded) {
    if (guarded > 4 || !handler) return 0;
    return guarded == 0 || guard_words != NULL;
}

int func_override_add_package(const char* id, uint32_t address, FuncOverrideHandler handler,
                              const uint32_t* guard_words, uint32_t guarded, int32_t credit) {
    if (!package_args_ok(handler, guard_words, guarded)) return FUNC_OVERRIDE_INVALID;
    return add_record(id, address, handler, guard_words, guarded, credit, 1, NULL, NULL);
}

int func_override_add_package_scoped(const char* id, uint32_t address, FuncOverrideHandler handler,
                                     const uint32_t* guard_words, uint32_t guarded, int32_t credit,
                                     FuncOverrideInvoker invoker, void* package) {
    if (!invoker || !package || guarded > 4) return FUNC_OVERRIDE_INVALID;
    if (!package_args_ok(handler, guard_words, guarded)) return FUNC_OVERRIDE_INVALID;
    return add_record(id, address, handler, guard_words, guarded, credit, 1, invoker, package);
}

void func_override_install(void) { psx_set_func_override_hook(s_count > 0 ? func_override_lookup : NULL); }

int func_override_reset_package_armed(void) {
    if (s_count == 0) return 0;
    int kept = 0, removed = 0;
    for (int i = 0; i < s_count; i++) {
        if (s_entries[i].package_armed) {
            removed++;
            continue;
        }
        if (kept != i) s_entries[kept] = s_entries[i];
        kept++;
    }
    for (int i = kept; i < s_count; i++) memset(&s_entries[i], 0, sizeof s_entries[i]);
    s_count = kept;
    if (removed) {
        s_active_phys = 0;
        s_bypass_phys = 0;
        func_override_install();
    }
    return removed;
}

int func_override_active(void) { return s_active_phys != 0; }
int func_override_count(void) { return s_count; }

int func_override_lookup(CPUState* ctx, uint32_t physical) {
    FuncOverride* e = NULL;
    for (int i = 0; i < s_count && !e; i++)
        if (s_entries[i].addr == physical) e = &s_entries[i];
    if (!e) return 0;
    if (physical == s_bypass_phys) {
        s_bypass_phys = 0;
        return 0;
    }
    for (uint32_t i = 0; i < e->guarded; i++) {
        if (psx_peek_word_untraced((physical | 0x80000000u) + 4u * i) != e->guard_words[i]) {
            e->guard_misses++;
            return 0;
        }
    }
    uint32_t saved = s_active_phys;
    s_active_phys = physical;
    e->calls++;
    int r = e->invoker ? e->invoker(ctx, e->handler, e->package) : e->handler(ctx);
    s_active_phys = saved;
    if (r && e->credit > 0) psx_advance_cycles((uint32_t)e->credit);
    return r;
}

void func_override_guest_call(CPUState* ctx, uint32_t target, uint32_t return_pc) {
    uint32_t ra = ctx->gpr[PSX_REG_RA];
    ctx->gpr[PSX_REG_RA] = return_pc;
    psx_dispatch_call(ctx, target, return_pc);
    ctx->gpr[PSX_REG_RA] = ra;
}

void func_override_call_original(CPUState* ctx) {
    if (!s_active_phys) return;
    uint32_t ra = ctx->gpr[PSX_REG_RA], bypass = s_bypass_phys;
    s_bypass_phys = s_active_phys;
    psx_dispatch_call(ctx, s_active_phys | 0x80000000u, ra);
    ctx->gpr[PSX_REG_RA] = ra;
    s_bypass_phys = bypass;
}

int func_override_get_ex(int index, char* name, int name_size, uint32_t* address, uint64_t* calls,
                         uint64_t* guard_misses, uint32_t* guarded, int32_t* credit) {
    if (index < 0 || index >= s_count) return 0;
    const FuncOverride* e = &s_entries[index];
    if (name && name_size > 0) snprintf(name, (size_t)name_size, "%s", e->id);
    if (address) *address = e->addr;
    if (calls) *calls = e->calls;
    if (guard_misses) *guard_misses = e->guard_misses;
    if (guarded) *guarded = e->guarded;
    if (credit) *credit = e->credit;
    return 1;
}

int func_override_get(int index, char* name, int name_size, uint32_t* address, uint64_t* calls) {
    return func_override_get_ex(index, name, name_size, address, calls, NULL, NULL, NULL);
}

/* ------------------------------------------------ mod function replacements */

typedef struct Replacement {
    uint32_t addr;
    PsxModReplacementFn fn;
} Replacement;

static Replacement s_replacements[PSX_MOD_REPLACEMENT_CAP];
uint32_t g_psx_mod_replacement_count;
static int32_t s_replacement_depth;

int psx_mod_set_function_replacement(uint32_t address, PsxModReplacementFn replacement) {
    if (address == 0 || (address & 3u)) return 0;
    uint32_t phys = address & 0x1FFFFFFFu;
    for (uint32_t i = 0; i < g_psx_mod_replacement_count; i++) {
        if (s_replacements[i].addr != phys) continue;
        if (replacement) {
            s_replacements[i].fn = replacement;
        } else {
            s_replacements[i] = s_replacements[--g_psx_mod_replacement_count];
            memset(&s_replacements[g_psx_mod_replacement_count], 0, sizeof s_replacements[0]);
        }
        return 1;
    }
    if (!replacement) return 1;
    if (g_psx_mod_replacement_count >= PSX_MOD_REPLACEMENT_CAP) return 0;
    s_replacements[g_psx_mod_replacement_count].addr = phys;
    s_replacements[g_psx_mod_replacement_count].fn = replacement;
    g_psx_mod_replacement_count++;
    return 1;
}

int psx_mod_try_function_replacement(CPUState* ctx, uint32_t address) {
    if (!ctx || g_psx_mod_replacement_count == 0) return 0;
    uint32_t phys = address & 0x1FFFFFFFu;
    PsxModReplacementFn fn = NULL;
    for (uint32_t i = 0; i < g_psx_mod_replacement_count && !fn; i++)
        if (s_replacements[i].addr == phys) fn = s_replacements[i].fn;
    if (!fn) return 0;
    uint32_t ra = ctx->gpr[PSX_REG_RA];
    int32_t depth = s_replacement_depth;
    s_replacement_depth = depth + 1;
    int r = fn(ctx);
    s_replacement_depth = depth;
    if (!r) return 0;
    ctx->pc = ra;
    return 1;
}

void psx_mod_clear_function_replacements(void) {
    memset(s_replacements, 0, sizeof s_replacements);
    g_psx_mod_replacement_count = 0;
}

int32_t psx_mod_function_replacement_depth(void) { return s_replacement_depth; }
void psx_mod_function_replacement_restore_depth(int32_t depth) { s_replacement_depth = depth; }

/* ------------------------------------------------------ immediate operands */

uint32_t g_psx_mod_immediate_live;
static PsxModImmediateSite s_imm_sites[PSX_MOD_IMMEDIATE_SITE_CAP];
static int s_imm_site_count;
static uint8_t s_selector[PSX_MOD_IMMEDIATE_GROUPS];
static int s_activating, s_online, s_rejected_online;

static int any_choice(void) {
    for (int g = 0; g < PSX_MOD_IMMEDIATE_GROUPS; g++)
        if (s_selector[g]) return 1;
    return 0;
}

static void update_live(void) { g_psx_mod_immediate_live = s_imm_site_count > 0 && any_choice(); }

static int site_cmp(const void* a, const void* b) {
    const PsxModImmediateSite *x = a, *y = b;
    if (x->address != y->address) return x->address < y->address ? -1 : 1;
    if (x->expected != y->expected) return x->expected < y->expected ? -1 : 1;
    return 0;
}

int psx_mod_immediate_set_sites(const PsxModImmediateSite* sites, int n) {
    s_imm_site_count = 0;
    if (!sites || n < 0) n = 0;
    if (n > PSX_MOD_IMMEDIATE_SITE_CAP) {
        fprintf(stderr, "tamarind: [[mod_immediate.sites]] lists %d sites; keeping the first %d\n", n,
                PSX_MOD_IMMEDIATE_SITE_CAP);
        n = PSX_MOD_IMMEDIATE_SITE_CAP;
    }
    for (int i = 0; i < n; i++) {
        if (sites[i].group > 63 || sites[i].count < 1 || sites[i].count > 15) continue;
        s_imm_sites[s_imm_site_count] = sites[i];
        s_imm_sites[s_imm_site_count].address &= 0x1FFFFFFFu;
        s_imm_site_count++;
    }
    if (s_imm_site_count > 1) qsort(s_imm_sites, (size_t)s_imm_site_count, sizeof s_imm_sites[0], site_cmp);
    update_live();
    return s_imm_site_count;
}

int psx_mod_immediate_site_count(void) { return s_imm_site_count; }

void psx_mod_immediate_reset(void) {
    s_rejected_online = s_online = s_activating = 0;
    g_psx_mod_immediate_live = 0;
    memset(s_selector, 0, sizeof s_selector);
}

int psx_mod_immediate_begin_session(int online) {
    s_rejected_online = s_activating = 0;
    g_psx_mod_immediate_live = 0;
    memset(s_selector, 0, sizeof s_selector);
    s_online = online != 0;
    return s_online;
}

void psx_mod_immediate_begin_activation(void) { s_activating = 1; }
void psx_mod_immediate_end_activation(void) { s_activating = 0; }
int psx_mod_immediate_session_valid(void) { return !s_rejected_online; }

int psx_mod_set_immediate_selector(uint32_t group, uint32_t choice) {
    if (group >= PSX_MOD_IMMEDIATE_GROUPS || choice > 15 || !s_activating) return 0;
    if (s_online && choice != 0) {
        s_rejected_online = 1;
        return 0;
    }
    s_selector[group] = (uint8_t)choice;
    update_live();
    return s_imm_site_count > 0;
}

int psx_mod_immediate_select(uint32_t group) { return group < PSX_MOD_IMMEDIATE_GROUPS ? s_selector[group] : 0; }
int psx_mod_immediate_selector(uint32_t group) { return psx_mod_immediate_select(group); }

uint32_t psx_mod_immediate_patch(uint32_t address, uint32_t instruction) {
    uint32_t phys = address & 0x1FFFFFFFu;
    int lo = 0, hi = s_imm_site_count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (s_imm_sites[mid].address < phys) lo = mid + 1;
        else hi = mid;
    }
    for (int i = lo; i < s_imm_site_count && s_imm_sites[i].address == phys; i++) {
        const PsxModImmediateSite* s = &s_imm_sites[i];
        if (s->expected != instruction) continue;
        uint32_t k = s_selector[s->group];
        if (k >= 1 && k <= s->count) return (instruction & 0xFFFF0000u) | s->values[k - 1];
        return instruction;
    }
    return instruction;
}

void psx_mod_code_reset(void) {
    memset(s_entries, 0, sizeof s_entries);
    s_count = 0;
    s_active_phys = s_bypass_phys = 0;
    psx_mod_clear_function_replacements();
    s_replacement_depth = 0;
    psx_clear_pages(s_imm_sites, sizeof s_imm_sites);
    s_imm_site_count = 0;
    psx_mod_immediate_reset();
}
