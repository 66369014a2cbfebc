/* The GPU's timeline of display events (vertical blanks, display starts,
 * drawing areas, linked lists, presents, fills): the newest 32768 with the
 * guest cycle and frame of each. Emulation thread only. */
#ifndef TAMARIND_GPU_TIMELINE_H
#define TAMARIND_GPU_TIMELINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GPU_TIMELINE_CAPACITY 32768

typedef struct GpuTimelineEntry {
    uint64_t cycle;
    uint32_t frame;
    uint32_t a, b;
    uint8_t kind;
} GpuTimelineEntry;

/* gpu_timeline_note (gpu_ports.h) writes one event unless frozen. */
void gpu_timeline_set_frozen(int frozen);
uint64_t gpu_timeline_total(void);
/* 1 and the event when index is one of the newest 32768 noted, else 0. */
int gpu_timeline_get(uint64_t index, GpuTimelineEntry* out);
/* "vblank", "disp_start", ... ; "?" for a kind without a name. */
const char* gpu_timeline_kind_name(int kind);
/* Empty, not frozen (program start). */
void gpu_timeline_reset(void);

#ifdef __cplusplus
}
#endif

#endif
