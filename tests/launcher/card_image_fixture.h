// Memory-card images in memory for the tests: a blank card and one save of
// a given name with its first icon frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Tamarind::test {

using Bytes = std::vector<uint8_t>;

// One directory frame and its block: state, file name, "SC" and the flag.
inline void put_save(Bytes& card, int k, const std::string& name, uint8_t flag, uint8_t state = 0x51) {
    uint8_t* frame = card.data() + 128 * k;
    frame[0] = state;
    std::memcpy(frame + 10, name.data(), name.size());
    uint8_t* block = card.data() + 8192 * k;
    block[0] = 'S';
    block[1] = 'C';
    block[2] = flag;
    // Palette: 0 transparent, 1 pure red, 2 0x8000 (black, opaque), 3 white.
    const uint16_t palette[4] = {0x0000, 0x001F, 0x8000, 0x7FFF};
    for (int i = 0; i < 4; ++i) {
        block[96 + 2 * i] = static_cast<uint8_t>(palette[i]);
        block[97 + 2 * i] = static_cast<uint8_t>(palette[i] >> 8);
    }
    // Row after row, the left pixel in the low nibble: 1, 2, 3, 0, ...
    for (int i = 0; i < 128; ++i) block[128 + i] = static_cast<uint8_t>((i & 1) ? 0x03 : 0x21);
}

inline Bytes blank_card() {
    Bytes card(131072, 0);
    card[0] = 'M';
    card[1] = 'C';
    return card;
}

}  // namespace Tamarind::test
