/* Smallest working form of the widescreen module, as the GPU, the
 * coprocessor and the translated guest code meet it. The widescreen module
 * replaces this file. */
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"

/* ---- Linked-list pre-pass ---- */

/* There is no widescreen view, so there is nothing to prepare or check; only
 * the GPU's ordering-table rank is kept, so during a walk it counts the empty
 * nodes passed minus one. */
void gpu_ws_begin_linked_list(void) { gp0_ot_rank = 0xFFFF; }
void gpu_ws_end_linked_list(void) { gp0_ot_rank = 0xFFFF; }
void gpu_ws_prepass_linked_list(uint32_t address) { (void)address; }
void gpu_ws_native_list_begin(void) {}
void gpu_ws_native_list_node(uint32_t address, uint32_t header, uint32_t words) {
    (void)address; (void)header; (void)words;
}
void gpu_ws_native_list_end(void) {}
void gpu_ws_validate_linked_list_header(uint32_t address, uint32_t header) { (void)address; (void)header; }
void gpu_ws_validate_linked_list_node(uint32_t address, uint32_t words) { (void)address; (void)words; }
void gpu_ws_restore_linked_list_rank(int32_t rank) { gp0_ot_rank = (uint16_t)rank; }

/* Widescreen is off: turning the display off clears no wide margins, and
 * there is no per-frame classification state to reset. */
int ws_clear_reveal = 0;
void ws_reset_classification(void) {}
void ws_reset_classification_keep_fmv(void) {}
uint32_t ws_frame_state_bytes(void) { return 0; }
void ws_frame_state_save(void* out) { (void)out; }
void ws_frame_state_restore(const void* in) { (void)in; }
void ws_pass_scene_transfer(void) {}
void ws_nw_sync_target(void) {}

/* Without a widescreen view nothing is drawn beside the display: no
 * backdrop, viewport or tag ever asks the renderer for wide drawing. */
int ws_native_wide_active(void) { return 0; }
int gpu_ws_nw_flat_backdrop_enabled(void) { return 0; }
int gpu_ws_background_requires_full_composite(void) { return 0; }
int psx_ws_prim_is_tagged(void) { return 0; }
int psx_ws_prim_in_backdrop(void) { return 0; }
int g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_ws_tex_edge_pct, g_ws_bd_phase_mode, g_ws_bd_phase_thresh;
int ws_nw_extra(void) { return 0; }

/* ---- What the coprocessor reports ---- */

/* The count of projected points, no screen-point tracking, and the two
 * answers a widescreen configuration gives, held in plain words until the
 * widescreen module owns them. */
int psx_ws_least_native_43;      /* frame presented at native 4:3 */

int gpu_ws_present_native_43(void) { return psx_ws_least_native_43 != 0; }

/* ---- Guest-code sites ---- */

/* The guest-code transforms with widening off: every value stays as it is. */
uint32_t psx_ws_sprite_tag(uint32_t value) { return value; }

/* No site is configured, no automatic rule or backdrop handling is on and no
 * clamp exists: every question answers "not here" and every transform is
 * the instruction's own result. */
uint32_t g_psx_draw_distance_clamp_live;
uint32_t g_ws_backdrop_lo, g_ws_backdrop_hi;

const PsxDrawDistanceClamp* psx_draw_distance_clamp_find(uint32_t pc, uint32_t insn) {
    (void)pc; (void)insn;
    return 0;
}
