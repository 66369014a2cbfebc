/* Diagnostics the dispatch road feeds: unknown dispatch targets, the run
 * report, the event and dispatch rings, restore and thread events, the
 * parity trace and the debug server's poll. */
#ifndef TAMARIND_DEBUG_DISPATCH_DIAG_H
#define TAMARIND_DEBUG_DISPATCH_DIAG_H

#include <stdint.h>

#include "cpu_state.h"
#include "debug/crash_trace.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_unknown_dispatch_record(uint32_t target, uint32_t physical, uint32_t ra, uint32_t a0, uint32_t a1);
/* Number of unknown-dispatch records so far. */
uint64_t psx_unknown_dispatch_count(void);
/* psx_crash_trace_dump: debug/crash_trace.h */
uint32_t crash_trace_dispatch_ring_get(uint32_t index);
uint64_t crash_trace_dispatch_seq_get(void);
void debug_server_poll(void);
void debug_server_log_restore_event(int kind, uint32_t pc, uint32_t value);
void debug_server_log_thread_event(int kind, CPUState* ctx, uint32_t from_tcb, uint32_t to_tcb, uint32_t pc);
void event_ring_record(int kind, uint32_t value);
void event_ring_record_aux(int kind, uint32_t detail, uint32_t value);
int parity_trace_is_armed(void);
typedef uint32_t (*PsxGuestWordReader)(CPUState* ctx, uint32_t address);
void parity_trace_record(int kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t extra, PsxGuestWordReader reader,
                         CPUState* ctx);
void parity_trace_note_write(uint32_t address, int width, uint32_t pc);

#ifdef __cplusplus
}
#endif

#endif
