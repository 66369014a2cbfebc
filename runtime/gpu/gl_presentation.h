/* What the host frame uses of the OpenGL renderer and its presentation: the
 * render and present threads, the OpenGL presenters, swap interval and
 * display-rate timing, live internal scale changes, the dynamic-resolution
 * controllers and the slow-present vsync fallback shared with the software
 * presenter. */
#ifndef TAMARIND_GPU_GL_PRESENTATION_H
#define TAMARIND_GPU_GL_PRESENTATION_H

#include <stdint.h>

#include "runtime/gpu/dynres_controller.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Render thread of the OpenGL renderer. */
int gl_renderer_render_thread_start(int frames_in_flight);
void gl_renderer_render_thread_frame_boundary(void);
int gl_renderer_render_thread_active(void);
void gl_renderer_render_thread_measure(int on);
typedef struct GlRenderThreadCosts {
    uint64_t frames_measured;
    uint64_t render_ns;
    uint64_t cpu_ns;
    uint64_t gpu_ns;
    uint64_t gpu_frames;
    uint64_t frames_dropped;
} GlRenderThreadCosts;
void gl_renderer_render_thread_costs(GlRenderThreadCosts* out);
void gl_renderer_flush_cpu_uploads(void);
void gl_renderer_sync_cpu(void);
int gl_renderer_vendor_is_nvidia(void);

/* Presentation. */
void gl_renderer_set_present_thread(int wanted, int slots);
void gl_renderer_set_frame_generation(int on);
void gl_renderer_set_frame_generation_method(int method);
void gl_renderer_frame_gen_configure(double host_hz, double guest_fps);
void gl_renderer_set_interpolation(int mode, double host_hz, int fps, double source_hz);
void gl_renderer_set_interpolation_suspended(int suspended);
int gl_renderer_interpolation_owns_cadence(void);
void gl_renderer_set_swap_interval(int interval);
void gl_renderer_invalidate_display_rate(void);
void gl_renderer_set_display_rate_timing(uint64_t start_ns, uint64_t end_ns, uint64_t period_ns);
void gl_renderer_present_vram(int x, int y, int w, int h, uint8_t aa, int native43);
int gl_renderer_present_wide_fbo(int x, int y, int h, uint8_t aa);
void gl_renderer_present(const uint32_t* pixels, int w, int h, uint8_t aa, int nearest, int flags, uint64_t cycle,
                         uint64_t frame, uint32_t movie_epoch, uint32_t stream_generation, int stream_start_lba,
                         int delivered_lba, uint32_t decode_count);
void gl_renderer_present_blank(void);
/* Presents the last frame again (a frozen frame); 0 when there is none. */
int gl_renderer_present_hold_last(void);
void gl_renderer_set_fmv_filter(int filter);
void gl_renderer_note_present_depth24(int depth24);
void gl_renderer_set_display_aspect(int num, int den);
int gl_renderer_set_scanlines(int on, float strength);
/* Post-processing anti-aliasing 0..2 and dithering 0..2 of the picture. */
void gl_renderer_set_post_aa(int mode);
void gl_renderer_set_dithering(int mode);
/* After a state load: VRAM is uploaded again, and the last present is not
 * reused. */
void gl_renderer_restage_vram_after_savestate(void);
void gl_renderer_invalidate_present(void);

/* Vsync switched off after slow presents (any presenter). */
int psx_present_vsync_disabled(void);
void psx_present_disable_vsync(void);
/* Vsync back on and the slow-present count cleared (a fresh presentation). */
void psx_present_vsync_reset(void);
/* Counts one slow present; answers the count so far. */
int psx_present_note_slow(void);

/* Internal scale. */
int gl_renderer_internal_scale_live_capable(void);
int gl_renderer_set_internal_scale_live(int scale);
int gl_renderer_dynamic_resolution_ceiling(void);
int gl_renderer_step_internal_scale_now(int level);
void gl_renderer_host_ledger(uint64_t* a, uint64_t* b, uint64_t* c, uint64_t* swap_ticks, uint64_t* e,
                             uint64_t* swaps);
typedef struct GlDynresStats {
    int level;
    int ceiling;
    uint64_t steps;
    uint64_t deferred;
    int last_from;
    int last_to;
    double last_ms;
    double last_prep_ms;
    double last_seed_ms;
    double last_rects_ms;
    double last_wide_ms;
    uint64_t hr_reallocs;
    uint64_t wide_reallocs;
} GlDynresStats;
void gl_renderer_dynres_stats(GlDynresStats* out);
/* A mod's internal resolution in lines (0 none, else 120..8192): the host
 * uses it unless the player chose one. Set answers 1 when the value is
 * taken, 0 (nothing changes) for any other value. */
int psx_mod_set_internal_resolution(unsigned lines);
int psx_mod_internal_resolution_request(void);
void psx_mod_internal_resolution_reset(void);

#ifdef __cplusplus
}
#endif

#endif
