/* What the coprocessor calls in its neighbours: the CPU timing model and the
 * widescreen scene classification. */
#ifndef TAMARIND_GPU_GTE_HOOKS_H
#define TAMARIND_GPU_GTE_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/cpu_timing.h" /* psx_gte_cmd_latency, psx_gte_set (inline) */

#ifdef __cplusplus
extern "C" {
#endif

/* Counts perspective-transformed points for the widescreen classification. */
void psx_ws_note_gte_project(int points);

#ifdef __cplusplus
}
#endif

#endif
