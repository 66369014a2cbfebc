// FMV replacement frames: the index and list readers, the search and
// tracking thresholds, the CD sector window, sub-frames, fallbacks, serials
// and the folder switches, on folders the tests write.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/switches.h"
#include "support/wait.h"
#include "runtime/gpu/present/fmv_hd.h"
#include "runtime/gpu/present/png_writer.h"
#include "support/temp_dir.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

namespace fs = std::filesystem;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

struct IndexSpec {
    std::vector<uint8_t> values;  // one uniform signature value per frame
    uint32_t sig_w = 4, sig_h = 4, per_source = 1, rate_num = 0, rate_den = 1;
    int32_t crop_y = -1;
    uint32_t crop_h = 0, ref_h = 0;
    bool sectors = true;
    std::string magic = "FMVHD003";
};

std::string index_bytes(const IndexSpec& s) {
    std::string b = s.magic;
    put32(b, static_cast<uint32_t>(s.values.size()));
    put32(b, s.sig_w);
    put32(b, s.sig_h);
    put32(b, s.per_source);
    put32(b, s.rate_num);
    put32(b, s.rate_den);
    put32(b, 0);         // crop width: whole
    put32(b, s.crop_h);  // crop height
    put32(b, 0);         // reference width: the source's
    put32(b, s.ref_h);
    put32(b, static_cast<uint32_t>(-1));  // crop x centred
    put32(b, static_cast<uint32_t>(s.crop_y));
    if (s.magic == "FMVHD003") {
        put32(b, 0);
        put32(b, 100000);
    }
    for (uint8_t v : s.values) b.append(s.sig_w * s.sig_h, static_cast<char>(v));
    if (s.magic == "FMVHD003" && s.sectors) {
        for (size_t f = 0; f < s.values.size(); ++f) put32(b, static_cast<uint32_t>(f * 10));
    }
    return b;
}

