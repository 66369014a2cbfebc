/* Which VRAM rows changed since the machine-state image last copied them. */
#ifndef TAMARIND_GPU_VRAM_DIRTY_H
#define TAMARIND_GPU_VRAM_DIRTY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Exported so writers can skip the marking call when tracking is off. */
extern int g_psx_vram_dirty_tracking;

void gpu_vram_dirty_set_tracking(int on);
int gpu_vram_dirty_tracking(void);
void gpu_vram_dirty_mark_row_impl(uint32_t row); /* no tracking test: callers test the flag */
void gpu_vram_dirty_mark_rows(uint32_t first_row, uint32_t count);
void gpu_vram_dirty_mark_rect(int32_t x, uint32_t y, int32_t w, int32_t h);
void gpu_vram_dirty_mark_all(void);
void gpu_vram_dirty_clear(void);
int gpu_vram_dirty_any(void);
int gpu_vram_dirty_row_count(void);
const uint64_t* gpu_vram_dirty_mask(void); /* eight words, bit (row & 63) of word (row >> 6) */
int gpu_vram_dirty_verify_enabled(void);
/* Tests: PSX_NET_VRAM_DIRTY_VERIFY is read again at the next query. */
void gpu_vram_dirty_reset_env_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
