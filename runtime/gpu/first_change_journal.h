// A journal that keeps each item's content from before its first change:
// one bit per item says it is recorded, the log grows by doubling. Both
// precision checkpoints (the PGXP word slots and the GTE's geometry cache)
// roll back through one of these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tamarind {

template <typename Entry>
struct FirstChangeJournal {
    uint8_t* bits = nullptr;  // allocated by the owner, one bit per item
    Entry* log = nullptr;
    uint64_t n = 0, cap = 0;

    // Appends make() for item `bit` unless it is recorded already. False
    // when the log could not grow (the change then goes unrecorded).
    template <typename Make>
    bool record(uint64_t bit, uint64_t first_cap, void* (*grow)(void*, size_t), Make make) {
        uint8_t& byte = bits[bit >> 3];
        const uint8_t mask = (uint8_t)(1u << (bit & 7));
        if (byte & mask) return true;
        if (n == cap) {
            const uint64_t want = cap ? cap * 2 : first_cap;
            void* grown = grow(log, want * sizeof(Entry));
            if (!grown) return false;
            log = static_cast<Entry*>(grown);
            cap = want;
        }
        byte |= mask;
        log[n++] = make();
        return true;
    }

    // Clears the item's bit again once its entry was put back.
    void forget(uint64_t bit) { bits[bit >> 3] &= (uint8_t)~(1u << (bit & 7)); }
};

}  // namespace Tamarind
