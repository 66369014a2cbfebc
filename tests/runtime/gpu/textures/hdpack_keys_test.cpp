// Content hashes and replacement names of Duck-format packs.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <xxhash.h>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_names.h"
#include "support/temp_dir.h"

namespace {

using Tamarind::test::TempDir;

std::vector<uint16_t> pattern_vram() {
    std::vector<uint16_t> vram(1024 * 512);
    for (size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    return vram;
}

// The command-line tool's answer for a file, or "" when it cannot run.
std::string xxhsum_h3(const std::filesystem::path& file) {
    const Tamarind::platform::ProcessResult r = Tamarind::platform::run_process({"xxhsum", "-H3", file.string()});
    if (!r.succeeded()) return {};
    const std::string line = r.out.substr(0, r.out.find('\n'));
    const char* eq = std::strstr(line.c_str(), "= ");
    if (!eq) return {};
    std::string hex(eq + 2);
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
    return hex;
}

TEST(DuckTextureHash, WordsEnterLowByteFirstAndEqualTheTool) {
    const uint16_t word = 0x1234;
    const unsigned char bytes[2] = {0x34, 0x12};
    EXPECT_EQ(duck_texture_hash_words_le(&word, 1), XXH3_64bits(bytes, 2));
    EXPECT_EQ(duck_texture_hash_words_le(nullptr, 0), XXH3_64bits(nullptr, 0));
    EXPECT_EQ(duck_texture_hash_words_le(&word, 524289), 0u);
    EXPECT_EQ(duck_texture_hash_words_le(nullptr, 1), 0u);

    // 1,025 words span two staging pieces; the tool hashes the same bytes in one go.
    std::vector<uint16_t> words(1025);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(0xA55A ^ (i * 77));
    std::string le;
    for (uint16_t w : words) {
        le.push_back(static_cast<char>(w & 0xFF));
        le.push_back(static_cast<char>(w >> 8));
    }
    const uint64_t h = duck_texture_hash_words_le(words.data(), words.size());
    EXPECT_EQ(h, XXH3_64bits(le.data(), le.size()));
    TempDir dir;
    Tamarind::test::write_file(dir / "words.bin", le);
    const std::string tool = xxhsum_h3(dir / "words.bin");
    if (tool.empty()) GTEST_SKIP() << "xxhsum is not installed";
    char mine[17];
    std::snprintf(mine, sizeof mine, "%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(tool, mine);
}

TEST(DuckTextureHash, RectanglesEqualTheirRowsAndStayInsideVram) {
    const std::vector<uint16_t> vram = pattern_vram();
    EXPECT_EQ(duck_texture_hash_rect(vram.data(), vram.size(), 5, 7, 1, 1),
              duck_texture_hash_words_le(&vram[7 * 1024 + 5], 1));
    std::vector<uint16_t> rows(vram.begin() + 3 * 1024 + 10, vram.begin() + 3 * 1024 + 14);
    rows.insert(rows.end(), vram.begin() + 4 * 1024 + 10, vram.begin() + 4 * 1024 + 14);
    EXPECT_EQ(duck_texture_hash_rect(vram.data(), vram.size(), 10, 3, 4, 2),
              duck_texture_hash_words_le(rows.data(), rows.size()));
    EXPECT_NE(duck_texture_hash_rect(vram.data(), vram.size(), 1000, 500, 24, 12), 0u);
    EXPECT_EQ(duck_texture_hash_rect(vram.data(), vram.size(), 1000, 500, 25, 12), 0u);
    EXPECT_EQ(duck_texture_hash_rect(vram.data(), vram.size(), 1000, 500, 24, 13), 0u);
    EXPECT_EQ(duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 0, 1), 0u);
    EXPECT_EQ(duck_texture_hash_rect(vram.data(), vram.size() - 1, 0, 0, 1, 1), 0u);
    EXPECT_EQ(duck_texture_hash_rect(nullptr, vram.size(), 0, 0, 1, 1), 0u);
    // Only the low 16 bits of a position count.
    EXPECT_EQ(duck_texture_hash_rect(vram.data(), vram.size(), 0x10000 + 5, 7, 1, 1),
              duck_texture_hash_rect(vram.data(), vram.size(), 5, 7, 1, 1));
}

const char kExample[] = "texupload-P4-A1B2C3D4E5F6A7B8-0F1E2D3C4B5A6978-16x64-0-0-64x64-P0-15";

TEST(DuckTextureNames, TheExampleRoundTrips) {
    DuckTextureKey key{};
    ASSERT_EQ(duck_texture_parse_name((std::string(kExample) + ".png").c_str(), &key), 1);
    EXPECT_EQ(key.kind, 0);
    EXPECT_EQ(key.format, 0);
    EXPECT_EQ(key.semi_transparent, 0);
    EXPECT_EQ(key.texture_hash, 0xA1B2C3D4E5F6A7B8ull);
    EXPECT_EQ(key.palette_hash, 0x0F1E2D3C4B5A6978ull);
    EXPECT_EQ(key.source_width, 16);
    EXPECT_EQ(key.source_height, 64);
    EXPECT_EQ(key.offset_x, 0);
    EXPECT_EQ(key.offset_y, 0);
    EXPECT_EQ(key.width, 64);
    EXPECT_EQ(key.height, 64);
    EXPECT_EQ(key.palette_min, 0);
    EXPECT_EQ(key.palette_max, 15);
    EXPECT_EQ(duck_pack::stem(key), kExample);

    // A buffer exactly the name's length has no room for the NUL.
    const size_t len = std::strlen(kExample);
    std::vector<char> buf(len + 1, '#');
    EXPECT_EQ(duck_texture_format_name(&key, buf.data(), len), 0);
    EXPECT_EQ(duck_texture_format_name(&key, buf.data(), len + 1), 1);
    EXPECT_STREQ(buf.data(), kExample);
    EXPECT_EQ(duck_texture_format_name(&key, buf.data(), 0), 0);
    EXPECT_EQ(duck_texture_format_name(nullptr, buf.data(), buf.size()), 0);
}

TEST(DuckTextureNames, AcceptedAndRefusedByTable) {
    const std::string h = "00000000DEADBEEF";
    struct Case {
        std::string name;
        int ok;
    } cases[] = {
        {"texupload-P4-" + h + "-" + h + "-64x256-0-192-64x64-P0-14.png", 1},
        {"texupload-P4-" + h + "-" + h + "-64x256-0-192-64x64-P0-16.png", 0},  // P4 index above 15
        {"texupload-P4-" + h + "-" + h + "-64x256-0-192-64x64-P5-3.png", 0},   // maximum below minimum
        {"texupload-P8-" + h + "-" + h + "-64x256-0-192-64x64-P0-200.png", 1},
        {"texpage-STC16-" + h + "-256x256-0-0-64x32.png", 1},
        {"texpage-STC16-" + h + "-255x256-0-0-64x32.png", 0},  // a C16 page is 256 x 256 words
        {"texupload-P4-" + h + "-" + h + "-64x256-2-192-64x64-P0-14", 0},  // offset not a multiple of 4
        {"texupload-C16-" + h + "-" + h + "-64x256-0-0-64x64-P0-14", 0},    // C16 with ten fields
        {"texupload-P8-" + h + "-64x256-0-0-64x64", 0},                     // P8 with seven fields
        {"texupload-C16-" + h.substr(1) + "-64x64-0-0-64x64", 0},            // 15 digits
        {"texupload-C16-0" + h + "-64x64-0-0-64x64", 0},                     // 17 digits
        {"texupload-C16-0x" + h.substr(2) + "-64x64-0-0-64x64", 0},          // 0x prefix
        {"texupload-C16-00000000deadbeef-64x64-0-0-64x64", 1},               // lower case
        {"texupload-C16-" + h + "-64X64-0-0-64x64", 0},                      // capital X
        {"texupload-C16-" + h + "-64x0-0-0-64x64", 0},                       // height 0
        {"texupload-C16-" + h + "-064x64-0-0-64x64", 1},                     // leading zero
        {"texupload-C16-" + h + "-64x64-0-0-64x64.txt", 0},
        {"texupload-C16-" + h + "-64x64-0-0-64x64.WebP", 1},
        {"dir/texupload-C16-" + h + "-64x64-0-0-64x64", 0},
        {"vram-write-C16-" + h + "-64x64-0-0-64x64.png", 0},
        {"texupload-XC16-" + h + "-64x64-0-0-64x64", 0},
        {"texupload-C16-" + h + "-64x64-+1-0-63x64", 0},
        {"texupload-C16-" + h + "-64x64-0-0-65x64", 0},  // wider than the source
        {"texupload-P4-" + h + "-" + h + "-64x256-0-0-64x64-p0-14", 0},  // lower-case palette P
        {"texupload-C16-" + h + "-64x64-0-0-64x65536", 0},
    };
    for (const Case& c : cases) {
        DuckTextureKey key{};
        key.width = 777;
        EXPECT_EQ(duck_texture_parse_name(c.name.c_str(), &key), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(key.width, 777) << "a failed parse writes nothing: " << c.name;
        }
    }
    DuckTextureKey st{};
    ASSERT_EQ(duck_texture_parse_name(("texpage-STC16-" + h + "-256x256-0-0-64x32.png").c_str(), &st), 1);
    EXPECT_EQ(st.semi_transparent, 1);
    EXPECT_EQ(st.kind, 1);
    DuckTextureKey lower{}, upper{};
    ASSERT_EQ(duck_texture_parse_name("texupload-C16-00000000deadbeef-064x64-0-0-64x64", &lower), 1);
    ASSERT_EQ(duck_texture_parse_name("texupload-C16-00000000DEADBEEF-64x64-0-0-64x64.jpeg", &upper), 1);
    EXPECT_EQ(duck_pack::stem(lower), duck_pack::stem(upper));
}

TEST(DuckTextureNames, LengthAndArgumentLimits) {
    // 192 bytes is the longest name; 193 fails even when the rest would parse.
    std::string name = "texupload-C16-00000000DEADBEEF-64x64-0-0-64x64.png";
    const std::string pad(192 - name.size() + 4, 'x');
    std::string at_limit = name.substr(0, name.size() - 4) + "." + pad.substr(0, 192 - name.size()) + ".png";
    ASSERT_EQ(at_limit.size(), 192u + 1);
    DuckTextureKey key{};
    EXPECT_EQ(duck_texture_parse_name(at_limit.c_str(), &key), 0);
    at_limit.erase(at_limit.size() - 5, 1);
    ASSERT_EQ(at_limit.size(), 192u);
    EXPECT_EQ(duck_texture_parse_name(at_limit.c_str(), &key), 1);
    EXPECT_EQ(duck_texture_parse_name(nullptr, &key), 0);
    EXPECT_EQ(duck_texture_parse_name(name.c_str(), nullptr), 0);
    DuckTextureKey bad{};
    EXPECT_EQ(duck_pack::stem(bad), "");
    char buf[256] = "untouched";
    EXPECT_EQ(duck_texture_format_name(&bad, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "untouched");
}

TEST(DuckTextureNames, NumberReaders) {
    EXPECT_EQ(duck_pack::number<uint16_t>("65535").value_or(1), 65535);
    EXPECT_FALSE(duck_pack::number<uint16_t>("65536"));
    EXPECT_FALSE(duck_pack::number<uint16_t>(""));
    EXPECT_FALSE(duck_pack::number<uint16_t>(" 1"));
    EXPECT_EQ(duck_pack::number<uint32_t>("0004294967295").value_or(1), 4294967295u);
    EXPECT_FALSE(duck_pack::number<uint32_t>("4294967296"));
    EXPECT_EQ(duck_pack::number<uint64_t>("ffffFFFFffffFFFF").value_or(1), ~0ull);
    EXPECT_FALSE(duck_pack::number<uint64_t>("1ffffFFFFffffFFFF"));
    EXPECT_FALSE(duck_pack::number<uint64_t>("g"));
}

}  // namespace
