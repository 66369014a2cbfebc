/* Smallest working form of the widescreen module, as the GPU, the
 * coprocessor and the translated guest code meet it. The widescreen module
 * replaces this file. */
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"

/* Widescreen is off: turning the display off clears no wide margins, and
 * there is no per-frame classification state to reset. */
int ws_mode = 0;
void ws_reset_classification_keep_fmv(void) {}
void ws_pass_scene_transfer(void) {}

/* Without a widescreen view nothing is drawn beside the display: no
 * backdrop, viewport or tag ever asks the renderer for wide drawing. */
int gpu_ws_netplay_local_viewport_width(void) { return 0; }
int g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_ws_tex_edge_pct, g_ws_bd_phase_mode, g_ws_bd_phase_thresh;

/* ---- What the coprocessor reports ---- */

/* The count of projected points, no screen-point tracking, and the two
 * answers a widescreen configuration gives, held in plain words until the
 * widescreen module owns them. */
uint64_t psx_ws_gte_projected_points;
int psx_ws_least_native_43;      /* frame presented at native 4:3 */
int psx_ws_least_precise_nclip;  /* precise normal clipping wanted */

void psx_ws_note_gte_project(int points) { psx_ws_gte_projected_points += (uint64_t)points; }
int gpu_ws_present_native_43(void) { return psx_ws_least_native_43 != 0; }
void gpu_ws_note_gte_sxy(int sx, int sy) { (void)sx; (void)sy; }
int gpu_ws_precise_nclip_enabled(void) { return psx_ws_least_precise_nclip != 0; }

/* ---- Guest-code sites ---- */

/* The guest-code transforms with widening off: every value stays as it is. */
int32_t psx_ws_x_margin(void) { return 0; }
int32_t psx_ws_backdrop_x(int32_t value) { return value; }
uint32_t psx_ws_sprite_tag(uint32_t value) { return value; }
uint32_t psx_ws_backdrop_value(uint32_t value, int kind, int magnitude) {
    (void)kind; (void)magnitude;
    return value;
}
int32_t psx_ws_player_x_bound(int32_t value) { return value; }
int32_t psx_ws_depth_bound(int32_t imm) { return imm; }
int32_t psx_ws_plane_nx(int32_t value) { return value; }
int32_t psx_ws_xclip_bound(int32_t value) { return value; }
uint32_t psx_ws_cull_keep_result(uint32_t pc, uint32_t result) {
    (void)pc;
    return result;
}
uint32_t psx_ws_aspect_cone_result(CPUState* ctx, uint32_t pc, uint32_t result) {
    (void)ctx; (void)pc;
    return result;
}
int32_t psx_ws_angle_widen(uint32_t pc, int32_t value) {
    (void)pc;
    return value;
}
int32_t psx_ws_screen_x_bound(int32_t imm) { return imm; }
int psx_ws_masked_reject(uint32_t pc, uint32_t insn, uint32_t rs, int taken) {
    (void)pc; (void)insn; (void)rs;
    return taken;
}
int psx_ws_nclip_branch(uint32_t pc, uint32_t insn, uint32_t rs, int taken) {
    (void)pc; (void)insn; (void)rs;
    return taken;
}
uint32_t psx_ws_cull_scale(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t result) {
    (void)pc; (void)insn; (void)rs; (void)rt;
    return result;
}

/* No site is configured, no automatic rule or backdrop handling is on and no
 * clamp exists: every question answers "not here" and every transform is
 * the instruction's own result. */
uint32_t g_psx_ws_sites_live;
uint32_t g_psx_draw_distance_clamp_live;
uint32_t g_psx_ws_sxy_cull_n;
uint32_t g_ws_bd_from_interp, g_ws_backdrop_lo, g_ws_backdrop_hi;

#define NO_SITE(name) \
    int name(uint32_t pc) { \
        (void)pc; \
        return 0; \
    }
