/* Entry points the start sequence calls whose owners (the run loop, the
 * dirty-RAM tracker, the dispatch tables, the disc digests, the netplay
 * session) are built separately; each is declared exactly as its owner
 * declares it. start_seams_least.cpp holds their smallest forms until the
 * owners arrive. */
#ifndef TAMARIND_HOST_START_SEAMS_H
#define TAMARIND_HOST_START_SEAMS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/validity/dirty_ram.h"
#include "state/state_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif




typedef void (*FntraceHook)(void);
extern FntraceHook g_fntrace_game_load_hook;
void dirty_ram_pc_table_game_load(void);


#ifdef __cplusplus
}
#endif

#endif
