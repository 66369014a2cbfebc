/* What the dynamic execution layer asks of the layers above it (the mod
 * runtime, the diagnostics, the session), handed down once at start-up.
 * Until it is set, or after a reset, the layer behaves as if no mod were
 * active, no diagnostics listened and no netplay session re-simulated. */
#ifndef TAMARIND_DYNAMIC_DYNAMIC_SERVICES_H
#define TAMARIND_DYNAMIC_DYNAMIC_SERVICES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxDynamicHostServices {
    /* Mod runtime: function-entry and per-instruction hooks. */
    int (*mod_function_entry)(CPUState* ctx, uint32_t target);
    void (*mod_instruction)(CPUState* ctx, uint32_t pc, uint32_t insn);
    uint32_t (*mod_memory_address)(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address);
    /* Non-zero when a function-entry hook is registered at the address. */
    int (*mod_function_entry_has_hook)(uint32_t address);
    /* Diagnostics: the guest function being run. */
    uint32_t* current_func_addr;
    uint64_t (*host_span_begin)(void);
    void (*host_span_end)(int kind, uint64_t start, int argument);
    /* Session: non-zero while netplay re-simulates frames. */
    int (*netplay_resimulating)(void);
} PsxDynamicHostServices;

/* Copies the record (null clears it). */
void psx_dynamic_set_host_services(const PsxDynamicHostServices* services);
const PsxDynamicHostServices* psx_dynamic_host_services(void);

#ifdef __cplusplus
}
#endif

#endif
