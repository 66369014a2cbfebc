#include "runtime/spu/spu_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace Tamarind::test {

void key_on(uint32_t mask) {
    spu_write(0x1F801D88u, static_cast<uint16_t>(mask));
    spu_write(0x1F801D8Au, static_cast<uint16_t>(mask >> 16));
}

void key_off(uint32_t mask) {
    spu_write(0x1F801D8Cu, static_cast<uint16_t>(mask));
    spu_write(0x1F801D8Eu, static_cast<uint16_t>(mask >> 16));
}

void advance_frames(uint64_t n) {
    psx_cycle_count += SPU_FRAME_CYCLES * n;
    spu_catch_up();
}

void expect_next_frame_in(uint64_t cycles) {
    const uint32_t before = spu_output_available();
    psx_cycle_count += cycles - 1;
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), before) << "a cycle early";
    psx_cycle_count += 1;
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), before + 1) << "on time";
}

std::vector<int16_t> pop_output() {
    std::vector<int16_t> out(2u * spu_output_available());
    out.resize(2u * spu_output_pop(out.data(), spu_output_available()));
    return out;
}

std::vector<int16_t> render(uint64_t n) {
    std::vector<int16_t> all;
    while (n > 0) {
        uint64_t c = std::min<uint64_t>(n, 8192);
        advance_frames(c);
        std::vector<int16_t> part = pop_output();
        all.insert(all.end(), part.begin(), part.end());
        n -= c;
    }
    return all;
}

void load_sound_ram(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::memcpy(spu_get_ram_ptr() + address, bytes.data(), bytes.size());
}

void SpuTest::SetUp() {
    reset_machine_core();
    spu_init();
    spu_set(kSpuCnt, 0x8000);
    spu_set(0x1F801D80u, 0x3FFF);
    spu_set(0x1F801D82u, 0x3FFF);
}

void SpuTest::TearDown() { reset_machine_core(); }

std::string hardware_file(const std::string& relative) {
    std::ifstream f(std::string(TAMARIND_TESTDATA_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace Tamarind::test
