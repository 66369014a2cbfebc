/* Compiling the context header and the translated-code header as C checks
 * that C and C++ code (translated functions are C) agree on every pinned
 * offset and that the inline helpers are valid C. */
#include "cpu_state.h"
#include "psx_generated.h"

size_t psx_cpu_state_size(void) { return sizeof(CPUState); }
