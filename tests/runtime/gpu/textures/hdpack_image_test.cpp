// Replacement images: probe and decode under their caps, and the dump PNG
// writer, checked against outside tools where they are installed.
#include "platform/process.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <webp/encode.h>

#include "runtime/gpu/textures/hdpack_image.h"
#include "runtime/gpu/textures/hdpack_pack.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

using Tamarind::test::run_tool;
bool have(const char* tool) { return Tamarind::test::have_tool(tool); }

// A PNG made of the signature and an IHDR only: enough for the header checks.
std::vector<uint8_t> png_header(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

std::string probe_error(const std::vector<uint8_t>& b, size_t budget) {
    TextureImageProbe p{};
    std::string error;
    texture_image_probe(b.empty() ? nullptr : b.data(), b.size(), budget, p, error);
    return error;
}

std::string decode_error(const std::vector<uint8_t>& b, size_t budget) {
    DecodedTextureImage d;
    std::string error;
    texture_image_decode(b.empty() ? nullptr : b.data(), b.size(), budget, d, error);
    return error;
}

constexpr size_t k64 = 64u << 20;

TEST(DuckTextureImage, HeaderChecksByTable) {
    std::vector<uint8_t> riff_anim = bytes_of(std::string("RIFF\x1A\0\0\0WEBPVP8X\x0A\0\0\0\x02\0\0\0\0\0\0\0\0\0", 30));
    struct Case {
        std::vector<uint8_t> data;
        size_t budget;
        const char* error;
    } cases[] = {
        {{}, k64, "texture image is empty"},
        {std::vector<uint8_t>(k64 + 1, 0x89), k64, "texture image exceeds 64 MiB encoded limit"},
        {{0xFF}, k64, "texture image must be PNG, JPEG, or WebP"},
        {{0xFF, 0xD8}, k64, "malformed JPEG texture image header"},
        {bytes_of("\x89PNG\r\n\x1A\n"), k64, "malformed PNG texture image header"},
        {bytes_of(std::string("RIFF\0\0\0\0WEBP", 12)), k64, "malformed WebP texture image header"},
        {riff_anim, k64, "animated WebP texture images are unsupported"},
        {png_header(8193, 1), k64, "texture image dimensions exceed 8192 pixels per side"},
        {png_header(8192, 8192), ~size_t{0}, "texture image exceeds decoded RGBA budget (maximum 64 MiB)"},
        {png_header(4096, 4096), k64, ""},
        {png_header(4097, 4096), ~size_t{0}, "texture image exceeds decoded RGBA budget (maximum 64 MiB)"},
        {png_header(4096, 4096), k64 - 1, "texture image exceeds decoded RGBA budget (maximum 64 MiB)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe_error(c.data, c.budget), c.error) << c.error;
        if (*c.error) {
            EXPECT_EQ(decode_error(c.data, c.budget), c.error) << c.error;
        }
    }
    TextureImageProbe p{};
    std::string error;
    const std::vector<uint8_t> h = png_header(4096, 4096);
    ASSERT_TRUE(texture_image_probe(h.data(), h.size(), k64, p, error));
    EXPECT_EQ(p.width, 4096);
    EXPECT_EQ(p.height, 4096);
    EXPECT_EQ(p.format, 0u);
    // A header alone passes the probe but has no payload to decode.
    EXPECT_EQ(decode_error(h, k64), "malformed PNG/JPEG texture image payload");
}

TEST(DuckTextureImage, HostileTablesAndChunksAreRefusedBeforeTheLibrary) {
    // A Huffman table whose 16 counts sum to 272 symbols: the image library
    // would write past its 256-entry tables.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x22, 0x00};
    jpeg.insert(jpeg.end(), 16, 17);
    jpeg.resize(jpeg.size() + 272, 1);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    EXPECT_EQ(probe_error(jpeg, k64), "malformed JPEG texture image header");
    EXPECT_EQ(decode_error(jpeg, k64), "malformed JPEG texture image header");
    // The same table between two scans of a progressive image.
    std::vector<uint8_t> later = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xC4, 0x01, 0x22, 0x00};
    later.insert(later.end(), 16, 17);
    later.resize(later.size() + 272, 1);
    EXPECT_EQ(probe_error(later, k64), "malformed JPEG texture image header");
    // An IDAT chunk claiming 2 GiB in a 60-byte file: refused before any buffer is grown.
    std::vector<uint8_t> png = png_header(3, 2);
    png.insert(png.end(), {0, 0, 0, 0});  // IHDR CRC (not checked by the reader)
    png.insert(png.end(), {0x7F, 0xFF, 0xFF, 0xF0, 'I', 'D', 'A', 'T', 0x78, 0x01, 0, 0, 0, 0});
    EXPECT_EQ(probe_error(png, k64), "") << "the header itself is sound";
    EXPECT_EQ(decode_error(png, k64), "malformed PNG/JPEG texture image payload");
}

TEST(DuckTextureImage, StillWebpKeepsItsAlphaAndFailureEmptiesTheOutput) {
    const uint8_t rgba[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 1, 10, 20, 30, 40};
    uint8_t* encoded = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(rgba, 2, 2, 8, &encoded);
    ASSERT_GT(n, 0u);
    std::vector<uint8_t> webp(encoded, encoded + n);
    WebPFree(encoded);
    DecodedTextureImage d;
    std::string error;
    ASSERT_TRUE(texture_image_decode(webp.data(), webp.size(), k64, d, error)) << error;
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 2u);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 16), d.pixels);
    // A cut payload fails after a good header; the earlier pixels are gone.
    webp.resize(webp.size() - 4);
    EXPECT_FALSE(texture_image_decode(webp.data(), webp.size(), k64, d, error));
    EXPECT_EQ(error, "malformed WebP texture image payload");
    EXPECT_TRUE(d.pixels.empty());
    EXPECT_EQ(d.width, 0u);
}

