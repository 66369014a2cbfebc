#include "runtime/gpu/textures/hdpack_image.h"

#include <cstring>
#include <new>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// The library copies zero bytes from a null buffer for an empty IDAT chunk;
// that is harmless, and the checked build would stop on it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#include <webp/decode.h>

namespace {

constexpr size_t kEncodedLimit = 64u << 20;
constexpr size_t kDecodedLimit = 64u << 20;
constexpr int32_t kSideLimit = 8192;
constexpr uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool fail(std::string& error, const char* message) {
    error = message;
    return false;
}

bool check(const uint8_t* data, size_t size, size_t budget, TextureImageProbe& out, std::string& error) {
    if (!data || !size) return fail(error, "texture image is empty");
    if (size > kEncodedLimit) return fail(error, "texture image exceeds 64 MiB encoded limit");
    int w = 0, h = 0, comp = 0;
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp))
            return fail(error, "malformed PNG texture image header");
        out.format = 0;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        if (!image_jpeg_tables_sound(data, size) || !stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp))
            return fail(error, "malformed JPEG texture image header");
        out.format = 1;
    } else if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
            return fail(error, "malformed WebP texture image header");
        if (features.has_animation) return fail(error, "animated WebP texture images are unsupported");
        w = features.width;
        h = features.height;
        out.format = 2;
    } else {
        return fail(error, "texture image must be PNG, JPEG, or WebP");
    }
    if (w < 1 || h < 1 || w > kSideLimit || h > kSideLimit)
        return fail(error, "texture image dimensions exceed 8192 pixels per side");
    const size_t cap = budget < kDecodedLimit ? budget : kDecodedLimit;
    if (static_cast<size_t>(w) * static_cast<size_t>(h) * 4 > cap)
        return fail(error, "texture image exceeds decoded RGBA budget (maximum 64 MiB)");
    out.width = w;
    out.height = h;
    return true;
}

}  // namespace

// stb_image 2.27 trusts the symbol counts of a JPEG Huffman table: counts
// summing past 256 write beyond its tables. The markers are walked the way
// the library walks them (stray bytes skipped, entropy-coded data up to the
// next marker), and every DHT segment, before or between scans, must hold
// whole tables of at most 256 symbols inside the data.
bool image_jpeg_tables_sound(const uint8_t* d, size_t size) {
    size_t at = 2;  // after SOI
    while (at < size) {
        if (d[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < size && d[at] == 0xFF) ++at;
        if (at >= size) return true;
        const uint8_t m = d[at++];
        if (m == 0xD9) return true;                                       // end of image
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        if (at + 2 > size) return m != 0xC4;
        const size_t len = size_t{d[at]} << 8 | d[at + 1];
        if (m == 0xC4) {
            if (len < 2 || at + len > size) return false;
            size_t p = at + 2, left = len - 2;
            while (left > 0) {
                if (left < 17) return false;
                size_t n = 0;
                for (int i = 1; i <= 16; ++i) n += d[p + i];
                if (n > 256 || 17 + n > left) return false;
                p += 17 + n;
                left -= 17 + n;
            }
        }
        if (len < 2) continue;
        at += len;
        if (m == 0xDA) {
            // Entropy-coded data runs to the next marker that is not a stuffed byte or a restart.
            while (at + 1 < size && !(d[at] == 0xFF && d[at + 1] != 0x00 && !(d[at + 1] >= 0xD0 && d[at + 1] <= 0xD7)))
                ++at;
        }
    }
    return true;
}

// stb_image grows its compressed-data buffer to each IDAT chunk's declared
// length before reading it: a few bytes claiming gigabytes would be
// allocated. Every chunk up to IEND must lie inside the data.
bool image_png_chunks_fit(const uint8_t* d, size_t size) {
    size_t at = 8;
    while (at + 8 <= size) {
        const size_t len = size_t{d[at]} << 24 | size_t{d[at + 1]} << 16 | size_t{d[at + 2]} << 8 | d[at + 3];
        if (len > size - at - 8 || size - at - 8 - len < 4) return false;
        const bool end = std::memcmp(d + at + 4, "IEND", 4) == 0;
        at += 12 + len;
        if (end) return true;
    }
    return true;
}

bool image_bytes_codec_safe(const uint8_t* data, size_t size) {
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return image_png_chunks_fit(data, size);
    // The codec takes fill bytes before the start-of-image marker.
    if (size >= 2 && data[0] == 0xFF) {
        size_t at = 0;
        while (at + 1 < size && data[at + 1] == 0xFF) ++at;
        if (at + 1 < size && data[at + 1] == 0xD8) return image_jpeg_tables_sound(data + at, size - at);
    }
    return true;
}

bool texture_image_probe(const uint8_t* data, size_t size, size_t decoded_budget, TextureImageProbe& out,
                         std::string& error) {
    out = TextureImageProbe{};
    error.clear();
    TextureImageProbe probe{};
    if (!check(data, size, decoded_budget, probe, error)) return false;
    out = probe;
    return true;
}

bool texture_image_decode(const uint8_t* data, size_t size, size_t decoded_budget, DecodedTextureImage& out,
                          std::string& error) {
    out = DecodedTextureImage{};
    error.clear();
    TextureImageProbe probe{};
    if (!check(data, size, decoded_budget, probe, error)) return false;
    const size_t w = static_cast<size_t>(probe.width), h = static_cast<size_t>(probe.height);
    try {
        std::vector<uint8_t> pixels;
        if (probe.format == 2) {
            pixels.assign(w * h * 4, 0);
            if (!WebPDecodeRGBAInto(data, size, pixels.data(), pixels.size(), static_cast<int>(w * 4)))
                return fail(error, "malformed WebP texture image payload");
        } else {
            if (probe.format == 0 && !image_png_chunks_fit(data, size))
                return fail(error, "malformed PNG/JPEG texture image payload");
            int dw = 0, dh = 0, comp = 0;
            stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &dw, &dh, &comp, 4);
            if (!decoded) return fail(error, "malformed PNG/JPEG texture image payload");
            struct Release {
                stbi_uc* p;
                ~Release() { stbi_image_free(p); }
            } release{decoded};
            if (static_cast<size_t>(dw) != w || static_cast<size_t>(dh) != h)
                return fail(error, "texture dimensions changed during decode");
            pixels.assign(decoded, decoded + w * h * 4);
        }
        out.width = static_cast<uint32_t>(w);
        out.height = static_cast<uint32_t>(h);
        out.pixels = std::move(pixels);
        return true;
    } catch (const std::bad_alloc&) {
        out = DecodedTextureImage{};
        return fail(error, "texture image allocation failed");
    }
}
