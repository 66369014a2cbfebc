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
/* The window attributes the context wants (core 3.3, double buffer,
 * stencil): set before an OpenGL window is made, whose visual they pick. */
void gl_renderer_window_attributes(void);
/* 1 once the pipeline is ready. */
int gl_renderer_ready(void);

/* Where entry points come from (null: SDL_GL_GetProcAddress); tests hand in
 * a loader that leaves one out. */
typedef void* (*GlProcLoader)(const char* name);
void gl_renderer_set_proc_loader(GlProcLoader loader);

/* Whether a netplay session makes the CPU copy of VRAM the authority; the
 * session layer installs it (null: never). */
void gl_renderer_set_netplay_query(int (*active)(void));
/* Answers 1 while a mod netplay profile is active that needs texture banks
 * (they are then allowed in dual-raster mode too). */
void gl_renderer_set_mod_netplay_banks_query(int (*wanted)(void));

/* Mod texture banks for the following primitives: 1 selected, 0 refused
 * (index 0 selects none and always succeeds); the live-palette form resolves
 * the bank's texels through the palette in VRAM. */
int gl_renderer_texture_banks_supported(void);
int gl_renderer_select_texture_bank_live_clut(uint16_t index);
/* Deletes the textures of banks first .. first + count - 1. */
void gl_renderer_forget_texture_bank_range(unsigned first, unsigned count);
/* Makes bank texture uploads fail as OpenGL errors would (tests). */
void gl_renderer_test_fail_bank_uploads(int on);
/* The cache of replacement textures: emptied, and asked for a key pair
 * (1 and the image size when cached). */
void gl_renderer_clear_hd_texture_cache(void);
/* A wide slot's stale stencil area (x0, y0, x1, y1, end exclusive) and the
 * wide stencil rebuild counts (passes, pixels, frame parts left pending). */
void gl_renderer_wide_stencil_state(int slot, int rect[4], uint64_t counts[3]);
int gl_renderer_hd_texture_cached(uint64_t key_a, uint64_t key_b, uint32_t* width, uint32_t* height);
/* Replacement textures held, their bytes and the budget (0 until the first
 * image was cached). */
void gl_renderer_hd_cache_state(int* entries, uint64_t* bytes, uint64_t* budget);
/* Where draws get their replacement images (null: the texture-replacement
 * session's acquire and release); tests hand in their own images. */
struct GpuHdTextureImage;
typedef int (*GlHdImageAcquire)(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4],
                                uint32_t texture_window, int semi_transparent, struct GpuHdTextureImage* image);
typedef void (*GlHdImageRelease)(struct GpuHdTextureImage* image);
void gl_renderer_set_hd_image_source(GlHdImageAcquire acquire, GlHdImageRelease release);
/* Makes replacement texture uploads fail as OpenGL errors would (tests). */
void gl_renderer_test_fail_hd_uploads(int on);
/* Makes the anisotropy parameter of replacement textures refused as by a
 * driver without the anisotropic-filtering extension (tests). */
void gl_renderer_test_refuse_hd_anisotropy(int on);
/* Texture-replacement native authority: while on, textured draws may take
 * replacement images and VRAM is what the software rasteriser draws (the GL
 * surfaces are for display). Asked for while an upload is open, it begins
 * when the upload closes. */
void gl_renderer_set_hd_texture_mode(int on);
int gl_renderer_hd_texture_mode(void);
/* Bloom-source classification for the post-effect chain: while on, what 3D
 * geometry and additive blending draw is marked in stencil bit 1 of the
 * surface, and 2D opaque drawing clears it. */
void gl_renderer_set_bloom_classification(int on);
int gl_renderer_bloom_classification(void);
/* Stencil bytes of the high-resolution surface (surface pixels, rows from
 * VRAM row 0): bit 0 the mask bit, bit 1 a bloom source. 0 without a
 * pipeline or outside the surface. */
int gl_renderer_read_stencil(int x, int y, int w, int h, uint8_t* out);
/* The same of the wide surface of a framebuffer base (surface pixels). */
int gl_renderer_read_wide_stencil(int base, int x, int y, int w, int h, uint8_t* out);

/* Scale in effect: the full-VRAM surface's, the displayed area's, the clamp
 * reasons (1 texture limit, 2 memory budget, 4 ceiling), high-resolution
 * window mode. */
void gl_renderer_scale_state(int* hr_scale, int* out_scale, int* reason, int* window_mode);
/* Everything about the internal scale, in this order: requested, output
 * (0 without rasterisation), largest usable, GPU size limit, clamp reason,
 * allocation retries, VRAM budget (MiB), surface width and height
 * (allocated), window drawable width and height, live scale, column tiles
 * on, the tile that covers the last presented columns (first column and
 * width in VRAM pixels, width and height in pixels), tile growths, tile
 * count, tile memory (MiB) and the dynamic-resolution allocation. */
