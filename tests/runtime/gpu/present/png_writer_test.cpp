// The PNG writer's exact layout, and that a conforming decoder gives the
// pixels back.
#include "runtime/gpu/present/png_writer.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

std::vector<uint8_t> encode(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h) {
    FILE* f = std::tmpfile();
    EXPECT_EQ(png_write_channels(f, pixels.data(), w, h), 1);
    std::vector<uint8_t> out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

TEST(PngWriter, OnePixelIsSeventyTwoBytes) {
    const std::vector<uint8_t> file = encode({1, 2, 3}, 1, 1);
    ASSERT_EQ(file.size(), 72u);
    EXPECT_EQ(png_file_size(1, 1), 72u);
    // IEND's CRC is fixed.
    const uint8_t iend_crc[4] = {0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(iend_crc, iend_crc + 4, file.end() - 4));
    // zlib header, then one final stored block of 4 bytes.
    const size_t idat = 8 + 25 + 8;
    EXPECT_EQ(file[idat], 0x78);
    EXPECT_EQ(file[idat + 1], 0x01);
    EXPECT_EQ(file[idat + 2], 0x01);
    EXPECT_EQ(file[idat + 3], 4);
    EXPECT_EQ(file[idat + 5], 0xFB);
}

// A chunk answers what its last write took: the four CRC bytes.
TEST(PngWriter, AChunkAnswersItsLastWrite) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(png_chunk(f, "tEXt", data, 2), 4);
    EXPECT_EQ(png_chunk(f, "IEND", nullptr, 0), 4);
    EXPECT_EQ(std::ftell(f), 12 + 2 + 12);
    std::fclose(f);
}

TEST(PngWriter, StoredBlocksSplitAt65535AndDecodeExactly) {
    // Filtered rows of 1 + 3w bytes: w = 21845 gives exactly 65,536 per row.
    const struct {
        uint32_t w, h;
        size_t blocks;
    } cases[] = {{21844, 1, 1}, {21845, 1, 2}, {7, 5, 1}, {300, 300, 5}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.w) * c.h * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 5);
        const std::vector<uint8_t> file = encode(pixels, c.w, c.h);
        EXPECT_EQ(file.size(), png_file_size(c.w, c.h));
        const uint64_t s = uint64_t(c.h) * (1 + uint64_t(c.w) * 3);
        EXPECT_EQ((s + 65534) / 65535, c.blocks);
        int w = 0, h = 0, n = 0;
        stbi_uc* back = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 3);
        ASSERT_NE(back, nullptr) << stbi_failure_reason();
        EXPECT_EQ(uint32_t(w), c.w);
        EXPECT_EQ(uint32_t(h), c.h);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), back));
        stbi_image_free(back);
    }
}

// The stored blocks read from the file itself: 65,535 filtered bytes (15
// rows of 1,456 pixels) are one final block; 65,536 (16,384 rows of one
// pixel) are a full block and a final one of a single byte.
TEST(PngWriter, FilteredDataAtTheBlockEdge) {
    const struct {
        uint32_t w, h;
        std::vector<uint32_t> lengths;
    } cases[] = {{1456, 15, {65535}}, {1, 16384, {65535, 1}}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = encode(std::vector<uint8_t>(size_t(c.w) * c.h * 3, 0x5A), c.w, c.h);
        size_t at = 8 + 25 + 8 + 2;  // past the zlib header
        for (size_t b = 0; b < c.lengths.size(); ++b) {
            ASSERT_LT(at + 5, file.size());
            const bool last = b + 1 == c.lengths.size();
            EXPECT_EQ(file[at], last ? 1 : 0) << c.w << "x" << c.h << " block " << b;
            const uint32_t len = file[at + 1] | (uint32_t(file[at + 2]) << 8);
            const uint32_t nlen = file[at + 3] | (uint32_t(file[at + 4]) << 8);
            EXPECT_EQ(len, c.lengths[b]);
            EXPECT_EQ(nlen, 0xFFFFu ^ c.lengths[b]);
            at += 5 + len;
        }
        // Then the Adler-32, the IDAT CRC and the IEND chunk close the file.
        EXPECT_EQ(at + 4 + 4 + 12, file.size()) << c.w << "x" << c.h;
    }
}