TEST(DuckTextureImage, ToolMadeImagesDecodeToRgba) {
    if (!have("convert") || !have("cjpeg")) GTEST_SKIP() << "imagemagick or cjpeg is not installed";
    TempDir dir;
    ASSERT_TRUE(run_tool({"convert", "-size", "3x2", "xc:gray50", "-type", "Grayscale", (dir / "grey.png").string()}));
    ASSERT_TRUE(run_tool({"convert", "-size", "3x2", "xc:red", "-type", "Palette", "PNG8:" + (dir / "pal.png").string()}));
    write_file(dir / "in.ppm", std::string("P6\n4 4\n255\n") + std::string(48, '\x80'));
    ASSERT_TRUE(run_tool({"cjpeg", "-quality", "95", "-outfile", (dir / "a.jpg").string(), (dir / "in.ppm").string()}));
    for (const char* name : {"grey.png", "pal.png"}) {
        const std::vector<uint8_t> b = bytes_of(read_file(dir / name));
        DecodedTextureImage d;
        std::string error;
        ASSERT_TRUE(texture_image_decode(b.data(), b.size(), k64, d, error)) << name << ": " << error;
        ASSERT_EQ(d.pixels.size(), 3u * 2 * 4);
        for (size_t i = 3; i < d.pixels.size(); i += 4) EXPECT_EQ(d.pixels[i], 255) << name;
        if (std::string(name) == "pal.png") {
            EXPECT_EQ(d.pixels[0], 255);
            EXPECT_EQ(d.pixels[1], 0);
        }
    }
    const std::vector<uint8_t> jpg = bytes_of(read_file(dir / "a.jpg"));
    DecodedTextureImage d;
    std::string error;
    ASSERT_TRUE(texture_image_decode(jpg.data(), jpg.size(), k64, d, error)) << error;
    EXPECT_EQ(d.width, 4u);
    EXPECT_NEAR(d.pixels[0], 0x80, 3);
    EXPECT_EQ(d.pixels[3], 255);
    TextureImageProbe p{};
    ASSERT_TRUE(texture_image_probe(jpg.data(), jpg.size(), k64, p, error));
    EXPECT_EQ(p.format, 1u);
}

