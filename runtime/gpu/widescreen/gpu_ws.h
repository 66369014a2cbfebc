/* The widescreen pre-pass over GPU linked lists, as the DMA controller
 * drives it (it looks at an ordering table before or while the list is fed
 * to GP0), and what the presentation asks of widescreen. */
#ifndef TAMARIND_GPU_WS_H
#define TAMARIND_GPU_WS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void gpu_ws_begin_linked_list(void);
void gpu_ws_end_linked_list(void);
void gpu_ws_prepass_linked_list(uint32_t address);
void gpu_ws_native_list_begin(void);
void gpu_ws_native_list_node(uint32_t address, uint32_t header, uint32_t words);
void gpu_ws_native_list_end(void);
void gpu_ws_validate_linked_list_header(uint32_t address, uint32_t header);
void gpu_ws_validate_linked_list_node(uint32_t address, uint32_t words);
void gpu_ws_restore_linked_list_rank(int32_t rank);

/* Presentation: whether native widescreen is drawn, and the extra width it
 * adds beside the display (gpu_ws_present_native_43 is the coprocessor
 * side's, gte/gte_hooks.h). */
int ws_native_wide_active(void);
int ws_nw_extra(void);

#ifdef __cplusplus
}
#endif

#endif
