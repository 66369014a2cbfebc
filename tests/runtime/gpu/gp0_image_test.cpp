// GP0 word streams drawn by the software backend, compared with expected
// images (tests/runtime/gpu/expected). Each scene draws into VRAM (0, 0) ..
// (63, 63) over a background that makes blending and transparency visible.
#include <gtest/gtest.h>

#include "gpu_test_support.h"

using namespace Tamarind::gputest;

namespace {

// Diagonal colour bands so blend results differ from pixel to pixel.
void background() {
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) set_px(x, y, c15((x / 4) & 31, (y / 4) & 31, ((x + y) / 8) & 31));
    }
}

class Gp0Image : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gpu();
        load_test_textures();
        background();
    }
};

TEST_F(Gp0Image, FlatTrianglesAndQuads) {
    send({0x20000000u | rgb(255, 0, 0), xy(2, 2), xy(30, 6), xy(8, 28)});
    send({0x28000000u | rgb(0, 255, 64), xy(34, 2), xy(60, 2), xy(36, 30), xy(62, 26)});
    // Offset applied to every vertex.
    send({0xE5000000u | 4u | (32u << 11)});
    send({0x20000000u | rgb(40, 80, 255), xy(0, 0), xy(24, 20), xy(4, 28)});
    send({0x22000000u | rgb(255, 255, 255), xy(30, 0), xy(56, 12), xy(36, 28)});
    expect_image("flat", 0, 0, 64, 64);
}

TEST_F(Gp0Image, GouraudTrianglesAndQuads) {
    send({0x30000000u | rgb(255, 0, 0), xy(2, 2), rgb(0, 255, 0), xy(60, 8), rgb(0, 0, 255),
         xy(10, 30)});
    send({0x38000000u | rgb(255, 255, 255), xy(4, 34), rgb(0, 0, 0), xy(60, 34), rgb(255, 0, 255),
         xy(4, 62), rgb(0, 255, 255), xy(60, 62)});
    expect_image("gouraud", 0, 0, 64, 64);
}

TEST_F(Gp0Image, Textured4And8And15Bit) {
    // 4-bit quad at 1:1, 8-bit triangle with modulation, 15-bit quad scaled.
    send({0x2D000000u, xy(2, 2), uvw(0, 0, kClutWord4), xy(18, 2), uvw(16, 0, kPage4), xy(2, 18),
         uvw(0, 16, 0), xy(18, 18), uvw(16, 16, 0)});
    send({0x24000000u | rgb(200, 128, 60), xy(22, 2), uvw(0, 0, kClutWord8), xy(60, 4),
         uvw(15, 0, kPage8), xy(24, 30), uvw(0, 15, 0)});
    send({0x2C000000u | rgb(128, 128, 128), xy(2, 34), uvw(0, 0, 0), xy(40, 36),
         uvw(15, 0, kPage15), xy(4, 62), uvw(0, 15, 0), xy(44, 60), uvw(15, 15, 0)});
    send({0x34000000u | rgb(255, 64, 64), xy(46, 34), uvw(0, 0, kClutWord4), rgb(64, 255, 64),
         xy(62, 40), uvw(15, 4, kPage4), rgb(64, 64, 255), xy(48, 62), uvw(4, 15, 0)});
    expect_image("textured", 0, 0, 64, 64);
}

TEST_F(Gp0Image, TextureWindowRepeatsTexels) {
    // u repeats texels 8..15 (mask 0x1E, offset 0x01), v repeats 0..7.
    send({0xE2000000u | 0x1Eu | (0x1Eu << 5) | (0x01u << 10)});
    send({0xE1000000u | static_cast<uint32_t>(kPage8)});
    send({0x65000000u, xy(4, 4), uvw(0, 0, kClutWord8), xy(40, 40)});
    expect_image("texture_window", 0, 0, 64, 64);
}

TEST_F(Gp0Image, SemiTransparencyModes) {
    for (uint32_t mode = 0; mode < 4; ++mode) {
        const int x = static_cast<int>(mode) * 16;
        send({0xE1000000u | (mode << 5) | static_cast<uint32_t>(kPage4 & 0xF)});
        send({0x62000000u | rgb(200, 100, 40), xy(x, 0), xy(14, 20)});
        // Textured: only texels with bit 15 (index 15, the diagonal) blend.
        send({0x2F000000u, xy(x, 24), uvw(0, 0, kClutWord4), xy(x + 15, 24),
             uvw(15, 0, kPage4 | static_cast<int>(mode << 5)), xy(x, 39), uvw(0, 15, 0),
             xy(x + 15, 39), uvw(15, 15, 0)});
        send({0x32000000u | rgb(255, 0, 0), xy(x, 44), rgb(0, 255, 0), xy(x + 15, 44), rgb(0, 0, 255),
             xy(x, 63)});
    }
    expect_image("semi_transparency", 0, 0, 64, 64);
}

