/* The host thread sampler: a statistical profiler of the emulation thread.
 * A thread wakes every millisecond, interrupts the emulation thread for one
 * reading of its instruction pointer and the guest function entered last,
 * and keeps the samples in a ring of 1,048,576 records. */
#ifndef TAMARIND_DEBUG_HOST_SAMPLER_H
#define TAMARIND_DEBUG_HOST_SAMPLER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostSample {
    uint64_t pc_offset; /* instruction pointer minus the program's base; 0 below it */
    uint32_t frame;
    uint32_t render_pass;
    uint32_t guest_function;
    uint32_t in_exception;
} HostSample;

/* On the emulation thread: starts sampling it; 1 when it runs. */
int host_sampler_start(void);
void host_sampler_stop(void);
int host_sampler_supported(void);
uint64_t host_sampler_seq(void);
uintptr_t host_sampler_image_base(void);
int host_sampler_get(uint64_t seq, HostSample* out);
/* The sampler's next wake-up (monotonic ns) after the one due at deadline_ns,
 * seen at now_ns: one period on, or, when periods were missed, the latest
 * grid point not after now_ns (missed periods are not made up). */
uint64_t host_sampler_next_wake_ns(uint64_t deadline_ns, uint64_t now_ns);
/* Tests: stops the sampler, waits for its thread to end, and lets the next
 * start begin again. */
void host_sampler_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
