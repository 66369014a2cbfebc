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

/* Copies a presented image into a headset swapchain texture; 1 when done. */
typedef int (*PsxOpenxrCopyFn)(const void* metadata, uint32_t texture, uint32_t width, uint32_t height);

/* The frame calls of the bridge. Without OpenXR they do nothing and report
 * so (0); no session is ever active. */
int psx_openxr_begin(uint32_t eye_width, uint32_t eye_height, double units_per_metre);
int psx_openxr_quad(double distance, double width, double height);
void psx_openxr_native_metadata(uint64_t frame);
int psx_openxr_end(uint32_t submit, PsxOpenxrCopyFn copy);
int psx_openxr_session_active(const void* unused, int ignored);
int psx_openxr_shutdown(void);
/* The native surface's copy: the window rectangle into the swapchain. */
int openxr_copy_native(const void* metadata, uint32_t texture, uint32_t width, uint32_t height);

#ifdef __cplusplus
}
#endif

#endif
