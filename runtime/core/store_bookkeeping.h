/* What every store that reaches guest memory tells the rest of the machine
 * (debug traces, code validity, kernel bless, precision shadow) and the store
 * rules that may drop a word store to main RAM. The bus calls these right
 * before it writes the bytes; p is the reduced (mirrored) address, v the
 * value cut to w bytes. */
#ifndef TAMARIND_CORE_STORE_BOOKKEEPING_H
#define TAMARIND_CORE_STORE_BOOKKEEPING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Main RAM store of w bytes at p. Returns 1 when the bytes are to be
 * written, 0 when a store rule dropped the store (word stores only). */
int psx_store_bookkeeping_ram(uint32_t p, uint32_t v, int w);
/* Scratchpad store; p is the reduced address 0x1F800000 + offset. */
void psx_store_bookkeeping_scratchpad(uint32_t p, uint32_t v, int w);
/* Store into a mod arena at reduced address p. */
void psx_store_bookkeeping_arena(uint32_t p, int w);

#ifdef __cplusplus
}
#endif

#endif
