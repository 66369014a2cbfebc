#include "launcher/launcher_memcard_format_least.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kFrame = 128;
constexpr size_t kCardBytes = 128 * 1024;

// Each frame of the card's first block ends in the XOR of its other bytes.
void seal(uint8_t* frame) {
    uint8_t x = 0;
    for (size_t i = 0; i < kFrame - 1; ++i) x ^= frame[i];
    frame[kFrame - 1] = x;
}

}  // namespace

int tamui_memcard_format_file(const char* path) {
    if (!path || !path[0]) return -1;
    std::vector<uint8_t> card(kCardBytes, 0);
    uint8_t* header = card.data();
    header[0] = 'M';
    header[1] = 'C';
    seal(header);
    for (size_t f = 1; f <= 15; ++f) {  // directory: every block free
        uint8_t* d = card.data() + f * kFrame;
        d[0] = 0xA0;
        d[8] = d[9] = 0xFF;
        seal(d);
    }
    for (size_t f = 16; f <= 35; ++f) {  // no broken sectors
        uint8_t* b = card.data() + f * kFrame;
        b[0] = b[1] = b[2] = b[3] = 0xFF;
        b[8] = b[9] = 0xFF;
        seal(b);
    }
    for (size_t i = 0; i < kFrame; ++i) card[63 * kFrame + i] = header[i];  // the write-test frame
    // "x": created here, never over an existing file.
    std::FILE* f = std::fopen(path, "wbx");
    if (!f) return -1;
    const bool full = std::fwrite(card.data(), 1, card.size(), f) == card.size();
    const bool flushed = std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    return full && flushed && closed ? 0 : -1;
}
