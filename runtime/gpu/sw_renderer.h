/* The software rasteriser behind SW_BACKEND. It draws every primitive into the
 * native VRAM and, at an internal scale above 1, again into a high-resolution
 * surface; textures are always read from the native VRAM. The OpenGL renderer
 * calls the same functions to keep the CPU-side VRAM exact. */
#ifndef TAMARIND_SW_RENDERER_H
#define TAMARIND_SW_RENDERER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* State slots. */
void sw_renderer_init(uint16_t* vram);
void sw_renderer_set_scale(int scale);
int sw_renderer_scale(void);
int sw_set_texture_filter(int mode);
int sw_texture_filter(void);
void sw_set_semi_transparency(int enabled, int mode);
void sw_set_mask_bits(int set_bit, int check_bit);
void sw_set_texture_window(uint32_t word);
void sw_set_color_modulation(int r, int g, int b, int raw);
void sw_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2);
void sw_set_perspective_triangle(int valid, float q0, float q1, float q2);
void sw_set_draw_area(int x1, int y1, int x2, int y2);
void sw_get_draw_area(int* x1, int* y1, int* x2, int* y2);
void sw_set_draw_offset(int x, int y);

void sw_renderer_rebind_vram(uint16_t* vram);
int sw_set_faithful_authority(int on); /* returns the filter now in effect */
int sw_faithful_authority(void);
int sw_perspective_triangle_count(void);

/* Triangles (native coordinates, drawing offset applied). */
void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour);
void sw_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2);
void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y, int texpage);
void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw);

/* Rectangles and lines. */
void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t colour);
void sw_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage);
void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage);
void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t colour);
void sw_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);

/* VRAM operations and display output. */
void sw_fill_rect(int x, int y, int w, int h, uint16_t value);
void sw_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void sw_vram_write(int x, int y, uint16_t value);
uint16_t sw_vram_read(int x, int y);
void sw_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src);
void sw_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
int sw_render_display(uint32_t* out, int pitch, int x, int y, int w, int h);
int sw_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h);
// The same as 0xAABBGGRR words (bytes R, G, B, A).
int sw_render_display_hires_rgba(uint32_t* out, int pitch, int x, int y, int w, int h);

/* Wide surfaces: one per display buffer (base = its VRAM x), width native
 * pixels with the 4:3 picture starting at column margin. */
void sw_wide_configure(int width, int margin);
/* No wide surfaces, no target, no view: as at program start. */
void sw_wide_reset(void);
int sw_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
void sw_wide_set_target(int base);
void sw_wide_disable_target(void);
void sw_wide_clear(int base, int y, int h, uint16_t colour);
void sw_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides);
void sw_wide_feedback_rect(int src_base, int src_x, int src_y, int dst_x, int dst_y, int w, int h, int r, int g,
                           int b, int raw, int semi_mode);
int sw_render_wide_display(uint32_t* out, int pitch, int base, int y, int h);
int sw_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base);
int sw_wide_width(void);
/* One 16 x 16 textured tile into the current wide target at native (x, y),
 * colour the 24-bit modulation, the semi-transparency mode from texpage; it
 * reaches the whole surface width and the 240 rows from top_row. Leaves the
 * modulation and semi-transparency it set. */
void sw_wide_emit_tile(int x, int y, int u, int v, int clut_x, int clut_y, int texpage, uint32_t colour, int semi,
                       int raw, int top_row);

#ifdef __cplusplus
}
#endif

#endif
