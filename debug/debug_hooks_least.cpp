// Smallest working form of the debug server: it is never started (nothing to
// shut down), nothing is armed and every trace is dropped; no client forces
// input, and the host frame's frame, latency and present records are not
// kept. The debug server replaces this file.
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/host_frame_diag.h"

extern "C" {

uint32_t g_ram_read_watch_active = 0;
uint32_t g_debug_last_store_pc = 0;
uint32_t g_debug_current_func_addr = 0;
CPUState* debug_cpu_ptr = nullptr;
uint32_t g_parity_trace_armed = 0;

void debug_server_trace_mmio_read(uint32_t, uint32_t, int) {}
void debug_server_trace_mmio_write(uint32_t, uint32_t, int) {}
void debug_server_trace_write_check(uint32_t, uint32_t, uint32_t, int) {}
void debug_server_trace_ram_read_watch(uint32_t, uint32_t) {}
void device_trace_note(int, int) {}

}  // extern "C"

void debug_server_shutdown() {}

// ---- As the host frame feeds it ----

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
