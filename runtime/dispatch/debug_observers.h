/* The block observer a higher layer (the debug server) installs on guest
 * execution: it sees every guest address the dispatcher resolves and every
 * block the interpreter enters, while the interest mask asks for it; one
 * load and a branch while off. Emulation thread only. */
#ifndef TAMARIND_DISPATCH_DEBUG_OBSERVERS_H
#define TAMARIND_DISPATCH_DEBUG_OBSERVERS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Which block observers are armed: bit 0 the cycle watch, bit 1 the PC
 * probes, bit 2 the load/store shadow, bit 3 a dirty break window. The
 * word lives with the load/store shadow (runtime/dynamic/ls_shadow.c). */
enum {
    PSX_BLOCK_INTEREST_CYCLE_WATCH = 1u,
    PSX_BLOCK_INTEREST_PC_PROBES = 2u,
    PSX_BLOCK_INTEREST_LS_SHADOW = 4u,
    PSX_BLOCK_INTEREST_DIRTY_BREAK = 8u
};
extern uint32_t g_psx_debug_block_interest;

typedef void (*PsxBlockObserver)(CPUState* ctx, uint32_t address);
extern PsxBlockObserver g_psx_block_observer;

static inline void psx_observe_block(CPUState* ctx, uint32_t address) {
    if ((g_psx_debug_block_interest & (PSX_BLOCK_INTEREST_CYCLE_WATCH | PSX_BLOCK_INTEREST_PC_PROBES |
                                       PSX_BLOCK_INTEREST_DIRTY_BREAK)) &&
        g_psx_block_observer) {
        g_psx_block_observer(ctx, address);
    }
}

/* No observer installed. */
void psx_debug_observers_reset(void);

#ifdef __cplusplus
}
#endif

#endif
