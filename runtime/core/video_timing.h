/* Video timing of the emulated console: the vertical-blank period, the
 * scanline length and the lines per frame, NTSC or PAL. */
#ifndef TAMARIND_CORE_VIDEO_TIMING_H
#define TAMARIND_CORE_VIDEO_TIMING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_NTSC_VBLANK_CYCLES 564480u
#define PSX_PAL_VBLANK_CYCLES 677376u
#define PSX_NTSC_HBLANK_CYCLES 2146u
#define PSX_PAL_HBLANK_CYCLES 2157u
#define PSX_NTSC_LINES 263u
#define PSX_PAL_LINES 314u

extern uint32_t g_psx_vblank_cycles;   /* guest cycles per vertical blank */
extern uint32_t g_psx_hblank_cycles;   /* system cycles per scanline */
extern uint32_t g_psx_lines_per_frame;

/* Guest video standard: nonzero selects PAL, zero NTSC. Returns 1 when the
 * standard changed; the generation counts the changes. */
int psx_video_timing_set_pal(int pal);
int psx_video_timing_is_pal(void);
int psx_video_timing_generation(void);

#ifdef __cplusplus
}
#endif

#endif
