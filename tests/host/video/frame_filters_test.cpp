// The frame blend and flash guard filters on small test frames, and their
// vector loops against their plain loops on random frames.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/video/frame_filters.h"

namespace {

struct VectorSwitch {
    ~VectorSwitch() { recomp_frame_filters_set_vector(1); }
};

std::vector<uint32_t> solid(int w, int h, uint32_t v) { return std::vector<uint32_t>(static_cast<size_t>(w) * h, v); }

TEST(FrameBlend, AveragesWithThePreviousFrame) {
    RecompFrameBlend* fb = recomp_frame_blend_create();
    ASSERT_NE(fb, nullptr);
    std::vector<uint32_t> a = solid(8, 2, 0xFF000000u), b = solid(8, 2, 0xFF0000FFu);
    EXPECT_EQ(recomp_frame_blend_apply_holding(fb, a.data(), 8, 2, 32), 0) << "nothing stored yet";
    EXPECT_EQ(a[0], 0xFF000000u);
    EXPECT_EQ(recomp_frame_blend_apply(fb, a.data(), 8, 2, 32), 0) << "the first frame is only stored";
    EXPECT_EQ(a[0], 0xFF000000u);
    EXPECT_EQ(recomp_frame_blend_apply(fb, b.data(), 8, 2, 32), 1);
    EXPECT_EQ(b[5], 0xFF00007Fu);
    // Held: averaged with the stored frame (0xFF0000FF), which stays.
    std::vector<uint32_t> c = solid(8, 2, 0xFF000001u);
    EXPECT_EQ(recomp_frame_blend_apply_holding(fb, c.data(), 8, 2, 32), 1);
    EXPECT_EQ(c[0], 0xFF000080u);
    std::vector<uint32_t> d = solid(8, 2, 0xFF000001u);
    EXPECT_EQ(recomp_frame_blend_apply_holding(fb, d.data(), 8, 2, 32), 1);
    EXPECT_EQ(d[0], 0xFF000080u);
    // A new size starts again; so does a reset.
    std::vector<uint32_t> e = solid(3, 1, 0x80402010u);
    EXPECT_EQ(recomp_frame_blend_apply(fb, e.data(), 3, 1, 12), 0);
    std::vector<uint32_t> f = solid(3, 1, 0x00000000u);
    EXPECT_EQ(recomp_frame_blend_apply(fb, f.data(), 3, 1, 12), 1);
    EXPECT_EQ(f[2], 0x40201008u) << "alpha is averaged too; three pixels like a wide frame";
    recomp_frame_blend_reset(fb);
    EXPECT_EQ(recomp_frame_blend_apply(fb, f.data(), 3, 1, 12), 0);
    EXPECT_EQ(recomp_frame_blend_apply(fb, f.data(), 3, 1, 11), 0) << "stride below width x 4";
    EXPECT_EQ(recomp_frame_blend_apply(nullptr, f.data(), 3, 1, 12), 0);
    recomp_frame_blend_destroy(fb);
    recomp_frame_blend_destroy(nullptr);
}

TEST(FlashGuard, SoftensAJumpForTwoFrames) {
    RecompFlashGuard* fg = recomp_flash_guard_create();
    ASSERT_EQ(recomp_flash_guard_get_limit(fg), 12);
    std::vector<uint32_t> black = solid(16, 4, 0xFF000000u);
    EXPECT_EQ(recomp_flash_guard_apply(fg, black.data(), 16, 4, 64), 0);
    std::vector<uint32_t> white = solid(16, 4, 0xFFFFFFFFu);
    EXPECT_EQ(recomp_flash_guard_apply(fg, white.data(), 16, 4, 64), 1);
    EXPECT_EQ(white[7], 0xFF0B0B0Bu) << "k = 12: 255 x 12 >> 8 = 11";
    white = solid(16, 4, 0xFFFFFFFFu);
    EXPECT_EQ(recomp_flash_guard_apply(fg, white.data(), 16, 4, 64), 1);
    EXPECT_EQ(white[7], 0xFF161616u) << "softened again from the grey";
    white = solid(16, 4, 0xFFFFFFFFu);
    EXPECT_EQ(recomp_flash_guard_apply(fg, white.data(), 16, 4, 64), 0) << "the third passes";
    EXPECT_EQ(white[7], 0xFFFFFFFFu);
    RecompFlashGuardStats s;
    recomp_flash_guard_get_stats(fg, &s);
    EXPECT_EQ(s.frames, 4u);
    EXPECT_EQ(s.limited_frames, 2u);
    EXPECT_EQ(s.flashes, 0u);
    EXPECT_EQ(s.max_change, 255u);
    recomp_flash_guard_destroy(fg);
}

TEST(FlashGuard, AReversalHoldsSofteningFor44Frames) {
    RecompFlashGuard* fg = recomp_flash_guard_create();
    std::vector<uint32_t> f = solid(16, 4, 0xFFFFFFFFu);
    recomp_flash_guard_apply(fg, f.data(), 16, 4, 64);
    f = solid(16, 4, 0xFF000000u);
    EXPECT_EQ(recomp_flash_guard_apply(fg, f.data(), 16, 4, 64), 1);
    EXPECT_EQ(f[0], 0xFFF3F3F3u) << "243 per channel";
    f = solid(16, 4, 0xFFFFFFFFu);
    EXPECT_EQ(recomp_flash_guard_apply(fg, f.data(), 16, 4, 64), 0) << "12 from the shown 243 is not above the limit";
    RecompFlashGuardStats s;
    recomp_flash_guard_get_stats(fg, &s);
    EXPECT_EQ(s.flashes, 1u);
    EXPECT_EQ(s.holding, 1u);
    EXPECT_EQ(fg->hold, 44);
    // While it holds, a frame that differs from the shown one by more than
    // the limit is softened however many come in a row (a reversal back to
    // black during the hold is not counted again).
    for (int i = 0; i < 5; ++i) {
        f = solid(16, 4, 0xFF000000u);
        EXPECT_EQ(recomp_flash_guard_apply(fg, f.data(), 16, 4, 64), 1) << i;
        EXPECT_NE(f[0], 0xFF000000u) << i;
    }
    recomp_flash_guard_get_stats(fg, &s);
    EXPECT_EQ(s.flashes, 1u);
    EXPECT_EQ(s.limited_frames, 6u);
    recomp_flash_guard_destroy(fg);
}

TEST(FlashGuard, LimitsSizesAndBadFrames) {
    RecompFlashGuard* fg = recomp_flash_guard_create();
    recomp_flash_guard_set_limit(fg, 300);
    EXPECT_EQ(recomp_flash_guard_get_limit(fg), 255);
    recomp_flash_guard_set_limit(fg, -5);
    EXPECT_EQ(recomp_flash_guard_get_limit(fg), 0);
    std::vector<uint32_t> f = solid(4, 4, 0xFFFFFFFFu);
    EXPECT_EQ(recomp_flash_guard_apply(fg, f.data(), 4, 4, 16), 0);
    RecompFlashGuardStats s;
    recomp_flash_guard_get_stats(fg, &s);
    EXPECT_EQ(s.frames, 0u) << "limit 0 does not count the frame";
    recomp_flash_guard_set_limit(fg, 12);
    std::vector<uint32_t> black = solid(4, 4, 0xFF000000u);
    recomp_flash_guard_apply(fg, black.data(), 4, 4, 16);
    std::vector<uint32_t> white = solid(8, 4, 0xFFFFFFFFu);
    EXPECT_EQ(recomp_flash_guard_apply(fg, white.data(), 8, 4, 32), 0) << "a new size forgets the stored frame";
    EXPECT_EQ(white[0], 0xFFFFFFFFu);
    EXPECT_EQ(recomp_flash_guard_apply(fg, white.data(), 8, 4, 31), 0);
    recomp_flash_guard_get_stats(nullptr, &s);
    EXPECT_EQ(s.frames, 0u);
    recomp_flash_guard_destroy(fg);
}

// Random frames with row padding through both loops: the same pixels and
// the same counts.
TEST(FrameFilters, VectorAndPlainLoopsAgree) {
    VectorSwitch restore;
    std::mt19937 rng(27);
    for (int w : {1, 3, 4, 15, 16, 17, 33, 64}) {
        const int h = 5, stride = (w + 3) * 4;
        std::vector<std::vector<uint32_t>> frames;
        for (int i = 0; i < 12; ++i) {
            std::vector<uint32_t> f(static_cast<size_t>(stride / 4) * h);
            // Alternating bright and dark frames with noise, so that the
            // flash guard softens, holds and counts.
            const uint32_t base = (i % 3 == 2) ? 0x20 : 0xE0;
            for (uint32_t& p : f) {
                const uint32_t n = rng();
                p = ((n & 0xFF000000u)) | ((base + (n & 0x1F)) << 16) | ((base + ((n >> 5) & 0x1F)) << 8) |
                    (base + ((n >> 10) & 0x1F));
            }
            frames.push_back(std::move(f));
        }
        std::vector<uint32_t> out[2];
        RecompFlashGuardStats stats[2];
        for (int vec = 0; vec < 2; ++vec) {
            recomp_frame_filters_set_vector(vec);
            RecompFrameBlend* fb = recomp_frame_blend_create();
            RecompFlashGuard* fg = recomp_flash_guard_create();
            recomp_flash_guard_set_limit(fg, 20);
            for (size_t i = 0; i < frames.size(); ++i) {
                std::vector<uint32_t> f = frames[i];
                if (i % 4 == 3) recomp_frame_blend_apply_holding(fb, f.data(), w, h, stride);
                else recomp_frame_blend_apply(fb, f.data(), w, h, stride);
                recomp_flash_guard_apply(fg, f.data(), w, h, static_cast<size_t>(stride));
                out[vec].insert(out[vec].end(), f.begin(), f.end());
            }
            recomp_flash_guard_get_stats(fg, &stats[vec]);
            recomp_frame_blend_destroy(fb);
            recomp_flash_guard_destroy(fg);
        }
        EXPECT_EQ(out[0], out[1]) << "width " << w;
        EXPECT_EQ(stats[0].limited_frames, stats[1].limited_frames) << w;
        EXPECT_EQ(stats[0].flashes, stats[1].flashes) << w;
        EXPECT_EQ(stats[0].max_change, stats[1].max_change) << w;
        EXPECT_GT(stats[0].limited_frames, 0u) << w;
    }
}

}  // namespace
