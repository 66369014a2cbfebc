/* Load acceleration of the game's vertical-blank query routine: answered
 * natively when the game configuration describes the routine. */
#ifndef TAMARIND_RUNTIME_CORE_VSYNC_QUERY_H
#define TAMARIND_RUNTIME_CORE_VSYNC_QUERY_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Answers the guest's vertical-blank query at address natively (1) or not (0). */
int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
