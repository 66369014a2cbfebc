/* Smallest working form of the store bookkeeping: every store is written and
 * nothing is told. The store bookkeeping module replaces this file. */
#include "runtime/core/store_bookkeeping.h"

int psx_store_bookkeeping_ram(uint32_t p, uint32_t v, int w) {
    (void)p; (void)v; (void)w;
    return 1;
}
void psx_store_bookkeeping_scratchpad(uint32_t p, uint32_t v, int w) { (void)p; (void)v; (void)w; }
void psx_store_bookkeeping_arena(uint32_t p, int w) { (void)p; (void)w; }
