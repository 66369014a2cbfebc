/* CPU timing model entry points used by the interpreter and compiled overlay
 * shards: timed loads, the instruction cache and the multiply/divide and GTE
 * interlocks. */
#ifndef TAMARIND_RUNTIME_CORE_PSX_TIMING_H
#define TAMARIND_RUNTIME_CORE_PSX_TIMING_H

#include "runtime/core/cpu_timing.h"
#include "runtime/core/icache.h"

#endif
