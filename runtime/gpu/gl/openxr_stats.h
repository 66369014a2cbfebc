/* The OpenXR bridge's statistics block (864 bytes, copied out whole). OpenXR
 * support is not compiled into this build: the block stays zero except for
 * the stage text, which enabling or disabling sets to "not_compiled". */
#ifndef TAMARIND_GPU_OPENXR_STATS_H
#define TAMARIND_GPU_OPENXR_STATS_H

#include <stdint.h>

#include "runtime/gpu/gl/vr_pose.h"

#ifdef __cplusplus
extern "C" {
#endif


typedef struct PsxOpenxrEyePose {
    float position[3];    /* metres */
    float orientation[4]; /* x, y, z, w */
} PsxOpenxrEyePose;

typedef struct PsxOpenxrStats {
    uint32_t compiled;
    uint32_t enabled;
    uint32_t initialized;
    uint32_t running;
    uint32_t state;
    uint32_t tracking;
    uint32_t frame_open;
    int32_t result;
    int32_t last_failure_result;
    const char* last_failure; /* null: none */
    uint64_t view_flags;
    const char* stage; /* null: "off" */
    uint64_t waits;
    uint64_t submitted; /* frames submitted to the headset */
    uint64_t empty;     /* frames submitted without a picture */
    uint64_t failures;
    uint64_t predicted_time;
    uint64_t session_generation; /* 0: no session yet */
    uint64_t submitted_session_generation;
    float ipd_m;
    float origin_up_dot;
    uint32_t origin_inversion_streak;
    uint32_t origin_ambiguous;
    double units_per_meter;
    uint64_t gl_version, min_gl_version, max_gl_version;
    int64_t swapchain_format; /* a GL internal format */
    char runtime[128];
    PsxOpenxrEyePose eye_pose[2];
    float eye_fov_lrud[2][4]; /* radians */
    VrViewRecord eye_view[2]; /* each eye's render view */
    uint64_t submitted_pair_id, submitted_guest_cycle, submitted_predicted_time;
    uint32_t submitted_layer;
    uint64_t quad_submitted;
    double quad_distance_m, quad_width_m, quad_height_m;
    uint32_t submitted_source;
    uint64_t native_submitted, submitted_native_frame;
    uint64_t losses;
    uint32_t submitted_surfaces;
    uint64_t surface_uploads, surface_failures;
} PsxOpenxrStats;

/* Copies the block into dst and returns dst (null for a null dst). */
PsxOpenxrStats* psx_openxr_stats(PsxOpenxrStats* dst);


#ifdef __cplusplus
}
#endif

#endif
