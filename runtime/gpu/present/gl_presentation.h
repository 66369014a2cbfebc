/* What the host frame uses of the OpenGL renderer and its presentation: the
 * render and present threads, the OpenGL presenters, swap interval and
 * display-rate timing, live internal scale changes, the dynamic-resolution
 * controllers and the slow-present vsync fallback shared with the software
 * presenter. */
#ifndef TAMARIND_GPU_GL_PRESENTATION_H
#define TAMARIND_GPU_GL_PRESENTATION_H

#include <stddef.h>
#include <stdint.h>

#include "runtime/gpu/present/dynres_controller.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Render thread of the OpenGL renderer. */
int gl_renderer_render_thread_start(int frames_in_flight);
void gl_renderer_render_thread_frame_boundary(void);
int gl_renderer_render_thread_active(void);
/* Asks for (or stops) the render thread's own frame measurement; answers
 * the previous wish. */
int gl_renderer_render_thread_measure(int on);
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
/* 1 while the present thread runs, and its diagnostics object (the
 * formatted length; cut to size). */
int gl_renderer_present_thread_active(void);
int gl_renderer_present_thread_json(char* buf, size_t size);
void gl_renderer_set_frame_generation(int on);
void gl_renderer_set_frame_generation_method(int method);
void gl_renderer_frame_gen_configure(double host_hz, double guest_fps);
/* Frames made: none generated; every swap is a real one. */
void gl_renderer_frame_gen_counts(uint64_t* generated, uint64_t* real);
/* The frame-generation members (no braces) when buf holds them; their
 * length, 0 otherwise. */
int gl_renderer_frame_gen_json(char* buf, int size);
/* The replacement-movie debug fragment (no braces), after taking the
 * render thread; the characters written. */
int gl_renderer_fmv_hd_debug_json(char* buf, size_t size);
void gl_renderer_set_interpolation(int mode, double host_hz, int fps, double source_hz);
void gl_renderer_set_interpolation_suspended(int suspended);
int gl_renderer_interpolation_owns_cadence(void);
/* The rest of the retired interpolation and frame-generation interface,
 * kept for its callers: nothing changes state, the outputs read as off
 * (zero or null), every frame is a real one (share 1.0). */
void gl_renderer_set_interpolation_blend(void);
void gl_renderer_set_interpolation_source(int source);
void gl_renderer_interpolation_source_diag(int* source, int* frames, int* skipped, int* late);
void gl_renderer_interpolation_diag(int* active, int* mode, uint64_t* interpolated, uint64_t* presented,
                                    double* blend, const char** reason);
int gl_renderer_frame_generation(void);
int gl_renderer_frame_generation_method(void);
double gl_renderer_frame_gen_real_share(void);
void gl_renderer_frame_gen_hold(int hold);
void gl_renderer_frame_gen_costs(double* generate_ms, double* present_ms, double* saved_ms);
void gl_renderer_set_swap_interval(int interval);
void gl_renderer_invalidate_display_rate(void);
void gl_renderer_set_display_rate_timing(uint64_t start_ns, uint64_t end_ns, uint64_t period_ns);
/* The display interval the next present record will carry (start, end,
 * period, display-rate epoch); zeros when none was set since the last one. */
void gl_renderer_display_rate_timing_pending(uint64_t out[4]);
/* Presents recorded for the render thread, and those it dropped (behind by
 * two frames or more, never two in a row). */
void gl_renderer_present_record_counts(uint64_t* written, uint64_t* dropped);
/* The guest cycle of the present being replayed; all ones otherwise. */
uint64_t gl_renderer_presentation_present_cycle(void);
/* The display area (x, y, w, h) from the renderer's surface, letterboxed at
 * the display aspect (4:3 with force_4_3), linear filtering with smooth. */
