/* The one fatal-halt path of the process. Every unrecoverable guest-level or
 * device error ends here, so memory cards are flushed and the run report is
 * written before the process goes away. */
#ifndef TAMARIND_RUNTIME_CORE_FATAL_H
#define TAMARIND_RUNTIME_CORE_FATAL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Never returns. The first call's text (or "(fatal)" for null) becomes the
 * fatal reason; flush hooks run, the run report is written and the process
 * exits with status 1. A nested call (a hook that fails fatally) skips
 * straight to the exit. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void psx_fatal_halt(const char* text);

/* Writes a one-line report (text and a newline) to psx_crash.txt in the
 * current folder, replacing it. Returns 0 on success, -1 when it could not. */
int psx_crash_txt_write(const char* text);

/* Hooks run by psx_fatal_halt before the process ends, in registration order
 * (memory-card flush first among them). At most 16; returns 0 when full. */
typedef void (*PsxFatalFlushFn)(void);
int psx_fatal_register_flush(PsxFatalFlushFn fn);

/* The recorded fatal reason; null until psx_fatal_halt ran (or a crash
 * handler claimed it). */
const char* psx_fatal_reason(void);
/* Sets the fatal reason when none is set yet (async-signal-safe: an atomic
 * claim and a copy into a static buffer); nonzero when this call set it. */
int psx_fatal_reason_claim(const char* reason);

/* What the fatal halt asks of the diagnostics above it, installed by them at
 * start (the run report, the fatal freeze dump, and the debug server that
 * keeps answering after the halt). Null members are skipped; without a
 * listening server the process exits. */
typedef struct PsxFatalReportHooks {
    void (*write_report)(const char* reason);
    void (*fatal_dump)(const char* reason);
    /* Nonzero when a server listens; stores its port. */
    int (*server_listening)(unsigned* port);
    void (*server_poll)(void);
} PsxFatalReportHooks;
void psx_fatal_set_report_hooks(const PsxFatalReportHooks* hooks);

/* Tests replace the final exit so the path can be observed in-process. The
 * replacement must not return (throw or longjmp). Null restores _exit. */
typedef void (*PsxFatalExitFn)(int status);
void psx_fatal_set_exit_for_test(PsxFatalExitFn fn);
void psx_fatal_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
