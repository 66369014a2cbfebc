// Smallest working form of the diagnostics the dispatch road feeds: unknown
// targets are counted, the rest are quiet. The debug server and diagnostics
// replace this file.
#include "debug/dispatch_diag.h"

namespace {
uint64_t g_unknown_dispatch_count = 0;
}

extern "C" {

void psx_unknown_dispatch_record(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { ++g_unknown_dispatch_count; }
uint64_t psx_unknown_dispatch_count(void) { return g_unknown_dispatch_count; }
uint32_t crash_trace_dispatch_ring_get(uint32_t) { return 0; }
uint64_t crash_trace_dispatch_seq_get(void) { return 0; }
void debug_server_poll(void) {}
void debug_server_log_restore_event(int, uint32_t, uint32_t) {}
void debug_server_log_thread_event(int, CPUState*, uint32_t, uint32_t, uint32_t) {}
void event_ring_record(int, uint32_t) {}
void event_ring_record_aux(int, uint32_t, uint32_t) {}
int parity_trace_is_armed(void) { return 0; }
void parity_trace_record(int, uint32_t, uint32_t, uint32_t, uint32_t, PsxGuestWordReader, CPUState*) {}
void parity_trace_note_write(uint32_t, int, uint32_t) {}

}
