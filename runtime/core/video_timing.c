/* The guest's video standard and the timing that follows from it. */
#include "runtime/core/video_timing.h"
#include "psx_cycles.h"
#include "runtime/core/core_reset.h"

uint32_t g_psx_vblank_cycles = PSX_NTSC_VBLANK_CYCLES;
uint32_t g_psx_hblank_cycles = PSX_NTSC_HBLANK_CYCLES;
uint32_t g_psx_lines_per_frame = PSX_NTSC_LINES;

static int s_pal;
static int s_generation;

int psx_video_timing_set_pal(int pal) {
    psx_devices_note_change();
    const int want = pal ? 1 : 0;
    if (want == s_pal) return 0;
    s_pal = want;
    g_psx_hblank_cycles = want ? PSX_PAL_HBLANK_CYCLES : PSX_NTSC_HBLANK_CYCLES;
    ++s_generation;
    g_psx_vblank_cycles = want ? PSX_PAL_VBLANK_CYCLES : PSX_NTSC_VBLANK_CYCLES;
    g_psx_lines_per_frame = want ? PSX_PAL_LINES : PSX_NTSC_LINES;
    return 1;
}

int psx_video_timing_is_pal(void) { return s_pal; }
int psx_video_timing_generation(void) { return s_generation; }

void psx_video_timing_reset(void) {
    psx_video_timing_set_pal(0);
    s_generation = 0;
}
