/* The renderer interface: every VRAM draw, read-back and display read goes
 * through the gr_ functions, which forward to the active backend table.
 *
 * Conventions shared by every slot: VRAM is 1024 x 512 16-bit pixels (red bits
 * 0-4, green 5-9, blue 10-14, mask bit 15); coordinates passed to the drawing
 * slots already carry the drawing offset; 24-bit colours are 0xBBGGRR;
 * sub-pixel vertices are signed 16.16; display output is ARGB8888. A texture is
 * addressed by clut_x (multiple of 16), clut_y and the 9-bit texpage word
 * (bits 0-3 page x / 64, bit 4 page y / 256, bits 5-6 blend mode, bits 7-8
 * colour depth). */
#ifndef TAMARIND_GPU_RENDER_H
#define TAMARIND_GPU_RENDER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuRenderBackend {
    const char* name;
    void (*init)(uint16_t* vram);
    void (*set_scale)(int scale);
    int (*scale)(void);
    int (*set_texture_filter)(int mode);
    int (*texture_filter)(void);
    void (*set_semi_transparency)(int enabled, int mode);
    void (*set_mask_bits)(int set_bit, int check_bit);
    void (*set_texture_window)(uint32_t word);
    void (*set_color_modulation)(int r, int g, int b, int raw);
    void (*set_precise_triangle)(int valid, int x0, int y0, int x1, int y1, int x2, int y2);
    void (*set_perspective_triangle)(int valid, float q0, float q1, float q2);
    void (*set_dither)(int enabled);
    void (*fill_rect)(int x, int y, int w, int h, uint16_t colour);
    void (*copy_rect)(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
    void (*draw_flat_triangle)(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour);
    void (*draw_gouraud_triangle)(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                                  int y2, uint16_t c2);
    void (*draw_textured_triangle)(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                                   int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                                   int texpage);
    void (*draw_shaded_textured_triangle)(int x0, int y0, int u0, int v0, uint32_t c0, int x1,
                                          int y1, int u1, int v1, uint32_t c1, int x2, int y2,
                                          int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                          int texpage, int raw);
    void (*draw_flat_rect)(int x, int y, int w, int h, uint16_t colour);
    void (*draw_textured_rect)(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                               int texpage);
    void (*draw_textured_rect_scaled)(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                      int clut_x, int clut_y, int texpage);
    void (*draw_line)(int x0, int y0, int x1, int y1, uint16_t colour);
    void (*draw_shaded_line)(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);
    int (*render_display)(uint32_t* out, int pitch, int x, int y, int w, int h);
    int (*render_display_hires)(uint32_t* out, int pitch, int x, int y, int w, int h);
    void (*vram_write)(int x, int y, uint16_t value);
    uint16_t (*vram_read)(int x, int y);
    void (*vram_transfer_in)(int x, int y, int w, int h, const uint16_t* src);
    void (*vram_transfer_out)(int x, int y, int w, int h, uint16_t* dst);
    void (*set_draw_area)(int x1, int y1, int x2, int y2);
    void (*get_draw_area)(int* x1, int* y1, int* x2, int* y2);
    void (*set_draw_offset)(int x, int y);
    void (*wide_configure)(int width, int margin);
    int (*wide_set_view)(int enabled, int shift, int pad_left, int pad_right);
    void (*wide_set_target)(int base);
    void (*wide_disable_target)(void);
    void (*wide_clear)(int base, int y, int h, uint16_t colour);
    void (*wide_clear_margins)(int base, int y, int h, uint16_t colour, int sides);
    int (*render_wide_display)(uint32_t* out, int pitch, int base, int y, int h);
    int (*wide_dump_full)(uint32_t* out, int capacity, int* width, int* height, int base);
    void (*set_depth_triangle)(int valid, float z0, float z1, float z2);
    void (*hd_texture_note)(int kind, int a, int b, int c, int d, int e, int f);
    void (*vram_upload_open)(int open);
    void (*wide_feedback_rect)(int src_base, int src_x, int src_y, int dst_x, int dst_y, int w,
                               int h, int r, int g, int b, int raw, int semi_mode);
    void (*display_mode_changed)(void);
    /* render_display_hires with each word's bytes R, G, B, A (0xAABBGGRR),
     * the order a window's texture takes as it stands; null where the
     * backend has no such read. */
    int (*render_display_hires_rgba)(uint32_t* out, int pitch, int x, int y, int w, int h);
} GpuRenderBackend;

extern const GpuRenderBackend SW_BACKEND;