TEST_F(Gp0Image, MaskBits) {
    send({0xE6000001u});  // set the mask bit on everything drawn
    send({0x60000000u | rgb(255, 0, 0), xy(4, 4), xy(30, 30)});
    send({0xE6000002u});  // now protect masked pixels
    send({0x60000000u | rgb(0, 0, 255), xy(16, 16), xy(40, 40)});
    send({0x2C000000u | rgb(128, 128, 128), xy(20, 0), uvw(0, 0, 0), xy(60, 0),
         uvw(15, 0, kPage15), xy(20, 14), uvw(0, 15, 0), xy(60, 14), uvw(15, 15, 0)});
    expect_image("mask_bits", 0, 0, 64, 64);
}

TEST_F(Gp0Image, Sprites) {
    send({0xE1000000u | static_cast<uint32_t>(kPage4)});
    send({0x64000000u | rgb(128, 128, 128), xy(2, 2), uvw(0, 0, kClutWord4), xy(16, 16)});
    send({0x65000000u, xy(20, 2), uvw(4, 4, kClutWord4), xy(12, 9)});
    send({0x74000000u | rgb(255, 128, 64), xy(36, 2), uvw(2, 2, kClutWord4)});
    send({0x7D000000u, xy(46, 2), uvw(0, 0, kClutWord4)});
    send({0xE1000000u | static_cast<uint32_t>(kPage15)});
    send({0x6D000000u, xy(62, 2), uvw(3, 3, 0)});
    send({0x7C000000u | rgb(128, 128, 128), xy(2, 22), uvw(0, 0, 0)});
    // Quads that become sprites: plain, stretched and mirrored.
    send({0x2D000000u, xy(20, 22), uvw(0, 0, 0), xy(36, 22), uvw(16, 0, kPage15), xy(20, 38),
         uvw(0, 16, 0), xy(36, 38), uvw(16, 16, 0)});
    send({0x2D000000u, xy(40, 22), uvw(0, 0, 0), xy(62, 22), uvw(8, 0, kPage15), xy(40, 44),
         uvw(0, 8, 0), xy(62, 44), uvw(8, 8, 0)});
    send({0x2D000000u, xy(18, 46), uvw(0, 0, 0), xy(2, 46), uvw(16, 0, kPage15), xy(18, 62),
         uvw(0, 16, 0), xy(2, 62), uvw(16, 16, 0)});
    send({0x68000000u | rgb(255, 255, 255), xy(30, 50), 0x70000000u | rgb(0, 255, 0), xy(34, 48),
         0x78000000u | rgb(255, 0, 255), xy(44, 46)});
    expect_image("sprites", 0, 0, 64, 64);
}

TEST_F(Gp0Image, LinesAndPolylines) {
    send({0x40000000u | rgb(255, 255, 255), xy(0, 0), xy(63, 20)});
    send({0x40000000u | rgb(255, 255, 0), xy(10, 63), xy(2, 2)});
    send({0x50000000u | rgb(255, 0, 0), xy(0, 30), rgb(0, 0, 255), xy(63, 40)});
    send({0x42000000u | rgb(255, 0, 255), xy(5, 50), xy(60, 50)});
    send({0x48000000u | rgb(0, 255, 0), xy(20, 10), xy(40, 10), xy(40, 30), xy(20, 10),
         0x55555555u});
    send({0x58000000u | rgb(255, 255, 255), xy(2, 60), rgb(255, 0, 0), xy(30, 44), rgb(0, 255, 0),
         xy(62, 60), 0x50005000u});
    expect_image("lines", 0, 0, 64, 64);
}

TEST_F(Gp0Image, FillCopyAndUpload) {
    send({0x02000000u | rgb(0, 0, 255), xy(16, 4), xy(20, 8)});   // 32 wide after rounding
    send({0x80000000u, xy(0, 0), xy(40, 20), xy(20, 20)});        // copy a corner
    send({0x80000000u, xy(40, 20), xy(44, 24), xy(20, 20)});      // overlapping copy down-right
    std::vector<uint16_t> pixels(10 * 6);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = c15(static_cast<int>(i) & 31, 31, 0);
    upload(2, 44, 10, 6, pixels);
    expect_image("fill_copy_upload", 0, 0, 64, 64);
}

}  // namespace
