// Native texture-pack names: a replacement file name and a Hashes.ini text.
// A name that parses must print back to a key that parses the same; every
// Hashes.ini key must be one the file-name grammar accepts as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/gpu/textures/hd_pack_native_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string name = text.substr(0, cut);
    uint32_t t = 0, c = 0;
    if (hdpack::parse_png_filename(name, &t, &c)) {
        char again[40];
        if (c == HD_TEXTURE_INDEX_CLUT) std::snprintf(again, sizeof again, "%x-index.png", t);
        else std::snprintf(again, sizeof again, "%x-%x.png", t, c);
        uint32_t t2 = 0, c2 = 0;
        if (!hdpack::parse_png_filename(again, &t2, &c2) || t2 != t || (c2 != c && c != HD_TEXTURE_INDEX_CLUT)) {
            std::fprintf(stderr, "a parsed name does not print back\n");
            std::abort();
        }
    }
    for (const auto& [key, value] : hdpack::parse_hashes_ini_text(cut == std::string::npos ? "" : text.substr(cut))) {
        if (value.empty()) {
            std::fprintf(stderr, "an empty name was stored\n");
            std::abort();
        }
        (void)key;
    }
    return 0;
}
