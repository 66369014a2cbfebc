// Decodes data captured on real hardware and compares with what the console
// produced.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mdec_test_support.h"
#include "runtime/mdec/mdec.h"

namespace {

using namespace Tamarind::test::mdec;

class MdecHardwareTest : public DecoderTest {
protected:
    void SetUp() override {
        DecoderTest::SetUp();
        const std::vector<uint8_t> quant = read_bytes(testdata("mdec/quant.bin"));
        const std::vector<uint16_t> idct = read_halfwords(testdata("mdec/idct.bin"));
        ASSERT_EQ(quant.size(), 128u);
        ASSERT_EQ(idct.size(), 64u);
        upload_tables(quant, std::vector<int16_t>(idct.begin(), idct.end()));
        heart_ = read_halfwords(testdata("mdec/heart.mdec"));
        ASSERT_EQ(heart_.size(), 64u);
    }
    std::vector<uint16_t> heart_;
};

TEST_F(MdecHardwareTest, HeartIn4BitModeMatchesHardwareExactly) {
    const std::vector<uint8_t> expected = read_hex_dump(testdata("mdec/heart-4bit.log"));
    ASSERT_EQ(expected.size(), 32u);
    EXPECT_EQ(decode(0, false, false, heart_), expected);
}

TEST_F(MdecHardwareTest, HeartIn8BitModeIsWithinOneOfHardware) {
    const std::vector<uint8_t> expected = read_hex_dump(testdata("mdec/heart-8bit.log"));
    ASSERT_EQ(expected.size(), 64u);
    const std::vector<uint8_t> got = decode(1, false, false, heart_);
    ASSERT_EQ(got.size(), 64u);
    int exact = 0;
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_LE(std::abs(int(got[i]) - int(expected[i])), 1) << "byte " << i;
        exact += got[i] == expected[i];
    }
    std::printf("heart 8-bit: %d of 64 bytes match the hardware exactly\n", exact);
    RecordProperty("exact_bytes", exact);
    // The documented arithmetic is known to be off by one in a few places only.
    EXPECT_GE(exact, 48);
}

struct StepLog {
    std::vector<std::pair<uint32_t, uint32_t>> inputs;  // (status read before, word written)
    std::vector<uint32_t> outputs;                      // words read from the data port
};

// The status register read around every input and output word of a 15-bit
// decode of 0x100 words.
StepLog read_step_log() {
    StepLog log;
    std::ifstream in(testdata("mdec/status-steps.log"));
    EXPECT_TRUE(in.good());
    uint32_t status = 0;
    bool have_status = false;
    std::string line;
    while (std::getline(in, line)) {
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "==== MDEC_STATUS: 0x%x", &value) == 1) {
            status = value;
            have_status = true;
        } else if (std::sscanf(line.c_str(), "MDEC_DATA <- 0x%x", &value) == 1) {
            EXPECT_TRUE(have_status);
            log.inputs.emplace_back(status, value);
            have_status = false;
        } else if (std::sscanf(line.c_str(), "MDEC_DATA -> 0x%x", &value) == 1) {
            log.outputs.push_back(value);
        }
    }
    return log;
}

class MdecStatusSteps : public MdecHardwareTest {};

TEST_F(MdecStatusSteps, StartStatusAndWordsRemainingAgreeWithHardware) {
    const StepLog log = read_step_log();
    ASSERT_EQ(log.inputs.size(), 0x100u);
    mdec_write(kData, decode_cmd(3, false, false, 0x100));

    EXPECT_EQ(mdec_read(kCtrl), log.inputs[0].first) << "start status";
    for (size_t i = 0; i < log.inputs.size(); ++i) {
        const uint32_t ours = mdec_read(kCtrl);
        EXPECT_EQ(ours & 0xFFFFu, log.inputs[i].first & 0xFFFFu) << "words remaining before word " << i;
        // Output format bits (signed, bit 15, depth) as the command set them.
        EXPECT_EQ(ours & 0x07800000u, log.inputs[i].first & 0x07800000u) << "before word " << i;
        mdec_write(kData, log.inputs[i].second);
    }
    // All input taken: the count reads 0xFFFF, as the hardware shows once the
    // last word is in. The four macroblocks are out; the end-code padding after
    // them ends the decode as a missing Cr block.
    EXPECT_EQ(mdec_read(kCtrl) & 0xFFFFu, 0xFFFFu);
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.decode_macroblocks, 4u);
    EXPECT_EQ(st.decode_stop_reason, 2u);
    EXPECT_EQ(st.output_size, 4u * 512u);
}

// The same capture's output words. The hardware hands colour macroblocks out
// as four 8x8 quarters one after another, where this decoder gives the 16x16
// macroblock row by row, the order the rest of this runtime works with;
// the pixels themselves must agree within one step per 5-bit component.
TEST_F(MdecStatusSteps, FifteenBitPixelsAgreeWithHardwareWithinOneStep) {
    const StepLog log = read_step_log();
    ASSERT_EQ(log.outputs.size(), 512u);
    std::vector<uint32_t> words;
    for (const auto& step : log.inputs) words.push_back(step.second);
    send(decode_cmd(3, false, false, 0x100), words);
    const std::vector<uint8_t> out = read_all_output();
    ASSERT_EQ(out.size(), 2048u);

    int exact = 0;
    for (size_t mb = 0; mb < 4; ++mb) {
        for (size_t quarter = 0; quarter < 4; ++quarter) {
            for (size_t i = 0; i < 64; ++i) {
                const size_t y = (quarter / 2) * 8 + i / 8, x = (quarter % 2) * 8 + i % 8;
                const size_t at = mb * 512 + (y * 16 + x) * 2;
                const uint16_t ours = static_cast<uint16_t>(out[at] | out[at + 1] << 8);
                const size_t hw_index = mb * 256 + quarter * 64 + i;
                const uint16_t hw = static_cast<uint16_t>(log.outputs[hw_index / 2] >> (16 * (hw_index % 2)));
                exact += ours == hw;
                for (int shift : {0, 5, 10})
                    EXPECT_LE(std::abs(int((ours >> shift) & 31) - int((hw >> shift) & 31)), 1)
                        << "macroblock " << mb << " quarter " << quarter << " pixel " << i;
                EXPECT_EQ(ours & 0x8000, hw & 0x8000);
            }
        }
    }
    std::printf("15-bit capture: %d of 1024 pixels match the hardware exactly\n", exact);
    EXPECT_GE(exact, 900);
}

}  // namespace
