/* Smallest working form of the video timing: the three values and the
 * NTSC/PAL switch, NTSC at start. The host frame loop replaces this file. */
#include "host/video_timing.h"

uint32_t g_psx_vblank_cycles = PSX_NTSC_VBLANK_CYCLES;
uint32_t g_psx_hblank_cycles = PSX_NTSC_HBLANK_CYCLES;
uint32_t g_psx_lines_per_frame = PSX_NTSC_LINES;

void psx_video_timing_set_pal(int pal) {
    g_psx_vblank_cycles = pal ? PSX_PAL_VBLANK_CYCLES : PSX_NTSC_VBLANK_CYCLES;
    g_psx_hblank_cycles = pal ? PSX_PAL_HBLANK_CYCLES : PSX_NTSC_HBLANK_CYCLES;
    g_psx_lines_per_frame = pal ? PSX_PAL_LINES : PSX_NTSC_LINES;
}
