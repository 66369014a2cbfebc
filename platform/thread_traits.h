/* What a background thread says of itself: its name, as thread listings and
 * debuggers show it, and a priority below the emulation's. Both apply to the
 * calling thread only. */
#ifndef TAMARIND_PLATFORM_THREAD_TRAITS_H
#define TAMARIND_PLATFORM_THREAD_TRAITS_H

#ifdef __cplusplus
extern "C" {
#endif
/* For C callers: lower_this_thread, and the calling thread's niceness. */
void platform_lower_this_thread(int nice);
int platform_this_thread_niceness(void);
#ifdef __cplusplus
}

namespace Tamarind::platform {

/* Names the calling thread; the system keeps 15 bytes of it. */
void name_this_thread(const char* name);

/* Raises the calling thread's niceness by `nice` (1 to 19) over the
 * process's: work on it never competes with the emulation thread. */
void lower_this_thread(int nice);

}  // namespace Tamarind::platform
#endif

#endif
