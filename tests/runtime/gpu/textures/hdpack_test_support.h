// Shared by the Duck-format pack tests: a pack over a folder the test
// makes, synthetic VRAM, and draw queries.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/gpu/textures/hdpack_pack.h"

namespace hdpack_test {

struct PackHandle {
    DuckTexturePack* pack = nullptr;
    PackHandle() = default;
    explicit PackHandle(const std::filesystem::path& root) { open(root); }
    ~PackHandle() { duck_texture_pack_destroy(pack); }
    PackHandle(const PackHandle&) = delete;
    PackHandle& operator=(const PackHandle&) = delete;
    bool open(const std::filesystem::path& root) {
        duck_texture_pack_destroy(pack);
        pack = nullptr;
        char error[512] = {};
        return duck_texture_pack_create(root.string().c_str(), &pack, error, sizeof error) == 1;
    }
    DuckTexturePack* operator->() const { return pack; }
    operator DuckTexturePack*() const { return pack; }
};

inline std::vector<uint16_t> blank_vram() { return std::vector<uint16_t>(1024 * 512); }

inline void fill(std::vector<uint16_t>& vram, unsigned x, unsigned y, unsigned w, unsigned h, uint16_t seed) {
    for (unsigned r = 0; r < h; ++r)
        for (unsigned c = 0; c < w; ++c) vram[(y + r) * 1024 + x + c] = static_cast<uint16_t>(seed + r * 131 + c * 7);
}

inline DuckTextureDrawQuery query(const std::vector<uint16_t>& vram, uint16_t page_x, uint16_t page_y, uint8_t mode,
                                uint8_t u0, uint8_t u1, uint8_t v0, uint8_t v1, uint16_t clut_x = 0,
                                uint16_t clut_y = 0) {
    DuckTextureDrawQuery q{};
    q.page_x = page_x;
    q.page_y = page_y;
    q.mode = mode;
    q.u_min = u0;
    q.u_max = u1;
    q.v_min = v0;
    q.v_max = v1;
    q.clut_x = clut_x;
    q.clut_y = clut_y;
    q.vram = vram.data();
    q.vram_words = vram.size();
    return q;
}

inline std::string name_of(const DuckTextureKey& k) {
    char buf[192] = {};
    duck_texture_format_name(&k, buf, sizeof buf);
    return buf;
}

}  // namespace hdpack_test
