/* Storage of trace rings taken when first needed: a ring's records are
 * allocated when its diagnostic is armed or, for a ring that always records,
 * at its first record, so a run that never arms or never reaches a ring does
 * not carry it. The storage starts zero-filled, as a static ring does.
 * Safe to ask from any thread: the first taker publishes the block. */
#ifndef TAMARIND_CORE_RING_STORAGE_H
#define TAMARIND_CORE_RING_STORAGE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Allocates the block for *slot (bytes, zero-filled) unless another taker
 * did; the block in *slot, or null when memory cannot be had (the record is
 * then dropped). */
void* psx_ring_storage_take(void** slot, size_t bytes);

/* The ring's block, allocated on first use. */
static inline void* psx_ring_storage(void** slot, size_t bytes) {
    void* p = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    return __builtin_expect(p != NULL, 1) ? p : psx_ring_storage_take(slot, bytes);
}

/* The ring's block when it exists: null means nothing was ever recorded. */
static inline void* psx_ring_storage_peek(void* const* slot) { return __atomic_load_n(slot, __ATOMIC_ACQUIRE); }

/* Gives the block back (a reset to program start, which runs while nothing
 * records): the next record takes a fresh one. */
void psx_ring_storage_release(void** slot);

#ifdef __cplusplus
}

#include <cstdint>
#include <cstring>

// A ring of N records of T, slot = sequence number modulo N, whose records
// are taken at the first record (or when its diagnostic is armed); until
// then every slot reads as an empty record.
template <typename T, uint64_t N>
class PsxLazyRing {
public:
    static constexpr uint64_t kCapacity = N;
    // The slot a record goes to; null when the storage cannot be had.
    T* slot_for(uint64_t seq) {
        T* ring = static_cast<T*>(psx_ring_storage(&storage_, N * sizeof(T)));
        return ring ? &ring[seq % N] : nullptr;
    }
    const T& at(uint64_t seq) const {
        static const T kNone{};
        const T* ring = static_cast<const T*>(psx_ring_storage_peek(&storage_));
        return ring ? ring[seq % N] : kNone;
    }
    bool exists() const { return psx_ring_storage_peek(&storage_) != nullptr; }
    // Zeroes the first min(written, N) slots of a ring that exists.
    void clear(uint64_t written = N) {
        if (void* ring = psx_ring_storage_peek(&storage_)) std::memset(ring, 0, (written < N ? written : N) * sizeof(T));
    }
    // Gives the storage back (a reset to program start, while nothing
    // records). Rings live for the whole process, so nothing frees them at
    // exit, when another thread may still record.
    void release() { psx_ring_storage_release(&storage_); }

private:
    void* storage_ = nullptr;
};
#endif

#endif
