#include "runtime/gpu/present/png_writer.h"

#include "runtime/disc/digest.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace {

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

constexpr uint64_t kStoredBlock = 65535;

uint64_t filtered_size(uint32_t width, uint32_t height) { return uint64_t(height) * (1 + uint64_t(width) * 3); }

uint64_t zlib_size(uint64_t s) { return 2 + 5 * ((s + kStoredBlock - 1) / kStoredBlock) + s + 4; }

}  // namespace

extern "C" {

uint32_t png_crc32(uint32_t crc, const uint8_t* data, size_t length) {
    return crc32_update(crc ^ 0xFFFFFFFFu, data, length) ^ 0xFFFFFFFFu;
}

uint32_t png_adler32(const uint8_t* data, size_t length) {
    uint32_t s1 = 1, s2 = 0;
    while (length > 0) {
        size_t run = length < 5552 ? length : 5552;
        length -= run;
        while (run--) {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= 65521;
        s2 %= 65521;
    }
    return (s2 << 16) | s1;
}

int png_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    put_be32(head, length);
    std::memcpy(head + 4, type, 4);
    std::fwrite(head, 1, 8, file);
    if (length) std::fwrite(data, 1, length, file);
    uint32_t crc = png_crc32(0, head + 4, 4);
    if (length) crc = png_crc32(crc, data, length);
    uint8_t tail[4];
    put_be32(tail, crc);
    return static_cast<int>(std::fwrite(tail, 1, 4, file));
}

}  // extern "C"

namespace {

// The signature and the header of an 8-bit RGB image.
void put_head(FILE* file, uint32_t width, uint32_t height) {
    static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::fwrite(kSignature, 1, 8, file);
    uint8_t ihdr[13];
    put_be32(ihdr, width);
    put_be32(ihdr + 4, height);
    ihdr[8] = 8;
    ihdr[9] = 2;
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    png_chunk(file, "IHDR", ihdr, 13);
}

}  // namespace

extern "C" {

uint64_t png_file_size(uint32_t width, uint32_t height) {
    return 8 + 25 + 12 + zlib_size(filtered_size(width, height)) + 12;
}

int png_write_channels(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height) {
    if (!file || !pixels || width == 0 || height == 0) return 0;
    const uint64_t s = filtered_size(width, height);
    const uint64_t z = zlib_size(s);
    // One IDAT chunk carries the whole stream: its length is a u32.
    if (z > 0x7FFFFFFFull) return 0;
    put_head(file, width, height);
    auto* filtered = static_cast<uint8_t*>(std::malloc(s));
    if (!filtered) return 0;
    const uint64_t row = uint64_t(width) * 3;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* dst = filtered + uint64_t(y) * (row + 1);
        dst[0] = 0;
        std::memcpy(dst + 1, pixels + uint64_t(y) * row, row);
    }
    auto* zbuf = static_cast<uint8_t*>(std::malloc(z));
    if (!zbuf) {
        std::free(filtered);
        return 0;
    }
    uint64_t at = 0;
    zbuf[at++] = 0x78;
    zbuf[at++] = 0x01;
    for (uint64_t done = 0; done < s;) {
        const uint64_t len = s - done < kStoredBlock ? s - done : kStoredBlock;
        zbuf[at++] = done + len == s ? 1 : 0;
        zbuf[at++] = static_cast<uint8_t>(len);
        zbuf[at++] = static_cast<uint8_t>(len >> 8);
        zbuf[at++] = static_cast<uint8_t>(~len);
        zbuf[at++] = static_cast<uint8_t>(~len >> 8);
        std::memcpy(zbuf + at, filtered + done, len);
        at += len;
        done += len;
    }
    put_be32(zbuf + at, png_adler32(filtered, s));
    at += 4;
    std::free(filtered);
    png_chunk(file, "IDAT", zbuf, static_cast<uint32_t>(at));
    std::free(zbuf);
    png_chunk(file, "IEND", nullptr, 0);
    return std::ferror(file) ? 0 : 1;
}

int png_write_channels_compressed(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height) {
    if (!file || !pixels || width == 0 || height == 0) return 0;
    const uint64_t s = filtered_size(width, height);
    if (s > 0x7FFFFFFFull) return 0;
    const uint64_t row = uint64_t(width) * 3;
    auto* filtered = static_cast<uint8_t*>(std::malloc(s));
    if (!filtered) return 0;
    // Filter Sub: neighbouring pixels of a frame are mostly alike, so each
    // byte less the one to its left is mostly 0.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* dst = filtered + uint64_t(y) * (row + 1);
        const uint8_t* src = pixels + uint64_t(y) * row;
        dst[0] = 1;
        for (uint64_t i = 0; i < row; ++i) dst[1 + i] = static_cast<uint8_t>(src[i] - (i >= 3 ? src[i - 3] : 0));
    }
    uLongf z = compressBound(static_cast<uLong>(s));
    auto* zbuf = static_cast<uint8_t*>(std::malloc(z));
    if (!zbuf) {
        std::free(filtered);
        return 0;
    }
    // The fastest level: a capture writes a frame per vertical blank.
    const int rc = compress2(zbuf, &z, filtered, static_cast<uLong>(s), Z_BEST_SPEED);
    std::free(filtered);
    if (rc != Z_OK || z > 0x7FFFFFFFull) {
        std::free(zbuf);
        return 0;
    }
    put_head(file, width, height);
    png_chunk(file, "IDAT", zbuf, static_cast<uint32_t>(z));
    std::free(zbuf);
    png_chunk(file, "IEND", nullptr, 0);
    return std::ferror(file) ? 0 : 1;
}

}  // extern "C"
