/* The store bookkeeping the bus calls on every store to guest memory (see
 * runtime/core/store_observer.h), and the state of its store rules: the
 * ring of stores to the watched game word. */
#ifndef TAMARIND_DISPATCH_STORE_BOOKKEEPING_H
#define TAMARIND_DISPATCH_STORE_BOOKKEEPING_H

#include <stdint.h>

#include "psx_memory.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/store_observer.h"
#include "runtime/validity/dirty_ram.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_WATCHED_WORD 0x79D44u

/* Main RAM store of w bytes at p. Returns 1 when the bytes are to be
 * written, 0 when a store rule dropped the store (word stores only). */
int psx_store_bookkeeping_ram(uint32_t p, uint32_t v, int w);
/* Scratchpad store; p is the reduced address 0x1F800000 + offset. */
void psx_store_bookkeeping_scratchpad(uint32_t p, uint32_t v, int w);
/* Store into a mod arena at reduced address p. */
void psx_store_bookkeeping_arena(uint32_t p, int w);
/* Installs the three above as the bus's store observer, and the dynamic
 * layer's access recorders. */
void psx_store_bookkeeping_install(void);

/* A store of n bytes at a that the bus takes as its plain store with this
 * bookkeeping as its observer while none of the switches it tests is on:
 * aligned, to main RAM, not cache-isolated. */
static inline __attribute__((always_inline)) int psx_store_unwatched(uint32_t a, unsigned n) {
    return (g_psx_watch & PSX_WATCH_GUEST_STORES) == 0 && g_psx_bus_observe_ram == psx_store_bookkeeping_ram &&
           a < 0xC0000000u && (a & (0x1F800000u | (n - 1u))) == 0 &&
           !(g_psx_memory_sr_ptr && (*g_psx_memory_sr_ptr & 0x10000u));
}
/* Such a store at reduced address p that neither a store rule (the two
 * fixed words) nor code validity has work for. */
static inline __attribute__((always_inline)) int psx_store_quiet_at(uint32_t p, unsigned n) {
    return !(n == 4 && (p == 0 || p == PSX_WATCHED_WORD)) && dirty_ram_store_page_quiet(p);
}
/* The bus's store of the low n bytes of v at a, done inline when it is
 * unwatched and quiet: counted and written, all the bus would do for it
 * (1). 0: nothing done, the store is the bus's. */
static inline __attribute__((always_inline)) int psx_store_plain_quiet(uint32_t a, uint32_t v, unsigned n) {
    if (!psx_store_unwatched(a, n)) return 0;
    const uint32_t p = psx_bus_plain_offset(a);
    if (!psx_store_quiet_at(p, n)) return 0;
    psx_bus_count_plain_store(n);
    psx_bus_write_plain(p, v, n);
    return 1;
}

/* The debug write trace: told of every store into main RAM or the
 * scratchpad before the bytes change (address reduced, both values cut to
 * w bytes). The debug server installs it while its history exists; null
 * (the default) costs the store one branch. */
typedef void (*PsxWriteTraceFn)(uint32_t p, uint32_t old_value, uint32_t new_value, int w);
extern PsxWriteTraceFn g_psx_write_trace;
void psx_set_write_trace(PsxWriteTraceFn fn);
/* Calls the installed write trace, if any (the form the bus's own store
 * paths and compiled overlay shards are handed). */
void psx_store_write_trace(uint32_t p, uint32_t old_value, uint32_t new_value, int w);

/* The GP0 source rule of the reference BIOS (psx_machine_set_gp0_source_rule):
 * its routine at 0x80050B1C, while still in RAM as the ROM holds it, names
 * its source buffer in a0 of the inspected context. */
uint32_t psx_reference_bios_gp0_source(void);

typedef struct PsxWatchedStore {
    uint64_t seq;
    uint32_t value, old_value, pc, dma_depth, dma_ch, dma_madr, dma_bcr, frame;
} PsxWatchedStore;

extern PsxWatchedStore g_d44_ring[32];
extern uint64_t g_d44_seq;

/* Tests: read the card event-block guard switch again and empty the
 * watched-word ring, which a run never does. */
void psx_store_rules_reset_for_test(void);
/* The watch word (g_psx_watch) as every switch it stands for now reads; the
 * word agrees when the two are equal. */
uint32_t psx_watch_expected(void);
/* Tests that set the switches directly: the word made to agree. */
void psx_watch_refresh_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
