/* The device timing of a freshly built machine: the scheduler on the
 * machine's own devices, guest time at 0 with scale 1, and the DMA
 * controller, root counters and interrupt controller (with its vertical
 * blank) at their start-up state. */
#ifndef TAMARIND_CORE_DEVICE_TIMING_H
#define TAMARIND_CORE_DEVICE_TIMING_H

#ifdef __cplusplus
extern "C" {
#endif

void psx_device_timing_reset(void);

#ifdef __cplusplus
}
#endif

#endif
