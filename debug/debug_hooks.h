/* The debug server's hooks and flags that the machine core feeds: I/O and
 * store traces, the RAM read watch, the device trace and the inspected CPU
 * context. All are called on the emulation thread. */
#ifndef TAMARIND_DEBUG_HOOKS_H
#define TAMARIND_DEBUG_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_ram_read_watch_active; /* a RAM read-watch range is armed */
extern uint32_t g_debug_last_store_pc;   /* guest PC of the latest store instruction */
extern uint32_t g_debug_current_func_addr;
extern CPUState* debug_cpu_ptr;          /* context the debug server inspects; null before set */
extern uint32_t g_parity_trace_armed;

/* Every I/O register read (after it) and write (before the register changes);
 * value cut to width bytes. */
void debug_server_trace_mmio_read(uint32_t address, uint32_t value, int width);
void debug_server_trace_mmio_write(uint32_t address, uint32_t value, int width);
/* Every store into main RAM or the scratchpad, before the bytes change. */
void debug_server_trace_write_check(uint32_t address, uint32_t old_value, uint32_t new_value, int width);
/* Word reads of main RAM while g_ram_read_watch_active is set. */
void debug_server_trace_ram_read_watch(uint32_t address, uint32_t value);
/* Appends (line, note) to the device trace when it is armed. */
void device_trace_note(int line, int note);

#ifdef __cplusplus
}
#endif

#endif
