/* Compiling the context header as C checks that C and C++ code (translated
 * functions are C) agree on every pinned offset. */
#include "cpu_state.h"

size_t psx_cpu_state_size(void) { return sizeof(CPUState); }
