// A C++ decoder of the game's compressed image stream, written from the
// format: a 3-byte payload length, a byte not read, then groups of a flag
// byte (bit 0 first) and eight items: a literal (flag 0), or a coded item
// (flag 1): b < 0x80 a long copy from window position ((b & 3) << 8 | c) of
// (b >> 2) + 3 bytes, b < 0xC0 a short copy of ((b >> 4) & 3) + 2 bytes from
// distance b & 15, else a run of (b & 0x3F) + 8 literal bytes. Every output
// byte also goes to a 1 KiB window at position r (from 0x3DE; positions below
// it cleared first, the rest as guest memory held them). A read past the
// payload ends the stream (inside a run, the run; the next read ends it all).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Tamarind::test {

struct UnpackResult {
    std::vector<uint8_t> out;
    std::array<uint8_t, 1024> window{};
    size_t consumed = 0;  // bytes read, header included
};

inline UnpackResult unpack_image_model(const std::vector<uint8_t>& stream, const std::array<uint8_t, 1024>& window_before) {
    UnpackResult res;
    res.window = window_before;
    auto at = [&stream](size_t i) -> uint8_t { return i < stream.size() ? stream[i] : 0; };
    const size_t length = at(0) | at(1) << 8 | at(2) << 16;
    const size_t end = 4 + length;
    size_t pos = 4;
    for (size_t i = 0; i < 0x3DE; ++i) res.window[i] = 0;
    uint32_t r = 0x3DE;
    auto put = [&res, &r](uint8_t y) {
        res.out.push_back(y);
        res.window[r] = y;
        r = (r + 1) & 0x3FF;
    };
    // One byte of the payload; false once the read lies past it.
    auto read = [&](uint8_t& b) {
        b = at(pos);
        ++pos;
        return pos <= end;
    };
    unsigned flags = 0;
    for (;;) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            uint8_t f;
            if (!read(f)) break;
            flags = f | 0xFF00u;
        }
        uint8_t b;
        if (!read(b)) break;
        if (!(flags & 1)) {
            put(b);
        } else if (b < 0x80) {
            uint8_t c;
            if (!read(c)) break;
            const uint32_t p = (b & 3u) << 8 | c;
            const int n = (b >> 2) + 3;
            for (int i = 0; i < n; ++i) put(res.window[(p + i) & 0x3FF]);
        } else if (b < 0xC0) {
            const uint32_t d = b & 0xFu;
            const int n = ((b >> 4) & 3) + 2;
            for (int i = 0; i < n; ++i) put(res.window[(r - d) & 0x3FF]);
        } else {
            const int n = (b & 0x3F) + 8;
            for (int i = 0; i < n; ++i) {
                uint8_t x;
                if (!read(x)) break;
                put(x);
            }
        }
    }
    res.consumed = pos;
    return res;
}

}  // namespace Tamarind::test
