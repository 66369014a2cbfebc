// One-time set-up of the stores the command families keep, run before the
// server first listens (or when the CPU context is registered).
#include "debug/commands/debug_commands.h"
#include "debug/write_trace.h"
#include "runtime/core/trace_context.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/pgxp/pgxp.h"

void io_trace_init();

extern "C" void debug_command_families_init(void) {
    write_trace_init();
    io_trace_init();
    // The precision layer's store notes carry the store's PC and the frame,
    // which the store-ring command filters by.
    pgxp_set_trace_sources(&g_debug_last_store_pc, &s_frame_count);
}
