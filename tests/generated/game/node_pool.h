// The game's node pool as the start-up leaves it, for tests over guest
// memory: the five list heads chained one after the other (each head its
// own last node, marked so the release keeps it), and `free` nodes of 0xCC
// bytes on the free list in address order after its sentinel.
#pragma once

#include <cstdint>

namespace Tamarind::test {

inline constexpr uint32_t kPoolHeads = 0x800EAD00u, kPoolFreeHead = 0x8010ED2Cu, kPoolNode = 0xCCu;
inline constexpr uint32_t pool_node_at(uint32_t i) { return kPoolFreeHead + kPoolNode * i; }  // i = 1..191

template <class SetWord, class SetHalf>
void lay_out_node_pool(SetWord&& set_word, SetHalf&& set_half, uint32_t free = 191) {
    for (uint32_t a = kPoolHeads; a < kPoolHeads + 5 * kPoolNode; a += 4) set_word(a, 0);
    for (uint32_t a = kPoolFreeHead; a < kPoolFreeHead + 192 * kPoolNode; a += 4) set_word(a, 0);
    for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t h = kPoolHeads + kPoolNode * k;
        set_word(h, h);
        set_word(h + 4, k < 4 ? h + kPoolNode : 0);
        set_half(h + 0x4A, 0x8000);
    }
    set_word(kPoolFreeHead + 4, free ? pool_node_at(1) : 0);
    for (uint32_t i = 1; i <= free; ++i) {
        set_word(pool_node_at(i), i == 1 ? kPoolFreeHead : pool_node_at(i - 1));
        set_word(pool_node_at(i) + 4, i < free ? pool_node_at(i + 1) : 0);
    }
}

}  // namespace Tamarind::test
