/* The store bookkeeping the bus calls on every store to guest memory (see
 * runtime/core/store_observer.h), and the state of its store rules: the
 * ring of stores to the watched game word. */
#ifndef TAMARIND_DISPATCH_STORE_BOOKKEEPING_H
#define TAMARIND_DISPATCH_STORE_BOOKKEEPING_H

#include <stdint.h>

#include "runtime/core/store_observer.h"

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

typedef struct PsxWatchedStore {
    uint64_t seq;
    uint32_t value, old_value, pc, dma_depth, dma_ch, dma_madr, dma_bcr, frame;
} PsxWatchedStore;

extern PsxWatchedStore g_d44_ring[32];
extern uint64_t g_d44_seq;

/* Tests: read the card event-block guard switch again and empty the
 * watched-word ring, which a run never does. */
void psx_store_rules_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
