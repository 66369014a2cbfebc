/* The crash trace's start-up services: its handlers, the reason the process
 * ends and the diagnostics report that embeds the start refusal. */
#ifndef TAMARIND_DEBUG_CRASH_TRACE_H
#define TAMARIND_DEBUG_CRASH_TRACE_H

#ifdef __cplusplus
extern "C" {
#endif

void psx_crash_trace_install_handlers(void);
/* Why the process ends ("start_refused", "launcher_closed", ...). */
void psx_crash_trace_set_exit_origin(const char* origin);
/* Null until set. */
const char* psx_crash_trace_exit_origin(void);
/* Writes the run report psx_last_run_report.json in the current folder
 * (replacing it) with the fatal reason and extra text (null when there is
 * none), the exit origin and the members "start_refused", "launcher_status"
 * and "disc_warning". */
void psx_crash_trace_dump(const char* reason, const char* extra);

#ifdef __cplusplus
}
#endif

#endif