void gl_renderer_present_vram(int x, int y, int w, int h, uint8_t smooth, int force_4_3);
/* The wide surface of base column base_x; 0 when there is none. */
int gl_renderer_present_wide_fbo(int base_x, int y, int h, uint8_t smooth);
/* A CPU image (B, G, R, A bytes, top row first); visible_w in 1..w-1 says
 * only the first visible_w columns are picture; the rest are the movie
 * timeline's facts. */
void gl_renderer_present(const uint32_t* pixels, int w, int h, uint8_t smooth, int force_4_3, int visible_w,
                         uint64_t cycle, uint64_t frame, uint32_t movie_epoch, uint32_t stream_generation,
                         int stream_start_lba, int delivered_lba, uint32_t decode_count);
void gl_renderer_present_blank(void);
/* Presents the last frame again (a frozen frame); 0 when there is none. */
int gl_renderer_present_hold_last(void);
void gl_renderer_set_fmv_filter(unsigned filter);
int gl_renderer_note_present_depth24(int depth24);
void gl_renderer_set_display_aspect(int num, int den);
int gl_renderer_set_scanlines(int on, float strength);
/* Post-processing anti-aliasing 0..2; the renderer's dithering 0 off, 1
 * native, 2 fine (any other mode is off). */
int gl_renderer_set_post_aa(int mode);
void gl_renderer_set_dithering(int mode);
int gl_renderer_dithering(void);
/* After a state load: VRAM is uploaded again, and the last present is not
 * reused. The _after_load form uploads only what the load changed (change
 * and box as boot_state_last_vram_change gives them). */
void gl_renderer_restage_vram_after_savestate(void);
void gl_renderer_restage_vram_after_load(int change, const int box[4]);
void gl_renderer_invalidate_present(void);

/* What the presenter asks of the host: its on-screen display, overlays,
 * screenshot requests, capture and latency ring. The host installs the
 * record before it opens the OpenGL window; a null member (or no record)
 * answers "nothing". Images are B, G, R, A bytes, top row first. */
typedef struct GlPresentHooks {
    int (*osd_image)(const uint32_t** pixels, int* w, int* h);
    int (*osd_volume_image)(const uint32_t** pixels, int* w, int* h);
    int (*osd_needs_present)(void);
    int (*osd_present_done)(void);
    int (*rewind_overlay_image)(const uint32_t** pixels, int* w, int* h);
    float (*rewind_slide)(void);
    int (*menu_overlay_image)(const uint32_t** pixels, int* w, int* h);
    void (*hud_draw)(int w, int h);
    void (*overlay_draw)(int w, int h);
    int (*ui_capture_active)(void);
    int (*vsync_owns_cadence)(void);
    /* A pending screenshot's bare file name; written as PNG (RGB, top row
     * first) into the screenshots folder; the result reported. */
    int (*shot_take)(char* name, int size);
    int (*shot_write_png)(const char* name, const uint8_t* rgb, int w, int h);
    void (*shot_done)(int ok);
    int (*capture_active)(void);
    int (*capture_wants_readback)(void);
    void (*capture_store_frame)(const uint8_t* rgb, int w, int h);
    void (*latency_mark)(int stage);
    /* The latency ring's current frame, and the frame a replayed present
     * stands for (-1: none). */
    int64_t (*latency_frame)(void);
    void (*latency_replay_frame)(int64_t frame);
    void (*telemetry_present)(int ok);
    /* A drawn picture: path 2 (OpenGL), output scale, source size, window
     * size and display box size. */
    void (*telemetry_compose)(int path, int scale, int w, int h, int window_w, int window_h, int box_w, int box_h);
    /* A PNG (RGB, top row first) under a bare name in the diagnostics
     * folder; 1 when written. */
    int (*diag_write_png)(const char* name, const uint8_t* rgb, int w, int h);
} GlPresentHooks;
void gl_renderer_set_present_hooks(const GlPresentHooks* hooks);

/* Display box of the last present (x, y from the bottom-left, w, h). */
void gl_renderer_last_present_box(int box[4]);
/* Probe counters: presents skipped as unchanged, swaps made, dirty marks;
 * each requested one read and cleared, with the presents still forced. */