NO_SITE(psx_ws_is_local_viewport_width_site)
NO_SITE(psx_ws_is_cull_screen_x_site)
NO_SITE(psx_ws_is_cull_bias_site)
NO_SITE(psx_ws_is_cull_bias_lower_site)
NO_SITE(psx_ws_is_cull_slti_site)
NO_SITE(psx_ws_is_cull_slti_lower_site)
NO_SITE(psx_ws_is_cull_negsub_site)
NO_SITE(psx_ws_is_cull_vxrange_site)
NO_SITE(psx_ws_is_cull_depth_site)
NO_SITE(psx_ws_is_cull_range_site)
NO_SITE(psx_ws_is_cull_plane_nx_site)
NO_SITE(psx_ws_is_cull_xclip_load_site)
NO_SITE(psx_ws_is_cull_bltz_site)
NO_SITE(psx_ws_is_cull_bgez_site)
NO_SITE(psx_ws_is_cull_branch_keep_site)
NO_SITE(psx_ws_is_cull_clip_edge_x_load_site)
NO_SITE(psx_ws_is_backdrop_site)
#undef NO_SITE
int psx_ws_is_signed_x_bound_site(uint32_t pc, uint32_t insn) {
    (void)pc; (void)insn;
    return 0;
}
int psx_ws_cull_scale_site(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t* out) {
    (void)pc; (void)insn; (void)rs; (void)rt; (void)out;
    return 0;
}
int psx_ws_aspect_cone_site(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t result, uint32_t* out) {
    (void)ctx; (void)pc; (void)insn; (void)result; (void)out;
    return 0;
}
int psx_ws_cull_keep_site(uint32_t pc, uint32_t insn, uint32_t result, uint32_t* out) {
    (void)pc; (void)insn; (void)result; (void)out;
    return 0;
}
int psx_ws_cull_packed_x_site(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t* out) {
    (void)pc; (void)insn; (void)rs; (void)rt; (void)out;
    return 0;
}
int psx_ws_angle_site(uint32_t pc, uint32_t insn, uint32_t* out) {
    (void)pc; (void)insn; (void)out;
    return 0;
}
int psx_ws_masked_reject_site(uint32_t pc, uint32_t insn, uint32_t rs, int taken) {
    (void)pc; (void)insn; (void)rs;
    return taken;
}
int psx_ws_cull_bltz(uint32_t rs) { return (int32_t)rs < 0; }
int psx_ws_cull_bltz_hi(uint32_t rs) { return (int32_t)rs < 0; }
int psx_ws_cull_bgez(uint32_t rs) { return (int32_t)rs >= 0; }
int psx_ws_cull_bgez_hi(uint32_t rs) { return (int32_t)rs >= 0; }
uint32_t psx_ws_cull_slti(uint32_t rs, uint32_t imm) { return (int32_t)rs < (int32_t)imm; }
uint32_t psx_ws_cull_slti_lower(uint32_t rs, uint32_t imm) { return (int32_t)rs < (int32_t)imm; }
uint32_t psx_ws_cull_sltiu(uint32_t rs, uint32_t imm) { return rs < imm; }
uint32_t psx_ws_cull_vxrange(uint32_t rs, uint32_t imm) { return rs < imm; }
uint32_t psx_ws_cull_sltu_band(uint32_t rs, uint32_t rt) { return rs < rt; }
uint32_t psx_ws_cull_sxy_and(uint32_t operand, uint32_t vertex) { return operand & vertex; }
uint32_t psx_ws_cull_lui_hi(uint32_t imm) { return imm << 16; }
uint32_t psx_ws_local_viewport_width(uint32_t value) { return value; }
uint32_t psx_ws_clip_edge_x(uint32_t value, uint32_t width) {
    (void)width;
    return value;
}
uint32_t psx_ws_clip_edge_width(void) { return 0; }
int32_t psx_ws_activation_margin(void) { return 0; }
int psx_ws_auto_cull_on(void) { return 0; }
int psx_ws_is_cull_w_imm(uint32_t imm) {
    (void)imm;
    return 0;
}
int psx_ws_func_has_screen_cull(const uint32_t* words, uint32_t count) {
    (void)words; (void)count;
    return 0;
}
int psx_ws_cull_bltz_at(const uint32_t* words, uint32_t count, uint32_t index) {
    (void)words; (void)count; (void)index;
    return 0;
}
uint32_t psx_ws_sxy_cull_vertex_reg(uint32_t pc, uint32_t insn, uint32_t (*reader)(uint32_t offset)) {
    (void)pc; (void)insn; (void)reader;
    return 0;
}
int psx_ws_backdrop_preload(void) { return 0; }
void psx_ws_backdrop_ring_note(uint32_t pc, int kind, int magnitude, uint32_t value, uint32_t result, int32_t r23,
                               uint32_t camera, uint32_t byte, uint32_t r20, uint32_t r16) {
    (void)pc; (void)kind; (void)magnitude; (void)value; (void)result; (void)r23; (void)camera; (void)byte;
    (void)r20; (void)r16;
}
const PsxDrawDistanceClamp* psx_draw_distance_clamp_find(uint32_t pc, uint32_t insn) {
    (void)pc; (void)insn;
    return 0;
}
