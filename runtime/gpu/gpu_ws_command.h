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
