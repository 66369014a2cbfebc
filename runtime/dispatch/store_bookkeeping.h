/* State of the store rules: the ring of stores to the watched game word. */
#ifndef TAMARIND_DISPATCH_STORE_BOOKKEEPING_H
#define TAMARIND_DISPATCH_STORE_BOOKKEEPING_H

#include <stdint.h>

#include "runtime/core/store_bookkeeping.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_WATCHED_WORD 0x79D44u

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
