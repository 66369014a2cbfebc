// The SDK CD-ROM library's data words as the game's data lays them out (the
// controller, sector-transfer and streaming register addresses, the per-command
// tables, the interrupt reader's cases) and its state at rest, for machines
// that run the library itself on the machine's drive or a scripted one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace Tamarind::test {

namespace cdlib {
constexpr uint32_t kCmdCallback = 0x8009BD58u, kDataCallback = 0x8009BD5Cu, kEndCallback = 0x8009BD60u;
constexpr uint32_t kDebugLevel = 0x8009BD64u, kDriveStatus = 0x8009BD68u, kShellOpens = 0x8009BD70u;
constexpr uint32_t kLidHandled = 0x8009C060u;
constexpr uint32_t kCmdNames = 0x80180000u;  // name strings: 0x80180000 + 16 x command
constexpr uint32_t kStartUp = 0x8006766Cu, kDeliverEvent = 0x80067774u;
}  // namespace cdlib

template <class SetWord>
void lay_out_cd_library(SetWord set_word) {
    using namespace cdlib;
    const uint32_t regs[] = {0x1F801800u, 0x1F801801u, 0x1F801802u, 0x1F801803u, 0x1F801020u, 0x1F801C00u};
    for (uint32_t i = 0; i < 6; ++i) set_word(0x8009C01Cu + 4 * i, regs[i]);
    // The sector transfer's: CD-ROM bus, DPCR, channel 3's MADR, BCR, CHCR.
    const uint32_t dma[] = {0x1F801018u, 0x1F8010F0u, 0x1F8010B0u, 0x1F8010B4u, 0x1F8010B8u};
    for (uint32_t i = 0; i < 5; ++i) set_word(0x8009C080u + 4 * i, dma[i]);
    // The streaming reader's: CD-ROM index, data and request registers, the
    // CD-ROM bus and common delays, DPCR, DICR, the decoder output's CHCR
    // (busy defers an event) and channel 3's CHCR.
    const std::pair<uint32_t, uint32_t> stream[] = {
            {0x8009C0A4u, 0x1F801800u}, {0x8009C0ACu, 0x1F801802u}, {0x8009C0B0u, 0x1F801803u},
            {0x8009C0B4u, 0x1F801018u}, {0x8009C0B8u, 0x1F801020u}, {0x8009C0BCu, 0x1F8010F0u},
            {0x8009C0C0u, 0x1F8010F4u}, {0x8009C0C4u, 0x1F801098u}, {0x8009C0D4u, 0x1F8010B8u}};
    for (auto [a, v] : stream) set_word(a, v);
    for (uint32_t c = 0; c < 32; ++c) {
        set_word(0x8009BCD8u + 4 * c, c == 6 || c == 0x15 ? 1 : 0);   // takes a position
        set_word(0x8009BD7Cu + 4 * c, kCmdNames + 16 * c);         // names
        set_word(0x8009BE1Cu + 4 * c, c == 0x0A || c == 0x09 || c == 0x15 ? 1 : 0);  // completes later
        set_word(0x8009BE9Cu + 4 * c, c == 6 || c == 9 ? 1 : 0);    // clears the data status
        set_word(0x8009BF1Cu + 4 * c, 1);                          // status first
        set_word(0x8009BF9Cu + 4 * c, c == 2 ? 3 : c == 0x0E ? 1 : 0);  // parameter bytes
    }
    for (uint32_t s = 0; s < 8; ++s) set_word(0x8009BDFCu + 4 * s, 0x80181000u + 16 * s);
    // The reader's cases by code 1 to 5.
    const uint32_t cases[5] = {0x80065840u, 0x800657F4u, 0x800656F0u, 0x8006588Cu, 0x80065914u};
    for (uint32_t k = 0; k < 5; ++k) set_word(0x800114CCu + 4 * k, cases[k]);
    for (uint32_t a : {kDebugLevel, kCmdCallback, kDataCallback, kDriveStatus, kShellOpens, kLidHandled}) set_word(a, 0);
}

}  // namespace Tamarind::test
