// Smallest form of the diagnostics the host frame feeds: no debug client
// forces input, and frame, latency and present records are not kept.
#include "debug/host_frame_diag.h"

extern "C" {

void debug_server_set_fmv_quiet(int) {}
void debug_server_record_display_frame(void) {}
void debug_server_history_frame(void) {}
void psx_headroom_record_frame(void) {}
int debug_server_get_input_override(void) { return -1; }
int debug_server_get_input_override_port2(void) { return -1; }
int debug_server_get_host_pad(uint16_t*, uint8_t*, uint8_t*, uint8_t*) { return 0; }
void host_frame_stamp(uint64_t, uint32_t, uint32_t) {}

void latency_ring_frame_begin(void) {}
void latency_ring_mark(int) {}
void latency_ring_restamp_input(void) {}
void latency_ring_set_present_mode(int) {}

void psx_video_telemetry_compose(int, int, int, int, int, int, int, int) {}
void psx_video_telemetry_present(int) {}

}  // extern "C"