std::shared_ptr<const duck_pack::Image> image(uint32_t w, uint32_t h) {
    auto im = std::make_shared<duck_pack::Image>();
    im->width = w;
    im->height = h;
    im->pixels.resize(size_t{w} * h * 4);
    for (size_t i = 0; i < im->pixels.size(); ++i) im->pixels[i] = static_cast<uint8_t>(i * 31 + 7);
    return im;
}

TEST(DuckTextureDump, OnePixelIsSeventyThreeBytes) {
    TempDir dir;
    auto im = std::make_shared<duck_pack::Image>();
    im->width = im->height = 1;
    im->pixels = {0x11, 0x22, 0x33, 0x44};
    const fs::path target = dir / "sub" / "one.png";
    EXPECT_EQ(duck_pack::write_dump({target, im}), "");
    const std::string f = read_file(target);
    ASSERT_EQ(f.size(), 73u);
    // IDAT data: zlib header, one last stored block of 5 bytes, the row, Adler-32.
    const uint32_t a = 1 + 0x11 + 0x22 + 0x33 + 0x44;
    const uint32_t b = 1 + (1 + 0x11) + (1 + 0x11 + 0x22) + (1 + 0x11 + 0x22 + 0x33) + a;
    const unsigned char idat[16] = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x00, 0x11, 0x22, 0x33, 0x44,
                                    static_cast<unsigned char>(b >> 8), static_cast<unsigned char>(b),
                                    static_cast<unsigned char>(a >> 8), static_cast<unsigned char>(a)};
    EXPECT_EQ(f.substr(33, 8), std::string("\0\0\0\x10IDAT", 8));
    EXPECT_EQ(f.substr(41, 16), std::string(reinterpret_cast<const char*>(idat), 16));
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(e.path().filename(), "one.png") << "no temporary file stays";
    if (have("pngcheck")) {
        EXPECT_TRUE(run_tool({"pngcheck", "-q", target.string()}));
    }
    const std::vector<uint8_t> bytes = bytes_of(f);
    DecodedTextureImage d;
    std::string error;
    ASSERT_TRUE(texture_image_decode(bytes.data(), bytes.size(), k64, d, error)) << error;
    EXPECT_EQ(d.pixels, im->pixels);
}

