/* Adaptive native-wide view: near a level's scroll limits the reveal moves
 * towards the side that still has content and pads what cannot be shown;
 * per-layer views for 2D backgrounds; and the hooks that make a guest's
 * column-ring background stream, count and refill the extra columns.
 * Emulation thread only. */
#ifndef TAMARIND_GPU_WS_ADAPTIVE_H
#define TAMARIND_GPU_WS_ADAPTIVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Left reveal, right reveal, shift of the 4:3 frame, left and right padding. */
typedef struct WsView {
    int32_t left, right, shift, pad_left, pad_right;
} WsView;

/* ---- View anchor state (the setters below write it) ---- */
extern uint32_t ws_view_camera_addr, ws_view_min_addr, ws_view_max_addr, ws_view_active_addr;
extern int32_t ws_view_manual, ws_view_bounds_override, ws_view_bounds_min, ws_view_bounds_max;
extern WsView ws_view;
extern int32_t ws_view_frame; /* -1: no sample */
extern int32_t ws_view_layer; /* layer being recorded, -1: none */
extern uint32_t ws_view_independent_mask;

int gpu_ws_set_view_anchor(uint32_t camera, uint32_t min, uint32_t max, uint32_t active);
int gpu_ws_set_manual_view_anchor(int on, int x);
/* An anchor (manual, or all four addresses) steers a wide frame's view. */
int gpu_ws_view_anchor_active(void);
int gpu_ws_set_view_bounds_override(int on, int min, int max);

WsView* ws_view_current(WsView* out);
/* Re-reads the anchored camera and bounds into ws_view for this frame. */
void ws_view_sample(void);
WsView* ws_bg2d_layer_view(WsView* out, uint32_t layer);
/* The view for the GP0 packet being executed. */
WsView* ws_view_packet(WsView* out);
/* 1 when the packet being executed is one of the host arena's own. */
int ws_bg2d_host_packet(void);
/* The marker word of the host arena packet being executed (bit 31 kept),
 * 0 when the packet is none of the arena's. */
uint32_t ws_bg2d_host_packet_marker(void);
/* 1 when the vertices of the command being executed keep a 16-bit x: while
 * the host arena is in use, its own packets and packets tagged as world
 * primitives of a wide frame reach past the 11-bit screen range. */
int ws_vertex_x_wide(void);

/* ---- 2D background configuration ---- */
extern uint32_t g_bg2d_layer_base, g_bg2d_layer_count, g_bg2d_layer_struct_stride, g_bg2d_ring_base;
extern uint32_t g_bg2d_ring_cols, g_bg2d_map_size_addr, g_bg2d_layer_stride_addr;
extern uint32_t g_bg2d_packet_cap;
extern int32_t g_bg2d_native_cols, g_bg2d_parent_links;
extern int32_t g_brin_freshfix, g_brin_refill_frame, g_brin_refill_cols;
extern uint32_t g_brin_void_generation, g_bg2d_host_base, g_bg2d_host_size, g_bg2d_host_generation;

/* ring_cols must be a power of two (else the previous value stays); at most
 * 8 layers are kept. */
void gpu_ws_bg2d_configure(uint32_t layer_base, uint32_t ring_base, uint32_t map_size_addr, uint32_t layer_stride_addr,
                           uint32_t ring_cols, uint32_t layer_count, uint32_t layer_struct_stride, uint32_t packet_cap);
int gpu_ws_bg2d_set_parent_links(int on);
void gpu_ws_bg2d_set_host_arena(uint32_t base, uint32_t size);
void gpu_ws_bg2d_begin_view_layer(uint32_t layer, uint32_t first_packet, uint32_t independent_mask);
void gpu_ws_bg2d_end_view_layer(uint32_t layer, uint32_t end_packet);
int gpu_ws_bg2d_get_view(int layer, WsView* out);

/* ---- Stream hooks, generic and second form ---- */
int32_t psx_ws_bg2d_startx(int32_t x);
int32_t psx_ws_bg2d_stream_left(int32_t x);
int32_t psx_ws_bg2d_stream_right(int32_t x);
int32_t psx_ws_bg2d_startcol(int32_t column, int32_t mask);
int32_t psx_ws_bg2d_cols(int32_t n);
int psx_ws_bg2d_undercap(int32_t count, int32_t cap);
int32_t psx_ws_brin_bg_startx(int32_t x);
int32_t psx_ws_brin_bg_stream_left(int32_t x);
int32_t psx_ws_brin_bg_stream_right(int32_t x);
int32_t psx_ws_brin_bg_startcol(int32_t column);
int32_t psx_ws_brin_bg_cols(int32_t n);
int psx_ws_brin_bg_undercap(int32_t count);
uint32_t psx_ws_brin_bg_bufbase(uint32_t base);
void psx_ws_brin_bg_stage_init(void);
void psx_ws_brin_bg_refill_all(void);

int gpu_ws_brin_set_freshfix(int on);
int gpu_ws_brin_freshfix_get(void);
int gpu_ws_brin_refill_cols(void);
/* Entries compared; the number that differ goes to out_bad. */
int gpu_ws_brin_validate(int* out_bad);

/* Back to the start values. */
void gpu_ws_adaptive_reset(void);

#ifdef __cplusplus
}
#endif

#endif
