// The colour conversion of CPU uploads: every console word, and every tail
// length of the eight-then-four-then-one stepping, from unaligned words.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/gpu/gl/gl_renderer_internal.h"

namespace {

void expect_pixel(const uint8_t* pixel, uint16_t word) {
    ASSERT_EQ(pixel[0], (word & 31) << 3) << std::hex << word;
    ASSERT_EQ(pixel[1], ((word >> 5) & 31) << 3) << std::hex << word;
    ASSERT_EQ(pixel[2], ((word >> 10) & 31) << 3) << std::hex << word;
    ASSERT_EQ(pixel[3], (word & 0x8000) ? 255 : 0) << std::hex << word;
}

TEST(GlUploadConversion, EveryWordBecomesItsChannelsTimesEightAndTheMaskBitAsAlpha) {
    std::vector<uint16_t> words(65536);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 40503u);
    std::vector<uint8_t> out(words.size() * 4);
    Tamarind::gl::vram_words_to_rgba8(words.data(), static_cast<int>(words.size()), out.data());
    for (size_t i = 0; i < words.size(); ++i) expect_pixel(&out[i * 4], words[i]);
}

TEST(GlUploadConversion, EveryLengthFromAnyWordWritesExactlyItsPixels) {
    std::vector<uint16_t> words(64);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(0x8000u * (i & 1) ^ (i * 2654435761u));
    for (int start = 0; start < 3; ++start) {
        for (int n = 0; n <= 21; ++n) {
            std::vector<uint8_t> out(4 * static_cast<size_t>(n) + 32, 0xA5);
            Tamarind::gl::vram_words_to_rgba8(words.data() + start, n, out.data() + 1);
            EXPECT_EQ(out[0], 0xA5) << n;
            for (int i = 0; i < n; ++i) expect_pixel(&out[1 + 4 * static_cast<size_t>(i)], words[start + i]);
            for (size_t k = 1 + 4 * static_cast<size_t>(n); k < out.size(); ++k) {
                ASSERT_EQ(out[k], 0xA5) << "written past " << n << " pixels from word " << start;
            }
        }
    }
}

}  // namespace
