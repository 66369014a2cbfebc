// The Duck-format pack plugged into the texture-replacement session: packs
// opened by the session, draws through the real GPU model acquiring their
// images, dumps landing in the pack's dumps folder, and the installation
// check reading real names and images.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "runtime/gpu/gpu_test_support.h"
#include "mods/texture_pack_install.h"
#include "runtime/gpu/textures/hd_session_internal.h"
#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_image.h"
#include "runtime/gpu/textures/hdpack_names.h"
#include "support/hd_texture_pack_support.h"
#include "support/tools.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Tamarind::gputest;
using namespace Tamarind::hdtest;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;

namespace {

constexpr uint16_t kDirectPage = 10 | (2 << 7);  // 15-bit page at VRAM x 640
constexpr uint16_t kIndexedPage = 1;              // 4-bit page at VRAM x 64

std::string name_of(const DuckTextureKey& k) {
    char buf[192] = {};
    EXPECT_EQ(duck_texture_format_name(&k, buf, sizeof buf), 1);
    return buf;
}

// The texupload key of a w x h block of 15-bit words.
DuckTextureKey direct_key(const std::vector<uint16_t>& words, uint16_t w, uint16_t h) {
    DuckTextureKey k{};
    k.texture_hash = duck_texture_hash_words_le(words.data(), words.size());
    k.source_width = w;
    k.source_height = h;
    k.width = w;
    k.height = h;
    k.format = 2;
    return k;
}

std::vector<fs::path> dumps(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "dumps", ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class HdSecondFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gpu();
        install_renderer_log();
        gpu_hd_textures_set_second_format(&hdsession::kDuckSecondFormat);
    }
    void TearDown() override {
        gpu_hd_textures_shutdown();
        gpu_hd_textures_set_second_format(&hdsession::kDuckSecondFormat);
        gpu_hd_textures_set_renderer_hooks(nullptr);
        reset_gpu();
    }
    void configure(const fs::path& folder, int replacements, int dump) {
        char msg[256] = {0};
        ASSERT_EQ(gpu_hd_textures_configure(folder.string().c_str(), replacements, dump, msg, sizeof msg), 1) << msg;
    }
    // Acquires the draw, giving the decode worker up to a minute.
    static int acquire(uint16_t page, const int bounds[4], GpuHdTextureImage* img, bool gl = false) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const int r = gl ? gpu_hd_textures_acquire_gl_draw(page, 0, 480, bounds, 0, 0, img)
                             : gpu_hd_textures_acquire_draw(page, 0, 480, bounds, 0, 0, img);
            if (r) return r;
            gpu_hd_textures_release_image(img);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }
    // A 16 x 16 4-bit texture at (64, 0) of indices 1..7 and its palette at
    // (0, 480), uploaded through GP0.
    void upload_indexed(uint16_t palette_seed) {
        std::vector<uint16_t> palette(16), texture(4 * 16);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = static_cast<uint16_t>(c15(static_cast<int>(i), palette_seed, 31 - static_cast<int>(i)));
        for (size_t i = 0; i < texture.size(); ++i) {
            uint16_t w = 0;
            for (unsigned k = 0; k < 4; ++k) w |= static_cast<uint16_t>((1 + (i * 4 + k) % 7) << (4 * k));
            texture[i] = w;
        }
        upload(0, 480, 16, 1, palette);
        upload(64, 0, 4, 16, texture);
        indexed_texture = texture;
    }
    // A 16 x 16 textured rectangle sampling the 4-bit texture at u, v 0.
    static void draw_indexed() {
        send({0xE1000000u | kIndexedPage, 0x65000000u, xy(200, 200), (static_cast<uint32_t>(kClutWord4) << 16),
              xy(16, 16)});
    }
    TempDir dir;
    std::vector<uint16_t> indexed_texture;
};

}  // namespace

