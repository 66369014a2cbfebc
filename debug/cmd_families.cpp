// One-time set-up of the command families' stores, run before the server
// first listens (or when the CPU context is registered).
#include "debug/debug_commands.h"

extern "C" void debug_command_families_init(void) {}
