// State shared by the GPU's control side: GP1, status and read-back, the
// display scan-out and the vertical blank.
#pragma once

#include <cstdint>

extern "C" {

/* Distinct display-area x positions shown by GP1 0x05, oldest first. */
extern uint32_t ws_fb_base[4];
extern uint32_t ws_fb_n;

/* Last word GPUREAD returned during a transfer or GP1 latched. */
extern uint32_t gpuread_data_last;
/* GPUSTAT reads counted towards the next thousand (poll hack). */
extern uint32_t gpustat_poll_count;
extern uint64_t g_pollhack_vblank_count;
/* Makes the next thousandth GPUSTAT read consult PSX_POLLHACK_VBLANK again. */
void gpu_status_forget_poll_switch(void);

/* 24-bit display staging. */
extern uint8_t s_d24_rows[512];
extern int s_d24_streaming;
extern uint32_t s_d24_upload_x1;
extern int s_d24_present_hold;
extern int s_d24_present_skip;
extern uint32_t s_d24_prev_disp_h;

/* Split-screen trace: whether this frame's draw areas covered the left and
 * the right half of the display. */
struct SplitTraceRecord {
    uint8_t left_seen;
    uint8_t right_seen;
    uint16_t display_w;
    uint16_t display_h;
};
extern SplitTraceRecord split_trace_this, split_trace_last;
extern uint16_t split_recent_display_w, split_recent_display_h;
extern uint8_t split_recent_left_age, split_recent_right_age;
void split_trace_note_draw_area(void);
void split_trace_reset(void);

}  // extern "C"

namespace Tamarind::gpu_display {

// Display width in pixels from the horizontal range and resolution (4..640).
uint32_t width_now();
// Clears every 24-bit row flag.
void clear_rows();

}  // namespace Tamarind::gpu_display
