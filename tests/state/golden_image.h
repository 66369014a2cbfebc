// A whole ARGB image kept as golden by its XXH3 hash (the image was
// inspected by eye once). TAMARIND_GOLDEN_OUT names a PPM file to write the
// image to when it differs, to see how.
#pragma once

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace Tamarind::test {

inline void expect_golden(const std::vector<uint32_t>& img, int w, int h, uint64_t golden) {
    const uint64_t hash = XXH3_64bits(img.data(), img.size() * 4);
    if (hash != golden && std::getenv("TAMARIND_GOLDEN_OUT")) {
        std::ofstream f(std::getenv("TAMARIND_GOLDEN_OUT"), std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (uint32_t p : img) f.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
    }
    EXPECT_EQ(hash, golden) << std::hex << hash;
}

}  // namespace Tamarind::test
