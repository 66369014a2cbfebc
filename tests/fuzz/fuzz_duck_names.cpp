// Replacement names of Duck-format packs: whatever parses is a valid key
// whose canonical name parses back to the same key.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/gpu/textures/hdpack_names.h"

namespace {

bool same(const DuckTextureKey& a, const DuckTextureKey& b) {
    return a.texture_hash == b.texture_hash && a.palette_hash == b.palette_hash && a.source_width == b.source_width &&
           a.source_height == b.source_height && a.offset_x == b.offset_x && a.offset_y == b.offset_y &&
           a.width == b.width && a.height == b.height && a.kind == b.kind && a.format == b.format &&
           a.semi_transparent == b.semi_transparent && a.palette_min == b.palette_min &&
           a.palette_max == b.palette_max;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size < 400 ? size : 400);
    DuckTextureKey key{};
    if (!duck_texture_parse_name(name.c_str(), &key)) return 0;
    if (!duck_pack::valid_key(key)) std::abort();
    char buf[256];
    if (!duck_texture_format_name(&key, buf, sizeof buf)) std::abort();
    DuckTextureKey again{};
    if (!duck_texture_parse_name(buf, &again) || !same(key, again)) std::abort();
    const std::string stem = duck_pack::stem(key);
    if (!stem.empty() && stem != buf) std::abort();
    return 0;
}
