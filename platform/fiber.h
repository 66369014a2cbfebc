/* Cooperative fibers on the calling thread: each guest thread of the fiber
 * scheduler runs its translated code on its own native stack. Fibers never
 * run in parallel; control changes hands only at psx_fiber_switch, and only
 * the thread that created or converted them may run them. */
#ifndef TAMARIND_PLATFORM_FIBER_H
#define TAMARIND_PLATFORM_FIBER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* PsxFiber; /* opaque; null means no fiber */
typedef void (*PsxFiberStart)(void* param);

/* Turns the calling thread into a fiber and returns its handle; when the
 * thread already is one, returns the current fiber. Null on failure. */
PsxFiber psx_fiber_convert_thread(void);
/* The fiber now running on the calling thread; null before conversion. */
PsxFiber psx_fiber_current(void);
/* A new fiber that runs start(param) on a stack of stack_bytes when first
 * switched to. The start routine must never return (switch away instead);
 * a fiber whose start routine returns ends the process. Null on failure. */
PsxFiber psx_fiber_create(size_t stack_bytes, PsxFiberStart start, void* param);
/* Suspends the running fiber and resumes fiber; returns when some fiber
 * switches back. Switching to the running fiber returns at once. */
void psx_fiber_switch(PsxFiber fiber);
/* Frees the fiber and its stack without running anything on it. Does nothing
 * for null; must not be called for the running fiber. */
void psx_fiber_destroy(PsxFiber fiber);
/* Fibers made by psx_fiber_create and not yet destroyed (tests). */
size_t psx_fiber_live_count_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
