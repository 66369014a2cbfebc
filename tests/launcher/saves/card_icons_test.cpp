// The game's icon files: the save icon found on a card image, pictures fitted
// into squares, and the ICO and PNG files, checked byte by byte and read back
// by pngcheck, ImageMagick and Pillow.
#include "launcher/saves/card_icons.h"

#include "tests/launcher/card_image_fixture.h"
#include "support/allocation_refusal.h"
#include "support/temp_dir.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Tamarind::test::TempDir;
using Tamarind::test::blank_card;
using Tamarind::test::Bytes;
using Tamarind::test::put_save;

Bytes read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}
void write_all(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// A 16 x 16 picture of distinct opaque colours, with one transparent pixel.
Bytes pattern16() {
    Bytes p(16 * 16 * 4);
    for (int i = 0; i < 256; ++i) {
        p[4 * i] = static_cast<uint8_t>(i);
        p[4 * i + 1] = static_cast<uint8_t>(255 - i);
        p[4 * i + 2] = static_cast<uint8_t>(i * 7);
        p[4 * i + 3] = 255;
    }
    p[4 * 17 + 3] = 0;
    return p;
}

TEST(CardIcons, TheGamesSaveIconIsFoundAndDecoded) {
    TempDir dir;
    Bytes card = blank_card();
    put_save(card, 2, "BAOTHER-0001XX", 0x11);
    put_save(card, 3, "BASLUS-99999RUCKUS", 0x10);  // no icon to show
    put_save(card, 5, "baslus-99999ruckus", 0x12);  // lower case
    const auto path = dir.path() / "card.mcd";
    write_all(path, card);
    const char* codes[] = {"XXXXXXXXXXXXXXXX0", "slus-99999"};  // the first is too long to count
    uint8_t icon[1024];
    int block = -1;
    ASSERT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 2, icon, &block), 1);
    EXPECT_EQ(block, 5);
    const uint8_t want[4][4] = {{255, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}};
    for (int p = 0; p < 4; ++p) EXPECT_EQ(0, std::memcmp(icon + 4 * p, want[p], 4)) << "pixel " << p;

    // The same card behind a 64-byte header reads alike; one byte more is no card.
    Bytes headed(64 + card.size(), 0xEE);
    std::copy(card.begin(), card.end(), headed.begin() + 64);
    write_all(path, headed);
    EXPECT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 2, icon, nullptr), 1);
    card.push_back(0);
    write_all(path, card);
    EXPECT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 2, icon, &block), 0);

    // Without the dash, padded with a space, the code still matches.
    Bytes plain = blank_card();
    put_save(plain, 1, "BASLUS99999 RUCKUS", 0x13);
    write_all(path, plain);
    EXPECT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 2, icon, &block), 1);
    EXPECT_EQ(block, 1);

    // Only a save without an icon: nothing.
    Bytes only = blank_card();
    put_save(only, 1, "BASLUS-99999RUCKUS", 0x10);
    write_all(path, only);
    EXPECT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 2, icon, &block), 0);
    EXPECT_EQ(launcher_icon_from_memcard(nullptr, codes, 2, icon, &block), 0);
    EXPECT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 0, icon, &block), 0);
}

// Only a directory frame that opens a save (state 0x51, bytes 1..3 zero) and
// names it in full (no NUL in its first 12 bytes, a code of some letters or
// digits) is looked at; the game's save behind any other frame gives nothing.
TEST(CardIcons, OnlyFramesOpeningANamedSaveAreRead) {
    TempDir dir;
    const auto path = dir.path() / "card.mcd";
    const char* codes[] = {"SLUS-99999", "--"};
    struct Case {
        const char* what;
        int frame_byte;  // offset in the directory frame, -1 none
        uint8_t value;
        const char* name;
        int found;
    } cases[] = {
        {"a plain save", -1, 0, "BASLUS-99999RUCKUS", 1},
        {"a middle block", 0, 0x52, "BASLUS-99999RUCKUS", 0},
        {"a deleted save", 0, 0xA1, "BASLUS-99999RUCKUS", 0},
        {"byte 1 set", 1, 1, "BASLUS-99999RUCKUS", 0},
        {"byte 3 set", 3, 0x80, "BASLUS-99999RUCKUS", 0},
        {"a NUL in the region", 10 + 1, 0, "BASLUS-99999RUCKUS", 0},
        {"a code of dashes only", -1, 0, "BA----------RUCKUS", 0},
    };
    for (const Case& c : cases) {
        Bytes card = blank_card();
        put_save(card, 4, c.name, 0x11);
        if (c.frame_byte >= 0) card[128 * 4 + c.frame_byte] = c.value;
        write_all(path, card);
        uint8_t icon[1024];
        int block = -1;
        EXPECT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 2, icon, &block), c.found) << c.what;
        EXPECT_EQ(block, c.found ? 4 : -1) << c.what;
    }
    // Behind the 3,904-byte header of the other card tools' form it reads alike.
    Bytes card = blank_card();
    put_save(card, 15, "BASLUS-99999RUCKUS", 0x13);
    Bytes headed(3904 + card.size(), 0x51);
    std::copy(card.begin(), card.end(), headed.begin() + 3904);
    write_all(path, headed);
    uint8_t icon[1024];
    int block = -1;
    EXPECT_EQ(launcher_icon_from_memcard(path.string().c_str(), codes, 2, icon, &block), 1);
    EXPECT_EQ(block, 15);
}