// Frame n: a 4 x 2 picture whose first red byte is n.
void write_frame(const fs::path& folder, int n) {
    fs::create_directories(folder / "frames");
    std::vector<uint8_t> rgb(4 * 2 * 3, 9);
    rgb[0] = static_cast<uint8_t>(n);
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", n);
    FILE* f = std::fopen((folder / "frames" / name).string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(png_write_channels(f, rgb.data(), 4, 2), 1);
    std::fclose(f);
}

void write_movie(const fs::path& folder, const IndexSpec& s, int frames_on_disk) {
    fs::create_directories(folder);
    write_file(folder / "index.bin", index_bytes(s));
    for (int n = 0; n < frames_on_disk; ++n) write_frame(folder, n);
}

// A uniform grey source: its luma is the grey value in every cell.
struct Source {
    int w = 320, h = 240;
    std::vector<uint8_t> px;
    explicit Source(uint8_t grey, int width = 320) : w(width), px(static_cast<size_t>(width) * 240 * 4, grey) {}
};

class FmvHd : public ::testing::Test {
protected:
    void SetUp() override { gpu_fmv_hd_shutdown(); }
    void TearDown() override {
        gpu_fmv_hd_shutdown();
        psx_switch_set(PSX_SW_FMV_HD_DIR, nullptr);
        psx_switch_set(PSX_SW_FMV_HD_LEGACY, nullptr);
    }
    void use(const fs::path& root, const std::string& list) {
        write_file(root / "liste.txt", list);
        psx_switch_set(PSX_SW_FMV_HD_DIR, root.string().c_str());
    }
    int lookup(const Source& s, FmvHdFrame* out) {
        return gpu_fmv_hd_lookup(s.px.data(), s.w, s.h, s.w, &tl, out);
    }
    // The frame shown once the workers have finished every frame the
    // lookups asked for (a lookup meanwhile shows the nearest frame before
    // that is ready, so what it shows would depend on the workers' pace);
    // -1 when none is shown. `once` looks once, for a frame that must not
    // show.
    int shown(const Source& s, FmvHdFrame* out = nullptr, bool once = false) {
        FmvHdFrame f{};
        if (!once && !Tamarind::test::wait_until([&] {
                lookup(s, &f);
                return decoding() == 0;
            })) {
            return -1;
        }
        if (!lookup(s, &f)) return -1;
        if (out) *out = f;
        return f.pixels[0];
    }
    std::string debug() {
        char buf[512];
        gpu_fmv_hd_debug_json(buf, sizeof buf);
        return buf;
    }
    int decoding() {
        const std::string d = debug();
        const size_t at = d.find("\"decoding\":");
        return at == std::string::npos ? -1 : std::atoi(d.c_str() + at + 11);
    }
    TempDir dir;
    FmvTimeline tl{1000, 1, 0, 1, 5, 0, 1};
};

TEST_F(FmvHd, IndexRules) {
    IndexSpec good;
    good.values = {10, 20, 30};
    struct Case {
        const char* what;
        std::string bytes;
        int legacy, ok;
    };
    IndexSpec grid64 = good, grid65 = good, v2 = good, descending = good;
    grid64.sig_w = grid64.sig_h = 64;
    grid65.sig_w = 65;
    v2.magic = "FMVHD002";
    std::string unordered = index_bytes(descending);
    // Sector table 0, 10, 10: not strictly increasing.
    unordered.replace(unordered.size() - 4, 4, std::string("\x0a\0\0\0", 4));
    std::string huge_sector = index_bytes(good);
    huge_sector.replace(huge_sector.size() - 4, 4, std::string("\x01\0\0\x40", 4));
    const std::string full = index_bytes(good);
    const Case cases[] = {
        {"valid", full, 0, 1},
        {"64 x 64 cells", index_bytes(grid64), 0, 1},
        {"65 cells wide", index_bytes(grid65), 0, 0},
        {"version 2 without legacy", index_bytes(v2), 0, 0},
        {"version 2 with legacy", index_bytes(v2), 1, 1},
        {"sectors not increasing", unordered, 0, 0},
        {"sector beyond 0x40000000", huge_sector, 0, 0},
        {"table cut short", full.substr(0, full.size() - 1), 0, 0},
        {"header only", full.substr(0, 60), 0, 0},
        {"other magic", "FMVHD004" + full.substr(8), 0, 0},
    };
    for (const Case& c : cases) {
        FmvHdIndex ix{};
        EXPECT_EQ(gpu_fmv_hd_parse_index(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.legacy,
                                         &ix),
                  c.ok)
            << c.what;
    }
    FmvHdIndex ix{};
    ASSERT_EQ(gpu_fmv_hd_parse_index(reinterpret_cast<const uint8_t*>(full.data()), full.size(), 0, &ix), 1);
    EXPECT_EQ(ix.frame_count, 3u);
    EXPECT_EQ(ix.data_bytes, 3u * 16 + 12);
    EXPECT_EQ(ix.rate_den, 1u);
}

TEST_F(FmvHd, ListSkipsUnsafeNames) {
    const std::string text = "# movies\r\n..\n.\nx:y\r\na\\b\nsub/dir\n\nintro\r\r\nending";
    std::vector<std::string> names;
    const int n = gpu_fmv_hd_parse_list(
        text.data(), text.size(),
        [](void* user, const char* name) {
            static_cast<std::vector<std::string>*>(user)->push_back(name);
            return 1;
        },
        &names);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"intro", "ending"}));
    // A name holding a zero byte would be cut short into another folder's.
    const std::string zero("intro\0x\nending\n", 15);
    names.clear();
    EXPECT_EQ(gpu_fmv_hd_parse_list(
                  zero.data(), zero.size(),
                  [](void* user, const char* name) {
                      static_cast<std::vector<std::string>*>(user)->push_back(name);
                      return 1;
                  },
                  &names),
              1);
    EXPECT_EQ(names, (std::vector<std::string>{"ending"}));

    // A ".." line would reach an index above the folder: it is not read.
    IndexSpec s;
    s.values = {50};
    const fs::path root = dir / "fmv";
    write_movie(dir.path(), s, 1);
    write_movie(root / "x:y", s, 1);
    write_movie(root / "a\\b", s, 1);
    write_movie(root / "movie", s, 1);
    use(root, "..\nx:y\na\\b\nmovie\n");
    Source src(50);
    EXPECT_EQ(shown(src), 0);
    EXPECT_NE(debug().find("\"movies\":1,"), std::string::npos) << debug();
}

TEST_F(FmvHd, SixteenMoviesAtMost) {
    IndexSpec s;
    s.values = {50};
    std::string list;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "m" + std::to_string(i);
        write_movie(dir / name, s, 0);
        list += name + "\n";
    }
    use(dir.path(), list);
    Source src(50);
    FmvHdFrame f{};
    lookup(src, &f);
    EXPECT_NE(debug().find("\"movies\":16,"), std::string::npos) << debug();
}

