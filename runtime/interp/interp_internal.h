/* State and neighbour services shared by the interpreter, the dispatch
 * fallback and the function trace. */
#ifndef TAMARIND_RUNTIME_INTERP_INTERP_INTERNAL_H
#define TAMARIND_RUNTIME_INTERP_INTERP_INTERNAL_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/mod_hooks.h"
#include "psx_memory.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Inline fast loads served from RAM: halfword, word. */

/* Interpreter side of the dispatch fallback. */
int dirty_ram_span_contains(uint32_t pc);

/* RAM offset of a guest address as the fallback and fetch use it. */
static inline uint32_t interp_ram_offset(uint32_t address) {
    uint32_t phys = address & 0x1FFFFFFFu;
    return (address & 0x1F800000u) == 0 ? (phys & g_psx_ram_mask) : phys;
}

/* One bit per RAM word in a byte-addressed bitmap: the bit (phys >> 2) & 31
 * of 32-bit word phys >> 7, on a little-endian host. */
static inline void interp_word_bit_set(uint8_t* bitmap, uint32_t phys) {
    if (phys < 0x800000u) bitmap[phys >> 5] |= (uint8_t)(1u << ((phys >> 2) & 7));
}

#ifdef __cplusplus
}
#endif

#endif
