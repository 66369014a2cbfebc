// Smallest working form of the restore and thread event hooks: the guest
// thread and restore traces have no recorder, so nothing is recorded.
#include "debug/dispatch_diag.h"

extern "C" {

void debug_server_log_restore_event(int, uint32_t, uint32_t) {}
void debug_server_log_thread_event(int, CPUState*, uint32_t, uint32_t, uint32_t) {}

}
