// The guest thread trace and the restore trace. The thread-switch code and
// the exception returns report through the two hooks below at no cost: the
// hooks record nothing, so both rings stay empty and every reader (the
// commands, the freeze dump) answers for an empty ring. The freeze dump reads
// the rings from its own thread without locks.
#include "debug/thread_restore_trace.h"

#include <cstring>

#include "debug/dispatch_diag.h"

namespace {

ThreadTraceRecord s_thread_trace[kThreadTraceCapacity];
uint64_t s_thread_trace_seq = 0;
RestoreTraceRecord s_restore_trace[kRestoreTraceCapacity];
uint64_t s_restore_trace_seq = 0;

}  // namespace

extern "C" {

void debug_server_log_thread_event(int, CPUState*, uint32_t, uint32_t, uint32_t) {}

void debug_server_log_restore_event(int, uint32_t, uint32_t) {}

}  // extern "C"

const ThreadTraceRecord* thread_trace_ring(uint64_t* total) {
    *total = s_thread_trace_seq;
    return s_thread_trace;
}

const RestoreTraceRecord* restore_trace_ring(uint64_t* total) {
    *total = s_restore_trace_seq;
    return s_restore_trace;
}

void thread_trace_clear() {
    std::memset(s_thread_trace, 0, sizeof s_thread_trace);
    s_thread_trace_seq = 0;
}

void restore_trace_clear() {
    std::memset(s_restore_trace, 0, sizeof s_restore_trace);
    s_restore_trace_seq = 0;
}

void thread_trace_append_for_test(const ThreadTraceRecord& record) {
    const uint64_t seq = s_thread_trace_seq++;
    ThreadTraceRecord& e = s_thread_trace[seq % kThreadTraceCapacity];
    e = record;
    e.seq = seq;
}

void restore_trace_append_for_test(const RestoreTraceRecord& record) {
    const uint64_t seq = s_restore_trace_seq++;
    RestoreTraceRecord& e = s_restore_trace[seq % kRestoreTraceCapacity];
    e = record;
    e.seq = seq;
}

const char* restore_kind_name(uint32_t kind) {
    switch (kind) {
    case 1: return "restore_escape";
    case 2: return "rfe_escape";
    case 3: return "restore_resume";
    case 4: return "rfe_resume";
    default: return "unknown";
    }
}
