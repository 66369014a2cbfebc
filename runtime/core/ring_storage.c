#include "runtime/core/ring_storage.h"

#include <stdlib.h>

void* psx_ring_storage_take(void** slot, size_t bytes) {
    void* have = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (have) return have;
    void* fresh = calloc(1, bytes);
    if (!fresh) return NULL;
    if (__atomic_compare_exchange_n(slot, &have, fresh, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return fresh;
    free(fresh); /* another thread took it first: its block is the ring */
    return have;
}

void psx_ring_storage_release(void** slot) { free(__atomic_exchange_n(slot, NULL, __ATOMIC_ACQ_REL)); }
