/* Native-wide geometry: the displayed width, the reveal per side, the
 * presented width, the renderer's wide draw target, and the drawing range
 * widened into the revealed sides. Emulation thread only. */
#ifndef TAMARIND_GPU_WS_NATIVE_WIDE_H
#define TAMARIND_GPU_WS_NATIVE_WIDE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Displayed width W: the local player's half of the display while the
 * split screen's local layout is laid out, else the display's width (320
 * when the display reports none). */
int ws_disp_w(void);
int gpu_ws_display_width(void);
/* Guest pixels revealed on each side: 0 unless native wide at a wide aspect;
 * the columns the local layout adds on each side of the half while it is
 * laid out. */
int ws_nw_configured_offset(void);
/* Presented width in guest pixels: the local layout's widened width while
 * it is laid out. */
int ws_nw_present_width(void);
/* VRAM x of the wide surface the picture is presented from: the local
 * player's half while the local layout is laid out, else the display's x. */
int ws_nw_present_base(void);
/* 1 when the drawing area's left x is one of the known display buffers. */
int ws_draw_area_is_display_buffer(void);
/* The horizontal drawing range of the drawing-area tests, widened by the
 * reveal (and by the view's shift on the side it moved to) when the frame
 * is presented wide onto a wide target. The commands ask in one of two
 * forms, which differ in what counts as a wide target and how far right
 * the range reaches:
 * - layout: the local split-screen layout reaching over the drawing area,
 *   a drawing area overlapping the displayed picture, or a display buffer;
 *   the local layout's width, else the display's. Triangles other than the
 *   Gouraud textured one, Gouraud quads, lines, flat rectangles.
 * - layout, shown width: the same targets, the displayed width: 8 x 8
 *   rectangles.
 * - target: a drawing area overlapping the local player's half or the
 *   displayed picture, or a display buffer; the displayed width. The quad
 *   executors, the Gouraud textured triangle, the textured rectangle. */
typedef enum WsDrawRange { WS_RANGE_LAYOUT = 0, WS_RANGE_LAYOUT_SHOWN = 1, WS_RANGE_TARGET = 2 } WsDrawRange;
/* shift is the view's horizontal shift. */
void ws_widened_draw_range(WsDrawRange form, int32_t shift, int32_t* left, int32_t* right);
/* The same with the shift of the view of the packet being executed. */
void ws_packet_draw_range(WsDrawRange form, int32_t* left, int32_t* right);

/* Side fills beside a flat quad, in the quad's own coordinates: x0..x1
 * over rows y0..y1 (exclusive ends). */
typedef struct WsStrip {
    int32_t x0, x1, y0, y1;
} WsStrip;
/* The reveal the side fills reach: the configured one while the frame is
 * presented wide onto a wide target, else 0. */
int32_t ws_side_fill_offset(void);
/* Fills beside a screen-mask quad (a bar touching the top or the bottom,
 * or a full-height curtain), and beside a reveal-edge quad (bit 0 of sides
 * the left, bit 1 the right); the number of strips written. */
int ws_screen_mask_strips(const int32_t x[4], const int32_t y[4], int32_t offset, WsStrip out[2]);
int ws_reveal_edge_strips(const int32_t x[4], const int32_t y[4], int sides, int32_t offset, WsStrip out[2]);

/* The black line between the two halves of a split screen, in guest
 * coordinates: 1 when x0..x1 over y0..y1 is it, and then it has been drawn
 * opaque, off the wide surfaces (it belongs to neither half). */
int ws_draw_split_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, int semi_transparent);
/* The same for a vertical flat line at x from y0 to y1 (inclusive). */
int ws_draw_split_divider_line(int32_t x, int32_t y0, int32_t y1, uint16_t colour, int semi_transparent);

/* Host bounds of the drawing area (the layout form) and the outside tests
 * that use them. */
int32_t draw_area_host_x_bounds(int32_t* left, int32_t* right);
int draw_area_out_rect(int32_t x, int32_t y, int32_t w, int32_t h);
int draw_area_out_bbox(int32_t x0, int32_t x1, int32_t x2, int32_t y0, int32_t y1, int32_t y2);

/* Textured polygons drawn with perspective-correct interpolation from the
 * precision shadow's projections: the triangles the packet being executed
 * makes (a quad makes two), its page bits, palette and blending. */
typedef struct WsProjectiveDraw {
    double v[2][3][8]; /* x*w, y*w, w, u, v, r, g, b */
    int triangles, page, clut_x, clut_y, raw, semi;
    int missing; /* the first vertex without a projection, -1 when none */
} WsProjectiveDraw;
/* 1 when every vertex has a projection and, with any_needed, at least one
 * needs it (its depth is below the reference or it sits on the 11-bit
 * limits); the draw is filled then. */
int ws_projective_prepare(int any_needed, WsProjectiveDraw* out);
/* 1 when the textured polygon being executed was drawn projectively (the
 * caller then skips its own draw): in a projective render pass every such
 * polygon whose vertices all have projections (counted in the mod counters
 * "vr.projective.*"), else under native-wide projection correction those
 * that need it. */
int native_wide_projective_draw(void);

/* The widening margin the adjustments read: the configuration's, or a value
 * set here (-1 returns to the configuration's). */
int32_t ws_draw_margin(void);
void gpu_ws_draw_set_margin(int32_t margin);

/* Native-wide adjustments of the packet being executed. */
void gpu_ws_set_nw_hud_corners(int on);
void gpu_ws_set_nw_left_hud_packet_range(uint32_t lo, uint32_t hi);
/* 1 when the packet being executed lies in the left-HUD packet range. */
int ws_nw_left_hud_packet(void);
void gpu_ws_set_nw_backdrop(int on);
int gpu_ws_set_nw_hud_tag_rects(int on);
int32_t ws_nw_hud_shift(int32_t x, int32_t w);
void ws_nw_hud_shift_vertices(int32_t* xs, int n);
int ws_nw_reveal_edges(uint32_t words);
int ws_nw_radial_mask_transform(int32_t x[4], int32_t y[4]);
void ws_nw_backdrop_stretch_quad(int32_t x[4], int32_t y[4]);
void ws_expand_fullscreen_rect(int32_t* x, int32_t y, int32_t* w, int32_t h);
/* Draws the copies of a repeat-tagged rectangle that fall into the revealed
 * sides; returns how many pieces were drawn. */
int ws_repeat_textured_rect_reveal(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v,
                                   uint32_t palette, uint32_t page);

/* Textured rectangles in native wide: a reveal-clear tag clears the
 * margins of the rows the rectangle covers; a feedback tag redraws the
 * margins beside the picture from the wide surface of the display buffer
 * the rectangle copies from. x and y include the drawing offset. */
void ws_textured_rect_margin_clear(int32_t y, int32_t h);
int ws_textured_rect_feedback(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, uint32_t colour_word);

#ifdef __cplusplus
}
#endif

#endif
