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

// A paletted page keeps the game's palette colours outside the parts: colour
// word 0 is transparent, a word with bit 15 half-transparent.
TEST_F(HdComposeTest, FourBitBaseShowsThePaletteColours) {
    std::vector<uint16_t> palette(16);
    for (int i = 0; i < 16; ++i) palette[i] = c15(i, 0, 0);
    palette[5] |= 0x8000;
    upload(0, 480, 16, 1, palette);
    std::vector<uint16_t> words(4 * 16);
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) words[v * 4 + u / 4] |= static_cast<uint16_t>(u << (4 * (u & 3)));
    upload(640, 0, 4, 16, words);
    fake_second().parts = {part(1, 8, 0, 8, 16, 8, 16, 0x00FF00FFu)};
    GpuHdTextureImage img{};
    ASSERT_EQ(gpu_hd_textures_acquire_gl_draw(10, 0, 480, kDraw, 0, 0, &img), 1);
    ASSERT_EQ(img.kind, 4);
    ASSERT_EQ(img.width, 16u);
    EXPECT_EQ(pixel(img, 0, 3), 0u);
    EXPECT_EQ(pixel(img, 1, 3), 0x080000FFu);  // (1 * 255 + 15) / 31
    EXPECT_EQ(pixel(img, 5, 3), 0x29000080u);
    EXPECT_EQ(pixel(img, 9, 3), 0x00FF00FFu);
    gpu_hd_textures_release_image(&img);
}

// Parts at 4x and 3x meet on the 4x grid; linear filtering blends only taps
// of the centre's class.
TEST_F(HdComposeTest, MixedScalesAndLinearFiltering) {
    FakePart ramp = part(2, 8, 0, 8, 16, 24, 48, 0x000000FFu);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 24; ++x) ramp.rgba[(static_cast<size_t>(y) * 24 + x) * 4] = static_cast<uint8_t>(10 * x);
    fake_second().parts = {part(1, 0, 0, 8, 16, 32, 64, 0x00FF00FFu), ramp};
    struct Case {
        int linear;
        bool hole;  // column 2 of the ramp transparent
        uint32_t want;
    };
    // Output x 34 reads the ramp at 1.875: point sampling takes column 1
    // (10); linear weighs columns 1 and 2 as 0.625 and 0.375 (14.25).
    for (const Case& c : {Case{0, false, 0x0A0000FFu}, Case{1, false, 0x0E0000FFu}, Case{1, true, 0x0A0000FFu}}) {
        fake_second().linear = c.linear;
        if (c.hole) {
            for (int y = 0; y < 48; ++y) fake_second().parts[1].rgba[(static_cast<size_t>(y) * 24 + 2) * 4 + 3] = 0;
            fake_second().parts[1].part.handle = 3;
        }
        GpuHdTextureImage img{};
        ASSERT_EQ(acquire(kDraw, &img), 1);
        EXPECT_EQ(img.width, 64u);
        EXPECT_EQ(img.height, 64u);
        EXPECT_EQ(pixel(img, 34, 10), c.want) << "linear " << c.linear << " hole " << c.hole;
        gpu_hd_textures_release_image(&img);
    }
}

// A semi-transparent part's texels: black with alpha 0 and opaque black are
// transparent, alpha up to 242 is half, above it opaque.
TEST_F(HdComposeTest, SemiTransparentPartClasses) {
    FakePart p = part(1, 0, 0, 8, 16, 8, 16, 0x10203040u, 1);
    auto set = [&](int x, uint32_t rgba) {
        for (int k = 0; k < 4; ++k) p.rgba[(3 * 8 + static_cast<size_t>(x)) * 4 + k] = static_cast<uint8_t>(rgba >> (24 - 8 * k));
    };
    set(1, 0x000000FAu);
    set(2, 0xFF000000u);
    set(3, 0x000000F0u);
    set(4, 0x102030F3u);
    set(5, 0x00000000u);
    fake_second().parts = {p};
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(kDraw, &img, 1), 1);
    ASSERT_EQ(img.kind, 4);
    EXPECT_EQ(pixel(img, 0, 3), 0x10203080u);
    EXPECT_EQ(pixel(img, 1, 3), 0u);
    EXPECT_EQ(pixel(img, 2, 3), 0xFF000080u);
    EXPECT_EQ(pixel(img, 3, 3), 0x00000080u);
    EXPECT_EQ(pixel(img, 4, 3), 0x102030FFu);
    EXPECT_EQ(pixel(img, 5, 3), 0u);
    EXPECT_EQ(pixel(img, 9, 3), 0xFF0000FFu);  // the game's texel
    gpu_hd_textures_release_image(&img);
}

