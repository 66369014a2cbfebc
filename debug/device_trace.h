/* The device event trace: a ring of interrupt requests raised by the
 * emulated devices with the guest cycle and frame of each, to compare the
 * device timing of two runs. */
#ifndef TAMARIND_DEBUG_DEVICE_TRACE_H
#define TAMARIND_DEBUG_DEVICE_TRACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DeviceTraceEntry {
    uint64_t seq;
    uint64_t cycle;
    uint32_t frame;
    uint32_t source;
    uint32_t detail;
} DeviceTraceEntry;

void device_trace_arm(int on);
int device_trace_is_armed(void);
uint64_t device_trace_total(void);
void device_trace_reset(void);
/* Records one raised line when armed (the interrupt controller calls it). */
void device_trace_note(int source, int detail);
/* The newest min(count, held) records, oldest first; the number copied. */
uint32_t device_trace_get(DeviceTraceEntry* out, uint32_t count);
const char* device_source_str(uint32_t source);

#ifdef __cplusplus
}

/* Start-up, once the CPU context is registered: arms the trace when
 * PSX_PARITY_TRACE or PSX_DEVTRACE asks for it, and says so. */
void device_trace_arm_from_switches();
/* Tests: the allocator of the ring (null: the system's); drops the ring. */
void device_trace_set_calloc_for_test(void* (*fn)(size_t, size_t));
#endif

#endif
