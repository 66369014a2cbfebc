/* What the host frame feeds the debug server and diagnostics once per
 * vertical blank: frame records, input overrides from debug clients, the
 * input-to-present latency ring and the video present telemetry. */
#ifndef TAMARIND_DEBUG_HOST_FRAME_DIAG_H
#define TAMARIND_DEBUG_HOST_FRAME_DIAG_H

#include <stdint.h>

/* The FMV-quiet flag, the display ring and the fingerprint ring, the frame
 * headroom and the host frame stamp. */
#include "debug/frame_history.h"
#include "debug/headroom.h"
#include "debug/host_span.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pad words a debug client forces on port 1 or 2 (negative: none). */
int debug_server_get_input_override(void);
int debug_server_get_input_override_port2(void);
/* Pad word a debug client forces on multitap seat 2..7 (negative: none); an
 * override with a frame count is counted down by each read. */
int debug_server_get_input_override_seat(int seat);
/* 1 while any debug input override (player 1, timed, host pad) is active. */
int debug_server_input_override_active(void);
/* 1 when the debug server supplies a host pad (headless runs). */
int debug_server_get_host_pad(uint16_t* buttons, uint8_t* axes, uint8_t* lt, uint8_t* rt);

void latency_ring_frame_begin(void);
/* Stamps kind 1..3 into the calling thread's replay frame, else the newest
 * frame; the frame aimed at (its entry's frame word once stamped), -1 while
 * no frame was opened. */
int64_t latency_ring_mark(int stage);
void latency_ring_restamp_input(void);
void latency_ring_set_present_mode(int swap_interval);

/* How the presented picture was composed (path 1: software) and whether a
 * present succeeded. */
void psx_video_telemetry_compose(int path, int scale, int a, int b, int out_w, int out_h, int c, int d);
void psx_video_telemetry_present(int ok);

#ifdef __cplusplus
}
#endif

#endif
