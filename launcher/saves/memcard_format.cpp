#include "launcher/saves/memcard_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr size_t kFrame = 128;

uint8_t* frame(unsigned char* card, size_t n) { return card + n * kFrame; }

// Every frame of the header block ends in the XOR of its other bytes.
void seal(uint8_t* f) {
    uint8_t x = 0;
    for (size_t i = 0; i < kFrame - 1; ++i) x ^= f[i];
    f[kFrame - 1] = x;
}

}  // namespace

extern "C" {

void tamui_memcard_format(unsigned char* card) {
    std::memset(card, 0xFF, TAMUI_MEMCARD_BYTES);  // blocks 1..15 read as erased flash
    uint8_t* header = frame(card, 0);
    std::memset(header, 0, kFrame);
    header[0] = 'M';
    header[1] = 'C';
    seal(header);
    for (size_t n = 1; n <= 15; ++n) {  // directory: every block free, no next block
        uint8_t* d = frame(card, n);
        std::memset(d, 0, kFrame);
        d[0] = 0xA0;
        d[8] = d[9] = 0xFF;
        seal(d);
    }
    for (size_t n = 16; n <= 35; ++n) {  // broken-sector list: none
        uint8_t* b = frame(card, n);
        std::memset(b, 0, kFrame);
        std::memset(b, 0xFF, 4);
        b[8] = b[9] = 0xFF;
        seal(b);
    }
    std::memset(frame(card, 36), 0, 27 * kFrame);
    std::memcpy(frame(card, 63), header, kFrame);  // the write-test frame
}

void tamui_memcard_format_buffer(unsigned char* buffer) {
    if (buffer) tamui_memcard_format(buffer);
}

int tamui_memcard_format_file(const char* path) {
    if (!path || !path[0]) return -1;
    // A card's worth of memory that cannot be had is a refusal like the
    // others: nothing is created.
    constexpr size_t kCard = TAMUI_MEMCARD_BYTES;
    const std::unique_ptr<unsigned char[]> card(new (std::nothrow) unsigned char[kCard]);
    if (!card) return -1;
    tamui_memcard_format(card.get());
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(path);
        return -1;
    }
    const bool full = std::fwrite(card.get(), 1, kCard, f) == kCard;
    const bool flushed = std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    if (full && flushed && closed) return 0;
    // Ours alone (created exclusively above): a half card would pass for a card.
    ::unlink(path);
    return -1;
}

}  // extern "C"