// The cache holds 256 compositions; the least recently used one goes.
TEST_F(HdComposeTest, TheOldestOf257CompositionsIsEvicted) {
    fake_second().parts = {part(1, 0, 0, 8, 16, 8, 16, 0x00FF00FFu)};
    int n = 0;
    std::vector<uint64_t> first;
    for (int vmin = 0; vmin < 16 && n < 257; ++vmin)
        for (int vmax = vmin; vmax < 16 && n < 257; ++vmax)
            for (int umax = 8; umax < 16 && n < 257; ++umax, ++n) {
                const int bounds[4] = {0, vmin, umax, vmax};
                GpuHdTextureImage img{};
                ASSERT_EQ(acquire(bounds, &img), 1);
                if (n == 0) first = hdsession::g_session->compositions.front()->key;
                gpu_hd_textures_release_image(&img);
            }
    EXPECT_EQ(hdsession::g_session->compositions.size(), 256u);
    EXPECT_NE(hdsession::g_session->compositions.front()->key, first);
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.composition_builds, 257u);
}

// A composed draw that would read past VRAM's right edge gets nothing.
TEST_F(HdComposeTest, ADrawPastTheVramEdgeIsNotComposed) {
    fake_second().parts = {part(1, 0, 0, 8, 16, 8, 16, 0x00FF00FFu)};
    constexpr int kLastPage = 15 | (2 << 7);  // 15-bit at VRAM x 960
    const int past[4] = {0, 0, 64, 15}, inside[4] = {0, 0, 63, 15};
    GpuHdTextureImage img{};
    EXPECT_EQ(gpu_hd_textures_acquire_gl_draw(kLastPage, 0, 480, past, 0, 0, &img), 0);
    EXPECT_EQ(img.holder, nullptr);
    ASSERT_EQ(gpu_hd_textures_acquire_gl_draw(kLastPage, 0, 480, inside, 0, 0, &img), 1);
    EXPECT_EQ(img.kind, 4);
    gpu_hd_textures_release_image(&img);
}

// Every acquisition counts a draw query, bounds refused or not; a draw with
// a replacement counts a match, and one whose pixels are ready counts ready.
// The renderer's notes count only with a session.
TEST_F(HdComposeTest, AcquisitionsCountQueriesMatchesAndReadyDraws) {
    const int backwards[4] = {5, 0, 4, 15};
    FakePart cover = part(7, 0, 0, 16, 16, 32, 32, 0x00FF00FFu);
    FakePart undecoded = cover;
    undecoded.rgba.clear();
    const struct {
        const int* bounds;
        std::vector<FakePart> parts;
        int result;
        uint64_t queries, matched, ready;
    } steps[] = {
        {backwards, {cover}, 0, 1, 0, 0},
        {kDraw, {}, 0, 2, 0, 0},
        {kDraw, {undecoded}, 0, 3, 1, 0},
        {kDraw, {cover}, 1, 4, 2, 1},
    };
    for (const auto& st : steps) {
        fake_second().parts = st.parts;
        GpuHdTextureImage img{};
        EXPECT_EQ(acquire(st.bounds, &img), st.result);
        gpu_hd_textures_release_image(&img);
        GpuHdTextureDiag d{};
        gpu_hd_textures_get_diag(&d);
        EXPECT_EQ(d.draw_queries, st.queries);
        EXPECT_EQ(d.matched_draws, st.matched);
        EXPECT_EQ(d.ready_draws, st.ready);
    }
    gpu_hd_textures_note_applied();
    gpu_hd_textures_note_gl_cache(0);
    gpu_hd_textures_note_gl_cache(1);
    gpu_hd_textures_note_gl_cache(1);
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.applied_draws, 1u);
    EXPECT_EQ(d.gl_uploads, 1u);
    EXPECT_EQ(d.gl_evictions, 2u);
    gpu_hd_textures_shutdown();
    gpu_hd_textures_note_applied();  // no session: nothing to count, no harm
    gpu_hd_textures_note_gl_cache(0);
    GpuHdTextureImage img{};
    EXPECT_EQ(acquire(kDraw, &img), 0);
    EXPECT_EQ(img.holder, nullptr);
}

// The cache holds 64 MiB of composed pixels: a composition that would pass
// it evicts the least recently used one, whose image, still held, keeps its
// pixels until released.
TEST_F(HdComposeTest, CompositionsPastSixtyFourMiBEvictTheOldest) {
    constexpr uint64_t kFourMiB = 1024ull * 1024 * 4;
    GpuHdTextureImage first{};
    for (uint64_t handle = 1; handle <= 17; ++handle) {
        // 1024 image pixels over 16 texels: a 1024 x 1024 composition.
        fake_second().parts = {part(handle, 0, 0, 16, 8, 1024, 512, 0x00FF00FFu)};
        GpuHdTextureImage img{};
        ASSERT_EQ(acquire(kDraw, &img), 1) << handle;
        ASSERT_EQ(img.width, 1024u);
        ASSERT_EQ(img.height, 1024u);
        if (handle == 1) first = img;
        else gpu_hd_textures_release_image(&img);
        EXPECT_EQ(hdsession::g_session->compositions.size(), std::min<uint64_t>(handle, 16)) << handle;
        EXPECT_EQ(hdsession::g_session->composition_bytes, std::min<uint64_t>(handle, 16) * kFourMiB) << handle;
    }
    for (const auto& c : hdsession::g_session->compositions) EXPECT_NE(c->id, first.cache_key);
    EXPECT_EQ(pixel(first, 3, 3), 0x00FF00FFu) << "the held image keeps its pixels";
    gpu_hd_textures_release_image(&first);
}
