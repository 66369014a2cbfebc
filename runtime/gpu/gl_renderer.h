/* The OpenGL 3.3 renderer: start-up on the game window, the CPU-side
 * synchronisation and probes, and the diagnostics the debug server reads.
 * The GPU core reaches its drawing through gl_backend_get (gpu_neighbours.h);
 * the host frame through gl_presentation.h; the teardown through
 * gl_renderer_session.h. */
#ifndef TAMARIND_GPU_GL_RENDERER_H
#define TAMARIND_GPU_GL_RENDERER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct SDL_Window;

/* An inclusive VRAM rectangle; valid 0 = empty. */
typedef struct VramRect {
    int32_t x0, y0, x1, y1, valid;
} VramRect;

/* Creates the OpenGL 3.3 core context on the window (made with
 * SDL_WINDOW_OPENGL), its surfaces and programs: 1 when the pipeline is
 * ready, 0 when the game stays on the software renderer. */
int gl_renderer_init_context(struct SDL_Window* window);
/* 1 once the pipeline is ready. */
int gl_renderer_ready(void);

/* Where entry points come from (null: SDL_GL_GetProcAddress); tests hand in
 * a loader that leaves one out. */
typedef void* (*GlProcLoader)(const char* name);
void gl_renderer_set_proc_loader(GlProcLoader loader);

/* Whether a netplay session makes the CPU copy of VRAM the authority; the
 * session layer installs it (null: never). */
void gl_renderer_set_netplay_query(int (*active)(void));

/* Scale in effect: the full-VRAM surface's, the displayed area's, the clamp
 * reasons (1 texture limit, 2 memory budget, 4 ceiling), high-resolution
 * window mode. */
void gl_renderer_scale_info(int* hr_scale, int* out_scale, int* reason, int* window_mode);

/* Rendering options. */
void gl_renderer_set_cpu_auth_dual(int on);
int gl_renderer_cpu_auth_dual(void);
void gl_renderer_set_accurate_blending(int on);
void gl_renderer_set_dithering_mode(int mode);

/* Probes: console words of a rectangle as the GPU holds them (0 when out of
 * VRAM or no pipeline); the GPU's VRAM against the CPU copy: count of
 * differing words, their box (1024, 512, -1, -1 when none) and up to 8
 * samples (x | y << 16, CPU word << 16 | GPU word); answers samples + 1. */
int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out);
int gl_renderer_vram_diff(int* count, int bbox[4], uint32_t items[8], uint32_t values[8]);

/* Coherence records: how many were ever written, and record `seq` (0 when it
 * was overwritten or not written yet): frame, kind and the four corners. */
uint64_t gl_renderer_coh_total(void);
int gl_renderer_coh_get(uint64_t seq, uint32_t* frame, int* kind, int16_t corners[4]);

/* Dirty state: the pack, CPU and stencil-stale rectangles and the GPU-dirty
 * flag; the pending upload rectangles (answers their count). */
void gl_renderer_dirty_state(VramRect* pack, VramRect* cpu, int* gpu_dirty);
int gl_renderer_upload_queue(VramRect out[16]);

/* Batches: textured-batch breaks per reason (8 counters), textured flushes,
 * flat flushes, vertices waiting in the flat and the textured batch. */
void gl_renderer_batch_counts(uint64_t reasons[8], uint64_t* textured_flushes, uint64_t* flat_flushes,
                              int* flat_vertices, int* textured_vertices);
/* The present-dirty cells: 32 words, bit c of word r = cells of 16 x 16. */
void gl_renderer_present_dirty(uint64_t out[32]);

/* Textured batching: (key, isolate flag << 32) of a primitive with blend
 * mode 0..3 or -1 opaque, and the active policy's name. */
uint64_t gl_batch_classify(int semi_mode, int mask_check, int bank_batchable);
const char* gl_batch_policy_name(void);

/* The high-resolution surface read back as RGBA8 (1024S x 512S, rows from
 * VRAM row 0); answers 0 without a pipeline or when out is too small. */
int gl_renderer_read_surface(uint8_t* out, uint64_t capacity, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif
