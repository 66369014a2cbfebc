// Smallest form of the mod runtime's vertical-blank hook: no plugin is ever
// active, so there is nothing to call.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" void mod_runtime_on_vblank(void) {}
