/* Native-wide geometry: the displayed width, the reveal per side, the
 * presented width, the renderer's wide draw target, and the drawing range
 * widened into the revealed sides. Emulation thread only. */
#ifndef TAMARIND_GPU_WS_NATIVE_WIDE_H
#define TAMARIND_GPU_WS_NATIVE_WIDE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Displayed width W (320 when the display reports none). */
int ws_disp_w(void);
int gpu_ws_display_width(void);
/* Guest pixels revealed on each side: 0 unless native wide at a wide aspect. */
int ws_nw_configured_offset(void);
/* Presented width in guest pixels. */
int ws_nw_present_width(void);
/* 1 when the drawing area's left x is one of the known display buffers. */
int ws_draw_area_is_display_buffer(void);
/* The horizontal drawing range of the drawing-area tests, widened by the
 * reveal when the frame is presented wide and the target is a display
 * buffer; shift is the packet view's horizontal shift. */
void ws_widened_draw_range(int32_t shift, int32_t* left, int32_t* right);

#ifdef __cplusplus
}
#endif

#endif
