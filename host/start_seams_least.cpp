// Smallest forms of the entry points declared in start_seams.h that their
// owners do not provide yet: the game-load hooks of the function trace.
#include "host/start_seams.h"

extern "C" {

FntraceHook g_fntrace_game_load_hook = nullptr;
void dirty_ram_pc_table_game_load(void) {}

}  // extern "C"