typedef struct GlScaleInfo {
    int32_t requested, output, largest_usable, max_dim, clamp_reason, alloc_retries, budget_mb;
    int32_t surface_w, surface_h, window_w, window_h, live;
    int32_t tiles_on, tile_col0, tile_cols, tile_w, tile_h, tile_growths, tiles, tile_mb;
    int32_t dyn_alloc;
} GlScaleInfo;
/* Fills the record (null: 0) once the render thread's work so far is done;
 * 1 while GL rasterisation is on. */
int gl_renderer_scale_info(GlScaleInfo* out);

/* Rendering options. The dual-raster switch returns the flag it set. */
int gl_renderer_set_cpu_auth_dual(int on);
int gl_renderer_cpu_auth_dual(void);
void gl_renderer_set_accurate_blending(int on);
int gl_renderer_accurate_blending(void);
/* Texture level of detail for precise primitives, with up to `anisotropy`
 * (1..16) samples along the longer footprint axis. */
void gl_renderer_set_texture_lod(int on, int anisotropy);
int gl_renderer_texture_lod(void);
int gl_renderer_anisotropy(void);

/* Probes: console words of a rectangle as the GPU holds them (0 when out of
 * VRAM or no pipeline); the GPU's VRAM against the CPU copy: count of
 * differing words, their box (1024, 512, -1, -1 when none) and up to 8
 * samples (x | y << 16, CPU word << 16 | GPU word); answers samples + 1. */
/* The OpenGL context's renderer string (GL_RENDERER); empty without one. */
const char* gl_renderer_device_name(void);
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
/* What the drawing has cost OpenGL since start-up: draw calls, clears,
 * framebuffer copies, state changes (program, framebuffer, vertex array,
 * buffer and texture binds, capability switches, blend, stencil, colour
 * mask, depth, scissor, viewport, line width, pixel storage and uniform
 * settings), texture uploads and their texels, vertex buffer uploads and
 * their bytes, read-backs and their pixels, waits for the GPU to finish,
 * and the textured program variants built. */
typedef struct GlWorkCounts {
    uint64_t draws, clears, copies, state_changes, uploads, upload_texels, buffer_uploads, buffer_bytes, readbacks,
        readback_pixels, finishes, tex_variants;
} GlWorkCounts;
void gl_renderer_work_counts(GlWorkCounts* out);
/* Test seam: every textured draw takes the textured program with all its
 * features, the reference its variants are held to. */
void gl_renderer_test_whole_textured_program(int on);
/* Diagnostics. Textured batches flushed, then the 8 break-reason counters;
 * answers the total. */
uint64_t gl_renderer_batch_diag(uint64_t out[9]);
/* Flush sites of the flat (flat != 0) or textured batches with their counts,
 * in table order, at most `max`; answers how many. */
int gl_renderer_batch_sites(int flat, int* sites, uint64_t* counts, int max);
/* The GPU-dirty mark; the pending uploads (count, then their box x0, y0, x1,
 * y1, zeros when none); the pack rectangle (pending flag, x0, y0, x1, y1). */
void gl_renderer_diag(int* gpu_dirty, int uploads[5], int pack[5]);
/* Upload calls, rectangles, pixels, and ticks converting, uploading and
 * drawing (kept while PSX_RUNTIME_PERF_DIAG is on). */
void gl_renderer_runtime_diag(uint64_t out[6]);
/* Primitives of the scene, and the textured share of them (0 when none). */
/* Presentation records ever written, and record n (36 bytes: frame u32,
 * milliseconds u32, kind u8, window probe RGB, GL error u16, source and box
 * as eight u16, surface probe RGB, probe taken) while among the newest 4096. */
uint64_t gl_renderer_pres_total(void);
int gl_renderer_pres_get(uint64_t n, uint8_t out[36]);
/* Present GPU timing over the kept frames of one kind (-1 all, 1 wide, 0
 * 4:3): out[0] the count, then averages and maxima; 0 without timing. */
int gl_renderer_perf_aggregate(int filter, double out[18]);
/* The newest timed frame's scene and present GPU ms and its age in frames
 * (-1 too old); 0 when nothing was timed. */
int gl_renderer_perf_latest_gpu(double* scene_ms, double* present_ms, int64_t* frames_ago);
uint64_t gl_renderer_perf_prim_split(double* textured_ratio);
void gl_renderer_scene_prim_counts(uint64_t* all, uint64_t* textured);
uint64_t gl_renderer_perf_ticks(void);
uint64_t gl_renderer_perf_frequency(void);
/* The present-dirty cells: 32 words, bit c of word r = cells of 16 x 16. */
void gl_renderer_present_dirty(uint64_t out[32]);

/* Render thread: the renderer taken back onto the calling thread under a
 * reason (until the next frame boundary); the ring size the next start uses
 * (0: 32 MiB); the JSON members of its statistics (answers the length). */
void gl_renderer_render_thread_sync(const char* reason);
void gl_renderer_set_render_ring_bytes(uint64_t bytes);
int gl_renderer_render_thread_json(char* buf, int size);
/* Console words of a rectangle, read when the render thread reaches the
 * request (at once without it): `out` stays the caller's until
 * gl_renderer_fbo_peeks_completed has counted it (a drain completes it). */
