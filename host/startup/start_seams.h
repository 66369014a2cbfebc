/* Entry points the start sequence calls whose owners (the run loop, the
 * dirty-RAM tracker, the dispatch tables, the disc digests, the netplay
 * session, the function trace and the dispatch fallback) are built
 * separately: their owners' headers. */
#ifndef TAMARIND_HOST_START_SEAMS_H
#define TAMARIND_HOST_START_SEAMS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/validity/dirty_ram.h"
#include "state/state_hooks.h"

#endif
