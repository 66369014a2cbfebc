#include "support/hd_texture_pack_support.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/process.h"
#include "support/temp_dir.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Tamarind::hdtest {

void write_png_pixels(const std::filesystem::path& p, int w, int h, const std::vector<uint8_t>& rgba) {
    if (!stbi_write_png(p.string().c_str(), w, h, 4, rgba.data(), w * 4))
        throw std::runtime_error("could not write " + p.string());
}

// Solid images are deflated by zlib at its fastest level: the large ones
// the decode-budget tests need are written in a fraction of the encoder's time.
std::string solid_png_bytes(int w, int h, uint32_t rgba) {
    auto be32 = [](std::string& s, uint32_t v) {
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string row(1 + static_cast<size_t>(w) * 4, '\0');
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k) row[1 + static_cast<size_t>(x) * 4 + k] = static_cast<char>(rgba >> (24 - 8 * k));
    std::string raw;
    raw.reserve(row.size() * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) raw += row;
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 1) != Z_OK)
        throw std::runtime_error("could not deflate a PNG image");
    packed.resize(packed_size);
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, static_cast<uint32_t>(w));
    be32(ihdr, static_cast<uint32_t>(h));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

void write_png(const std::filesystem::path& p, int w, int h, uint32_t rgba) {
    Tamarind::test::write_file(p, solid_png_bytes(w, h, rgba));
}

std::string key_name(uint32_t texture_hash, uint32_t clut_hash) {
    char buf[32];
    if (clut_hash == HD_TEXTURE_INDEX_CLUT) std::snprintf(buf, sizeof buf, "%08X-index", texture_hash);
    else std::snprintf(buf, sizeof buf, "%08X-%08X", texture_hash, clut_hash);
    return buf;
}

uint32_t words_hash(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::string python(const std::string& code) {
    Tamarind::test::TempDir dir;
    const auto script = dir / "snippet.py";
    Tamarind::test::write_file(script, code);
    std::string out = Tamarind::platform::run_process({"python3", script.string()}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

RendererLog& renderer_log() {
    static RendererLog log;
    return log;
}

void install_renderer_log() {
    renderer_log() = RendererLog{};
    static const HdTextureRendererHooks hooks = {
        [] { ++renderer_log().clears; },
        [](uint64_t key, uint64_t generation, uint32_t* w, uint32_t* h) {
            auto it = renderer_log().cached.find({key, generation});
            if (it == renderer_log().cached.end()) return 0;
            *w = static_cast<uint32_t>(it->second.first);
            *h = static_cast<uint32_t>(it->second.second);
            return 1;
        },
        [](int on) { renderer_log().mode = on; },
        [](const char* label) {
            ++renderer_log().halts;
            renderer_log().labels.push_back(label);
        },
    };
    gpu_hd_textures_set_renderer_hooks(&hooks);
}

FakeSecond& fake_second() {
    static FakeSecond fake;
    return fake;
}

namespace {

int s_pack_token = 0;

const FakePart* part_of(uint64_t handle) {
    for (const FakePart& p : fake_second().parts)
        if (p.part.handle == handle) return &p;
    return nullptr;
}

const HdSecondFormat kFake = {
    [](const char*, void** out, char* message, size_t size) {
        ++fake_second().creates;
        if (!fake_second().create_result) {
            std::snprintf(message, size, "%s", fake_second().create_message.c_str());
            return 0;
        }
        *out = &s_pack_token;
        return 1;
    },
    [](void*) { ++fake_second().destroys; },
    [](void*, HdSecondFormatInfo* info) {
        *info = HdSecondFormatInfo{};
        info->diagnostic = fake_second().diagnostic.c_str();
        info->replacement_count = fake_second().replacement_count;
        info->ambiguous_names = fake_second().ambiguous_names;
        info->dumped_textures = static_cast<uint64_t>(fake_second().dumps);
    },
    [](void*, uint64_t, int, TexturePreloadStats* stats) {
        *stats = TexturePreloadStats{};
        return 1;
    },
    [](void*, char* message, size_t size) {
        if (fake_second().flush_result < 0) std::snprintf(message, size, "%s", "flush refused");
        return fake_second().flush_result;
    },
    [](void*, void*) { return fake_second().copy_tracking_result; },
    [](void*) { ++fake_second().resets; },
    [](void*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, uint32_t, uint32_t, uint32_t, uint32_t, const uint16_t*, uint64_t) { ++fake_second().tracked_uploads; },
    [](void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const uint16_t*, uint64_t) {
        return fake_second().begin_copy_result;
    },
    [](void*, const uint16_t*, uint64_t) { return fake_second().end_copy_result; },
    [](void*, const HdTextureDrawQuery* query, int semi, char* message, size_t size) {
        ++fake_second().dumps;
        fake_second().last_dump_semi = semi;
        if (query) fake_second().last_dump_query = *query;
        if (fake_second().dump_result < 0) std::snprintf(message, size, "%s", fake_second().dump_message.c_str());
        return fake_second().dump_result;
    },
    [](void*, const HdTextureDrawQuery*, int, HdSecondFormatPart* parts, uint64_t capacity, uint64_t* count) {
        uint64_t n = 0;
        for (const FakePart& p : fake_second().parts)
            if (n < capacity) parts[n++] = p.part;
        *count = n;
        return n ? 1 : 0;
    },
    [](void*, uint64_t) {},
    [](void*, uint64_t handle, HdTexturePixels* out) {
        *out = HdTexturePixels{};
        const FakePart* p = part_of(handle);
        if (!p || p->rgba.empty()) return 0;
        out->pixels = p->rgba.data();
        out->width = p->width;
        out->height = p->height;
        out->stride = p->width * 4;
        return 1;
    },
    [](HdTexturePixels* px) { *px = HdTexturePixels{}; },
    [](void*) { return fake_second().linear; },
    [](const uint16_t*, uint64_t, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        return static_cast<uint64_t>(x) | static_cast<uint64_t>(y) << 16 | static_cast<uint64_t>(w) << 32 |
               static_cast<uint64_t>(h) << 48;
    },
    [](const uint16_t* words, uint64_t count) {
        uint64_t h = 0;
        for (uint64_t i = 0; i < count; ++i) h = h * 31 + words[i];
        return h;
    },
    // Names "tex-WxH.ext" declare W x H.
    [](const char* name, uint32_t* w, uint32_t* h) {
        unsigned a = 0, b = 0;
        char rest[16];
        if (std::sscanf(name, "tex-%ux%u.%15s", &a, &b, rest) != 3) return 0;
        *w = a;
        *h = b;
        return 1;
    },
    [](const uint8_t* data, uint64_t size, uint64_t, uint32_t* w, uint32_t* h, char* error, size_t error_size) {
        int iw = 0, ih = 0, ch = 0;
        if (!stbi_info_from_memory(data, static_cast<int>(size), &iw, &ih, &ch)) {
            std::snprintf(error, error_size, "%s", "texture image must be PNG, JPEG, or WebP");
            return 0;
        }
        *w = static_cast<uint32_t>(iw);
        *h = static_cast<uint32_t>(ih);
        return 1;
    },
};

}  // namespace

const HdSecondFormat* fake_second_format() { return &kFake; }

void install_fake_second() {
    fake_second() = FakeSecond{};
    gpu_hd_textures_set_second_format(&kFake);
}

}  // namespace Tamarind::hdtest
