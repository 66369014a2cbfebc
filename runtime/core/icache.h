/* The instruction cache model: tags and valid bits only (instructions are
 * never read from it). A miss in cached space refills the rest of its line
 * and costs 3 cycles plus one per word; an uncached fetch costs 4; a hit is
 * free. Stores while the cache is isolated invalidate lines or set their
 * valid bits. A shadow copy lets a replayed run start from the cache state
 * its recording started from. */
#ifndef TAMARIND_CORE_ICACHE_H
#define TAMARIND_CORE_ICACHE_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/bus_modes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_ICACHE_ENTRIES 1024u

/* Entry (A >> 2) & 0x3FF holds the address of the word it caches; bit 1
 * set marks it invalid. Part of the machine state. */
extern uint32_t g_psx_icache_tv[PSX_ICACHE_ENTRIES];
extern int32_t g_psx_icache_active; /* -1 undecided, 0 off, 1 on */

int psx_icache_enabled(void);
/* Decides PSX_ICACHE if needed and marks every entry invalid. */
void psx_icache_reset(void);
void psx_icache_fetch(CPUState* ctx, uint32_t pc);
/* psx_icache_fetch with its hit taken inline: a hit while the model runs
 * changes nothing. */
static inline void psx_icache_fetch_inline(CPUState* ctx, uint32_t pc) {
    if (g_psx_icache_active == 1 && !g_ls_replay_active && g_psx_icache_tv[(pc >> 2) & 0x3FFu] == pc) return;
    psx_icache_fetch(ctx, pc);
}
void psx_icache_fetch_miss(CPUState* ctx, uint32_t pc);
void psx_icache_fetch_fn(CPUState* ctx, uint32_t pc);
/* One store while the cache is isolated; ctrl is the cache control word. */
void psx_icache_isc_store(uint32_t ctrl, uint32_t address, uint32_t value);
int psx_icache_shadow_record_begin(void);
int psx_icache_shadow_replay_begin(void);
void psx_icache_shadow_replay_end(void);
void psx_icache_shadow_abort(void);

/* Tests: forget the decided switch. */
void psx_icache_reset_env_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
