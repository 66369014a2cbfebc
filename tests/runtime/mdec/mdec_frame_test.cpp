// A whole colour frame captured on hardware, decoded the way a game plays a
// movie frame: tables, then the decode command and its words through the
// input channel, the output drained by the output channel in 8-word blocks
// and laid into VRAM as 16-pixel-wide strips.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "mdec_test_support.h"
#include "runtime/mdec/mdec.h"

namespace {

using namespace Tamarind::test::mdec;

constexpr int kColumns = 20, kRows = 15;  // macroblocks: 320x240 pixels
constexpr uint32_t kDecode = 0x380037A0u;  // 15-bit, unsigned, bit 15 clear, 0x37A0 words
constexpr uint32_t kWordsPerMacroblock = 16 * 16 / 2;

class MdecFrameTest : public DecoderTest {};

// Feeds `words` through the input channel as block transfers do, taking the
// output in 8-word blocks whenever the decoder has some.
std::vector<uint32_t> stream(const std::vector<uint32_t>& words) {
    std::vector<uint32_t> out;
    size_t sent = 0;
    for (int idle = 0; idle < 2;) {
        bool moved = false;
        if (sent < words.size() && mdec_dma_write_ready()) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(words.size() - sent, 32));
            const uint32_t took = mdec_dma_write_words(words.data() + sent, n);
            sent += took;
            moved = took != 0;
        }
        while (mdec_dma_read_ready()) {
            uint32_t block[8];
            const uint32_t got = mdec_dma_read_words(block, 8);
            out.insert(out.end(), block, block + got);
            moved = moved || got != 0;
            if (got == 0) break;
        }
        idle = moved ? 0 : idle + 1;
    }
    EXPECT_EQ(sent, words.size()) << "input the decoder never took";
    return out;
}

TEST_F(MdecFrameTest, SunsetFrameIsWithinOneStepOfTheHardwareEverywhere) {
    const std::vector<uint8_t> quant = read_bytes(testdata("mdec/quant.bin"));
    const std::vector<uint16_t> idct = read_halfwords(testdata("mdec/idct.bin"));
    const std::vector<uint16_t> frame = read_halfwords(testdata("mdec/frame/sunset.mdec"));
    ASSERT_EQ(quant.size(), 128u);
    ASSERT_EQ(idct.size(), 64u);
    ASSERT_EQ(frame.size(), 2u * (kDecode & 0xFFFF));

    std::vector<uint32_t> input = {0x40000001u};
    for (size_t i = 0; i < 128; i += 4)
        input.push_back(quant[i] | quant[i + 1] << 8 | quant[i + 2] << 16 | static_cast<uint32_t>(quant[i + 3]) << 24);
    input.push_back(0x60000000u);
    const std::vector<uint32_t> scale = pack_halfwords(idct);
    input.insert(input.end(), scale.begin(), scale.end());
    input.push_back(kDecode);
    const std::vector<uint32_t> data = pack_halfwords(frame);
    input.insert(input.end(), data.begin(), data.end());
    const std::vector<uint32_t> out = stream(input);
    ASSERT_EQ(out.size(), kColumns * kRows * kWordsPerMacroblock);

    int w = 0, h = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> vram(
        stbi_load(testdata("mdec/frame/vram-15bit.png").c_str(), &w, &h, &channels, 3), stbi_image_free);
    ASSERT_NE(vram, nullptr) << stbi_failure_reason();
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 512);

    // Macroblocks run down each 16-pixel column; each is 16 rows of 16.
    int exact = 0, total = 0, far = 0;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            const size_t mb = static_cast<size_t>(c) * kRows + r;
            for (int p = 0; p < 256; ++p) {
                const uint32_t word = out[mb * kWordsPerMacroblock + p / 2];
                const uint16_t ours = static_cast<uint16_t>(word >> (16 * (p % 2)));
                EXPECT_EQ(ours & 0x8000, 0);
                const int x = 16 * c + p % 16, y = 16 * r + p / 16;
                const stbi_uc* hw = vram.get() + (static_cast<size_t>(y) * w + x) * 3;
                for (int k = 0; k < 3; ++k) {
                    const int d = std::abs(((ours >> (5 * k)) & 31) - (hw[k] >> 3));
                    exact += d == 0;
                    ++total;
                    if (d > 1 && far++ < 8)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") component " << k << " is " << d
                                      << " steps from the hardware";
                }
            }
        }
    }
    EXPECT_EQ(far, 0);
    std::printf("sunset frame: %d of %d colour components match the hardware exactly\n", exact, total);
    RecordProperty("exact_components", exact);
    // The decoder's rounding is public knowledge only in part: a drop in
    // exact components means the arithmetic drifted.
    EXPECT_GE(exact * 1000, total * 920);
}

}  // namespace
