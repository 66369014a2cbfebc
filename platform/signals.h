/* Process signals for the crash and exit handlers.
 *
 * Soft exits (SIGINT, SIGTERM, SIGHUP) never run code inside the signal
 * handler: the handler only records the signal and wakes a watcher thread,
 * which calls the caller's function in ordinary thread context (where it may
 * exit() and run the atexit handlers).
 *
 * Crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL) and SIGABRT call the caller's
 * function inside the handler, on an alternate stack for the installing
 * thread, so it must use async-signal-safe calls only. Only the first crash
 * of the process reaches the function (an atomic claim); afterwards the
 * default action is restored and the signal raised again, so the process
 * still dies with it. */
#ifndef TAMARIND_PLATFORM_SIGNALS_H
#define TAMARIND_PLATFORM_SIGNALS_H

#include <cstdint>

namespace Tamarind::platform {

enum class FaultAccess { unknown, read, write, execute };

/* What the kernel told about a crash, copied out of the signal frame. */
struct CrashContext {
    int signal = 0;
    int code = 0; /* si_code */
    uintptr_t fault_address = 0;
    FaultAccess access = FaultAccess::unknown;
    uintptr_t pc = 0, sp = 0;
    uintptr_t rax = 0, rcx = 0, rdx = 0, r8 = 0, r9 = 0;
};

using CrashFunction = void (*)(const CrashContext& context);
using SignalFunction = void (*)(int signal);

/* Installs the crash handler for SIGSEGV, SIGBUS, SIGFPE and SIGILL with an
 * alternate stack for the calling thread. False when sigaction failed. */
bool install_crash_signals(CrashFunction fn);

/* SIGABRT: fn(signal) runs inside the handler (async-signal-safe calls only),
 * then the default action is restored and the signal raised again. */
bool install_abort_signal(SignalFunction fn);

/* SIGINT, SIGTERM and SIGHUP: fn(signal) runs later on a watcher thread. A
 * second soft signal while the first is being handled is ignored. */
bool install_soft_exit_signals(SignalFunction fn);

/* A write past the process's file-size limit fails with an error (EFBIG) in
 * place of ending the process with SIGXFSZ, so every writer takes its own
 * "could not be written" path. Started programs get the default back. */
bool ignore_file_size_signal();

/* Gives the calling thread its own alternate signal stack (for threads other
 * than the installing one that should report a stack overflow). */
bool prepare_thread_alternate_stack();

/* Thread id of the caller, as the operating system names it. */
uint32_t current_thread_id();

}  // namespace Tamarind::platform

#endif
