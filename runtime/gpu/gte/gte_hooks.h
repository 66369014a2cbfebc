/* What the coprocessor calls in its neighbours: the CPU timing model and the
 * widescreen scene classification. */
#ifndef TAMARIND_GPU_GTE_HOOKS_H
#define TAMARIND_GPU_GTE_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Latency of a command word minus one, from bits 0-5. */
uint32_t psx_gte_cmd_latency(unsigned command);
/* Starts the busy time: the scaled latency after now becomes the context's
 * GTE ready cycle; returns the scaled latency. */
int64_t psx_gte_set(CPUState* ctx, unsigned latency);

/* Counts perspective-transformed points for the widescreen classification. */
void psx_ws_note_gte_project(int points);

#ifdef __cplusplus
}
#endif

#endif
