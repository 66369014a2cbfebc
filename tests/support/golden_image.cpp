#include "support/golden_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/video/image_files.h"
#include "support/temp_dir.h"

namespace Tamarind::test {

void expect_rgba_matches_golden(const uint8_t* rgba, int width, int height, const std::string& relative_png,
                                int max_delta, double max_differing_share) {
    const std::filesystem::path path = std::filesystem::path(TAMARIND_SOURCE_DIR) / relative_png;
    if (std::getenv("TAMARIND_UPDATE_EXPECTED")) {
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
        }
        std::string png;
        ASSERT_TRUE(png_encode_rgb(rgb.data(), width, height, png));
        std::filesystem::create_directories(path.parent_path());
        write_file(path, png);
        return;
    }
    const std::string bytes = read_file(path);
    std::vector<uint8_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), want, w, h)) << path;
    ASSERT_EQ(w, width) << path;
    ASSERT_EQ(h, height) << path;
    size_t differing = 0, first = 0;
    int worst = 0;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(want[i * 4 + c]) - int(rgba[i * 4 + c])));
        worst = std::max(worst, d);
        if (d > max_delta && differing++ == 0) first = i;
    }
    const size_t allowed = static_cast<size_t>(max_differing_share * width * height);
    // A picture that does not match is kept in the build's test folder, so
    // the difference can be looked at after the run.
    std::string kept;
    const char* tmp = std::getenv("TAMARIND_TEST_TMP");
    if (differing > allowed && tmp && *tmp) {
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
        }
        std::string png;
        const std::filesystem::path out =
            std::filesystem::path(tmp) / "actual" / std::filesystem::path(relative_png).filename();
        std::error_code ec;
        std::filesystem::create_directories(out.parent_path(), ec);
        if (!ec && png_encode_rgb(rgb.data(), width, height, png)) {
            write_file(out, png);
            kept = "; the picture drawn is " + out.string();
        }
    }
    EXPECT_LE(differing, allowed) << relative_png << ": " << differing << " pixels differ by more than " << max_delta
                                  << " (largest " << worst << "); first at (" << first % width << ", " << first / width
                                  << ")" << kept;
}

void expect_matches_golden(const uint32_t* argb, int width, int height, int stride, const std::string& relative_png,
                           int max_delta, double max_differing_share) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(argb) + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            uint8_t* o = &rgba[(size_t(y) * width + x) * 4];
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = 255;
        }
    }
    expect_rgba_matches_golden(rgba.data(), width, height, relative_png, max_delta, max_differing_share);
}

}  // namespace Tamarind::test
