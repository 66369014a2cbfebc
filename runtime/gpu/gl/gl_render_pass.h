/* The OpenGL renderer's side of a render transaction: whether it can run
 * each kind, the backup of the transaction's VRAM rectangle on every image
 * the renderer keeps (high-resolution surface with its mask stencil, raw 1x
 * surface, a wide surface starting at the rectangle, the CPU copy and the
 * dirty bookkeeping), the guard that journals or refuses VRAM writes outside
 * the rectangle while the transaction runs, the eye capture, and the restore.
 * Emulation thread only; the functions that touch GL take the render thread
 * first. */
#ifndef TAMARIND_GPU_GL_RENDER_PASS_H
#define TAMARIND_GPU_GL_RENDER_PASS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the last begin found. */
typedef struct RenderPassBeginDiag {
    const char* reason;   /* null after a begin that succeeded */
    const char* resource; /* the backup target being made */
    uint32_t status;      /* the kind's availability */
    uint32_t fbo_status;
    uint32_t gl_error_before, gl_error;
    int32_t active;
    int32_t open_gen, generation, valid, promoted;
    int32_t hr_scale, out_scale;
    int32_t source_path, wide;
    int32_t requested_w, requested_h, capture_w, capture_h;
    int32_t generation_rect[4];
} RenderPassBeginDiag;

/* 0 available, 1 no usable GL state, 2 the renderer's mode excludes the
 * kind (or the refusal switch forces it). Plain passes are never offered. */
int gl_renderer_stereo_unavailable(void);
int gl_renderer_local_view_unavailable(void);
int gl_renderer_local_pair_unavailable(void);
int gl_renderer_pass_unavailable(void);
/* Forces the three availabilities above to 2 (on) or back to the switch's
 * say (off). */
void gl_renderer_pass_force_refuse(int on);

/* 1 begun, 0 refused (reason in the diagnostics). reuse lets a backup of
 * the same rectangle and scale that the last restore left valid stand. */
int gl_renderer_stereo_begin(int x, int y, int w, int h, int reuse);
int gl_renderer_local_pair_begin(int x, int y, int w, int h, int reuse);
int gl_renderer_local_view_begin(int x, int y, int w, int h);
/* keep 0: restore, 1. keep 1: capture the eye's image (eyes 0 and 1 of
 * equal width), then restore; 1 when it was captured. */
int gl_renderer_stereo_end(uint32_t eye, int keep);
/* 1 when a local view was active and has ended (committed with keep). */
int gl_renderer_local_view_end(int keep);

/* 0: the VRAM write may go ahead (after journaling what it covers outside
 * the transaction's rectangle); 1: refuse it. Nothing is refused while no
 * transaction runs. */
int pass_refuse_write(const char* label, int x, int y, int w, int h);
/* The same for a write that wraps around VRAM's edges (fills, uploads):
 * every piece it reaches is guarded, one refused piece refuses it all. */
int pass_refuse_vram_write(const char* label, int x, int y, int w, int h);

void gl_renderer_pass_begin_diag(RenderPassBeginDiag* out);
/* Refused VRAM writes, ever. */
uint32_t gl_renderer_pass_leaks(void);
/* Whether the last restore was proved exact (verification switch on). */
uint32_t gl_renderer_pass_verify_vram(void);
uint64_t gl_renderer_pass_journaled(void);
uint64_t gl_renderer_pass_backups_reused(void);
uint64_t gl_renderer_pass_local_views(void);
/* 1 while a transaction's rectangle is guarded. */
int gl_renderer_pass_active(void);
/* The eyes captured since the last pair begin (bit per eye), and one eye's
 * texture with its size in pixels (0 when not captured). */
uint32_t gl_renderer_stereo_staged(void);
uint32_t gl_renderer_stereo_eye_texture(uint32_t eye, int* width, int* height);
/* Plain render passes are not offered by this renderer: their entry points
 * do nothing and report nothing. */
typedef struct GlPassPlanDiag {
    uint64_t plans, frame, zero_credit_refusals;
    double idle_ms, present_ms, prior_pass_ms, present_reserve_ms, spare_ms, frame_ms, cost_ms, budget_ms;
    uint32_t wanted, planned;
} GlPassPlanDiag;
typedef struct GlPassDiag {
    uint64_t promotions, pass_presents, blended_presents, expired, late_presents, unmatched_flips, early_presents,
        cost_us, cost_rewarms, frame_images;
} GlPassDiag;
int gl_renderer_pass_begin(int x, int y, int w, int h, uint32_t alpha_q16);
void gl_renderer_pass_end(int keep);
void gl_renderer_pass_note_cost(double ms);
void gl_renderer_pass_service_presents(void);
void gl_renderer_pass_dump_arm(const char* folder, int count);
void gl_renderer_pass_set_flip_shown(uint32_t on);
int gl_renderer_pass_ready(void);
int gl_renderer_pass_plan(uint32_t* out);
void gl_renderer_pass_plan_diag(GlPassPlanDiag* out);
void gl_renderer_pass_diag(GlPassDiag* out);
/* Image textures held for plain passes (none) and their bytes. */
int gl_renderer_pass_image_textures(uint64_t* bytes);
/* Makes every backup and journal target fail as a GL failure would (tests). */
void gl_renderer_test_fail_pass_targets(int on);
/* Makes the allocation of the verification read-backs fail (tests). */
void gl_renderer_test_fail_pass_verify_buffers(int on);

#ifdef __cplusplus
}
#endif

#endif
