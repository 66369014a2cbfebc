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
/* The keep flag compiled in at a cull-keep site while widening, else vanilla. */
uint32_t psx_ws_cull_keep_result(uint32_t vanilla, uint32_t keep);
/* Compiled code's cone site: the site's registers of ctx go to the cone result. */
uint32_t psx_ws_aspect_cone_from_registers(CPUState* ctx, uint32_t pc, uint32_t result);
int32_t psx_ws_angle_widen(uint32_t pc, int32_t value);
int32_t psx_ws_screen_x_bound(int32_t imm);
/* Compiled code's reject test of a masked value: value != 0 at 4:3, only
 * the bits of mask while widening. */
int32_t psx_ws_masked_reject(uint32_t value, uint32_t mask);
int psx_ws_nclip_branch(uint32_t pc, uint32_t insn, uint32_t rs, int taken);
/* A bound scaled by the margin in 320-space over a half extent. */
int32_t psx_ws_cull_scale(int32_t value, int32_t half_extent);

/* ---- What the interpreter asks at guest instructions ---- */

/* Non-zero while any widescreen site, automatic rule or backdrop handling is
 * in force: the interpreter makes no site test while it is 0. */
extern uint32_t g_psx_ws_sites_live;
/* Non-zero while any draw-distance clamp site is active. */
extern uint32_t g_psx_draw_distance_clamp_live;
extern uint32_t g_psx_ws_sxy_cull_n;
extern uint32_t g_ws_bd_from_interp, g_ws_backdrop_lo, g_ws_backdrop_hi;

/* Site predicates: pc & 0x1FFFFFFF is in the configured list. */
int psx_ws_is_local_viewport_width_site(uint32_t pc);
int psx_ws_is_cull_screen_x_site(uint32_t pc);
int psx_ws_is_cull_bias_site(uint32_t pc);
int psx_ws_is_cull_bias_lower_site(uint32_t pc);
int psx_ws_is_cull_slti_site(uint32_t pc);
int psx_ws_is_cull_slti_lower_site(uint32_t pc);
int psx_ws_is_cull_negsub_site(uint32_t pc);
int psx_ws_is_cull_vxrange_site(uint32_t pc);
int psx_ws_is_cull_depth_site(uint32_t pc);
int psx_ws_is_cull_range_site(uint32_t pc);
int psx_ws_is_cull_plane_nx_site(uint32_t pc);
int psx_ws_is_cull_xclip_load_site(uint32_t pc);
int psx_ws_is_cull_bltz_site(uint32_t pc);
int psx_ws_is_cull_bgez_site(uint32_t pc);
int psx_ws_is_cull_branch_keep_site(uint32_t pc);
int psx_ws_is_cull_clip_edge_x_load_site(uint32_t pc);
int psx_ws_is_backdrop_site(uint32_t pc);
int psx_ws_is_signed_x_bound_site(uint32_t pc, uint32_t insn);

/* Site queries: non-zero when they applied and wrote *out. */
int psx_ws_cull_scale_site(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t* out);
int psx_ws_aspect_cone_site(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t result, uint32_t* out);
int psx_ws_cull_keep_site(uint32_t pc, uint32_t insn, uint32_t result, uint32_t* out);
int psx_ws_cull_packed_x_site(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t* out);
int psx_ws_angle_site(uint32_t pc, uint32_t insn, uint32_t* out);
/* Branch adjuster: the taken decision at a masked-reject site. */
int psx_ws_masked_reject_site(uint32_t pc, uint32_t insn, uint32_t rs, int taken);

/* Value transforms. */
int psx_ws_cull_bltz(uint32_t rs);
int psx_ws_cull_bltz_hi(uint32_t rs);
int psx_ws_cull_bgez(uint32_t rs);
int psx_ws_cull_bgez_hi(uint32_t rs);
uint32_t psx_ws_cull_slti(uint32_t rs, uint32_t imm);
uint32_t psx_ws_cull_slti_lower(uint32_t rs, uint32_t imm);
uint32_t psx_ws_cull_sltiu(uint32_t rs, uint32_t imm);
uint32_t psx_ws_cull_vxrange(uint32_t rs, uint32_t imm);
uint32_t psx_ws_cull_sltu_band(uint32_t rs, uint32_t rt);
uint32_t psx_ws_cull_sxy_and(uint32_t operand, uint32_t vertex);
uint32_t psx_ws_cull_lui_hi(uint32_t imm);
uint32_t psx_ws_local_viewport_width(uint32_t value);
uint32_t psx_ws_clip_edge_x(uint32_t value, uint32_t width);
uint32_t psx_ws_clip_edge_width(void);
int32_t psx_ws_activation_margin(void);
int psx_ws_auto_cull_on(void);
int psx_ws_is_cull_w_imm(uint32_t imm);
int psx_ws_func_has_screen_cull(const uint32_t* words, uint32_t count);
int psx_ws_cull_bltz_at(const uint32_t* words, uint32_t count, uint32_t index);
/* The register holding the screen XY vertex at an AND site, or 0. */
uint32_t psx_ws_sxy_cull_vertex_reg(uint32_t pc, uint32_t insn, uint32_t (*reader)(uint32_t offset));
int psx_ws_backdrop_preload(void);
void psx_ws_backdrop_ring_note(uint32_t pc, int kind, int magnitude, uint32_t value, uint32_t result, int32_t r23,
                               uint32_t camera, uint32_t byte, uint32_t r20, uint32_t r16);

/* Draw-distance clamp of one guest instruction: at address (29 bits) with
 * the expected word, register reg (1..31) is capped at limit, signed. */
typedef struct PsxDrawDistanceClamp {
    uint32_t address;
    uint32_t expected;
    uint32_t reg;
    int32_t limit;
} PsxDrawDistanceClamp;
const PsxDrawDistanceClamp* psx_draw_distance_clamp_find(uint32_t pc, uint32_t insn);

#ifdef __cplusplus
}
#endif

#endif
