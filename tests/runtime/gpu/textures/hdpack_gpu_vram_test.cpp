// Duck-format packs over VRAM written by the GPU model itself: GP0 uploads,
// a VRAM-to-VRAM copy and a fill, reported to the pack in the order the
// texture-replacement session reports them.
#include <gtest/gtest.h>

#include <fstream>

#include "runtime/gpu/gpu_test_support.h"
#include "runtime/gpu/textures/hdpack_test_support.h"
#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/gpu_state.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace Tamarind::gputest;
using Tamarind::test::TempDir;

constexpr uint64_t kWords = 1024 * 512;

TEST(DuckTextureGpuVram, UploadsCopiesAndFillsThroughTheGpuModel) {
    reset_gpu();
    // A 4-bit 64 x 64 texture (16 x 64 words) and its palette, as the CPU sends them.
    std::vector<uint16_t> texture(16 * 64), palette(16);
    for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint16_t>(0x1357 * (i + 1));
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = c15(static_cast<int>(i), 31 - static_cast<int>(i), 3);
    DuckTextureKey key{};
    key.texture_hash = duck_texture_hash_words_le(texture.data(), texture.size());
    key.palette_hash = duck_texture_hash_words_le(palette.data(), palette.size());
    key.source_width = 16;
    key.source_height = 64;
    key.width = 64;
    key.height = 64;
    key.palette_max = 15;
    TempDir dir;
    fs::create_directories(dir / "replacements");
    std::ofstream(dir / "replacements" / (hdpack_test::name_of(key) + ".png")) << "x";
    hdpack_test::PackHandle pack(dir.path());
    pack->config.convert_copies_to_writes = true;
    uint16_t* v = gpu_get_vram();
    ASSERT_NE(v, nullptr);

    duck_texture_pack_invalidate(pack, 0, 500, 16, 1);
    upload(0, 500, 16, 1, palette);
    duck_texture_pack_track_upload(pack, 0, 500, 16, 1, v, kWords);
    duck_texture_pack_invalidate(pack, 320, 0, 16, 64);
    upload(320, 0, 16, 64, texture);
    ASSERT_EQ(duck_texture_pack_track_upload(pack, 320, 0, 16, 64, v, kWords), 1);
    EXPECT_EQ(pack->uploads.back().source->hash, key.texture_hash) << "VRAM holds what the CPU sent";

    std::vector<uint16_t> view(v, v + kWords);
    const auto q = hdpack_test::query(view, 320, 0, 0, 0, 63, 0, 63, 0, 500);
    DuckTextureMatch hit{};
    ASSERT_EQ(duck_texture_pack_match_draw(pack, &q, 0, &hit), 1);
    EXPECT_EQ(hit.handle, 1u);

    // A copy inside the texture: the upload survives with a fresh snapshot of the GPU's result.
    ASSERT_EQ(duck_texture_pack_begin_copy(pack, 0, 500, 324, 8, 4, 1, v, kWords), 1);
    send({0x80000000u, xy(0, 500), xy(324, 8), xy(4, 1)});
    ASSERT_EQ(duck_texture_pack_end_copy(pack, v, kWords), 1);
    ASSERT_EQ(pack->uploads.size(), 2u);
    EXPECT_EQ(pack->uploads.back().rect, (duck_pack::Rect{320, 0, 16, 64}));
    EXPECT_EQ(pack->uploads.back().source->hash, duck_texture_hash_rect(v, kWords, 320, 0, 16, 64));
    EXPECT_NE(pack->uploads.back().source->hash, key.texture_hash);
    view.assign(v, v + kWords);
    EXPECT_EQ(duck_texture_pack_match_draw(pack, &q, 0, &hit), 0) << "the copied words changed the texture";

    // A fill over the palette forgets it.
    duck_texture_pack_invalidate(pack, 0, 500, 16, 1);
    send({0x02000000u, xy(0, 500), xy(16, 1)});
    ASSERT_EQ(pack->uploads.size(), 1u);
    EXPECT_EQ(pack->uploads[0].rect.x, 320u);
}

}  // namespace
