/* Shaded-quad capture for the debug server: once armed, the GPU core keeps
 * the screen vertices and the four colours of every shaded quadrilateral it
 * draws, the first 32 of them. Emulation thread only. */
#ifndef TAMARIND_GPU_QUAD_CAPTURE_H
#define TAMARIND_GPU_QUAD_CAPTURE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { GPU_QUAD_CAPTURE_MAX = 32 };

typedef struct GpuShadedQuad {
    int32_t v[8];       /* x0, y0, x1, y1, x2, y2, x3, y3 */
    uint32_t c[4];      /* 24-bit colours */
} GpuShadedQuad;

/* Empties the capture and starts collecting. */
void gpu_arm_shaded_quad_capture(void);
/* The quads captured since arming (at most GPU_QUAD_CAPTURE_MAX). */
uint32_t gpu_get_shaded_quad_capture(const GpuShadedQuad** quads);
/* Called by the GPU core for every shaded quad it accepts. */
void gpu_shaded_quad_capture_note(const int32_t* xs, const int32_t* ys, const uint32_t* colours);
/* Not armed, nothing captured (program start). */
void gpu_quad_capture_reset(void);

#ifdef __cplusplus
}
#endif

#endif