TEST(DuckTextureDump, TwoStoredBlocksAndToolsAgree) {
    TempDir dir;
    const auto im = image(128, 128);  // 65,664 raw bytes
    const fs::path target = dir / "big.png";
    ASSERT_EQ(duck_pack::write_dump({target, im}), "");
    const std::string f = read_file(target);
    EXPECT_EQ(f.size(), 8 + 25 + 12 + (2 + 5 * 2 + 65664 + 4) + 12u);
    EXPECT_EQ(static_cast<unsigned char>(f[41 + 2]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(f[41 + 2 + 5 + 65535]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(f[41 + 2 + 5 + 65535 + 1]), 129);
    if (have("pngcheck")) {
        EXPECT_TRUE(run_tool({"pngcheck", "-q", target.string()}));
    }
    const std::vector<uint8_t> bytes = bytes_of(f);
    DecodedTextureImage d;
    std::string error;
    ASSERT_TRUE(texture_image_decode(bytes.data(), bytes.size(), k64, d, error)) << error;
    EXPECT_EQ(d.pixels, im->pixels);
    if (have("convert")) {
        // An outside decoder reads the same pixels: compare one of them.
        const Tamarind::platform::ProcessResult r =
            Tamarind::platform::run_process({"convert", target.string(), "-format", "%[pixel:p{1,0}]", "info:"});
        ASSERT_TRUE(r.succeeded()) << Tamarind::platform::describe(r);
        const std::string out = r.out;
        const uint8_t* px = &im->pixels[4];
        char want[128];
        std::snprintf(want, sizeof want, "srgba(%u,%u,%u,", px[0], px[1], px[2]);
        EXPECT_EQ(out.rfind(want, 0), 0u) << out << " vs " << want;
    }
}

TEST(DuckTextureDump, NeverReplacesAndReportsFailures) {
    TempDir dir;
    write_file(dir / "taken.png", "keep");
    EXPECT_EQ(duck_pack::write_dump({dir / "taken.png", image(2, 2)}), "");
    EXPECT_EQ(read_file(dir / "taken.png"), "keep");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file was made";
    write_file(dir / "file", "x");
    const std::string err = duck_pack::write_dump({dir / "file" / "sub" / "a.png", image(1, 1)});
    EXPECT_EQ(err.rfind("cannot create texture dump directory: ", 0), 0u) << err;
    EXPECT_GT(err.size(), std::string("cannot create texture dump directory: ").size());
    EXPECT_EQ(duck_pack::write_dump({dir / "null.png", nullptr}), "texture dump allocation failed");
}

// Temporary names left by a run that ended while writing (the same jobs in
// the same order draw the same numbers) are neither reused nor removed: the
// job draws the next free number and publishes.
TEST(DuckTextureDump, ATakenTemporaryNameIsLeftAndTheNextOneUsed) {
    TempDir dir;
    const fs::path target = dir / "again.png";
    const uint64_t next = duck_pack::last_dump_number() + 1;
    for (uint64_t n = next; n < next + 3; ++n) write_file(dir / ("again.png.partial-" + std::to_string(n)), "stale");
    EXPECT_EQ(duck_pack::write_dump({target, image(2, 2)}), "");
    const std::string f = read_file(target);
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(f.substr(1, 3), "PNG");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        ++files;
        if (e.path() != target) {
            EXPECT_EQ(read_file(e.path()), "stale") << e.path();
        }
    }
    EXPECT_EQ(files, 4u) << "the three old names stay, no new temporary is left";
    EXPECT_EQ(duck_pack::last_dump_number(), next + 3);
}

// Between writing and publishing, another writer may publish the same dump
// (the job still succeeds and keeps that file) or the temporary file may go
// (the job fails to publish); neither leaves a temporary file behind.
TEST(DuckTextureDump, WhatHappensBetweenWritingAndPublishing) {
    const struct {
        const char* between;
        const char* error;
    } cases[] = {
        {"the target is published by another writer", ""},
        {"the temporary file is taken away", "cannot publish texture dump PNG"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path target = dir / "race.png";
        const bool other_writer = c.error[0] == 0;
        duck_pack::set_dump_publish_hook_for_test([&](const fs::path& tmp) {
            if (other_writer) write_file(target, "theirs");
            else fs::rename(tmp, dir / "moved");
        });
        const std::string err = duck_pack::write_dump({target, image(2, 2)});
        duck_pack::set_dump_publish_hook_for_test(nullptr);
        EXPECT_EQ(err, c.error) << c.between;
        if (other_writer) EXPECT_EQ(read_file(target), "theirs") << "never replaced";
        else EXPECT_FALSE(fs::exists(target)) << c.between;
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << c.between << ": " << e.path();
    }
}

// An image whose pixels are fewer than its size says is never read past
// them: the job fails as a write and leaves nothing behind.
TEST(DuckTextureDump, AnImageShorterThanItsSizeIsNotWritten) {
    TempDir dir;
    auto im = std::make_shared<duck_pack::Image>();
    im->width = 4;
    im->height = 4;
    im->pixels.assign(4 * 4 * 4 - 1, 0x55);
    EXPECT_EQ(duck_pack::write_dump({dir / "short.png", im}), "cannot write texture dump PNG");
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no dump and no temporary file";
}

}  // namespace
