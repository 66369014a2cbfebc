/* What the bus tells the rest of the machine about every store that reaches
 * guest memory, right before it writes the bytes: p is the reduced
 * (mirrored) address, v the value cut to w bytes. The execution layer
 * installs its store bookkeeping here (debug traces, code validity, the
 * precision shadow, the store rules); with none installed every store is
 * simply written. */
#ifndef TAMARIND_CORE_STORE_OBSERVER_H
#define TAMARIND_CORE_STORE_OBSERVER_H

#include <stdint.h>
#include <string.h>

#include "psx_memory.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/cycle_freeze.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxStoreObserver {
    /* Main RAM store of w bytes at p. Returns 1 when the bytes are to be
     * written, 0 when a store rule dropped the store. */
    int (*ram)(uint32_t p, uint32_t v, int w);
    /* Scratchpad store; p is the reduced address 0x1F800000 + offset. */
    void (*scratchpad)(uint32_t p, uint32_t v, int w);
    /* Store into a mod arena at reduced address p. */
    void (*arena)(uint32_t p, int w);
    /* The debug write trace of a store the core writes itself (a
     * cache-isolated store into the scratchpad): before the bytes change,
     * both values cut to w bytes. */
    void (*trace_write)(uint32_t p, uint32_t old_value, uint32_t new_value, int w);
    /* A cache-isolated store while the load/store shadow records: the
     * recording cannot be replayed. */
    void (*unreplayable)(void);
} PsxStoreObserver;

/* Copies the observer; null (or a null member) observes nothing. */
void psx_bus_set_store_observer(const PsxStoreObserver* observer);
/* The installed RAM member (a stand-in that writes every store while none
 * is installed); read only, so a caller can tell whose it is. */
extern int (*g_psx_bus_observe_ram)(uint32_t p, uint32_t v, int w);

/* The bus's plain store: an aligned store of n bytes to main RAM (below
 * KSEG2, outside the upper physical map) while nothing watches, records,
 * redirects or isolates stores. The switches are tested as one word
 * (g_psx_watch), so the test is one predictable branch. Such a store is
 * counted (psx_bus_count_plain_store), shown to the RAM observer at its
 * reduced address and written (psx_bus_write_plain), and that is all the
 * bus does for it. */
static inline __attribute__((always_inline)) int psx_bus_store_plain(uint32_t a, unsigned n) {
    return a < 0xC0000000u && (a & (0x1F800000u | (n - 1u))) == 0 && (g_psx_watch & PSX_WATCH_BUS_STORES) == 0 &&
           !(g_psx_memory_sr_ptr && (*g_psx_memory_sr_ptr & 0x10000u) && g_host_store_depth == 0 &&
             g_dma_exec_depth == 0);
}
static inline __attribute__((always_inline)) uint32_t psx_bus_plain_offset(uint32_t a) {
    return a & 0x1FFFFFFFu & g_psx_ram_mask;
}
static inline __attribute__((always_inline)) void psx_bus_count_plain_store(unsigned n) {
    if (n == 4) g_psx_memory_width_stats.mem_helper_store_ram_u32++;
    else if (n == 2) g_psx_memory_width_stats.mem_helper_store_ram_u16++;
    else g_psx_memory_width_stats.mem_helper_store_ram_u8++;
    g_guest_store_count++;
}
static inline __attribute__((always_inline)) void psx_bus_write_plain(uint32_t p, uint32_t v, unsigned n) {
    if (n == 4) {
        memcpy(ram + p, &v, 4);
    } else if (n == 2) {
        const uint16_t h = (uint16_t)v;
        memcpy(ram + p, &h, 2);
    } else {
        ram[p] = (uint8_t)v;
    }
}
/* The core's own store paths calling the installed observer. */
void psx_store_observer_trace_write(uint32_t p, uint32_t old_value, uint32_t new_value, int w);
void psx_store_observer_unreplayable(void);

#ifdef __cplusplus
}
#endif

#endif