/* Backend choice: 0 software, 1 OpenGL, 2 Vulkan (never available). */
void gr_set_backend(int id);
int gr_backend(void);
void gr_refresh_backend(void);
const GpuRenderBackend* gr_current_backend(void);
void gr_init(uint16_t* vram);

void gr_set_scale(int scale);
int gr_scale(void);
int gr_set_texture_filter(int mode);
int gr_texture_filter(void);
void gr_set_semi_transparency(int enabled, int mode);
void gr_set_mask_bits(int set_bit, int check_bit);
void gr_set_texture_window(uint32_t word);
void gr_set_color_modulation(int r, int g, int b, int raw);
void gr_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2);
void gr_set_perspective_triangle(int valid, float q0, float q1, float q2);
void gr_set_depth_triangle(int valid, float z0, float z1, float z2);
void gr_set_dither(int enabled);

void gr_fill_rect(int x, int y, int w, int h, uint16_t colour);
void gr_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void gr_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour);
void gr_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2);
void gr_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y, int texpage);
void gr_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw);
void gr_draw_flat_rect(int x, int y, int w, int h, uint16_t colour);
void gr_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage);
void gr_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage);
void gr_draw_line(int x0, int y0, int x1, int y1, uint16_t colour);
void gr_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);

int gr_render_display(uint32_t* out, int pitch, int x, int y, int w, int h);
int gr_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h);
/* The same picture as 0xAABBGGRR words (bytes R, G, B, A); 0 where the
 * backend has no such read. */
int gr_render_display_hires_rgba(uint32_t* out, int pitch, int x, int y, int w, int h);
void gr_vram_write(int x, int y, uint16_t value);
uint16_t gr_vram_read(int x, int y);
void gr_vram_transfer_in(int x, int y, int w, int h, const uint16_t* pixels);
void gr_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
void gr_vram_upload_begin(int x, int y, int w, int h);
void gr_vram_upload_commit(int x, int y, int w, int h, const uint16_t* pixels);
int gr_vram_upload_set_open(int open); /* 0 when the backend has no upload bracket */
void gr_set_draw_area(int x1, int y1, int x2, int y2);
void gr_get_draw_area(int* x1, int* y1, int* x2, int* y2);
void gr_set_draw_offset(int x, int y);

void gr_wide_configure(int width, int margin);
int gr_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
void gr_wide_set_target(int base);
void gr_wide_disable_target(void);
void gr_wide_clear(int base, int y, int h, uint16_t colour);
void gr_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides);
void gr_wide_feedback_rect(int src_base, int src_x, int src_y, int dst_x, int dst_y, int w, int h,
                           int r, int g, int b, int raw, int semi_mode);
int gr_render_wide_display(uint32_t* out, int pitch, int base, int y, int h);
int gr_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base);
int gr_wide_supported(void);
/* Grows with every call that may change VRAM or what the backend shows of it
 * (and at every look while a CPU upload is open): an unchanged count means an
 * unchanged picture. */
uint64_t gr_vram_change_count(void);
/* Back to 0 for a machine at its start (the presenters forget their pictures
 * at a session's start). */
void gr_vram_change_count_reset(void);
void gr_display_mode_changed(void);

/* Texel box {umin, vmin, umax, vmax} (0..255) a textured triangle samples; the
 * last texel along an increasing axis is left out unless `perspective`. Shared
 * with the software rasteriser's bilinear limits. */
void gr_triangle_texel_box(const int x[3], const int y[3], const int u[3], const int v[3],
                           int perspective, int32_t box[4]);
/* The screen direction in which u and v grow along a flat triangle's rows or
 * columns (the sign the box's trim follows; 0 when neither or a degenerate
 * triangle). */
void gr_triangle_texel_directions(const int x[3], const int y[3], const int u[3], const int v[3], int64_t* du,
                                  int64_t* dv);
/* The same for a rectangle sampling (ua, va) .. (ub, vb), end exclusive. */
void gr_rect_texel_box(int ua, int va, int ub, int vb, int32_t box[4]);

/* The Vulkan renderer does not exist: these entry points only report that. */
const GpuRenderBackend* vk_backend_get(void);
int vk_renderer_init_context(void);
int vk_renderer_present_vram(void);
int vk_renderer_present_wide(void);
void vk_renderer_shutdown(void);
void vk_renderer_present_cpu(void);
void vk_renderer_present_blank(void);
void vk_renderer_sync_cpu(void);
void vk_renderer_restage_vram_after_savestate(void);
void vk_renderer_set_present_mode(int mode);
void vk_renderer_set_display_aspect(int num, int den);
int vk_perf_json(char* buf, int size);

#ifdef __cplusplus
}
#endif

#endif
