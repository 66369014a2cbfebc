// The software rasteriser's pictures stay the same bit for bit when its
// inner loops are made faster: a scene of the kinds a game draws every frame
// (screen fills, shaded and flat triangles, rectangles, lines, copies, with
// blending, mask bits and a drawing area, fills that wrap round VRAM) is
// drawn at every internal scale, and the digest of VRAM, of the
// high-resolution surface and of the display read out of it is compared
// with the digest the plain per-pixel loops gave.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gpu_test_support.h"
#include "runtime/gpu/sw_internal.h"
#include "runtime/gpu/sw_renderer.h"

using namespace Tamarind::gputest;

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
};

// One pass of the moving test program: a whole-screen fill of a new shade
// and a shaded triangle a step further on.
void moving_pass(uint32_t n) {
    const uint32_t shade = (n * 3) & 0xFF;
    send({0x02000000u | (shade << 16) | ((255 - shade) << 8) | ((n * 7) & 0xFF), 0, (240u << 16) | 320u});
    const int x = static_cast<int>((n * 2) % 200);
    send({0x30000000u | 0x0000FFu, xy(x + 10, 20), 0x30000000u | 0x00FF00u, xy(x + 110, 90),
          0x30000000u | 0xFF0000u, xy(x + 30, 220)});
}

void draw_scene() {
    for (uint32_t n = 0; n < 7; ++n) moving_pass(n);
    load_test_textures();
    // Fills that wrap round the right and bottom edges, one as wide as VRAM.
    send({0x02203040u, xy(1008, 500), (20u << 16) | 32u});
    send({0x02102030u, xy(0, 300), (3u << 16) | 1023u});
    send({0x02405060u, xy(512, 508), (9u << 16) | 1024u});
    // Blended and masked drawing inside a drawing area.
    send({0xE3000000u | 12u | (14u << 10), 0xE4000000u | 300u | (200u << 10), 0xE5000000u | 4u | (3u << 11)});
    send({0xE1000000u | (1u << 5), 0xE6000001u});
    send({0x32202020u, xy(-20, 5), 0x32FF0000u, xy(250, 40), 0x3200FF00u, xy(100, 230)});
    send({0x20C08040u, xy(200, 150), xy(290, 120), xy(260, 199)});
    send({0x30102030u, xy(10, 120), 0x30F0E0D0u, xy(140, 110), 0x30405060u, xy(70, 199)});
    send({0xE6000002u});
    send({0x22808080u, xy(40, 40), xy(180, 60), xy(60, 190)});
    send({0xE6000000u, 0xE1000000u | (3u << 5)});
    send({0x62406080u, xy(150, 100), (50u << 16) | 90u});
    send({0x40FFFF00u, xy(0, 0), xy(299, 199)});
    send({0x50FF0000u, xy(5, 190), 0x500000FFu, xy(290, 20)});
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE1000000u});
    // A copy, textured sprites and a textured triangle.
    send({0x80000000u, xy(30, 30), xy(400, 260), (40u << 16) | 60u});
    send({0xE100000Au, 0x64808080u, xy(330, 10), uvw(0, 0, kClutWord4), (16u << 16) | 16u});
    send({0xE100008Bu, 0x65000000u, xy(350, 10), uvw(0, 0, kClutWord8), (16u << 16) | 16u});
    send({0x2C606060u, xy(330, 40), uvw(0, 0, kClutWord4), xy(390, 45), uvw(15, 0, kPage4), xy(340, 100),
          uvw(0, 15, 0), xy(395, 95), uvw(15, 15, 0)});
}

uint64_t scene_digest(int scale) {
    reset_gpu();
    sw_renderer_set_scale(scale);
    draw_scene();
    Tamarind::sw::hr_settle_all();  // the surface is read here behind the renderer's back
    Digest d;
    d.add(Tamarind::sw::g_vram, sizeof(uint16_t) * Tamarind::sw::kVramW * Tamarind::sw::kVramH);
    if (Tamarind::sw::g_hr) {
        d.add(Tamarind::sw::g_hr,
              sizeof(uint16_t) * static_cast<size_t>(Tamarind::sw::g_hr_w) * static_cast<size_t>(Tamarind::sw::g_hr_h));
    }
    // The display at the origin and one that wraps round both edges.
    const int rects[2][4] = {{0, 0, 320, 240}, {900, 400, 320, 240}};
    for (const auto& r : rects) {
        std::vector<uint32_t> out(static_cast<size_t>(r[2] * scale) * static_cast<size_t>(r[3] * scale));
        EXPECT_GT(sw_render_display_hires(out.data(), 4 * r[2] * scale, r[0], r[1], r[2], r[3]), 0);
        d.add(out.data(), out.size() * sizeof(uint32_t));
    }
    sw_renderer_set_scale(1);
    return d.h;
}

TEST(SwPictureDigest, EveryScaleDrawsTheScenePixelForPixelAsBefore) {
    const struct {
        int scale;
        uint64_t digest;
    } cases[] = {
        {1, 0x6359eae5d24ed2d9ull},
        {2, 0x92adc66ab472f7e5ull},
        {3, 0x8927e1668788c5cdull},
        {4, 0x50f83a5b11bf21e8ull},
    };
    for (const auto& c : cases) {
        const uint64_t got = scene_digest(c.scale);
        EXPECT_EQ(got, c.digest) << "scale " << c.scale << ": digest 0x" << std::hex << got;
    }
}

}  // namespace
