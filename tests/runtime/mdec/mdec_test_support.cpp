#include "mdec_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runtime/mdec/mdec.h"

namespace Tamarind::test::mdec {

void fresh_decoder() {
    mdec_init();
    mdec_write(kCtrl, 0x80000000u);
    mdec_write(kCtrl, 0x60000000u);
}

void DecoderTest::TearDown() {
    mdec_init();
    psx_cycle_count = cycle_count_before_;
}

std::vector<uint32_t> pack_halfwords(const std::vector<uint16_t>& halves) {
    std::vector<uint32_t> words;
    for (size_t i = 0; i < halves.size(); i += 2) {
        const uint32_t hi = i + 1 < halves.size() ? halves[i + 1] : 0xFE00u;
        words.push_back(halves[i] | hi << 16);
    }
    return words;
}

void send(uint32_t command, const std::vector<uint32_t>& words) {
    mdec_write(kData, command);
    for (uint32_t w : words) mdec_write(kData, w);
}

void upload_tables(const std::vector<uint8_t>& quant128, const std::vector<int16_t>& scale64) {
    std::vector<uint32_t> q;
    for (size_t i = 0; i < 128; i += 4)
        q.push_back(quant128[i] | quant128[i + 1] << 8 | quant128[i + 2] << 16 |
                    static_cast<uint32_t>(quant128[i + 3]) << 24);
    send(0x40000001u, q);
    std::vector<uint16_t> halves(scale64.begin(), scale64.end());
    send(0x60000000u, pack_halfwords(halves));
}

std::vector<uint8_t> flat_quant(uint8_t q) { return std::vector<uint8_t>(128, q); }

std::vector<int16_t> standard_scale() {
    std::vector<int16_t> t(64);
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 8; ++k) {
        const double c = k == 0 ? std::sqrt(0.5) : 1.0;
        for (int n = 0; n < 8; ++n)
            t[8 * k + n] = static_cast<int16_t>(std::lround(32767.0 * c * std::cos((2 * n + 1) * k * pi / 16)));
    }
    return t;
}

std::vector<uint8_t> read_all_output() {
    std::vector<uint8_t> out;
    while (mdec_dma_read_ready()) {
        const uint32_t w = mdec_read(kData);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return out;
}

std::vector<uint8_t> decode(uint32_t depth, bool is_signed, bool bit15,
                            const std::vector<uint16_t>& halves) {
    const std::vector<uint32_t> words = pack_halfwords(halves);
    send(decode_cmd(depth, is_signed, bit15, static_cast<uint32_t>(words.size())), words);
    return read_all_output();
}

std::filesystem::path testdata(const std::string& relative) {
    return std::filesystem::path(TAMARIND_TESTDATA_DIR) / relative;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << p;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint16_t> read_halfwords(const std::filesystem::path& p) {
    const std::vector<uint8_t> b = read_bytes(p);
    std::vector<uint16_t> h;
    for (size_t i = 0; i + 1 < b.size(); i += 2) h.push_back(static_cast<uint16_t>(b[i] | b[i + 1] << 8));
    return h;
}

std::vector<uint8_t> read_hex_dump(const std::filesystem::path& p) {
    std::ifstream in(p);
    EXPECT_TRUE(in.good()) << "cannot open " << p;
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // Dump lines are "<hex offset>: <hex byte> <hex byte> ...".
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string offset = line.substr(0, colon);
        if (offset.find_first_not_of(" 0123456789abcdef") != std::string::npos ||
            offset.find_first_not_of(' ') == std::string::npos)
            continue;
        std::istringstream rest(line.substr(colon + 1));
        rest.imbue(std::locale::classic());
        std::string tok;
        while (rest >> tok) bytes.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    }
    return bytes;
}

}  // namespace Tamarind::test::mdec
