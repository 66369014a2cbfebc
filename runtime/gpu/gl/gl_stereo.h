/* Stereo and local pairs on the OpenGL side: the two eye images a pair's
 * transactions captured (staging), the published pair the present path
 * shows side by side while it is fresh (current), a pair parked for a later
 * commit, the local-pair canvas, and a debug dump of published pairs.
 * Emulation thread only; the gl_renderer_ functions take the render thread
 * first (the canvas flag query excepted). */
#ifndef TAMARIND_GPU_GL_STEREO_H
#define TAMARIND_GPU_GL_STEREO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 for mode 0 (off) or 1 (stereo), else 0. Leaving the wide local-pair
 * canvas drops the published pair. */
int gl_renderer_stereo_set_presentation(uint32_t mode);
/* v 0 off, 1 local pair, 2 local pair on the wide canvas; 1 for v <= 2.
 * A change of mode or canvas kind drops the published pair. */
int gl_renderer_local_pair_set_presentation(uint32_t v);
/* Nonzero while a local-pair canvas splits the window (the host halves its
 * viewport width for aspect decisions). */
uint32_t gl_renderer_local_pair_presentation_active(void);
/* Everything off and dropped; the previous canvas flag. */
uint32_t gl_renderer_stereo_reset(void);
/* Forgets the eyes captured so far. */
void gl_renderer_stereo_stage_reset(void);
/* The staged pair (both eyes, equal sizes) moved aside under a lease (never
 * 0); 0 when it cannot be. */
uint64_t gl_renderer_stereo_stage_park(void);
void gl_renderer_stereo_parked_cancel(uint64_t lease);
/* The staged pair (both eyes of equal size) becomes the one shown. */
int gl_renderer_stereo_publish(uint64_t pair_id, uint64_t guest_cycle, const int32_t views[2][3]);
/* The parked pair under this lease becomes the one shown, when its images
 * still match the pair's rectangle at the internal scale. */
int gl_renderer_stereo_parked_publish(uint64_t lease, uint64_t pair_id, uint64_t guest_cycle,
                                      const int32_t views[2][3]);
/* Both staged eyes scaled into w x 2h RGBA pixels, left eye in the first h
 * rows; 1 when read. */
int gl_renderer_stereo_stage_readback_pair(int w, int h, void* out);

typedef struct GlStereoPublished {
    uint64_t pair_id;
    uint64_t guest_cycle;
    uint64_t presents;
    uint32_t valid;
    uint32_t staged_mask; /* of the staging slot */
    uint32_t mode;
    int32_t width, height; /* the current pair's left image */
} GlStereoPublished;
void gl_renderer_stereo_diag(GlStereoPublished* out);

/* One dumped pair. */
typedef struct GlStereoCapture {
    uint64_t pair_id;
    uint64_t guest_cycle;
    uint32_t width, height;
    int32_t view[2][3];
} GlStereoCapture;
/* Writes one RGB image (rows top first) as the PNG `name` inside the
 * diagnostics subfolder `folder`; 1 when written. The debug server installs
 * it; without one nothing is written. */
typedef int (*GlStereoDumpWriter)(const char* folder, const char* name, const uint8_t* rgb, int w, int h);
void gl_renderer_stereo_set_dump_writer(GlStereoDumpWriter writer);
/* The next min(count, 100) published pairs are written into folder (left,
 * right and side by side); a count below 1 or an empty folder disarms. */
void gl_renderer_stereo_dump_arm(const char* folder, int count);
uint32_t gl_renderer_stereo_capture_records(GlStereoCapture* out, uint32_t max);

/* 1 with the published pair's id and guest cycle while one is. */
int stereo_pair_current(uint64_t* pair_id, uint64_t* guest_cycle);
/* The published pair's eye colour texture and framebuffer with its size
 * (0 when no pair is published or the eye is not 0 or 1). */
uint32_t stereo_pair_eye(uint32_t eye, uint32_t* framebuffer, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif
