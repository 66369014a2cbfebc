// The presented-image ring: thumbnail widths, wrap-around after 600 images,
// lookups by frame and sequence, freezing and the area-mean scaling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "runtime/gpu/present/present_image_ring.h"

namespace {

std::vector<uint8_t> solid_rgba(int width, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * 4 * PRESENT_IMAGE_RING_HEIGHT);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return px;
}

TEST(PresentImageRing, ThumbnailWidth) {
    struct Case {
        int w, h, want;
    };
    for (const Case& c : {Case{640, 480, 160}, Case{256, 240, 128}, Case{10000, 100, 720}, Case{1, 1000, 1},
                          Case{0, 240, 0}, Case{320, -1, 0}}) {
        EXPECT_EQ(present_image_ring_thumb_w(c.w, c.h), c.want) << c.w << "x" << c.h;
    }
}

// One test: the ring is process-wide; it starts empty, also when the test
// runs again in the same process.
TEST(PresentImageRing, WrapsLooksUpAndFreezes) {
    present_image_ring_reset();
    uint32_t lo = 9, hi = 9, n = 9;
    present_image_ring_span(&lo, &hi, &n);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(n, 0u);
    present_image_ring_sequence_span(&lo, &hi);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0u);
    ASSERT_EQ(present_image_ring_accepting(), 1);

    // 601 images: the last one takes the first one's slot.
    const auto grey = solid_rgba(8, 200, 100, 50);
    for (uint32_t f = 1000; f <= 1600; ++f) present_image_ring_push(f, grey.data(), 8, 8 * 4, 0);
    present_image_ring_span(&lo, &hi, &n);
    EXPECT_EQ(lo, 1001u);
    EXPECT_EQ(hi, 1600u);
    EXPECT_EQ(n, 600u);
    present_image_ring_sequence_span(&lo, &hi);
    EXPECT_EQ(lo, 2u);
    EXPECT_EQ(hi, 601u);

    uint8_t* rgb = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(present_image_ring_get_rgb(1000, &rgb, &w, &h), 0);
    ASSERT_EQ(present_image_ring_get_rgb(1300, &rgb, &w, &h), 1);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 120);
    // RGB565 keeps the top 5, 6 and 5 bits.
    EXPECT_EQ(rgb[0], 200 & 0xF8);
    EXPECT_EQ(rgb[1], 100 & 0xFC);
    EXPECT_EQ(rgb[2], 50 & 0xF8);
    std::free(rgb);

    // Two images of one frame: the one in the lower slot wins. Slot 1 now
    // gets frame 7, slot 2 frame 7 too, with different colours.
    const auto red = solid_rgba(4, 255, 0, 0), blue = solid_rgba(4, 0, 0, 255);
    present_image_ring_push(7, red.data(), 4, 16, 0);
    present_image_ring_push(7, blue.data(), 4, 16, 0);
    ASSERT_EQ(present_image_ring_get_rgb(7, &rgb, &w, &h), 1);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[2], 0);
    std::free(rgb);
    uint32_t frame = 0;
    ASSERT_EQ(present_image_ring_get_sequence_rgb(603, &rgb, &w, &h, &frame), 1);
    EXPECT_EQ(frame, 7u);
    EXPECT_EQ(rgb[2], 248);
    std::free(rgb);

    // Flipped rows: thumbnail row 0 comes from the source's last row.
    auto rows = solid_rgba(2, 0, 0, 0);
    rows[119 * 8] = 255;
    present_image_ring_push(8, rows.data(), 2, 8, 1);
    ASSERT_EQ(present_image_ring_get_rgb(8, &rgb, &w, &h), 1);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[119 * 2 * 3], 0);
    std::free(rgb);

    // Area means: a 4 x 240 image of alternating black and white rows gives
    // 2 x 120 cells of mid grey.
    std::vector<uint32_t> argb(4 * 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 4; ++x) argb[y * 4 + x] = (y & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    }
    present_image_ring_push_argb(9, argb.data(), 4, 240, 4);
    ASSERT_EQ(present_image_ring_get_rgb(9, &rgb, &w, &h), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(rgb[0], 127 & 0xF8);
    EXPECT_EQ(rgb[1], 127 & 0xFC);
    std::free(rgb);

    // Frozen: pushes change nothing, fetches still work.
    EXPECT_EQ(present_image_ring_set_frozen(5), 1);
    EXPECT_EQ(present_image_ring_accepting(), 0);
    present_image_ring_sequence_span(&lo, &hi);
    present_image_ring_push(10, red.data(), 4, 16, 0);
    present_image_ring_push_argb(11, argb.data(), 4, 240, 4);
    uint32_t lo2 = 0, hi2 = 0;
    present_image_ring_sequence_span(&lo2, &hi2);
    EXPECT_EQ(hi2, hi);
    EXPECT_EQ(present_image_ring_get_rgb(10, &rgb, &w, &h), 0);
    ASSERT_EQ(present_image_ring_get_rgb(9, &rgb, &w, &h), 1);
    std::free(rgb);
    EXPECT_EQ(present_image_ring_set_frozen(0), 0);
    // Out-of-range widths and null pixels are ignored.
    present_image_ring_push(12, nullptr, 4, 16, 0);
    present_image_ring_push(13, red.data(), 721, 16, 0);
    present_image_ring_push(14, red.data(), 0, 16, 0);
    present_image_ring_sequence_span(&lo2, &hi2);
    EXPECT_EQ(hi2, hi);
}

}  // namespace
