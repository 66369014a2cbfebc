/* What the widescreen feature answers about guest code: the value
 * transforms and branch adjusters that translated code, compiled overlay
 * shards (through their callback table) and the interpreter apply at the
 * widescreen sites of the game. With widening off every transform returns
 * its input. */
#ifndef TAMARIND_GPU_GTE_WIDESCREEN_SITES_H
#define TAMARIND_GPU_GTE_WIDESCREEN_SITES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The current X margin (0 or less while widening is off for the view). */
int32_t psx_ws_x_margin(void);
int32_t psx_ws_backdrop_x(int32_t value);
uint32_t psx_ws_sprite_tag(uint32_t value);
uint32_t psx_ws_backdrop_value(uint32_t value, int kind, int magnitude);
int32_t psx_ws_player_x_bound(int32_t value);
int32_t psx_ws_depth_bound(int32_t imm);
int32_t psx_ws_plane_nx(int32_t value);
int32_t psx_ws_xclip_bound(int32_t value);
uint32_t psx_ws_cull_keep_result(uint32_t pc, uint32_t result);
uint32_t psx_ws_aspect_cone_result(CPUState* ctx, uint32_t pc, uint32_t result);
int32_t psx_ws_angle_widen(uint32_t pc, int32_t value);
int32_t psx_ws_screen_x_bound(int32_t imm);
int psx_ws_masked_reject(uint32_t pc, uint32_t insn, uint32_t rs, int taken);
int psx_ws_nclip_branch(uint32_t pc, uint32_t insn, uint32_t rs, int taken);
uint32_t psx_ws_cull_scale(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t result);

#ifdef __cplusplus
}
#endif

#endif
