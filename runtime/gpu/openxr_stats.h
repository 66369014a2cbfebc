/* The OpenXR bridge's statistics block as the host reads it. OpenXR support
 * is not compiled into this build, so the block stays in its reset state. */
#ifndef TAMARIND_GPU_OPENXR_STATS_H
#define TAMARIND_GPU_OPENXR_STATS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxOpenxrStats {
    uint32_t compiled;
    uint32_t enabled;
    uint32_t running;
    uint32_t tracking;
    uint64_t submitted; /* frames submitted to the headset */
    uint64_t empty;     /* frames submitted without a picture */
    uint64_t failures;
    uint64_t session_generation; /* 0: no session yet */
    uint64_t submitted_session_generation;
} PsxOpenxrStats;

/* Copies the block. */
void psx_openxr_stats(PsxOpenxrStats* out);

#ifdef __cplusplus
}
#endif

#endif