TEST_F(HdSecondFormatTest, SessionOpensAPackAndADrawAcquiresItsReplacement) {
    std::vector<uint16_t> texture(16 * 16);
    for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint16_t>(0x8000 | (i * 37 + 5));
    const fs::path pack = dir / "pack";
    fs::create_directories(pack / "replacements");
    write_png(pack / "replacements" / (name_of(direct_key(texture, 16, 16)) + ".png"), 32, 32, 0x112233FFu);
    std::vector<uint16_t> other(texture);
    other[0] ^= 1;  // a second entry whose texture is never uploaded
    write_png(pack / "replacements" / (name_of(direct_key(other, 16, 16)) + ".png"), 16, 16);

    configure(pack, 1, 0);
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.format, 2);
    EXPECT_EQ(d.replacement_count, 2u);
    EXPECT_STREQ(d.diagnostic, "");

    const int whole[4] = {0, 0, 15, 15};
    GpuHdTextureImage img{};
    EXPECT_EQ(gpu_hd_textures_acquire_draw(kDirectPage, 0, 480, whole, 0, 0, &img), 0) << "nothing uploaded yet";
    gpu_hd_textures_release_image(&img);

    upload(640, 0, 16, 16, texture);
    ASSERT_EQ(acquire(kDirectPage, whole, &img), 1);
    EXPECT_EQ(img.kind, 2u);
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(img.width, 32u);
    EXPECT_EQ(img.height, 32u);
    EXPECT_EQ(img.stride, 128u);
    EXPECT_EQ(img.origin_u, 0);
    EXPECT_EQ(img.origin_v, 0);
    EXPECT_EQ(img.span_u, 16u);
    EXPECT_EQ(img.span_v, 16u);
    EXPECT_EQ(img.generation, gpu_hd_textures_generation());
    const uint8_t want[4] = {0x11, 0x22, 0x33, 0xFF};
    EXPECT_EQ(std::memcmp(img.pixels + 31 * img.stride + 31 * 4, want, 4), 0);
    const uint64_t handle = img.cache_key;
    EXPECT_GE(handle, 1u);
    EXPECT_LE(handle, 2u);
    gpu_hd_textures_release_image(&img);

    // The renderer already holds the image: the GL entry hands out its size only.
    renderer_log().cached[{handle, gpu_hd_textures_generation()}] = {32, 32};
    ASSERT_EQ(gpu_hd_textures_acquire_gl_draw(kDirectPage, 0, 480, whole, 0, 0, &img), 1);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.cache_key, handle);
    gpu_hd_textures_release_image(&img);

    // One texel of the page left uncovered: the replacement is composed over the game's texels.
    const int wider[4] = {0, 0, 16, 15};
    ASSERT_EQ(acquire(kDirectPage, wider, &img), 1);
    EXPECT_EQ(img.kind, 4u);
    EXPECT_EQ(img.width, 34u);
    EXPECT_EQ(std::memcmp(img.pixels + 10 * img.stride + 10 * 4, want, 3), 0);
    gpu_hd_textures_release_image(&img);

    // A fill over the texture forgets its upload.
    send({0x02000000u, xy(640, 0), xy(16, 16)});
    EXPECT_EQ(gpu_hd_textures_acquire_draw(kDirectPage, 0, 480, whole, 0, 0, &img), 0);
    gpu_hd_textures_release_image(&img);
    gpu_hd_textures_get_diag(&d);
    EXPECT_GE(d.decoded_images, 1u);
}

TEST_F(HdSecondFormatTest, DumpsLandInThePackDumpsFolderAcrossAReload) {
    const fs::path pack = dir / "pack";
    fs::create_directories(pack);
    configure(pack, 0, 1);
    ASSERT_TRUE(fs::is_directory(pack / "dumps"));

    upload_indexed(3);
    draw_indexed();
    // Reopening the folder writes what the old pack holds and keeps the upload tracked.
    char msg[256] = {0};
    ASSERT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 1) << msg;
    auto files = dumps(pack);
    ASSERT_EQ(files.size(), 1u);

    DuckTextureKey key{};
    ASSERT_EQ(duck_texture_parse_name(files[0].filename().string().c_str(), &key), 1);
    EXPECT_EQ(key.format, 0);
    EXPECT_EQ(key.texture_hash, duck_texture_hash_words_le(indexed_texture.data(), indexed_texture.size()));
    const std::string bytes = read_file(files[0]);
    DecodedTextureImage image;
    std::string error;
    ASSERT_TRUE(texture_image_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64u << 20, image,
                                     error))
        << error;
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 16u);

    // A new palette over the same, still tracked, texture is a new dump; it
    // is written when dumping goes off.
    const uint16_t recoloured = c15(9, 9, 9);
    upload(0, 480, 1, 1, {recoloured});
    upload(1, 480, 1, 1, {recoloured});
    draw_indexed();
    gpu_hd_textures_set_dump_enabled(0);
    EXPECT_EQ(gpu_hd_textures_dump_enabled(), 0);
    files = dumps(pack);
    EXPECT_EQ(files.size(), 2u);
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.dumped_textures, 1u) << "the reopened pack counts its own dump";
}

