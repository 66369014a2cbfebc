#include "mods/mod_fixture.h"
#include "mods/mod_media.h"
#include "mods/mod_packages.h"
#include "support/cd_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace TamarindV4;
using namespace Tamarind::mod_test;
using Tamarind::test::TempDir;
using Media = std::shared_ptr<const std::vector<uint8_t>>;

std::vector<uint8_t> file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string sha(const std::vector<uint8_t>& b) { return fingerprint_bytes(b.data(), b.size()); }

TEST(ModMedia, DiscDonorsInTheirCanonicalLayouts) {
    TempDir dir;
    const std::vector<uint8_t> iso = small_iso("hello from the donor");
    write(dir / "cooked.iso", iso);
    const auto cue = Tamarind::test::frame_iso_as_mode2(iso, dir / "raw.bin", dir / "raw.cue");
    std::vector<uint8_t> mode2;
    const std::vector<uint8_t> raw = file_bytes(dir / "raw.bin");
    for (size_t at = 0; at < raw.size(); at += 2352) mode2.insert(mode2.end(), raw.begin() + at + 16, raw.begin() + at + 2352);

    Media out;
    std::string error;
    ASSERT_TRUE(load_mod_media(cue, "psx-mode2", mode2.size(), sha(mode2), out, &error)) << error;
    EXPECT_EQ(*out, mode2);
    ASSERT_TRUE(load_mod_media(cue, "psx-disc", iso.size(), sha(iso), out, &error)) << error;
    EXPECT_EQ(*out, iso);
    ASSERT_TRUE(load_mod_media(dir / "cooked.iso", "psx-disc", iso.size(), sha(iso), out, &error)) << error;

    struct Case {
        std::filesystem::path path;
        const char* format;
        uint64_t size;
        std::string digest;
        const char* message;
    };
    std::vector<uint8_t> small = iso;
    small[16 * 2048 + 80] = 20;  // volume space below the track
    small[16 * 2048 + 87] = 20;
    write(dir / "small.iso", small);
    const Case cases[] = {
        {dir / "cooked.iso", "psx-mode2", mode2.size(), sha(mode2),
         "donor requires raw Mode-2 sectors (BIN/CUE or raw ISO); cooked ISO loses XA media"},
        {cue, "psx-mode2", mode2.size() - 2336, sha(mode2), "Mode-2 donor data-track size does not match"},
        {cue, "psx-mode2", mode2.size(), std::string(64, 'A'), "invalid donor size or SHA-256"},
        {cue, "psx-mode2", 1051200001, sha(mode2), "invalid donor size or SHA-256"},
        {cue, "psx-mode2", mode2.size(), std::string(64, 'a'), "donor SHA-256 does not match"},
        {dir / "small.iso", "psx-disc", small.size(), sha(small), "donor data-track size does not match"},
        {dir / "missing.cue", "psx-disc", 2048 * 21, sha(iso), "cannot open donor disc"},
        {cue, "tape", 10, sha(iso), "unsupported donor media format"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(load_mod_media(c.path, c.format, c.size, c.digest, out, &error)) << c.message;
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(out);
    }

    // Files inside the Mode 2 donor.
    ModMode2Disc disc{mode2.data(), mode2.size()};
    uint32_t lba = 0, size = 0;
    ASSERT_TRUE(disc.find("hello.txt", lba, size));
    EXPECT_EQ(lba, 19u);
    EXPECT_EQ(size, 20u);
    EXPECT_TRUE(disc.find("//HELLO.TXT", lba, size));
    EXPECT_FALSE(disc.find("SUB/../HELLO.TXT", lba, size));
    EXPECT_FALSE(disc.find("HELLO.TXT;1", lba, size));
    EXPECT_FALSE(disc.find("SUB", lba, size));  // a folder, not a file
    EXPECT_FALSE(disc.find("", lba, size));
    std::vector<uint8_t> text;
    ASSERT_TRUE(disc.read("HELLO.TXT", text));
    EXPECT_EQ(std::string(text.begin(), text.end()), "hello from the donor");
}

TEST(ModMedia, CartridgeByteOrders) {
    TempDir dir;
    std::vector<uint8_t> big(128);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    big[0] = 0x80, big[1] = 0x37, big[2] = 0x12, big[3] = 0x40;
    std::vector<uint8_t> swapped = big, little = big;
    for (size_t i = 0; i < big.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    for (size_t i = 0; i < big.size(); i += 4) {
        std::swap(little[i], little[i + 3]);
        std::swap(little[i + 1], little[i + 2]);
    }
    write(dir / "big.z64", big);
    write(dir / "swapped.v64", swapped);
    write(dir / "little.n64", little);
    Media out;
    std::string error;
    for (const char* name : {"big.z64", "swapped.v64", "little.n64"}) {
        ASSERT_TRUE(load_mod_media(dir / name, "n64-rom", big.size(), sha(big), out, &error)) << name << error;
        EXPECT_EQ(*out, big);
    }
    EXPECT_FALSE(load_mod_media(dir / "little.n64", "n64-rom", big.size(), sha(little), out, &error));
    EXPECT_EQ(error, "donor SHA-256 does not match");
    std::vector<uint8_t> odd = big;
    odd[0] = 1;
    write(dir / "odd.rom", odd);
    EXPECT_FALSE(load_mod_media(dir / "odd.rom", "n64-rom", odd.size(), sha(odd), out, &error));
    EXPECT_EQ(error, "unrecognized N64 ROM byte order");
    write(dir / "short.rom", std::vector<uint8_t>(big.begin(), big.begin() + 62));
    EXPECT_FALSE(load_mod_media(dir / "short.rom", "n64-rom", 62, sha(big), out, &error));
    EXPECT_EQ(error, "invalid N64 ROM size");
    EXPECT_FALSE(load_mod_media(dir / "big.z64", "file", 127, sha(big), out, &error));
    EXPECT_EQ(error, "donor file size does not match");
    ASSERT_TRUE(load_mod_media(dir / "little.n64", "file", little.size(), sha(little), out, &error)) << error;
    EXPECT_EQ(*out, little);
}

}  // namespace
