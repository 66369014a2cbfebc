// Smallest working form of the host frame's diagnostics that are not built
// yet: no debug-client input overrides or host pad, no input-to-present
// latency ring and no video present telemetry. Their own
// modules replace this file.
#include "debug/host_frame_diag.h"

extern "C" {

int debug_server_get_input_override(void) { return -1; }
int debug_server_get_input_override_port2(void) { return -1; }
int debug_server_get_host_pad(uint16_t*, uint8_t*, uint8_t*, uint8_t*) { return 0; }
int debug_server_get_input_override_seat(int) { return -1; }
int debug_server_input_override_active(void) { return 0; }

void latency_ring_frame_begin(void) {}
void latency_ring_mark(int) {}
void latency_ring_restamp_input(void) {}
void latency_ring_set_present_mode(int) {}

void psx_video_telemetry_compose(int, int, int, int, int, int, int, int) {}
void psx_video_telemetry_present(int) {}

}  // extern "C"