// Read as a strict reader reads it (the decoder above checks neither): each
// chunk's CRC over its type and data, and the zlib stream with its Adler-32,
// both as zlib computes them.
TEST(PngWriter, EveryChunkCarriesItsCrcAndTheStreamItsAdler) {
    const struct {
        uint32_t w, h;
    } cases[] = {{1, 1}, {1456, 15}, {1, 16384}, {640, 480}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.w) * c.h * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 5);
        const std::vector<uint8_t> file = encode(pixels, c.w, c.h);
        auto be32 = [&](size_t at) {
            return (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) | (uint32_t(file[at + 2]) << 8) |
                   file[at + 3];
        };
        std::vector<std::string> types;
        std::vector<uint8_t> stream;
        for (size_t at = 8; at + 12 <= file.size();) {
            const uint32_t length = be32(at);
            ASSERT_LE(at + 12 + length, file.size());
            types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
            const uLong crc = crc32(0L, &file[at + 4], 4 + length);
            EXPECT_EQ(be32(at + 8 + length), static_cast<uint32_t>(crc)) << types.back();
            if (types.back() == "IDAT") stream.assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
            at += 12 + length;
        }
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const size_t row = size_t(c.w) * 3;
        std::vector<uint8_t> filtered(c.h * (row + 1));
        uLongf got = filtered.size();
        ASSERT_EQ(uncompress(filtered.data(), &got, stream.data(), stream.size()), Z_OK) << c.w << "x" << c.h;
        ASSERT_EQ(got, filtered.size());
        for (uint32_t y = 0; y < c.h; ++y) {
            EXPECT_EQ(filtered[y * (row + 1)], 0) << "filter None on row " << y;
            ASSERT_TRUE(std::equal(pixels.begin() + long(y * row), pixels.begin() + long((y + 1) * row),
                                   filtered.begin() + long(y * (row + 1) + 1)))
                << "row " << y;
        }
    }
}

// The compressed form decodes to the same pixels, and a picture of few
// colours takes a small part of the stored form's size.
TEST(PngWriter, CompressedFramesDecodeExactlyAndAreSmall) {
    const struct {
        uint32_t w, h;
        bool two_colours;
    } cases[] = {{1, 1, false}, {7, 5, false}, {300, 300, false}, {1066, 799, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.w) * c.h * 3);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = c.two_colours ? ((i / 3) % c.w < c.w / 2 ? 0x20 : 0xF0) : static_cast<uint8_t>(i * 7 + i / 5);
        }
        FILE* f = std::tmpfile();
        ASSERT_EQ(png_write_channels_compressed(f, pixels.data(), c.w, c.h), 1);
        std::vector<uint8_t> file(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        ASSERT_EQ(std::fread(file.data(), 1, file.size(), f), file.size());
        std::fclose(f);
        int w = 0, h = 0, n = 0;
        stbi_uc* back = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 3);
        ASSERT_NE(back, nullptr) << stbi_failure_reason();
        EXPECT_EQ(uint32_t(w), c.w);
        EXPECT_EQ(uint32_t(h), c.h);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), back)) << c.w << "x" << c.h;
        stbi_image_free(back);
        if (c.two_colours) {
            EXPECT_LT(file.size() * 100, png_file_size(c.w, c.h)) << file.size();
        }
    }
}

// One IDAT chunk carries the whole stream and its length is a u32 the
// format keeps below 2^31: a larger picture is refused before anything is
// written, not written with a wrapped length.
TEST(PngWriter, RefusesAPictureWhoseStreamOneChunkCannotHold) {
    const uint8_t px[3] = {};
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(png_write_channels(f, px, 30000, 30000), 0);
    EXPECT_EQ(std::ftell(f), 0) << "nothing written";
    std::fclose(f);
}

TEST(PngWriter, RefusesEmptyImagesAndChecksums) {
    const uint8_t px[3] = {};
    FILE* f = std::tmpfile();
    EXPECT_EQ(png_write_channels(f, px, 0, 1), 0);
    EXPECT_EQ(png_write_channels(f, px, 1, 0), 0);
    EXPECT_EQ(png_write_channels(f, nullptr, 1, 1), 0);
    EXPECT_EQ(png_write_channels(nullptr, px, 1, 1), 0);
    EXPECT_EQ(std::ftell(f), 0) << "nothing written";
    // A stream too long for one image-data chunk (over 2^31 - 1 bytes) is
    // refused before anything is written or any pixel read.
    EXPECT_EQ(png_write_channels(f, px, 30000, 30000), 0);
    EXPECT_EQ(std::ftell(f), 0) << "nothing written";
    std::fclose(f);
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(png_crc32(0, abc, 3), 0x352441C2u);
    EXPECT_EQ(png_adler32(abc, 3), 0x024D0127u);
    std::vector<uint8_t> big(100000, 0xFF);
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t b : big) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    EXPECT_EQ(png_adler32(big.data(), big.size()), (s2 << 16) | s1);
}

}  // namespace
