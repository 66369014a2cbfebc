// One-time set-up of the stores the command families keep, run before the
// server first listens (or when the CPU context is registered).
#include "debug/commands/debug_commands.h"
#include "debug/write_trace.h"

void debug_dispatch_family_init();
void io_trace_init();

extern "C" void debug_command_families_init(void) {
    write_trace_init();
    io_trace_init();
    debug_dispatch_family_init();
}
