/* Smallest working form of the widescreen linked-list pre-pass: there is no
 * widescreen view, so there is nothing to prepare or check; only the GPU's
 * ordering-table rank is kept, so during a walk it counts the empty nodes
 * passed minus one. The widescreen module replaces this file. */
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/gpu_state.h"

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
int ws_mode = 0;
void ws_reset_classification(void) {}
void ws_reset_classification_keep_fmv(void) {}
uint32_t ws_frame_state_bytes(void) { return 0; }
void ws_frame_state_save(void* out) { (void)out; }
void ws_frame_state_restore(const void* in) { (void)in; }
void ws_pass_scene_transfer(void) {}
void ws_nw_sync_target(void) {}

/* Without a widescreen view nothing is drawn beside the display. */
int ws_native_wide_active(void) { return 0; }
int ws_nw_extra(void) { return 0; }
