/* Widescreen diagnostics: a census of drawn primitives in a ring of the
 * last 2,097,152 drawing commands, dumped to CSV for a frame range. */
#ifndef TAMARIND_GPU_WS_DIAG_H
#define TAMARIND_GPU_WS_DIAG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuWsCensusRecord {
    uint32_t frame;
    uint32_t src_addr;
    int16_t cam_x, cam_y; /* the camera halfwords in the scratchpad */
    int16_t x, y;         /* the first vertex */
    int16_t xmin, xmax;   /* over a polygon's vertices, else the first x */
    int16_t base_x;       /* drawing area left */
    uint8_t opcode;
    uint8_t tagged;
} GpuWsCensusRecord;

/* Answers the new state. */
int gpu_ws_census_set(int on);
int gpu_ws_census_on(void);
uint64_t gpu_ws_census_seq(void);
/* Appends one record while the census is on (the ring is made on first use;
 * the census switches off when it cannot be). */
void gpu_ws_census_note(const GpuWsCensusRecord* record);
/* Rows of frames first..last written to path: -1 when the file cannot be
 * opened, 0 when nothing was ever recorded. */
int gpu_ws_census_dump(uint32_t first, uint32_t last, const char* path);
/* Frees the ring and restores the start state (on, nothing recorded). */
void gpu_ws_census_reset(void);

#ifdef __cplusplus
}
#endif

#endif