TEST(CardIcons, SquaresFitAndCentreThePicture) {
    // 32 x 16 into 16: a 16 x 8 picture on rows 4..11.
    Bytes wide(32 * 16 * 4, 0);
    for (size_t i = 0; i < wide.size(); i += 4) wide[i] = 200, wide[i + 3] = 255;
    Bytes out(16 * 16 * 4, 0xAB);
    launcher_icon_square(wide.data(), 32, 16, 16, 0, out.data());
    for (int y = 0; y < 16; ++y) {
        const uint8_t* px = out.data() + (y * 16 + 5) * 4;
        if (y >= 4 && y <= 11) {
            EXPECT_EQ(px[0], 200) << "row " << y;
        } else {
            EXPECT_EQ(px[3], 0) << "row " << y;
        }
    }
    // Colours are weighted by alpha: a transparent neighbour does not darken.
    Bytes two = {10, 20, 30, 255, 250, 250, 250, 0};
    Bytes one(4);
    launcher_icon_square(two.data(), 2, 1, 1, 0, one.data());
    EXPECT_EQ(one, (Bytes{10, 20, 30, 128}));
    // A missing source leaves the square transparent.
    launcher_icon_square(nullptr, 4, 4, 16, 0, out.data());
    EXPECT_EQ(out, Bytes(out.size(), 0));
}

TEST(CardIcons, IconFileHoldsFourSizesOfTheSource) {
    TempDir dir;
    const Bytes src = pattern16();
    const auto path = dir.path() / "launcher-icon.ico";
    ASSERT_EQ(launcher_icon_write_ico(path.string().c_str(), src.data(), 16, 16, 1), 1);
    const Bytes ico = read_all(path);
    ASSERT_EQ(ico.size(), 285478u);
    EXPECT_EQ(le32(ico, 0), 0x00010000u);
    EXPECT_EQ(ico[4], 4);
    const int sides[4] = {16, 32, 48, 256};
    const uint32_t sizes[4] = {1128, 4264, 9640, 270376};
    uint32_t offset = 70;
    for (int i = 0; i < 4; ++i) {
        const size_t e = 6 + 16 * i;
        EXPECT_EQ(ico[e], sides[i] == 256 ? 0 : sides[i]);
        EXPECT_EQ(le32(ico, e + 8), sizes[i]);
        EXPECT_EQ(le32(ico, e + 12), offset);
        const int s = sides[i], k = s / 16;
        EXPECT_EQ(le32(ico, offset + 8), uint32_t(2 * s)) << "height counts the mask";
        // Pixel (x, y) of the image is source pixel (x / k, y / k), B G R A,
        // bottom row first; its mask bit is set only where alpha is 0.
        const size_t mask_row = ((s + 31) / 32) * 4;
        for (int y = 0; y < s; y += k / 2 + 1) {
            for (int x = 0; x < s; x += k / 2 + 1) {
                const uint8_t* want = src.data() + ((y / k) * 16 + x / k) * 4;
                const uint8_t* got = ico.data() + offset + 40 + ((s - 1 - y) * s + x) * 4;
                ASSERT_EQ(got[0], want[2]);
                ASSERT_EQ(got[1], want[1]);
                ASSERT_EQ(got[2], want[0]);
                ASSERT_EQ(got[3], want[3]);
                const uint8_t bits = ico[offset + 40 + s * s * 4 + (s - 1 - y) * mask_row + x / 8];
                ASSERT_EQ(((bits >> (7 - x % 8)) & 1) != 0, want[3] == 0) << s << " " << x << "," << y;
            }
        }
        offset += sizes[i];
    }
    if (Tamarind::test::have_tool("identify")) {
        EXPECT_TRUE(Tamarind::test::run_tool({"identify", path.string()}));
    }
}

