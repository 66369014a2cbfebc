/* The GPU core's answers to the debug server and the layers above it: GP0
 * counters, texture-correction counters, the drawing state and display ranges,
 * and the GP0 word ring's interface (no ring of GP0 words is kept). */
#ifndef TAMARIND_GPU_DIAG_H
#define TAMARIND_GPU_DIAG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t gpu_get_opcode_count(uint8_t opcode);
uint64_t gpu_get_gp0_count(void);
/* Null outputs are skipped. */
void gpu_get_gp0_stats(uint64_t* nop, uint64_t* fill, uint64_t* draw, uint64_t* env, uint64_t* copy);
void gpu_texture_correction_stats(uint64_t* attempts, uint64_t* armed, uint64_t* no_correction, uint64_t* no_source,
                                  uint64_t* no_depth);

/* left, top, right, bottom, offset x, offset y. */
void gpu_get_draw_area(int32_t out[6]);
/* The draw area, then the draw-mode word and the texture window. */
void gpu_get_drawing_environment(int32_t out[8]);
/* Null outputs are skipped. */
void gpu_get_crtc_debug(uint32_t* h_x1, uint32_t* h_x2, int32_t* v_y1, int32_t* v_y2, int32_t* hres1_out,
                        int32_t* hres2_out);

/* Projective rendering of mod render passes. The mod requests it (which
 * keeps the precision layer's projections tracked); a render pass brackets
 * its extra pass with begin and end, which open and close the precision
 * layer's projective scope. begin answers 1 when nothing was requested or a
 * scope is already open, 0 when the precision layer refuses. */
void psx_mod_set_render_projective(int on);
int gpu_render_projective_requested(void);
int gpu_render_projective_begin(void);
void gpu_render_projective_end(void);
int gpu_render_projective_scope_open(void);

/* Mod API: 1 when the OpenGL renderer is the effective one and takes texture
 * banks. */
int psx_mod_texture_banks_supported(void);

/* The GP0 word ring is not kept: empty, with commands of at most 12 words. */
void gpu_gp0_ring_set_frozen(int frozen);
uint64_t gpu_gp0_ring_total(void);
uint32_t gpu_gp0_ring_capacity(void);
uint32_t gpu_gp0_ring_max_words(void);
void gpu_gp0_ring_frame_span(int* oldest, int* newest);
/* No ring of GP0 words is kept: a frame's words are never there (0). */
int gpu_gp0_ring_dump_frame(int frame, uint32_t* out, int capacity);
/* Triangles the software rasteriser drew with perspective-correct texturing. */
uint64_t gpu_texture_correction_hits(void);

#ifdef __cplusplus
}
#endif

#endif
