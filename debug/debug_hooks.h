/* The debug server's hooks and flags that the machine feeds: I/O and store
 * traces and the RAM read watch. The read-watch flag and the trace context
 * (with the inspected CPU context) are the core's (included below); the bus
 * reaches the I/O and read-watch traces through the hooks
 * debug_install_runtime_hooks installs. All are called on the emulation
 * thread. */
#ifndef TAMARIND_DEBUG_HOOKS_H
#define TAMARIND_DEBUG_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/bus_modes.h"     /* g_ram_read_watch_active */
#include "runtime/core/trace_context.h" /* g_debug_last_store_pc, g_debug_current_func_addr, debug_cpu_ptr */

#ifdef __cplusplus
extern "C" {
#endif

/* Every I/O register read (after it) and write (before the register changes);
 * value cut to width bytes. */
void debug_server_trace_mmio_read(uint32_t address, uint32_t value, int width);
void debug_server_trace_mmio_write(uint32_t address, uint32_t value, int width);
/* Every store into main RAM or the scratchpad, before the bytes change. */
void debug_server_trace_write_check(uint32_t address, uint32_t old_value, uint32_t new_value, int width);
/* Word reads of main RAM while g_ram_read_watch_active is set. */
void debug_server_trace_ram_read_watch(uint32_t address, uint32_t value);
/* Hands the diagnostics to the machine: the I/O and read-watch traces above
 * to the bus, the event ring and host spans to the core
 * (runtime/core/diag_hooks.h), and the run reports, restore and thread
 * events, the server's poll and the parity trace to guest execution
 * (runtime/dispatch/debug_observers.h), and the server's note of a
 * completed savestate load to the savestate requests. Start-up calls it. */
void debug_install_runtime_hooks(void);

#ifdef __cplusplus
}
#endif

#endif
