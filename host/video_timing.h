/* Video timing of the emulated console: the vertical-blank period, the
 * scanline length and the lines per frame, NTSC or PAL. */
#ifndef TAMARIND_HOST_VIDEO_TIMING_H
#define TAMARIND_HOST_VIDEO_TIMING_H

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

/* Nonzero selects PAL timing, zero NTSC. */
void psx_video_timing_set_pal(int pal);

#ifdef __cplusplus
}
#endif

#endif
