// A reference of the sound RAM block table's allocator, release and
// compaction written from their description: the table as words over a
// copy of guest memory (entries of an address word and a size word; bit 31
// a free block, bit 30 the end entry, 0x2FFFFFFF a vacant slot), the end
// index read again wherever the routines read it, every comparison of it
// signed. Each call answers what the routine leaves in v0.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Tamarind::test {

class SpuAllocModel {
public:
    static constexpr uint32_t kFree = 0x80000000u, kEnd = 0x40000000u, kMask = 0x0FFFFFFFu;
    static constexpr uint32_t kVacant = 0x2FFFFFFFu;

    // words: the table's memory from its first entry on (two words an entry).
    explicit SpuAllocModel(std::vector<uint32_t> words) : mem(std::move(words)) {}

    std::vector<uint32_t> mem;
    int32_t end = 0, capacity = 0;
    uint32_t shift = 3, unit_mask = 7, keep = 0, reverb_start = 0;

    uint32_t init(int32_t cap) {
        if (cap <= 0) return 0;
        addr(0) = kEnd | 0x1010u;
        end = 0;
        capacity = cap;
        size(0) = (0x10000u << (shift & 31u)) - 0x1010u;
        return static_cast<uint32_t>(cap);
    }

    uint32_t alloc(uint32_t request) {
        const uint32_t top = keep != 0 ? (0x10000u - reverb_start) << (shift & 31u) : 0;
        uint32_t s = request;
        if ((s & ~unit_mask) != 0) s += unit_mask;
        s = static_cast<uint32_t>(static_cast<int32_t>(s) >> (shift & 31u)) << (shift & 31u);
        int32_t chosen = -1;
        if ((addr(0) & kEnd) != 0) {
            chosen = 0;
        } else {
            compact();
            const int32_t cap = capacity;
            for (int32_t i = 0; i < cap; ++i) {
                const uint32_t a = addr(i);
                if ((a & kEnd) != 0 || ((a & kFree) != 0 && size(i) >= s)) {
                    chosen = i;
                    break;
                }
            }
        }
        if (chosen == -1) return 0xFFFFFFFFu;
        if ((addr(chosen) & kEnd) != 0) {
            if (chosen >= capacity) return 0xFFFFFFFFu;
            const uint32_t rest = size(chosen);
            if (rest - top < s) return 0xFFFFFFFFu;
            const uint32_t at = addr(chosen) & kMask;
            addr(chosen + 1) = (at + s) | kEnd;
            size(chosen + 1) = rest - s;
            end = chosen + 1;
            size(chosen) = s;
            addr(chosen) = at;
        } else {
            const uint32_t t = size(chosen);
            if (s < t && end < capacity) {
                const int32_t e = end;
                const uint32_t old_address = addr(e), old_size = size(e);
                addr(e) = (addr(chosen) + s) | kFree;
                size(e) = t - s;
                end = e + 1;
                addr(e + 1) = old_address;
                size(e + 1) = old_size;
            }
            size(chosen) = s;
            addr(chosen) = addr(chosen) & kMask;
        }
        compact();
        return addr(chosen);
    }

    uint32_t release(uint32_t address) {
        const int32_t count = capacity;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t a = addr(i);
            if ((a & kEnd) != 0) break;
            if (a == address) {
                addr(i) = a | kFree;
                break;
            }
        }
        return compact();
    }

    uint32_t compact() {
        // Merge free neighbours that touch, vacant slots skipped.
        uint32_t v0 = static_cast<uint32_t>(end);
        if (end >= 0) {
            int32_t i = 0;
            do {
                if ((addr(i) & kFree) == 0) {
                    ++i;
                    continue;
                }
                int32_t j = i + 1;
                while (addr(j) == kVacant) ++j;
                const uint32_t next = addr(j);
                if ((next & kFree) != 0 && (addr(i) & kMask) + size(i) == (next & kMask)) {
                    addr(j) = kVacant;
                    size(i) += size(j);
                } else {
                    ++i;
                }
            } while (!(end < i));
            v0 = static_cast<uint32_t>(end);
        }
        // Entries of size 0 up to the bound become vacant.
        if (static_cast<int32_t>(v0) >= 0)
            for (int32_t k = 0; k <= static_cast<int32_t>(v0); ++k)
                if (size(k) == 0) addr(k) = kVacant;
        // Sort by the masked address up to the end entry.
        if (end >= 0) {
            int32_t bound = end;
            for (int32_t i = 0;; ++i) {
                if ((addr(i) & kEnd) != 0) break;
                if (!(bound < i + 1)) {
                    const int32_t inner = end;
                    for (int32_t j = i + 1;; ++j) {
                        const uint32_t other = addr(j);
                        if ((other & kEnd) != 0) break;
                        const uint32_t mine = addr(i);
                        if ((other & kMask) < (mine & kMask)) {
                            const uint32_t mine_size = size(i);
                            addr(i) = other;
                            size(i) = size(j);
                            addr(j) = mine;
                            size(j) = mine_size;
                        }
                        if (inner < j + 1) break;
                    }
                }
                bound = end;
                if (bound < i + 1) break;
            }
        }
        // The first vacant slot takes a copy of the end entry.
        if (end >= 0) {
            int32_t e = end;
            for (int32_t k = 0;; ++k) {
                const uint32_t a = addr(k);
                if ((a & kEnd) != 0) break;
                if (a == kVacant) {
                    addr(k) = addr(e);
                    size(k) = size(e);
                    end = k;
                    break;
                }
                e = end;
                if (e < k + 1) break;
            }
        }
        // Free blocks right below the end entry return to it.
        int32_t k = end - 1;
        v0 = static_cast<uint32_t>(k) * 8u;
        while (k >= 0) {
            const uint32_t a = addr(k);
            v0 = a & kMask;
            if ((a & kFree) == 0) break;
            const int32_t old_end = end;
            addr(k) = v0 | kEnd;
            end = k;
            v0 = size(k) + size(old_end);
            size(k) = v0;
            --k;
        }
        return v0;
    }

    uint32_t& addr(int32_t k) { return at(2 * static_cast<int64_t>(k)); }
    uint32_t& size(int32_t k) { return at(2 * static_cast<int64_t>(k) + 1); }

private:
    uint32_t& at(int64_t i) {
        if (i < 0 || i >= static_cast<int64_t>(mem.size())) throw std::out_of_range("outside the table's memory");
        return mem[static_cast<size_t>(i)];
    }
};

}  // namespace Tamarind::test
