// Replacement images of the second pack format: single images, and the
// compositions painted over the draw's own texels, on the software renderer.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/gpu/gpu_test_support.h"
#include "support/hd_texture_pack_support.h"
#include "runtime/gpu/textures/hd_session_internal.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Tamarind::gputest;
using namespace Tamarind::hdtest;
using Tamarind::test::TempDir;

namespace {

constexpr int kComposePage = 10 | (2 << 7);  // 15-bit at VRAM x 640

FakePart part(uint64_t handle, int dx, int dy, int dw, int dh, uint32_t iw, uint32_t ih, uint32_t rgba, int semi = 0) {
    FakePart p;
    p.part.handle = handle;
    p.part.semi_transparent = semi;
    p.part.dest_x = dx;
    p.part.dest_y = dy;
    p.part.dest_w = static_cast<uint16_t>(dw);
    p.part.dest_h = static_cast<uint16_t>(dh);
    p.part.origin_u = dx;
    p.part.origin_v = dy;
    p.part.span_u = static_cast<uint16_t>(dw);
    p.part.span_v = static_cast<uint16_t>(dh);
    p.width = iw;
    p.height = ih;
    p.rgba.resize(static_cast<size_t>(iw) * ih * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        for (int k = 0; k < 4; ++k) p.rgba[i + k] = static_cast<uint8_t>(rgba >> (24 - 8 * k));
    return p;
}

uint32_t pixel(const GpuHdTextureImage& img, uint32_t x, uint32_t y) {
    const uint8_t* p = img.pixels + y * img.stride + x * 4;
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

class HdComposeTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gpu();
        install_renderer_log();
        install_fake_second();
        fs::create_directories(dir / "second" / "replacements");
        char msg[256] = {0};
        ASSERT_EQ(gpu_hd_textures_configure((dir / "second").string().c_str(), 1, 0, msg, sizeof msg), 1) << msg;
        std::vector<uint16_t> px(16 * 16, c15(31, 0, 0));
        px[0] = 0;  // transparent in the game's texture
        upload(640, 0, 16, 16, px);
    }
    void TearDown() override {
        gpu_hd_textures_shutdown();
        gpu_hd_textures_set_second_format(nullptr);
        gpu_hd_textures_set_renderer_hooks(nullptr);
    }
    int acquire(const int bounds[4], GpuHdTextureImage* img, int semi = 0) {
        return gpu_hd_textures_acquire_gl_draw(kComposePage, 0, 480, bounds, 0, semi, img);
    }
    TempDir dir;
};

const int kDraw[4] = {0, 0, 15, 15};

}  // namespace

TEST_F(HdComposeTest, ExactCoverIsUsedDirectlyOneTexelLessIsComposed) {
    fake_second().parts = {part(7, 0, 0, 16, 16, 32, 32, 0x00FF00FFu)};
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    EXPECT_EQ(img.kind, 2);
    EXPECT_EQ(img.cache_key, 7u);
    EXPECT_EQ(img.span_u, 16u);
    gpu_hd_textures_release_image(&img);

    fake_second().parts[0].part.semi_transparent = 1;
    ASSERT_EQ(acquire(kDraw, &img), 1);
    EXPECT_EQ(img.kind, 3);
    gpu_hd_textures_release_image(&img);

    // The renderer already holds it: no pixels, its size.
    renderer_log().cached[{7, gpu_hd_textures_generation()}] = {32, 32};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.width, 32u);
    EXPECT_EQ(img.stride, 128u);
    gpu_hd_textures_release_image(&img);

    fake_second().parts = {part(8, 0, 0, 15, 16, 30, 32, 0x00FF00FFu)};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    EXPECT_EQ(img.kind, 4);
    EXPECT_NE(img.cache_key & (1ull << 63), 0u);
    EXPECT_EQ(img.width, 32u);
    EXPECT_EQ(img.height, 32u);
    EXPECT_EQ(img.span_u, 16u);
    EXPECT_EQ(pixel(img, 2, 10), 0x00FF00FFu);
    // The last column shows the game's own red; its first texel was colour 0.
    EXPECT_EQ(pixel(img, 31, 10), 0xFF0000FFu);
    gpu_hd_textures_release_image(&img);
}

TEST_F(HdComposeTest, LaterPartsWinAndTransparentTexelsClear) {
    FakePart b = part(2, 8, 0, 8, 16, 8, 16, 0x0000FFFFu);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) b.rgba[(static_cast<size_t>(y) * 8 + x) * 4 + 3] = 0;  // top rows transparent
    fake_second().parts = {part(1, 0, 0, 16, 16, 16, 16, 0x00FF00FFu), b};
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    ASSERT_EQ(img.kind, 4);
    ASSERT_EQ(img.width, 16u);
    EXPECT_EQ(pixel(img, 3, 8), 0x00FF00FFu);
    EXPECT_EQ(pixel(img, 12, 8), 0x0000FFFFu);
    EXPECT_EQ(pixel(img, 12, 1), 0u);  // cleared over the earlier part
    gpu_hd_textures_release_image(&img);

    // The same draw again is a cache hit.
    GpuHdTextureDiag d{};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    gpu_hd_textures_release_image(&img);
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.composition_builds, 1u);
    EXPECT_EQ(d.composition_hits, 1u);
    EXPECT_EQ(d.composition_pixels, 256u);
}

