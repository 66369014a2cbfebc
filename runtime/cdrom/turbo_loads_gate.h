/* The turbo-load gate: whether the host frame loop may run the game faster
 * than real time because it is loading. It opens once reads were seen in 40
 * of the last 60 frames and closes only after a hold time without activity,
 * so single reads do not make the picture stutter. The frame loop owns one
 * gate and steps it once per emulated frame. */
#ifndef TAMARIND_CDROM_TURBO_LOADS_GATE_H
#define TAMARIND_CDROM_TURBO_LOADS_GATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TurboLoadsGate {
    uint64_t window; /* read flags of the last 60 frames, newest in bit 0 */
    int32_t on;
    int32_t hold; /* frames left before closing */
} TurboLoadsGate;

void turbo_loads_gate_reset(TurboLoadsGate* gate);
/* Frames with reads among the last 60. */
int turbo_loads_gate_window_reads(const TurboLoadsGate* gate);
/* One frame: read = the drive read data this frame, active = a load is
 * still going on; answers whether the gate is open. */
int turbo_loads_gate_step(TurboLoadsGate* gate, int read, int active, int hold_frames);

#ifdef __cplusplus
}
#endif

#endif
