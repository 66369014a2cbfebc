/* What the GPU core calls in other subsystems: the machine core, dynamic
 * execution, the precision layer, the OpenGL renderer, texture replacement,
 * the mod runtime and diagnostics. Each owner defines these; until an owner is
 * built, a *_least file supplies its smallest form. */
#ifndef TAMARIND_GPU_NEIGHBOURS_H
#define TAMARIND_GPU_NEIGHBOURS_H

#include <stdint.h>

#include "cpu_state.h"
#include "debug/dispatch_diag.h"
#include "runtime/mdec/mdec.h"
#include "runtime/gpu/gpu_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Machine core. */
uint32_t psx_read_word(uint32_t address);
uint32_t psx_gpu_packet_key(uint32_t address);
/* Word-aligned address of a GPU DMA word: inside the used mod GPU-DMA arena,
 * else folded through the RAM mirror. */
uint32_t psx_mod_gpu_dma_resolve_address(uint32_t address);
/* Guest PC a compiled-code interrupt check resumes at (0 outside one), and
 * the PC of the last interrupt check. */
uint32_t psx_compiled_irq_resume_pc(void);
uint32_t psx_last_irq_check_pc(void);

/* Serial port: 1 while a memory-card transfer asks presents to wait. */
int sio_hold_present_for_card(void);

/* Netplay session. */
int psx_netplay_active(void);
uint32_t psx_netplay_rb_sticky_bb_pc(void);

/* Mod runtime: per-vertical-blank plugin hooks. */
void mod_runtime_on_vblank(void);

/* Dynamic code execution: code of the engine running guest work (4 = GPU). */
extern uint32_t g_exec_phase;

/* Diagnostics. */
extern uint32_t g_debug_current_func_addr;
extern CPUState* debug_cpu_ptr;

/* Presentation: screen colour tables for 15-bit scan-out. */
typedef struct ColorLut ColorLut;
typedef struct PsxScreenDesc {
    int kind; /* 0 raw, 1 crt, 2 composite, 3 trinitron */
    double gamma;
    int options;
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

/* Precision layer. */
int gte_geometry_correction_enabled(void);
int gte_precision_load_word(unsigned address, int word, int32_t* x, int32_t* y,
                            uint16_t* depth);
int pgxp_get_precise_vertex(uint32_t address, uint32_t word, int32_t x, int32_t y, int32_t* px,
                            int32_t* py, uint16_t* depth);
float pgxp_get_unclamped_depth(uint32_t address, uint32_t word);
int pgxp_probe_precise_vertex(uint32_t address, uint32_t word, int32_t x, int32_t y);
void pgxp_note_triangle(int precise_vertices);
void pgxp_note_rect_bypass(int all_precise);

/* OpenGL renderer. */
const GpuRenderBackend* gl_backend_get(void);
void gl_renderer_note_wide_triangle_recovery(int recovery);
int gl_renderer_pgxp_render_wanted(void);
int gl_renderer_select_texture_bank(uint16_t bank);

/* Texture replacement. */
uint16_t mod_texture_packet_bank(uint32_t source_address, const uint32_t* packet, int words);
int mod_texture_packet_precision(uint32_t source_address, float* weights, float* positions);
void gpu_hd_textures_set_vram(uint16_t* vram);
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

/* Mod runtime: translated text patches inside a finished upload. */
void text_xlate_vram_upload(int x, int y, int w, int h);

#ifdef __cplusplus
}
#endif

#endif
