/* Smallest working form of the widescreen side the coprocessor reports to:
 * the count of projected points, no screen-point tracking, and the two
 * answers a widescreen configuration gives, held in plain words until the
 * widescreen module, which replaces this file, owns them. */
#include "runtime/gpu/gte/gte_hooks.h"

uint64_t psx_ws_gte_projected_points;
int psx_ws_least_native_43;      /* frame presented at native 4:3 */
int psx_ws_least_precise_nclip;  /* precise normal clipping wanted */

void psx_ws_note_gte_project(int points) { psx_ws_gte_projected_points += (uint64_t)points; }
int gpu_ws_present_native_43(void) { return psx_ws_least_native_43 != 0; }
void gpu_ws_note_gte_sxy(int sx, int sy) { (void)sx; (void)sy; }
int gpu_ws_precise_nclip_enabled(void) { return psx_ws_least_precise_nclip != 0; }

/* The guest-code transforms with widening off: every value stays as it is. */
#include "runtime/gpu/gte/widescreen_sites.h"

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
