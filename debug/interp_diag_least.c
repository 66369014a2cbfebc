/* Smallest working form of the inline fast-load counters the interpreter
 * feeds. The debug server's diagnostics replace this file. */
#include <stdint.h>

uint64_t psx_hr_runtime_fast_loads[4];