int gl_renderer_fbo_peek_deferred(int x, int y, int w, int h, uint16_t* out);
uint64_t gl_renderer_fbo_peeks_completed(void);

/* Precision (PGXP) options: depth testing, perspective-correct colour, seam
 * expansion 0..2, the depth jump that forces a clear; the depth clears per
 * reason (config, area, fill, threshold, present) and the counts of
 * depth-tested triangles, depth clears and grown triangles. */
void gl_renderer_set_pgxp_depth(int on);
int gl_renderer_get_pgxp_depth(void);
void gl_renderer_set_pgxp_color_perspective(int on);
int gl_renderer_get_pgxp_color_perspective(void);
void gl_renderer_set_pgxp_seam(int mode);
int gl_renderer_get_pgxp_seam(void);
void gl_renderer_set_pgxp_depth_threshold(float threshold);
void gl_renderer_pgxp_depth_clear_reasons(uint64_t out[5]);
void gl_renderer_pgxp_render_stats(uint64_t* depth_tris, uint64_t* depth_clears, uint64_t* seam_tris);

/* Triangles in homogeneous coordinates (X, Y, W, U, V, R, G, B per vertex):
 * whether they can be drawn now, and drawing one. */
int gl_renderer_projective_supported(void);
void gl_renderer_draw_projected_triangle(const double v[3][8], int tpage, int clut_x, int clut_y, int raw, int semi,
                                         int perspective);

/* Wide view: the fast mode (the 4:3 centre taken from VRAM), the
 * diagnostic ablation level 0..3, the wide triangles widescreen had to
 * rescue, and the wide geometry with the current target. */
void gl_renderer_set_wide_fast(int on);
int gl_renderer_get_wide_fast(void);
void gl_renderer_set_ws_ablate(int mode);
int gl_renderer_get_ws_ablate(void);
uint64_t gl_renderer_wide_triangle_recovery_count(void);
void gl_renderer_wide_state(int* width, int* offset, int* has_target, int* target_base);

/* Textured batching: (key, isolate flag << 32) of a primitive with blend
 * mode 0..3 or -1 opaque, and the active policy's name. */
uint64_t gl_batch_classify(int semi_mode, int mask_check, int bank_batchable);
const char* gl_batch_policy_name(void);
/* The two policies, same packing: one key per blend mode while the mask bit
 * is checked (lle), or key 4 for every primitive that neither checks the
 * mask nor subtracts (hle, the active one). */
uint64_t gl_batch_policy_lle(int semi_mode, int mask_check, int bank_batchable);
uint64_t gl_batch_policy_hle(int semi_mode, int mask_check, int bank_batchable);

/* The high-resolution surface read back as RGBA8 (1024S x 512S, rows from
 * VRAM row 0); answers 0 without a pipeline or when out is too small. */
int gl_renderer_read_surface(uint8_t* out, uint64_t capacity, int* width, int* height);
/* The display rectangle (x, y, w, h in VRAM pixels, inside 1024 x 512) at
 * the output scale as B, G, R, A bytes with alpha 255, the first VRAM row
 * first; the pixel count (0: refused, or capacity in pixels too small). */
int gl_renderer_read_display_hires(int x, int y, int w, int h, uint8_t* out, uint64_t capacity, int* width,
                                   int* height);
/* The same into ARGB rows of pitch bytes; the software conversion when the
 * surface cannot be read. */
int gl_renderer_capture_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h);

/* High-resolution window mode: the window holding VRAM columns [x0, x1)
 * (made or merged as needed; what is queued is drawn first), its span in
 * *win_x0, *win_x1; answers 0 when that range presents at 1x. */
int gl_renderer_hires_window(int x0, int x1, int* win_x0, int* win_x1);
/* The windows' spans (up to four pairs); answers their count. */
int gl_renderer_hires_windows(int spans[8]);
/* The window of [x0, x1) read back as RGBA8 (its whole span at the output
 * scale, rows from VRAM row 0); answers 0 when there is none. */
int gl_renderer_read_hires_window(int x0, int x1, uint8_t* out, uint64_t capacity, int* width, int* height);
/* Deferred queue counts: commands queued, flushes, wide surface bindings,
 * window draws, records held now and the record capacity. */
void gl_renderer_hires_queue_stats(uint64_t out[6]);
/* Test seam: window storage fails as a refusing driver's would. */
void gl_renderer_fail_hires_window_alloc(int on);
/* Test seam: the deferred queue cannot grow, as when memory runs out. */
void gl_renderer_test_fail_queue_growth(int on);
/* Test seam: a scale change cannot allocate new wide surfaces, as when
 * memory runs out (the old allocations stay). */
void gl_renderer_test_fail_wide_realloc(int on);
/* Test seam: a scale change cannot allocate a new high-resolution surface
 * (a smaller scale is drawn inside the larger one kept). */
void gl_renderer_test_fail_surface_realloc(int on);
/* Test seam: the copy/stencil scratch refuses every request as a scratch
 * that cannot grow to the size asked would. */
void gl_renderer_test_refuse_scratch(int on);

#ifdef __cplusplus
}
#endif

#endif
