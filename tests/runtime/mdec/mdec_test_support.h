// Helpers for driving the movie decoder the way the guest and the DMA
// controller do: command words, parameter words, output reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "psx_cycles.h"

namespace Tamarind::test::mdec {

constexpr uint32_t kData = 0x1F801820;
constexpr uint32_t kCtrl = 0x1F801824;

// Decode command word for `words` parameter words.
constexpr uint32_t decode_cmd(uint32_t depth, bool is_signed, bool bit15, uint32_t words) {
    return 1u << 29 | depth << 27 | (is_signed ? 1u : 0u) << 26 | (bit15 ? 1u : 0u) << 25 | words;
}

// Fresh decoder, reset and both DMA directions enabled, as a game sets it up.
void fresh_decoder();

// Decoder tests move guest time and leave a decode behind, which the display
// would take for a movie playing: both are put back afterwards.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_decoder(); }
    void TearDown() override;
    const uint64_t cycle_count_before_ = psx_cycle_count;
};

// Parameter halfwords packed two to a word, low halfword first (an odd count
// is padded with an end code).
std::vector<uint32_t> pack_halfwords(const std::vector<uint16_t>& halves);

// Sends a command word and its parameter words through the data port.
void send(uint32_t command, const std::vector<uint32_t>& words);
// Uploads both quantisation tables (128 bytes) and the scale table (64 halfwords).
void upload_tables(const std::vector<uint8_t>& quant128, const std::vector<int16_t>& scale64);
// A flat table (all entries `q`) and the orthonormal DCT scale table a game uses.
std::vector<uint8_t> flat_quant(uint8_t q);
std::vector<int16_t> standard_scale();

// Decodes `halves` at `depth` and returns every output byte.
std::vector<uint8_t> decode(uint32_t depth, bool is_signed, bool bit15,
                            const std::vector<uint16_t>& halves);
// Drains pending output through the data port.
std::vector<uint8_t> read_all_output();

// Hardware reference data in the repository (read-only), by path below tests/data/hardware.
std::filesystem::path testdata(const std::string& relative);
std::vector<uint8_t> read_bytes(const std::filesystem::path& p);
std::vector<uint16_t> read_halfwords(const std::filesystem::path& p);
// Hex-byte dump lines ("  1c: 41 34 33 11") of a hardware log, in order.
std::vector<uint8_t> read_hex_dump(const std::filesystem::path& p);

}  // namespace Tamarind::test::mdec
