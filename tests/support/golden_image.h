// Comparing a picture with an expected PNG under tests/<folder>/expected,
// within a small tolerance: each channel may differ by up to max_delta, and
// at most max_differing pixels may differ at all. With
// TAMARIND_UPDATE_EXPECTED set the picture becomes the expected image.
#pragma once

#include <cstdint>
#include <string>

namespace Tamarind::test {

// Pixels as 0xAARRGGBB words (alpha ignored), rows of stride bytes.
void expect_matches_golden(const uint32_t* argb, int width, int height, int stride, const std::string& relative_png,
                           int max_delta = 2, double max_differing_share = 0.001);
// Pixels as RGBA bytes, rows packed.
void expect_rgba_matches_golden(const uint8_t* rgba, int width, int height, const std::string& relative_png,
                                int max_delta = 2, double max_differing_share = 0.001);

}  // namespace Tamarind::test
