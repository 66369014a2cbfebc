#include "host/video/image_files.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// PNG only: the icon and the reference pictures are PNG files, and the
// codec's JPEG reader overruns its Huffman tables on a damaged file.
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <climits>
#include <cstring>

namespace {

// Larger images are no icon or reference picture; their pixels alone would
// take 64 MiB.
constexpr uint64_t kMaxPixels = 4096ull * 4096ull;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The codec sizes a buffer from a PNG chunk's length before it looks for the
// chunk's bytes, so a few bytes could ask for gigabytes: every chunk up to
// IEND must lie inside the file. Other formats pass.
bool png_chunks_fit(const uint8_t* b, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(b, kSignature, 8) != 0) return true;
    for (size_t at = 8; size - at >= 12;) {
        const uint32_t length = be32(b + at);
        if (length > size - at - 12) return false;
        const bool end = std::memcmp(b + at + 4, "IEND", 4) == 0;
        at += 12 + size_t(length);
        if (end) return true;
    }
    return false;
}

}  // namespace

bool image_decode_rgba(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    if (!png_chunks_fit(bytes, size)) return false;
    int info_w = 0, info_h = 0, info_channels = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &info_w, &info_h, &info_channels) || info_w <= 0 ||
        info_h <= 0 || uint64_t(info_w) * uint64_t(info_h) > kMaxPixels)
        return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) return false;
    if (w <= 0 || h <= 0) {
        stbi_image_free(pixels);
        return false;
    }
    rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    width = w;
    height = h;
    return true;
}

namespace {
void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

bool png_encode_rgb(const uint8_t* rgb, int width, int height, std::string& out) {
    out.clear();
    if (!rgb || width <= 0 || height <= 0 || width > INT_MAX / 3) return false;
    return stbi_write_png_to_func(append_bytes, &out, width, height, 3, rgb, width * 3) != 0 && !out.empty();
}
