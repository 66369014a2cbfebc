// The SDK interrupt manager's words as the game's data lays them out (its
// table of services, the device register addresses it reads from RAM, and
// service slots holding leftovers until the services start), for whatever
// runs the manager itself: test machines and benchmarks.
#pragma once

#include <cstdint>
#include <utility>

namespace Tamarind::test {

namespace irqm {
constexpr uint32_t kState = 0x8009C164u, kTable = 0x801E1000u, kStartUp = 0x80068848u;
constexpr uint32_t kDmaSlots = 0x8009D208u, kVblankSlots = 0x8009D22Cu, kCount = 0x8009D24Cu;
constexpr uint32_t kIStat = 0x1F801070u, kIMask = 0x1F801074u, kDpcr = 0x1F8010F0u, kDicr = 0x1F8010F4u;
constexpr uint32_t kGpuStat = 0x1F801814u, kTimer1 = 0x1F801110u;
}  // namespace irqm

template <class SetWord>
void lay_out_irq_manager_words(SetWord set_word) {
    using namespace irqm;
    set_word(0x8009D1ECu, kTable);
    for (uint32_t s = 0; s < 7; ++s) set_word(kTable + 4 * s, 0);
    set_word(kTable + 0x08, 0x80068B0Cu);
    set_word(kTable + 0x0C, kStartUp);
    const std::pair<uint32_t, uint32_t> words[] = {
            {0x8009D1F0u, kIStat},   {0x8009D1F4u, kIMask},      {0x8009D1F8u, kDpcr},
            {0x8009D204u, kDicr},    {0x8009D228u, 0x1F801080u}, {0x8009D250u, 0x1F801114u},
            {0x8009D254u, kGpuStat}, {0x8009D258u, kTimer1},     {0x8009D200u, 0}};
    for (auto [a, v] : words) set_word(a, v);
    for (uint32_t i = 0; i < 8; ++i) {
        set_word(kDmaSlots + 4 * i, 0xEEEEEEEEu);
        set_word(kVblankSlots + 4 * i, 0xEEEEEEEEu);
    }
}

}  // namespace Tamarind::test