TEST_F(HdComposeTest, PartsStillDecodingAreComposedLater) {
    FakePart late = part(3, 0, 8, 8, 8, 8, 8, 0xFFFFFFFFu);
    std::vector<uint8_t> pixels = late.rgba;
    late.rgba.clear();
    fake_second().parts = {part(1, 0, 0, 8, 8, 8, 8, 0x00FF00FFu), part(2, 8, 0, 8, 8, 8, 8, 0x0000FFFFu), late};
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    const uint64_t first_id = img.cache_key;
    EXPECT_EQ(hdsession::g_session->compositions.back()->part_mask, 0b011u);
    EXPECT_EQ(pixel(img, 2, 10), 0xFF0000FFu);  // the game's texel where the part is missing
    gpu_hd_textures_release_image(&img);

    fake_second().parts[2].rgba = pixels;
    ASSERT_EQ(acquire(kDraw, &img), 1);
    EXPECT_NE(img.cache_key, first_id);
    EXPECT_EQ(hdsession::g_session->compositions.back()->part_mask, 0b111u);
    EXPECT_EQ(pixel(img, 2, 10), 0xFFFFFFFFu);
    gpu_hd_textures_release_image(&img);

    // Nothing decoded at all: no image.
    for (auto& p : fake_second().parts) p.rgba.clear();
    fake_second().parts[0].part.handle = 9;
    EXPECT_EQ(acquire(kDraw, &img), 0);
    EXPECT_EQ(img.holder, nullptr);
}

TEST_F(HdComposeTest, OversizedCompositionsGetNothing) {
    // 256 texels wide at scale 40 would be 10,240 pixels.
    fake_second().parts = {part(1, 0, 0, 128, 1, 40 * 128, 1, 0x00FF00FFu)};
    const int wide[4] = {0, 0, 255, 0};
    GpuHdTextureImage img{};
    EXPECT_EQ(acquire(wide, &img), 0);
    EXPECT_EQ(img.pixels, nullptr);
    // At scale 32 it fits exactly 8192.
    fake_second().parts = {part(1, 0, 0, 128, 1, 32 * 128, 1, 0x00FF00FFu)};
    ASSERT_EQ(acquire(wide, &img), 1);
    EXPECT_EQ(img.width, 8192u);
    gpu_hd_textures_release_image(&img);
}

TEST_F(HdComposeTest, PartWithoutSpanPaintsNothing) {
    fake_second().parts = {part(1, 0, 0, 8, 16, 8, 16, 0x00FF00FFu), part(2, 8, 0, 8, 16, 8, 16, 0x0000FFFFu)};
    fake_second().parts[1].part.span_u = 0;  // a pack's mapping that would divide by zero
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    EXPECT_EQ(pixel(img, 2, 2), 0x00FF00FFu);
    EXPECT_EQ(pixel(img, 12, 2), 0xFF0000FFu);  // the game's texel stays
    gpu_hd_textures_release_image(&img);
}

TEST_F(HdComposeTest, ImagesOutliveTheSession) {
    fake_second().parts = {part(1, 0, 0, 8, 16, 8, 16, 0x00FF00FFu)};
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(kDraw, &img), 1);
    gpu_hd_textures_reset_tracking();
    EXPECT_TRUE(hdsession::g_session->compositions.empty());
    EXPECT_EQ(pixel(img, 1, 1), 0x00FF00FFu);
    gpu_hd_textures_shutdown();
    EXPECT_EQ(pixel(img, 1, 1), 0x00FF00FFu);
    gpu_hd_textures_release_image(&img);
}

// Running out of memory while the composition key is built gives no image
// and keeps nothing of the acquisition.
TEST_F(HdComposeTest, OutOfMemoryForTheKeyGivesNothingAndKeepsNoHolder) {
    static HdSecondFormat out_of_memory = *fake_second_format();
    out_of_memory.hash_rect = [](const uint16_t*, uint64_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint64_t {
        throw std::bad_alloc();
    };
    gpu_hd_textures_set_second_format(&out_of_memory);
    char msg[256] = {0};
    ASSERT_EQ(gpu_hd_textures_configure((dir / "second").string().c_str(), 1, 0, msg, sizeof msg), 1) << msg;
    fake_second().parts = {part(8, 0, 0, 15, 16, 30, 32, 0x00FF00FFu)};  // one texel short: composed
    const int64_t live = hdsession::Holder::live;
    GpuHdTextureImage img{};
    EXPECT_EQ(acquire(kDraw, &img), 0);
    EXPECT_EQ(img.holder, nullptr);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(hdsession::Holder::live, live) << "the holder was released";
}
