// config.yaml of Duck-format packs: any text opens the pack, notes stay
// bounded and aliases only ever name files inside the replacements folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"
#include "runtime/gpu/textures/hdpack_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path root = [] {
        const fs::path r = Tamarind::fuzz::scratch() / "duckpack";
        fs::create_directories(r / "replacements" / "art");
        Tamarind::fuzz::put("duckpack/replacements/art/a.png", "x");
        Tamarind::fuzz::put("duckpack/outside.png", "x");
        return r;
    }();
    Tamarind::fuzz::put("duckpack/config.yaml", data, size);
    DuckTexturePack* pack = nullptr;
    char error[256];
    if (duck_texture_pack_create(root.string().c_str(), &pack, error, sizeof error) != 1) std::abort();
    DuckTexturePackInfo info{};
    duck_texture_pack_get_info(pack, &info);
    if (std::string(info.info_text).size() > 2048 + 4096 + 64) std::abort();
    const std::string inside = fs::weakly_canonical(root / "replacements").string() + "/";
    for (const auto& e : pack->entries)
        if (fs::weakly_canonical(e.file).string().rfind(inside, 0) != 0) std::abort();
    DuckTexturePackConfig c{};
    duck_texture_pack_get_config(pack, &c);
    if (pack->hash_cache_entry_limit > 4096 || pack->hash_cache_byte_limit > (64u << 20)) std::abort();
    duck_texture_pack_destroy(pack);
    return 0;
}
