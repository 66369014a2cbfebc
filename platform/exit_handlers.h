/* Process exit from any thread.
 *
 * A soft exit signal is handled on a watcher thread while the emulation
 * thread keeps running. exit() from there would destroy static objects the
 * emulation thread is still using, so the program's exit work (run report,
 * sampler stop, phase report) is registered here to run at a normal exit and
 * at an exit from another thread alike, and the latter destroys nothing. */
#ifndef TAMARIND_PLATFORM_EXIT_HANDLERS_H
#define TAMARIND_PLATFORM_EXIT_HANDLERS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Runs fn at exit() and at psx_exit_from_any_thread(), last registered first.
 * Returns 0 on success. */
int psx_register_exit_handler(void (*fn)(void));

/* Runs the registered handlers, flushes the standard streams and ends the
 * process with status, without destroying static objects. */
#ifdef __cplusplus
[[noreturn]]
#else
_Noreturn
#endif
void psx_exit_from_any_thread(int status);

#ifdef __cplusplus
}
#endif

#endif
