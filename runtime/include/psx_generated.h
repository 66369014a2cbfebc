/* The one header translated guest functions include: the CPU context, the
 * guest memory and time globals, and the per-object inline helpers for cycle
 * charging and memory access. C and C++ compatible.
 *
 * A translated function follows this protocol:
 *   entry:            g_psx_cyc_bb_defer += 1 (before choosing a resume point)
 *   each basic block: psx_cpu_charge(cost)   cost = instructions + 2 per load
 *   each control transfer: psx_cyc_batch_flush(), then the interrupt check
 *                     with the PC where execution continues
 *   exit:             psx_cyc_bb_defer_end()
 *   each store:       g_debug_last_store_pc = guest PC of the store first */
#ifndef TAMARIND_PSX_GENERATED_H
#define TAMARIND_PSX_GENERATED_H

/* Only what translated code calls: nothing here may include a device's
 * header (checked from the build's dependency files). */
#include "cpu_state.h"
#include "psx_cycle_charge.h"
#include "psx_mem_access.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/guest_arith.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/traps.h"

#endif