TEST_F(FmvHd, SearchAcceptsNineTrackingFourteen) {
    IndexSpec s;
    for (int f = 0; f < 20; ++f) s.values.push_back(static_cast<uint8_t>(10 * f + 5));
    write_movie(dir / "movie", s, 20);
    use(dir.path(), "movie\n");
    // The sector window picks one frame: delivered 25 is frame 2's.
    tl.delivered_lba = 25;
    EXPECT_EQ(shown(Source(25 + 10), nullptr, true), -1) << "distance 10 is not accepted by the search";
    EXPECT_EQ(shown(Source(25 + 9)), 2) << "distance 9 is";
    // Frame 2 + 17 = 19 lies beyond tracking: a distance tracking would take
    // (12) goes to the search, which refuses it.
    tl.delivered_lba = 195;
    tl.cycle += 1000;
    EXPECT_EQ(shown(Source(195 - 12), nullptr, true), -1);
    // Tracking from frame 2 takes frame 18 at distance 14.
    tl.delivered_lba = 25;
    EXPECT_EQ(shown(Source(25 + 9)), 2);
    tl.delivered_lba = 185;
    tl.cycle += 1000;
    EXPECT_EQ(shown(Source(185 - 14)), 18);
    tl.delivered_lba = 195;
    tl.cycle += 1000;
    EXPECT_EQ(shown(Source(195 - 3)), 19);
    uint64_t replaced = 0, queries = 0, misses = 0;
    gpu_fmv_hd_stats(&replaced, &queries, &misses);
    EXPECT_GT(misses, 0u);
    EXPECT_GT(queries, replaced);
}

TEST_F(FmvHd, NewEpochDropsTracking) {
    IndexSpec s;
    for (int f = 0; f < 4; ++f) s.values.push_back(static_cast<uint8_t>(10 * f + 5));
    write_movie(dir / "movie", s, 4);
    use(dir.path(), "movie\n");
    tl.delivered_lba = 15;
    EXPECT_EQ(shown(Source(15)), 1);
    EXPECT_EQ(shown(Source(15 + 12)), 1) << "tracking accepts 12";
    tl.epoch++;
    EXPECT_EQ(shown(Source(15 + 12), nullptr, true), -1) << "after a load the search decides";
}

TEST_F(FmvHd, SubFramesFallbacksAndSerials) {
    IndexSpec s;
    s.values = {40, 120};
    s.per_source = 2;
    s.rate_num = 15;
    write_movie(dir / "movie", s, 4);
    fs::remove(dir / "movie" / "frames" / "000003.png");  // source frame 1's second half
    use(dir.path(), "movie\n");
    tl.delivered_lba = 0;
    const Source first(40);
    FmvHdFrame a{}, b{};
    ASSERT_EQ(shown(first, &a), 0);
    ASSERT_EQ(shown(first, &b), 0);
    EXPECT_EQ(a.serial, b.serial) << "the same frame twice keeps its serial";
    EXPECT_EQ(a.width, 4u);
    EXPECT_EQ(a.height, 2u);
    tl.cycle += 33868800 / 60;
    EXPECT_EQ(shown(first), 0) << "1/60 s in: still the first half";
    tl.cycle = 1000 + 33868800 / 30;
    EXPECT_EQ(shown(first, &b), 1) << "1/30 s in: the second";
    EXPECT_NE(b.serial, a.serial);
    // Source frame 1: its second half failed to load, the first is shown.
    tl.delivered_lba = 10;
    tl.decode_count++;
    const Source second(120);
    EXPECT_EQ(shown(second), 2);
    tl.cycle += 33868800 / 30;
    EXPECT_EQ(shown(second), 2);
}

