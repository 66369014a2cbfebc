/* What the GPU core keeps of its VRAM transfers for diagnostics: the first
 * 128 CPU-to-VRAM uploads (GP0 A0h) since start, and a ring of the newest
 * 256 VRAM-to-CPU reads (GP0 C0h), each with the guest context at its set-up.
 * Emulation thread only. */
#ifndef TAMARIND_GPU_TRANSFER_HISTORY_H
#define TAMARIND_GPU_TRANSFER_HISTORY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int gpu_get_a0_count(void);
/* Upload i (0..count - 1): its rectangle, its first two data words and how
 * many words it received; 0 outside the range. */
int gpu_get_a0_history(int i, int* x, int* y, int* w, int* h, uint32_t* fw0, uint32_t* fw1, uint32_t* words);
/* The guest function, sp, ra and s1 when upload i began and ten words of
 * the guest stack from sp (0 beyond installed RAM). */
int gpu_get_a0_extra(int i, uint32_t* func, uint32_t* sp, uint32_t* ra, uint32_t* s1, uint32_t stack[10]);
int gpu_get_a0_src(int i, uint32_t* s2, uint32_t* a0, uint32_t* a1, uint32_t* frame);

uint64_t gpu_get_c0_total(void);
/* min(total, 256). */
int gpu_get_c0_count(void);
/* Read i of the held ones, 0 the oldest: its rectangle, the guest function,
 * sp and s1 at its set-up, its first two words read and how many words were
 * read; 0 outside the range. */
int gpu_get_c0_history(int i, int* x, int* y, int* w, int* h, uint32_t* func, uint32_t* sp, uint32_t* s1,
                       uint32_t* fw0, uint32_t* fw1, uint32_t* reads);
/* The frame of read i (0 outside the range). */
uint32_t gpu_get_c0_frame(int i);

#ifdef __cplusplus
}
#endif

#endif
