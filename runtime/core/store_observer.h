/* What the bus tells the rest of the machine about every store that reaches
 * guest memory, right before it writes the bytes: p is the reduced
 * (mirrored) address, v the value cut to w bytes. The execution layer
 * installs its store bookkeeping here (debug traces, code validity, the
 * precision shadow, the store rules); with none installed every store is
 * simply written. */
#ifndef TAMARIND_CORE_STORE_OBSERVER_H
#define TAMARIND_CORE_STORE_OBSERVER_H

#include <stdint.h>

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
/* The core's own store paths calling the installed observer. */
void psx_store_observer_trace_write(uint32_t p, uint32_t old_value, uint32_t new_value, int w);
void psx_store_observer_unreplayable(void);

#ifdef __cplusplus
}
#endif

#endif