TEST_F(FmvHd, CropWindowCentresALetterboxedPicture) {
    // The movie's picture is the middle half of the height: its signature
    // sees only that band, not the black bars.
    IndexSpec s;
    s.values = {100};
    s.crop_h = 120;
    s.ref_h = 240;
    write_movie(dir / "movie", s, 1);
    use(dir.path(), "movie\n");
    Source boxed(0);
    for (int y = 60; y < 180; ++y) {
        std::memset(&boxed.px[static_cast<size_t>(y) * boxed.w * 4], 100, static_cast<size_t>(boxed.w) * 4);
    }
    EXPECT_EQ(shown(boxed), 0);
    EXPECT_NE(debug().find("\"last_best_dist\":0,"), std::string::npos) << debug();
    // Shifted down by 8 reference lines, the search's second offset finds it.
    Source lower(0);
    for (int y = 68; y < 188; ++y) {
        std::memset(&lower.px[static_cast<size_t>(y) * lower.w * 4], 100, static_cast<size_t>(lower.w) * 4);
    }
    tl.epoch++;
    EXPECT_EQ(shown(lower), 0);
    EXPECT_NE(debug().find("\"dy\":8,"), std::string::npos) << debug();
}

TEST_F(FmvHd, NothingDecodedShowsTheGamesFrame) {
    IndexSpec s;
    s.values = {40};
    write_movie(dir / "movie", s, 0);
    use(dir.path(), "movie\n");
    EXPECT_EQ(shown(Source(40), nullptr, 40), -1);
    uint64_t misses = 9;
    gpu_fmv_hd_stats(nullptr, nullptr, &misses);
    EXPECT_EQ(misses, 0u) << "matched, only not decoded: not a miss";
}

TEST_F(FmvHd, OversizedSourcesAndSwitchedOff) {
    IndexSpec s;
    s.values = {40};
    write_movie(dir / "movie", s, 1);
    use(dir.path(), "movie\n");
    EXPECT_EQ(shown(Source(40, 16385), nullptr, true), -1);
    EXPECT_EQ(shown(Source(40, 640)), 0);
    gpu_fmv_hd_shutdown();
    psx_switch_set(PSX_SW_FMV_HD_DIR, "0");
    EXPECT_EQ(shown(Source(40), nullptr, true), -1);
    EXPECT_NE(debug().find("\"init\":1,\"enabled\":0,\"movies\":0"), std::string::npos) << debug();
}

TEST_F(FmvHd, DamagedJpegIsRefused) {
    // Huffman code counts totalling more than 256 made the codec write past
    // its tables.
    const std::string damaged(
        "\xff\xd8\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
        "\xc4\x01\x00\x00\x00\x00\x00\x00\xff\xfe\xff\xff\xff\xff\xff\xff\xff\x01",
        42);
    int w = 0, h = 0;
    EXPECT_EQ(gpu_fmv_hd_decode_image(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), &w, &h),
              nullptr);
    // The same behind fill bytes before the start of image (fuzz finding).
    const std::string filled("\xff\xff\xff\xd8\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xc4\xff\xff\x00\xff\xff\xc4",
                             22);
    EXPECT_EQ(gpu_fmv_hd_decode_image(reinterpret_cast<const uint8_t*>(filled.data()), filled.size(), &w, &h),
              nullptr);
    std::string dht("\xff\xd8\xff\xc4\x00\x13\x00", 7);
    dht += std::string(15, '\0') + std::string(1, '\x02') + std::string("\x00\x01", 2);
    dht += std::string("\xff\xd9", 2);
    EXPECT_EQ(gpu_fmv_hd_decode_image(reinterpret_cast<const uint8_t*>(dht.data()), dht.size(), &w, &h), nullptr)
        << "a sound table but no picture";
}

std::string jpeg_of(uint8_t red) {
    std::vector<uint8_t> rgb(16 * 8 * 3, red);
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, 16, 8, 3, rgb.data(), 95);
    return out;
}

TEST_F(FmvHd, JpegFramesWinOverPng) {
    const std::string jpg = jpeg_of(200);
    int w = 0, h = 0;
    uint8_t* px = gpu_fmv_hd_decode_image(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size(), &w, &h);
    ASSERT_NE(px, nullptr) << "a sound JPEG passes the table check";
    EXPECT_EQ(w, 16);
    EXPECT_NEAR(px[0], 200, 3);
    std::free(px);
    IndexSpec s;
    s.values = {40};
    write_movie(dir / "movie", s, 1);
    write_file(dir / "movie" / "frames" / "000000.jpg", jpg);
    use(dir.path(), "movie\n");
    FmvHdFrame f{};
    EXPECT_NEAR(shown(Source(40), &f), 200, 3);
    EXPECT_EQ(f.width, 16u);
}

}  // namespace
