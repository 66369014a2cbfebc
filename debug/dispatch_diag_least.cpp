// Smallest working form of the restore and thread traces and the parity
// trace: nothing is recorded. Their own modules replace this file.
#include "debug/dispatch_diag.h"

extern "C" {

void debug_server_log_restore_event(int, uint32_t, uint32_t) {}
void debug_server_log_thread_event(int, CPUState*, uint32_t, uint32_t, uint32_t) {}
int parity_trace_is_armed(void) { return 0; }
void parity_trace_record(int, uint32_t, uint32_t, uint32_t, uint32_t, PsxGuestWordReader, CPUState*) {}
void parity_trace_note_write(uint32_t, int, uint32_t) {}

}
