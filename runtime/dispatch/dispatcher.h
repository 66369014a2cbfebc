/* The guest dispatcher: turns a guest target address into execution, in a
 * fixed lookup order (function trace, mod replacements, BIOS HLE hook, kernel
 * vector stubs, function overrides, boot-program and modified game text to
 * the dynamic layer, the BIOS table), and runs dispatch-calls that return at
 * their return address on the stack they started on. Generated BIOS objects
 * describe their table and windows with a PsxBiosDispatcher and enter
 * through psx_dispatch_run. */
#ifndef TAMARIND_DISPATCH_DISPATCHER_H
#define TAMARIND_DISPATCH_DISPATCHER_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxBiosDispatcher {
    const PsxBiosDispatchEntry* table; /* sorted by key */
    uint32_t count;
    uint32_t kernel_lo, kernel_hi;         /* RAM window of the kernel [lo, hi) */
    uint32_t kernel_rom_lo, kernel_rom_hi; /* its image in ROM [lo, hi) */
    uint32_t boot_lo, boot_hi;             /* RAM window of the boot program [lo, hi) */
    uint32_t boot_rom_delta;               /* ROM key = RAM address + delta */
    uint32_t boot_home_delta;              /* home address = ROM key + delta (KSEG0) */
} PsxBiosDispatcher;

extern uint32_t g_psx_dispatch_depth;
extern uint32_t g_psx_call_bail;
extern uint64_t g_psx_bail_first, g_psx_bail_resolved, g_psx_bail_flattened;
/* Calls that an exception entry found still marked as bailing. */
extern uint64_t g_psx_bail_anomaly;
extern uint64_t g_dispatch_static_hits;
/* Kernel-call stubs whose steps were timed together (the fast paths only). */
extern uint64_t g_dispatch_stub_steps_at_once;
/* The dispatch road's fast paths (PSX_DISPATCH_FAST, read at the first
 * dispatch after a reset): 1 on, 0 off (each dispatch finds its row in the
 * table, records its trace in full, and the kernel-call stubs and patch
 * guards read guest memory through the bus), -1 not read yet. Either way
 * the guest runs the same. */
extern int32_t g_psx_dispatch_fast;

/* Dispatch from target until the guest stops (return_pc 0), or run a guest
 * call until it comes back to return_pc with the stack pointer it started
 * with. On return the PC is 0 or where dispatching stopped. */
void psx_dispatch_run(const PsxBiosDispatcher* d, CPUState* ctx, uint32_t target, uint32_t return_pc);
/* The built-in BIOS's dispatcher (psx_dispatch_run over its table). */
void psx_dispatch_impl(CPUState* ctx, uint32_t target, uint32_t return_pc);
const PsxBiosDispatchEntry* psx_bios_table_find(const PsxBiosDispatcher* d, uint32_t key);

/* Depth, bail state and totals back to program start. */
void psx_dispatcher_reset(void);

#ifdef __cplusplus
}
#endif

#endif
