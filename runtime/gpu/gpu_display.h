/* The shown part of VRAM and its pixels: display geometry from the display
 * registers, 15-bit and 24-bit pixel readers, and the 24-bit staging used
 * while movies play. */
#ifndef TAMARIND_GPU_DISPLAY_H
#define TAMARIND_GPU_DISPLAY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuDisplayInfo {
    uint32_t display_x;      /* VRAM x of the display area */
    uint32_t display_y;      /* VRAM y of the display area */
    uint32_t width;          /* 4..640 */
    uint32_t height;         /* lines of picture */
    uint32_t frame_height;   /* 24-bit: full frame height; 15-bit: height */
    uint32_t frame_top;      /* 24-bit: frame row where the picture starts */
    uint32_t source_skip;    /* 24-bit: display rows above the first visible line */
    int32_t screen_offset_y; /* picture centre against the standard centre, in lines */
    uint32_t depth24;
    uint32_t disabled;
} GpuDisplayInfo;

void gpu_get_display_info(GpuDisplayInfo* out);
/* 0xFFRRGGBB of display pixel (x, y). */
uint32_t gpu_display_pixel_argb(const GpuDisplayInfo* info, uint32_t x, uint32_t y);
void gpu_display_pixel_rgb(const GpuDisplayInfo* info, uint32_t x, uint32_t y, uint8_t* r,
                           uint8_t* g, uint8_t* b);
/* The same from a caller's 1024 x 512 VRAM image. */
void gpu_display_pixel_rgb_in(const uint16_t* vram_image, const GpuDisplayInfo* info, uint32_t x,
                              uint32_t y, uint8_t* r, uint8_t* g, uint8_t* b);
/* Display row y as `count` pixels from column 0, the values of
 * gpu_display_pixel_argb, converted a span at a time. */
void gpu_display_row_argb(const GpuDisplayInfo* info, uint32_t y, uint32_t* out, uint32_t count);
/* Changes whenever the screen kind, and so the colour of a 15-bit pixel, does. */
uint32_t gpu_display_colour_epoch(void);
/* 0 raw, 1 crt, 2 composite, 3 trinitron; larger kinds become 0. */
void gpu_set_screen_kind(uint32_t kind);
int gpu_display_is_depth24(void);

/* 24-bit display staging. */
void gpu_depth24_present_row(const GpuDisplayInfo* info, uint32_t row, uint32_t* out,
                             uint32_t count);
uint32_t gpu_depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* out, uint32_t width,
                                   uint32_t right_band);
int gpu_depth24_present_hold_tick(void);
void gpu_depth24_on_savestate_loaded(void);
void gpu_depth24_upload_span_reset(void);
uint32_t gpu_depth24_rgb_limit(uint32_t x, uint32_t count);

/* Told of every finished CPU-to-VRAM upload. */
void gpu_display_note_upload(int x, int y, int w, int h);

#ifdef __cplusplus
}
#endif

#endif