TEST_F(HdSecondFormatTest, ARepaintedDumpIsAcquiredOnTheNextRun) {
    if (!Tamarind::test::have_tool("convert")) GTEST_SKIP() << "imagemagick is not installed";
    const fs::path pack = dir / "pack";
    fs::create_directories(pack);
    configure(pack, 0, 1);
    upload_indexed(5);
    draw_indexed();
    gpu_hd_textures_shutdown();  // ending the session writes the dump
    const auto files = dumps(pack);
    ASSERT_EQ(files.size(), 1u);
    const std::string dumped = read_file(files[0]);
    DecodedTextureImage original;
    std::string error;
    ASSERT_TRUE(texture_image_decode(reinterpret_cast<const uint8_t*>(dumped.data()), dumped.size(), 64u << 20,
                                     original, error))
        << error;
    const fs::path painted = pack / "replacements" / files[0].filename();
    ASSERT_TRUE(Tamarind::test::run_tool({"convert", files[0].string(), "-negate", "-scale", "200%", "PNG32:" + painted.string()}));

    reset_gpu();
    configure(pack, 1, 0);
    upload_indexed(5);
    const int whole[4] = {0, 0, 15, 15};
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(kIndexedPage, whole, &img), 1);
    EXPECT_EQ(img.kind, 2u);
    EXPECT_EQ(img.width, 32u);
    ASSERT_NE(img.pixels, nullptr);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(img.pixels[c], 255 - original.pixels[c]) << "channel " << c;
    gpu_hd_textures_release_image(&img);
}

TEST_F(HdSecondFormatTest, WrappingDrawsAreDumpedByRunsAndNotMatched) {
    const HdSecondFormat& ops = hdsession::kDuckSecondFormat;
    void* pack = nullptr;
    char msg[256] = {0};
    ASSERT_EQ(ops.create(dir.path().string().c_str(), &pack, msg, sizeof msg), 1) << msg;
    std::vector<uint16_t> vram(HD_TEXTURE_VRAM_WORDS);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 4; ++x) vram[y * 1024 + 64 + x] = static_cast<uint16_t>(0x1234 + y * 4 + x);
    for (unsigned i = 0; i < 16; ++i) vram[480 * 1024 + i] = static_cast<uint16_t>(i * 0x0421);
    ops.track_upload(pack, 64, 0, 4, 16, vram.data(), vram.size());

    HdTextureDrawQuery q{64, 0, 0, 0, 15, 0, 15, 0, 480, vram.data(), vram.size()};
    HdSecondFormatPart parts[4];
    uint64_t count = 7;
    q.u_min = 240;  // reads 240..255, then 0..15
    EXPECT_EQ(ops.match_parts(pack, &q, 0, parts, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ops.dump_draw(pack, &q, 0, msg, sizeof msg), 1) << "the run 0..15 reads the upload";
    ASSERT_EQ(ops.flush_dumps(pack, msg, sizeof msg), 1) << msg;
    EXPECT_EQ(dumps(dir.path()).size(), 1u);
    ops.destroy(pack);
}

TEST_F(HdSecondFormatTest, InstallCheckReadsRealNamesAndImages) {
    const fs::path pack = dir / "SLUS-99999";
    fs::create_directories(pack / "replacements");
    std::vector<uint16_t> words(8 * 8, 0x7FFF);
    write_png(pack / "replacements" / (name_of(direct_key(words, 8, 8)) + ".png"), 24, 24);
    char resolved[4096], status[1024];
    const std::string folder = pack.string();
    ASSERT_EQ(gpu_hd_textures_validate_install(folder.c_str(), "SLUS-99999", resolved, sizeof resolved, status,
                                               sizeof status),
              1)
        << status;
    EXPECT_STREQ(status, "Installed - 1 validated images; target SLUS-99999. Asset coverage depends on the pack.");

    words[0] = 1;
    const std::string skewed = name_of(direct_key(words, 8, 8)) + ".png";
    write_png(pack / "replacements" / skewed, 24, 16);
    EXPECT_EQ(gpu_hd_textures_validate_install(folder.c_str(), "SLUS-99999", resolved, sizeof resolved, status,
                                               sizeof status),
              0);
    EXPECT_EQ(std::string(status), "Not installed - Replacement image has an incompatible scale: " + skewed);

    fs::remove(pack / "replacements" / skewed);
    Tamarind::test::write_file(pack / "replacements" / skewed, "not an image");
    EXPECT_EQ(gpu_hd_textures_validate_install(folder.c_str(), "SLUS-99999", resolved, sizeof resolved, status,
                                               sizeof status),
              0);
    EXPECT_EQ(std::string(status),
              "Not installed - Invalid image " + skewed + ": texture image must be PNG, JPEG, or WebP");
}