TEST(CardIcons, PngIsStoredDeflateThatToolsRead) {
    TempDir dir;
    const Bytes src = pattern16();
    const auto path = dir.path() / "launcher-icon.png";
    ASSERT_EQ(launcher_icon_write_png(path.string().c_str(), src.data(), 16, 16, 256, 1), 1);
    const Bytes png = read_all(path);
    ASSERT_EQ(png.size(), 262488u) << "262,400 bytes of scanlines in five stored blocks";
    EXPECT_EQ(png[41], 0x78) << "zlib header after the IDAT type";
    EXPECT_EQ(png[42], 0x01);
    EXPECT_EQ(png[43], 0) << "a first stored block that is not the last";

    // The side 1,025 is refused and the old file stays.
    EXPECT_EQ(launcher_icon_write_png(path.string().c_str(), src.data(), 16, 16, 1025, 1), 0);
    EXPECT_EQ(read_all(path), png);

    if (Tamarind::test::have_tool("pngcheck")) {
        EXPECT_TRUE(Tamarind::test::run_tool({"pngcheck", "-q", path.string()}));
    }
    // The decoded pixels equal the nearest-pixel square, read by two other readers.
    Bytes want(256 * 256 * 4);
    launcher_icon_square(src.data(), 16, 16, 256, 1, want.data());
    const auto want_path = dir.path() / "want.rgba";
    write_all(want_path, want);
    if (Tamarind::test::have_tool("convert")) {
        const auto raw = dir.path() / "magick.rgba";
        ASSERT_TRUE(Tamarind::test::run_tool({"convert", path.string(), "-depth", "8", "rgba:" + raw.string()}));
        EXPECT_EQ(read_all(raw), want);
    }
    // Pillow comes with the system's own interpreter.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (Tamarind::test::have_tool(python)) {
        const char* script =
            "import sys\nfrom PIL import Image\n"
            "png = Image.open(sys.argv[1]); png.load()\n"
            "ico = Image.open(sys.argv[3]); ico.size = (256, 256); ico.load()\n"
            "want = open(sys.argv[2], 'rb').read()\n"
            "sys.exit(0 if png.mode == 'RGBA' and png.tobytes() == want and "
            "ico.convert('RGBA').tobytes() == want else 1)\n";
        const auto ico = dir.path() / "launcher-icon.ico";
        ASSERT_EQ(launcher_icon_write_ico(ico.string().c_str(), src.data(), 16, 16, 1), 1);
        EXPECT_TRUE(Tamarind::test::run_tool({python, "-c", script, path.string(), want_path.string(), ico.string()}));
    }
}

// The largest PNG (side 1,024) is built holding its scanlines at most twice
// beside the fitted picture, about 12.6 MB, never a copy more.
TEST(CardIcons, TheLargestPngNeedsTheScanlinesTwiceAndThePictureAtMost) {
    TempDir dir;
    const Bytes src = pattern16();
    const auto path = dir.path() / "launcher-icon.png";
    const size_t side = 1024, scanlines = side * (4 * side + 1), picture = side * side * 4;
    Tamarind::test::reset_allocated_peak();
    const size_t before = Tamarind::test::allocated_peak();  // what was held at the reset
    ASSERT_EQ(launcher_icon_write_png(path.string().c_str(), src.data(), 16, 16, static_cast<int>(side), 1), 1);
    EXPECT_LE(Tamarind::test::allocated_peak() - before, 2 * scanlines + picture + 65536);
    const size_t blocks = (scanlines + 65534) / 65535;
    EXPECT_EQ(std::filesystem::file_size(path), scanlines + 5 * blocks + 63);
}

TEST(CardIcons, TransparentPicturesStayTransparent) {
    TempDir dir;
    const Bytes clear(8 * 8 * 4, 0);
    const auto ico_path = dir.path() / "i.ico";
    const auto png_path = dir.path() / "i.png";
    ASSERT_EQ(launcher_icon_write_ico(ico_path.string().c_str(), clear.data(), 8, 8, 0), 1);
    ASSERT_EQ(launcher_icon_write_png(png_path.string().c_str(), clear.data(), 8, 8, 16, 0), 1);
    const Bytes ico = read_all(ico_path);
    // The 16-pixel image's mask: 16 rows of 4 bytes, the 16 pixel bits all set.
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(ico[70 + 40 + 1024 + row * 4], 0xFF);
        EXPECT_EQ(ico[70 + 40 + 1024 + row * 4 + 1], 0xFF);
    }
    const Bytes png = read_all(png_path);
    // Stored block after the zlib header: filter byte and 64 zero bytes a row.
    const size_t data = 8 + 25 + 8 + 2 + 5;
    for (size_t i = 0; i < 16 * 65; ++i) ASSERT_EQ(png[data + i], 0) << i;
    EXPECT_EQ(icon_save("", png.data(), png.size()), 0);
    EXPECT_EQ(icon_save(std::string(1100, 'a').c_str(), png.data(), png.size()), 0);
}

// A saved icon replaces the old one through a fresh temporary name: a file
// or link left at "<icon>.part" is neither written through nor moved over the
// icon, and no temporary stays behind.
TEST(CardIcons, SavingAnIconNeverWritesThroughAStrayPartFile) {
    TempDir dir;
    const auto icon = dir.path() / "card.png";
    const auto victim = dir.path() / "victim.txt";
    const auto part = dir.path() / "card.png.part";
    write_all(icon, Bytes{'o', 'l', 'd'});
    write_all(victim, Bytes{'k', 'e', 'e', 'p'});
    std::filesystem::create_symlink(victim, part);
    const Bytes fresh = {'n', 'e', 'w', '!'};
    ASSERT_EQ(icon_save(icon.string().c_str(), fresh.data(), fresh.size()), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(icon));
    EXPECT_EQ(read_all(icon), fresh);
    EXPECT_EQ(read_all(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(std::filesystem::is_symlink(part));
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 3u) << "a temporary was left behind";
}

}  // namespace
