/* The GPU as the bus, the DMA controller and the scheduler see it. */
#ifndef TAMARIND_GPU_PORTS_H
#define TAMARIND_GPU_PORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void gpu_write_gp0(uint32_t word);
void gpu_write_gp1(uint32_t word);
uint32_t gpu_read_gpustat(void);
uint32_t gpu_read_gpuread(void);
void gpu_set_gp0_source(uint32_t address);
void gpu_submit_gp0_node(uint32_t address, uint32_t words, const uint32_t* values);
void gpu_set_gp0_linked_list_node(uint32_t address, uint32_t words);
void gpu_timeline_note(int kind, uint32_t a, uint32_t b);
void gpu_vblank_tick(void);
/* The vertical-blank side back to program start: no callback, no present
 * pending, the draw-offset and split statistics empty. */
void gpu_vblank_reset(void);
void gpu_vblank_flush_present(void);
void gpu_vblank_clear_deferred_present(void);

extern uint64_t s_frame_count; /* one per presented guest vertical blank */

#ifdef __cplusplus
}
#endif

#endif
