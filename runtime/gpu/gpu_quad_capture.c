#include "runtime/gpu/gpu_quad_capture.h"

#include <string.h>

static GpuShadedQuad s_quads[GPU_QUAD_CAPTURE_MAX];
static uint32_t s_quad_count;
static uint32_t s_quad_armed;

void gpu_arm_shaded_quad_capture(void) {
    s_quad_count = 0;
    s_quad_armed = 1;
}

uint32_t gpu_get_shaded_quad_capture(const GpuShadedQuad** quads) {
    /* Taking the capture ends it: the buffer holds what was seen until now. */
    s_quad_armed = 0;
    if (quads) *quads = s_quads;
    return s_quad_count;
}

void gpu_shaded_quad_capture_note(const int32_t* xs, const int32_t* ys, const uint32_t* colours) {
    if (!s_quad_armed || s_quad_count >= GPU_QUAD_CAPTURE_MAX) return;
    GpuShadedQuad* q = &s_quads[s_quad_count++];
    for (int i = 0; i < 4; ++i) {
        q->v[2 * i] = xs[i];
        q->v[2 * i + 1] = ys[i];
        q->c[i] = colours[i] & 0xFFFFFFu;
    }
}

void gpu_quad_capture_reset(void) {
    memset(s_quads, 0, sizeof s_quads);
    s_quad_count = 0;
    s_quad_armed = 0;
}
