#include "runtime/gpu/hdpack_image.h"

#include <cstring>
#include <new>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>
#include <webp/decode.h>

namespace {

constexpr size_t kEncodedLimit = 64u << 20;
constexpr size_t kDecodedLimit = 64u << 20;
constexpr int32_t kSideLimit = 8192;

bool fail(std::string& error, const char* message) {
    error = message;
    return false;
}

bool check(const uint8_t* data, size_t size, size_t budget, TextureImageProbe& out, std::string& error) {
    if (!data || !size) return fail(error, "texture image is empty");
    if (size > kEncodedLimit) return fail(error, "texture image exceeds 64 MiB encoded limit");
    static const uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    int w = 0, h = 0, comp = 0;
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp))
            return fail(error, "malformed PNG texture image header");
        out.format = 0;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp))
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
