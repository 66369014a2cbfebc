/* The widescreen steps the GPU core takes before each command: the wide
 * view for the packet with the margin clear of stale rows, the primitive
 * census and the overhang counters the 4:3 decision reads. Emulation
 * thread only. */
#ifndef TAMARIND_GPU_WS_COMMAND_H
#define TAMARIND_GPU_WS_COMMAND_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Polygons reaching beyond the display by more than 24 pixels: the count of
 * the stamp frame, the previous frame's count, and the frames in which more
 * than three were drawn (sustained: that and the frame before). */
extern int32_t ws_ovh_frame, ws_ovh_count, ws_ovh_prev, ws_last_ovh_stamp, ws_sust_ovh_stamp;

/* The 2D screen detector: the textured sprites a native-wide frame draws
 * before its first polygon or line, marked per 8-pixel column and height
 * band. A frame whose 4:3 area they cover by 90% or more while the revealed
 * sides stay uncovered falls short; two such frames within 6 confirm a 2D
 * screen. */
typedef struct WsBdxResult {
    uint32_t frame, count;
    int32_t min_x, max_x, offset;
    uint32_t full, short_frame_flag, coverage_pct, left_pct, right_pct;
    uint32_t seen, confirmed, last_short_frame, confirmed_frame;
    uint64_t evaluations, short_frames;
} WsBdxResult;
void ws_bdx_evaluate(void);
void ws_bdx_result(WsBdxResult* out);
/* A confirmed 2D screen within the last 6 frames. */
int ws_bdx_recent(void);

/* 2 when the command is an item of a shared group on a split screen, to be
 * drawn once for each half (ws_shared_ui_copy 0, then 1); else 1. */
int ws_gp0_copies(uint32_t opcode);

/* Runs before the command in gp0_cmd_buf is dispatched. */
void ws_gp0_before_command(uint32_t opcode);
/* The decoded x of every vertex of a polygon command (3 or 4), or of the
 * first vertex of any other drawing command; returns the count. */
int ws_gp0_vertex_xs(uint32_t opcode, int32_t* xs, int32_t* first_y);

/* Overhang stamps back to long ago; the margin-clear memory forgotten. */
void ws_gp0_steps_reset(void);

#ifdef __cplusplus
}
#endif

#endif
