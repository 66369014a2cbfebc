// The server's own commands: the emulation-thread ping, quit, the frame
// counter and the commands that only say they were removed.
#include "debug/crash_trace.h"
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/dispatch_diag.h"
#include "runtime/dynamic/segment_miss.h"
#include "runtime/gpu/gpu_ports.h"

#include <cstdio>

void debug_reply_error(uint32_t id, const char* text) {
    char escaped[1024];
    json_escape_string(escaped, sizeof escaped, text);
    debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"%s\"}", static_cast<int>(id), escaped);
}

void debug_reply_ok(uint32_t id) { debug_server_send_fmt("{\"id\":%d,\"ok\":true}", static_cast<int>(id)); }

void cmd_ping(uint32_t id, const char*) {
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"frame\":%llu,\"dispatch_miss_total\":%llu,\"dispatch_miss_unique\":%u,"
        "\"segment_miss_total\":%llu}",
        static_cast<int>(id), static_cast<unsigned long long>(s_frame_count),
        static_cast<unsigned long long>(crash_trace_unknown_seq_get()), crash_trace_unknown_unique_count(),
        static_cast<unsigned long long>(psx_segment_miss_total()));
}

void cmd_quit(uint32_t id, const char*) {
    debug_reply_ok(id);
    debug_server_request_quit();
}

void cmd_pause(uint32_t id, const char*) {
    debug_reply_error(id,
                      "pause is removed; query a ring buffer (fn_entry_tail, wtrace_dump, gpu_frame_dump, etc.) instead "
                      "of synthesizing a snapshot");
}

void cmd_continue(uint32_t id, const char*) {
    debug_reply_error(id, "continue is removed (pause is removed; nothing to resume)");
}

void cmd_step(uint32_t id, const char*) {
    debug_reply_error(id,
                      "step is removed; query a ring buffer over the window of interest instead of advancing N frames "
                      "synchronously");
}

void cmd_run_to_frame(uint32_t id, const char*) {
    debug_reply_error(id,
                      "run_to_frame is removed; use frame_range / read_frame_ram against the live frame ring buffer "
                      "instead");
}

void cmd_frame(uint32_t id, const char*) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu}", static_cast<int>(id),
                          static_cast<unsigned long long>(s_frame_count));
}
