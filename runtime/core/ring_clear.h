/* Clearing only the part of a buffer that its writers can have reached: a
 * ring whose record n goes to slot n modulo its size, or an arena whose bytes
 * above its fill mark are never written. Such buffers run to megabytes, and
 * clearing them whole at every reset cost more than the rest of the reset. */
#ifndef TAMARIND_CORE_RING_CLEAR_H
#define TAMARIND_CORE_RING_CLEAR_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* Clears the first min(written, slots) slots. */
static inline void psx_ring_clear_written(void* ring, size_t slot_bytes, uint64_t slots, uint64_t written) {
    memset(ring, 0, (size_t)(written < slots ? written : slots) * slot_bytes);
}

/* For a buffer that is an array. */
#define PSX_RING_CLEAR_WRITTEN(ring, written) \
    psx_ring_clear_written((ring), sizeof(ring)[0], sizeof(ring) / sizeof(ring)[0], (written))

#endif
