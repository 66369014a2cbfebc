/* What the GPU core calls in other subsystems: the machine core, dynamic
 * execution, the precision layer, the OpenGL renderer, texture replacement,
 * the mod runtime and diagnostics. Each owner defines these; until an owner is
 * built, a *_least file supplies its smallest form. */
#ifndef TAMARIND_GPU_NEIGHBOURS_H
#define TAMARIND_GPU_NEIGHBOURS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/diag_hooks.h"    /* psx_diag_event_aux */
#include "runtime/core/trace_context.h" /* g_debug_current_func_addr, debug_cpu_ptr, g_exec_phase */
#include "psx_memory.h"                 /* psx_read_word */
#include "runtime/core/mod_arena.h"     /* psx_mod_gpu_dma_resolve_address, psx_gpu_packet_key */
#include "runtime/gpu/gte/gte.h"        /* gte_geometry_correction_enabled, gte_precision_load_word */
#include "runtime/gpu/pgxp/pgxp.h"      /* the precise-vertex queries and notes */
#include "runtime/sio/sio.h"               /* sio_hold_present_for_card */
#include "runtime/mdec/mdec.h"
#include "runtime/gpu/gpu_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Presentation: screen colour tables for 15-bit scan-out. */
typedef struct ColorLut ColorLut;
typedef struct PsxScreenDesc {
    int kind; /* 0 raw, 1 crt, 2 composite, 3 trinitron */
    double gamma;     /* gamma adjust; negative: the kind's own gamma */
    int target_gamut; /* 1 Display P3, anything else sRGB */
} PsxScreenDesc;
int screen_kind_from_name(const char* name, int* kind);
ColorLut* color_lut_create(const PsxScreenDesc* desc);
int color_lut_is_passthrough(const ColorLut* lut);
void color_lut_map555(const ColorLut* lut, uint16_t colour, uint8_t* r, uint8_t* g, uint8_t* b);
void color_lut_destroy(ColorLut* lut);

/* Widescreen layer. */
extern int ws_clear_reveal; /* turning the display off clears wide margins */
extern int ws_mode;         /* 0 off, 1 fixed ratio, 2 native wide */
/* Returns the per-frame classification state to its initial values. */
void ws_reset_classification(void);
/* The same after a snapshot restore, keeping the cached movie frame. */
void ws_reset_classification_keep_fmv(void);
/* The per-frame state as a render-pass checkpoint keeps it: its size, a copy
 * out and one back, and the scene part (background data, scene latch and
 * hold, counters and stamps, world scale, cached movie frame) moved back
 * after the pass. */
uint32_t ws_frame_state_bytes(void);
void ws_frame_state_save(void* out);
void ws_frame_state_restore(const void* in);
void gpu_pass_scene_transfer(void);
/* Points the wide drawing target at the current draw area again. */
void ws_nw_sync_target(void);
/* What the renderer's wide drawing asks: the flat-backdrop option, the local
 * viewport width (0 none), whether the background needs a full composite,
 * the current primitive's tag and backdrop class, and the backdrop stretch
 * set-up (on, percent, textured-edge percent, phase mode, phase tolerance). */
int gpu_ws_nw_flat_backdrop_enabled(void);
int gpu_ws_netplay_local_viewport_width(void);
int gpu_ws_background_requires_full_composite(void);
int psx_ws_prim_is_tagged(void);
int psx_ws_prim_in_backdrop(void);
extern int g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_ws_tex_edge_pct, g_ws_bd_phase_mode, g_ws_bd_phase_thresh;

/* OpenGL renderer. */
const GpuRenderBackend* gl_backend_get(void);
void gl_renderer_note_wide_triangle_recovery(int recovery);
int gl_renderer_pgxp_render_wanted(void);
int gl_renderer_select_texture_bank(uint16_t bank);

/* Texture replacement. */
uint16_t mod_texture_packet_bank(uint32_t source_address, const uint32_t* packet, int words);
int mod_texture_packet_precision(uint32_t source_address, float* weights, float* positions);
void gpu_hd_textures_set_vram(uint16_t* vram);
/* Makes the session read another VRAM array from now on, keeping its tracking
 * (the renderer's thread swaps arrays that hold the same words). */
void gpu_hd_textures_bind_vram(uint16_t* vram);
int gpu_hd_textures_active(void);
int gpu_hd_textures_dump_enabled(void);
void gpu_hd_textures_observe_draw(uint16_t texpage, uint16_t clut_x, uint16_t clut_y,
                                  const int32_t box[4], uint32_t texture_window_word,
                                  int semi_enabled);
void gpu_hd_textures_invalidate(int x, int y, int w, int h);
void gpu_hd_textures_begin_upload(int x, int y, int w, int h);
void gpu_hd_textures_track_upload(int x, int y, int w, int h, const uint16_t* pixels);
void gpu_hd_textures_begin_copy(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void gpu_hd_textures_end_copy(void);
/* Rebuilds the upload tracking from the bound VRAM after it was replaced. */
void gpu_hd_textures_restage(void);
/* A replacement image for one textured draw: RGBA pixels (null when the
 * renderer's cache already holds the image), the page texels the whole image
 * covers (origin and span), its cache key within the session generation,
 * its kind (1 native, 5 native "index", 2 and 3 second-format plain and
 * semi-transparent, 4 composed) and the holder that keeps the pixels alive
 * until gpu_hd_textures_release_image. Texel (u, v) of the draw's page shows
 * image pixel ((u - origin_u) * width / span_u, (v - origin_v) * height /
 * span_v). */
typedef struct GpuHdTextureImage {
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint64_t cache_key;
    uint64_t generation;
    int32_t origin_u;
    int32_t origin_v;
    uint32_t span_u;
    uint32_t span_v;
    int32_t kind;
    void* holder;
} GpuHdTextureImage;
/* 1 when the session has a replacement for this draw (bounds: umin, vmin,
 * umax, vmax; semi_transparent: the draw blends), filled into *image. */
int gpu_hd_textures_acquire_gl_draw(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4],
                                    uint32_t texture_window, int semi_transparent, GpuHdTextureImage* image);
/* Lets go of what an acquire holds; safe on an image that was not filled. */
void gpu_hd_textures_release_image(GpuHdTextureImage* image);
/* Counts a draw that used a replacement texture. */
void gpu_hd_textures_note_applied(void);
/* Counts a replacement texture made (0) or evicted (non-zero). */
void gpu_hd_textures_note_gl_cache(int evicted);



#ifdef __cplusplus
}
#endif

#endif