void gl_renderer_present_probe_reset(void);
void gl_renderer_present_probe_take(uint64_t* skipped, uint64_t* swaps, uint64_t* dirty_marks, int* forced_left);
/* Presents skipped as unchanged since start-up (swaps: gl_renderer_swaps_total). */
uint64_t gl_renderer_present_skips_total(void);
int gl_renderer_present_rect_dirty(int x, int y, int w, int h);
int gl_renderer_set_bezel(const uint8_t* rgba, int w, int h);
int gl_renderer_has_bezel(void);
int gl_renderer_fit_wide_aspect(int native_w, int* num, int* den);
int gl_renderer_get_swap_interval(void);
int psx_present_slow_count(void);
int gl_renderer_swap_timing_json(char* buf, int size);
uint64_t gl_renderer_swaps_total(void);
/* Tests: every swap is taken to last this much longer than it did. */
void gl_renderer_test_swap_extra_ns(uint64_t ns);
/* The headset's native surface, as the bridge stores it: while enabled,
 * every picture (kinds 0 to 3) is handed on at its swap. */
void gl_renderer_native_surface_set(int enabled, double distance, double width, double units);
/* Nanoseconds the render thread spent in swaps, ever. */
uint64_t gl_renderer_render_thread_swap_ns(void);
/* Tests: the driver's interval setter (null: SDL's), for servers that
 * refuse every interval. */
void gl_renderer_test_swap_interval_setter(int (*set)(int));

/* Post-processing settings. */
int gl_renderer_post_aa(void);
uint64_t gl_renderer_post_aa_passes(void);
int gl_renderer_set_bloom(float strength);
float gl_renderer_get_bloom(void);
void gl_renderer_set_post_shader(const char* path);
int gl_renderer_post_shader_loaded(void);
int gl_renderer_post_shader_debug(char* buf, int size);
int gl_renderer_get_scanlines(float* strength);
int gl_renderer_set_fmv_chroma_smoothing(int on);
int gl_renderer_fmv_chroma_smoothing(void);
uint64_t gl_renderer_fmv_chroma_frames(void);
void gl_renderer_set_post_gamma(float gamma);
float gl_renderer_get_post_gamma(void);
/* Runs of the bloom chain. */
uint64_t gl_renderer_bloom_passes(void);
double gl_renderer_post_aa_gpu_us(void);
/* The bloom debug view: a strength within 0..2 and a threshold above 0 are
 * stored first; the timing fields stay 0 (nothing times bloom). */
typedef struct GlBloomDebug {
    float strength, threshold;
    uint64_t passes, timed;
    double us_mean, gen_us_mean;
    uint64_t gen_timed, reused;
} GlBloomDebug;
void gl_renderer_bloom_debug(float strength, float threshold, int unused, GlBloomDebug* out);
/* Tests: the post-processing settings back at their start values, the
 * environment's preset lock released and the user preset emptied. */
void gl_renderer_post_settings_reset(void);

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
    int pending; /* the scale waiting for the next present, 0 none */
    uint64_t steps;
    uint64_t deferred;
    uint64_t refused;
    int last_from;
    int last_to;
    double last_ms;
    double last_prep_ms;
    double last_seed_ms;
    double last_rects_ms;
    double last_wide_ms;
    int rects; /* rectangles kept at full detail by the last change */
    uint64_t hr_reallocs;
    uint64_t wide_reallocs;
} GlDynresStats;
void gl_renderer_dynres_stats(GlDynresStats* out);
/* Dynamic resolution on or off (off returns to the allocated scale at the
 * next present); answers the allocated scale, 0 when none. */
int gl_renderer_set_dynamic_resolution(int on);
/* Asks for scale n at the next present; 1 when taken. */
int gl_renderer_request_internal_scale(int n);
/* Scale changes refused, the scale waiting for the next present and the
 * rectangles the last change kept at full detail. */
void gl_renderer_dynres_counts(uint64_t* refused, int* pending, int* rects);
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
