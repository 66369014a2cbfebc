// The native pack's tracking blob ("HDT1") and the residency blob around it
// ("PHDR"): the check and the load agree, a refused blob leaves the pack as
// it was, and an accepted one saves back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "runtime/gpu/textures/hd_pack_native_internal.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "support/temp_dir.h"

namespace {

HdTexturePack* fuzz_pack() {
    static Tamarind::test::TempDir dir;
    static HdTexturePack* pack = [] {
        std::filesystem::create_directories(dir / "pack");
        Tamarind::test::write_file(dir / "pack" / "1-1.png", "not read");
        HdTexturePack* p = nullptr;
        hd_texture_pack_create((dir / "pack").string().c_str(), &p, nullptr, 0);
        return p;
    }();
    return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HdTexturePack* pack = fuzz_pack();
    if (!pack) std::abort();
    hd_texture_pack_reset_tracking(pack);
    const std::vector<uint16_t> px(4, 1);
    hd_texture_pack_track_upload(pack, 3, 3, 2, 2, px.data(), px.size(), nullptr);
    const int checked = hd_texture_pack_tracking_state_check(data, size);
    const uint64_t serial_before = pack->next_serial;
    const int loaded = hd_texture_pack_tracking_state_load(pack, data, size);
    if (checked != loaded) {
        std::fprintf(stderr, "the check and the load disagree\n");
        std::abort();
    }
    if (!loaded) {
        if (pack->uploads.size() != 1 || pack->next_serial != serial_before) {
            std::fprintf(stderr, "a refused blob changed the pack\n");
            std::abort();
        }
        return 0;
    }
    void* out = nullptr;
    size_t out_size = 0;
    if (!hd_texture_pack_tracking_state_save(pack, &out, &out_size) || out_size != size ||
        std::memcmp(out, data, size) != 0) {
        std::fprintf(stderr, "an accepted blob does not save back unchanged\n");
        std::abort();
    }
    std::free(out);
    // Matching and cutting work on whatever was loaded.
    std::vector<uint16_t> vram(HD_TEXTURE_VRAM_WORDS, 0);
    HdTextureDrawQuery q{};
    q.page_x = 0;
    q.colour_mode = 2;
    q.u_max = 255;
    q.v_max = 255;
    q.vram = vram.data();
    q.vram_words = vram.size();
    HdTextureMatch m{};
    hd_texture_pack_match(pack, &q, &m);
    hd_texture_pack_invalidate(pack, 1000, 500, 100, 100);
    char text[512];
    hd_texture_pack_debug_uploads_at(pack, 1, 1, text, sizeof text);
    // The same bytes as the tracking part of a residency blob.
    std::vector<uint8_t> phdr(16 + size);
    std::memcpy(phdr.data(), "PHDR\x02\0\0\0", 8);
    std::memcpy(phdr.data() + 16, data, size);
    gpu_hd_textures_residency_load(phdr.data(), phdr.size());
    return 0;
}
