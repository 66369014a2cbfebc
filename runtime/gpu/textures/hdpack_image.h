// Replacement images in memory: a header probe and an RGBA decoder for PNG,
// JPEG and WebP, both under the same caps so that a pack cannot make the
// program allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TextureImageProbe {
    int32_t width;
    int32_t height;
    uint32_t format;  // 0 PNG, 1 JPEG, 2 WebP
};

struct DecodedTextureImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // rows top to bottom, R G B A, no padding
};

// Header only: format and size within the caps (decoded bytes at most the
// smaller of decoded_budget and 64 MiB).
bool texture_image_probe(const uint8_t* data, size_t size, size_t decoded_budget, TextureImageProbe& out,
                         std::string& error);
// The probe's checks, then the pixels as 8-bit RGBA; out is emptied first.
bool texture_image_decode(const uint8_t* data, size_t size, size_t decoded_budget, DecodedTextureImage& out,
                          std::string& error);

// The image codec's own faults on damaged files, checked before it sees the
// bytes (every reader of outside pictures calls these): a JPEG Huffman table
// of more than 256 symbols, and PNG chunks that claim more bytes than the
// file holds.
bool image_jpeg_tables_sound(const uint8_t* data, size_t size);
bool image_png_chunks_fit(const uint8_t* data, size_t size);
// Both checks, chosen by the file's signature; other formats pass.
bool image_bytes_codec_safe(const uint8_t* data, size_t size);
