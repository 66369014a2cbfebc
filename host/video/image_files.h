// Image files of the host side: decoding PNG files into RGBA
// pixels, and encoding RGB pixels as PNG. The one place that holds the image
// codec library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decodes a PNG image held in memory into 8-bit RGBA; false when it is not
// one the codec reads (or larger than 16 megapixels).
bool image_decode_rgba(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgba, int& width, int& height);
// A PNG file's bytes for width x height RGB pixels (rows packed, top first);
// false for an empty image or when encoding fails.
bool png_encode_rgb(const uint8_t* rgb, int width, int height, std::string& out);
