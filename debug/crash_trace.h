/* The run report psx_last_run_report.json, written on every way out of the
 * process (ordinary exit, soft signals, crash signals, abort, fatal halt),
 * and the unknown-dispatch ring that the report and the debug commands read. */
#ifndef TAMARIND_DEBUG_CRASH_TRACE_H
#define TAMARIND_DEBUG_CRASH_TRACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Installs the exit, signal and crash handlers; returns the result of the
 * atexit registration (0 on success). Safe to call more than once. */
int psx_crash_trace_install_handlers(void);
/* Only the fatal halt's report hooks (the report, the fatal dump, the
 * debug server after the halt); install_handlers does this too. */
void psx_crash_trace_install_fatal_hooks(void);
/* Why the process ends ("start_refused", "tcp_quit", ...); null is ignored. */
void psx_crash_trace_set_exit_origin(const char* origin);
/* "unknown" until set. */
const char* psx_crash_trace_exit_origin(void);
/* Writes psx_last_run_report.json in the current folder (replacing it).
 * crash_context is a platform CrashContext from a crash handler, else null. */
void psx_crash_trace_dump(const char* reason, const void* crash_context);


typedef struct UnknownDispatchRecord {
    uint64_t seq;
    uint32_t addr, phys, ra, a0, a1, frame;
} UnknownDispatchRecord;

void psx_unknown_dispatch_record(uint32_t addr, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1);
uint64_t psx_unknown_dispatch_count(void);
uint64_t crash_trace_unknown_seq_get(void);
UnknownDispatchRecord* crash_trace_unknown_get(UnknownDispatchRecord* out, uint32_t index);
uint32_t crash_trace_unknown_unique_count(void);
/* The hit count of one physical address (0 when not counted). */
uint64_t crash_trace_unknown_hits(uint32_t phys);
typedef struct UniqueCount {
    uint32_t phys;
    uint64_t count;
} UniqueCount;
/* The addresses with the highest counts (ties: lower slot first), at most
 * max; each listed count is set to 0. */
int crash_trace_unknown_take_top(UniqueCount* out, int max);
/* Empties the per-address table and counts the records still in the ring
 * again. */
void crash_trace_unknown_rebuild_unique(void);
uint64_t crash_trace_dispatch_seq_get(void);
uint32_t crash_trace_dispatch_ring_get(uint32_t index);

/* Tests: forget the exit origin and the unknown-dispatch ring. */
void psx_crash_trace_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
