/* Host timing spans: short host-side operations (disc reads, library loads)
 * measured in microseconds and kept in a process-wide ring when they took
 * 50 microseconds or more. */
#ifndef TAMARIND_DEBUG_HOST_SPAN_H
#define TAMARIND_DEBUG_HOST_SPAN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { HOST_SPAN_DISC_READ = 16 };

/* Host clock in microseconds. */
uint64_t host_span_begin(void);
/* Records {start, duration, argument, kind} when at least 50 us passed. */
void host_span_end(int kind, uint64_t start, int argument);
/* Number of spans recorded since start (the ring keeps the last 65,536). */
uint64_t host_span_recorded(void);

#ifdef __cplusplus
}
#endif

#endif
