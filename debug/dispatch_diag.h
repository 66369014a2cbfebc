/* Diagnostics the dispatch road feeds: unknown dispatch targets and the run
 * report (debug/crash_trace.h), the event ring (debug/event_ring.h), restore
 * and thread events, the parity trace and the debug server's poll. */
#ifndef TAMARIND_DEBUG_DISPATCH_DIAG_H
#define TAMARIND_DEBUG_DISPATCH_DIAG_H

#include <stdint.h>

#include "cpu_state.h"
#include "debug/crash_trace.h"
#include "debug/debug_server.h"
#include "debug/event_ring.h"
#include "runtime/dispatch/debug_observers.h" /* PsxGuestWordReader, g_parity_trace_armed */

#ifdef __cplusplus
extern "C" {
#endif

void debug_server_log_restore_event(int kind, uint32_t pc, uint32_t value);
void debug_server_log_thread_event(int kind, CPUState* ctx, uint32_t from_tcb, uint32_t to_tcb, uint32_t pc);
int parity_trace_is_armed(void);
void parity_trace_record(int kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t extra, PsxGuestWordReader reader,
                         CPUState* ctx);
void parity_trace_note_write(uint32_t address, int width, uint32_t pc);

#ifdef __cplusplus
}
#endif

#endif
