// The native texture pack: folder layouts and names, upload tracking,
// matching, the decode cache and the tracking blob.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "support/hd_texture_pack_support.h"
#include "support/tools.h"
#include "runtime/gpu/textures/hd_pack_native.h"
#include "runtime/gpu/textures/hd_pack_native_internal.h"
#include "runtime/gpu/textures/hdpack_image.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using Tamarind::hdtest::key_name;
using Tamarind::hdtest::write_png;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

struct PackPtr {
    HdTexturePack* p = nullptr;
    ~PackPtr() { hd_texture_pack_destroy(p); }
};

std::string open_error(const fs::path& root) {
    HdTexturePack* pack = reinterpret_cast<HdTexturePack*>(1);
    char err[256] = "stale";
    EXPECT_EQ(hd_texture_pack_create(root.string().c_str(), &pack, err, sizeof err), 0);
    EXPECT_EQ(pack, nullptr);
    return err;
}

HdTexturePack* open_ok(const fs::path& root) {
    HdTexturePack* pack = nullptr;
    char err[256] = {0};
    EXPECT_EQ(hd_texture_pack_create(root.string().c_str(), &pack, err, sizeof err), 1) << err;
    return pack;
}

std::vector<uint16_t> vram_of(uint16_t fill = 0) { return std::vector<uint16_t>(HD_TEXTURE_VRAM_WORDS, fill); }

}  // namespace

TEST(HdPackNativeNames, FileNameGrammar) {
    struct Case {
        const char* name;
        bool ok;
        uint32_t t, c;
    } cases[] = {
        {"1A2B3C4D-00ff00ff.png", true, 0x1A2B3C4D, 0x00FF00FF},
        {"7-Index.PNG", true, 7, 0xFFFFFFFF},
        {"3-4.Png", true, 3, 4},
        {"00000000-0.png", true, 0, 0},
        {"1234.png", false, 0, 0},
        {"12-34-56.png", false, 0, 0},
        {"0x12-34.png", false, 0, 0},
        {"123456789-1.png", false, 0, 0},
        {"12-.png", false, 0, 0},
        {"-12.png", false, 0, 0},
        {"12-34.jpg", false, 0, 0},
        {"1-2.png.bak", false, 0, 0},
        {"g-1.png", false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t t = 0, k = 0;
        EXPECT_EQ(hdpack::parse_png_filename(c.name, &t, &k), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(t, c.t) << c.name;
            EXPECT_EQ(k, c.c) << c.name;
        }
    }
}

TEST(HdPackNativeNames, HashesIniLines) {
    const auto names = hdpack::parse_hashes_ini_text(
        "[section]\n# comment\n  1a-2B =  sprite.png  \r\n;3-4=semicolon\n5-index=font\n6-7=\n8-9=a=b\n"
        "8-9=later\nno equals\n");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names.at(hdpack::make_key(0x1A, 0x2B)), "sprite.png");
    EXPECT_EQ(names.at(hdpack::make_key(5, 0xFFFFFFFF)), "font");
    EXPECT_EQ(names.at(hdpack::make_key(8, 9)), "later");
}

TEST(HdPackNative, FlatLayoutWithParentNamesAndAliasedKeys) {
    TempDir dir;
    const fs::path root = dir / "pack";
    fs::create_directories(root / "x-texture-replacements");
    write_png(root / "00ab-1.png", 2, 2);
    write_png(root / "AB-0001.png", 2, 2);
    write_png(root / "0AB-01.png", 2, 2);  // a third file for the key counts once
    write_png(root / "2-index.png", 2, 2);
    write_png(root / "a.png", 2, 2);
    write_file(dir / "Hashes.ini", "2-index = shared font\nAB-1=first\nC-D=missing\n");
    PackPtr pack{open_ok(root)};
    ASSERT_TRUE(pack.p);
    HdTexturePackInfo info{};
    hd_texture_pack_get_info(pack.p, &info);
    EXPECT_EQ(std::string(info.root), root.string());
    EXPECT_EQ(std::string(info.replacement_dir), root.string());
    EXPECT_EQ(info.numeric_pngs, 4u);
    EXPECT_EQ(info.ambiguous_keys, 1u);
    EXPECT_EQ(info.usable_keys, 1u);
    EXPECT_EQ(info.hashes_ini_keys, 3u);

    HdTextureEntryInfo e{};
    EXPECT_EQ(hd_texture_pack_lookup(pack.p, 0xAB, 1, &e), 2);
    EXPECT_EQ(e.path, nullptr);
    ASSERT_EQ(hd_texture_pack_lookup(pack.p, 2, 0xFFFFFFFF, &e), 1);
    EXPECT_STREQ(e.name, "shared font");
    EXPECT_EQ(hd_texture_pack_lookup(pack.p, 3, 3, &e), 0);
    EXPECT_EQ(hd_texture_pack_lookup(nullptr, 3, 3, &e), -1);
    EXPECT_EQ(hd_texture_pack_has_texture(pack.p, 0xAB), 1);
    EXPECT_EQ(hd_texture_pack_has_texture(pack.p, 0xAC), 0);

    // The identity covers each key once, as 32-bit FNV-1a over the sorted
    // keys' little-endian bytes.
    const std::string expected = Tamarind::hdtest::python(
        "import struct\nh=0x811C9DC5\nfor k in sorted([(0xAB<<32)|1,(2<<32)|0xFFFFFFFF]):\n"
        "  for b in struct.pack('<Q',k):\n    h=((h^b)*16777619)&0xFFFFFFFF\nprint(h or 1)\n");
    EXPECT_EQ(std::to_string(hd_texture_pack_identity(pack.p)), expected);
}

// Names only label entries: a Hashes.ini past any sensible size is not read
// into memory and gives no names, the pack still opens.
// A flat pack with no Hashes.ini of its own nor beside it opens with no names;
// the error buffer a caller hands in comes back empty.
TEST(HdPackNative, AFlatPackWithNoNamesAnywhereOpensAndEmptiesTheErrorText) {
    TempDir dir;
    const fs::path root = dir / "pack";
    fs::create_directories(root);
    write_png(root / "1-2.png", 2, 2);
    HdTexturePack* pack = nullptr;
    char err[32] = "stale";
    ASSERT_EQ(hd_texture_pack_create(root.string().c_str(), &pack, err, sizeof err), 1);
    PackPtr owner{pack};
    EXPECT_STREQ(err, "");
    HdTexturePackInfo info{};
    hd_texture_pack_get_info(pack, &info);
    EXPECT_EQ(info.hashes_ini_keys, 0u);
    HdTextureEntryInfo e{};
    ASSERT_EQ(hd_texture_pack_lookup(pack, 1, 2, &e), 1);
    EXPECT_STREQ(e.name, "");
    EXPECT_EQ(std::string(e.path), (root / "1-2.png").string());
}

// The identity is never 0: a key set whose digest is 0 gets 1.
TEST(HdPackNative, AnIdentityDigestOfZeroBecomesOne) {
    TempDir dir;
    write_png(dir / "674dec69-866e215f.png", 2, 2);  // FNV-1a of its key's bytes is 0
    PackPtr pack{open_ok(dir.path())};
    ASSERT_TRUE(pack.p);
    EXPECT_EQ(hd_texture_pack_identity(pack.p), 1u);
}

TEST(HdPackNative, AnOversizedHashesIniGivesNoNames) {
    TempDir dir;
    const fs::path root = dir / "nested";
    fs::create_directories(root / "Ruckus-Texture-Replacements");
    write_png(root / "Ruckus-Texture-Replacements" / "1-2.png", 4, 4);
    for (const uint64_t size : {uint64_t{1} << 20, (uint64_t{16} << 20) + 1}) {
        SCOPED_TRACE(size);
        write_file(root / "Hashes.ini", "1-2=hero\n");
        fs::resize_file(root / "Hashes.ini", size);  // the rest reads as NUL bytes
        PackPtr pack{open_ok(root)};
        HdTexturePackInfo info{};
        hd_texture_pack_get_info(pack.p, &info);
        EXPECT_EQ(info.hashes_ini_keys, size <= (uint64_t{16} << 20) ? 1u : 0u);
    }
}

TEST(HdPackNative, NestedLayout) {
    TempDir dir;
    const fs::path root = dir / "nested";
    fs::create_directories(root / "Ruckus-Texture-Replacements" / "deeper");
    write_file(root / "Hashes.ini", "1-2=hero\n");
    write_png(root / "Ruckus-Texture-Replacements" / "1-2.png", 4, 4);
    write_png(root / "Ruckus-Texture-Replacements" / "deeper" / "3-4.png", 4, 4);
    write_file(root / "plain-texture-replacements", "a file is no folder");
    PackPtr pack{open_ok(root)};
    HdTextureEntryInfo e{};
    ASSERT_EQ(hd_texture_pack_lookup(pack.p, 1, 2, &e), 1);
    EXPECT_STREQ(e.name, "hero");
    EXPECT_EQ(hd_texture_pack_lookup(pack.p, 3, 4, &e), 0);

    fs::create_directories(root / "b-texture-replacements");
    EXPECT_EQ(open_error(root), "pack root must contain exactly one *-texture-replacements directory");
}

TEST(HdPackNative, CreationFailures) {
    TempDir dir;
    HdTexturePack* pack = nullptr;
    char err[256];
    EXPECT_EQ(hd_texture_pack_create(dir.path().string().c_str(), nullptr, err, sizeof err), 0);
    EXPECT_STREQ(err, "out_pack is null");

    unsetenv("TAMARIND_HD_TEXTURE_ROOT");
    EXPECT_EQ(hd_texture_pack_create("", &pack, err, sizeof err), 0);
    EXPECT_STREQ(err, "HD asset root is unset (TAMARIND_HD_TEXTURE_ROOT)");
    setenv("TAMARIND_HD_TEXTURE_ROOT", (dir / "missing").string().c_str(), 1);
    EXPECT_EQ(hd_texture_pack_create(nullptr, &pack, err, sizeof err), 0);
    EXPECT_STREQ(err, "HD asset root is not a directory");
    unsetenv("TAMARIND_HD_TEXTURE_ROOT");

    fs::create_directories(dir / "empty");
    EXPECT_EQ(open_error(dir / "empty"), "no numeric PNGs or Hashes.ini + replacement directory found");
    fs::create_directories(dir / "none");
    write_file(dir / "none" / "Hashes.ini", "");
    EXPECT_EQ(open_error(dir / "none"), "pack root must contain exactly one *-texture-replacements directory");
    fs::create_directories(dir / "none" / "-texture-replacements");
    write_file(dir / "none" / "-texture-replacements" / "readme.txt", "");
    EXPECT_EQ(open_error(dir / "none"), "replacement directory has no numeric PNGs");

    // The message is cut to the buffer.
    char small[6];
    EXPECT_EQ(hd_texture_pack_create((dir / "missing").string().c_str(), &pack, small, sizeof small), 0);
    EXPECT_STREQ(small, "HD as");
}

TEST(HdPackNative, LinksLeavingThePackAreSkipped) {
    TempDir dir;
    const fs::path root = dir / "pack";
    fs::create_directories(root / "sub");
    write_png(dir / "1-1.png", 2, 2);
    write_png(root / "sub" / "real.png", 2, 2);
    write_png(root / "5-5.png", 2, 2);
    fs::create_symlink(dir / "1-1.png", root / "1-1.png");            // leaves the pack
    fs::create_symlink(root / "sub" / "real.png", root / "2-2.png");  // stays inside
    PackPtr pack{open_ok(root)};
    EXPECT_EQ(hd_texture_pack_has_texture(pack.p, 1), 0);
    EXPECT_EQ(hd_texture_pack_has_texture(pack.p, 2), 1);
    EXPECT_EQ(hd_texture_pack_has_texture(pack.p, 5), 1);

    // A Hashes.ini that leads out of the pack is absent: a nested pack whose
    // only names file is such a link does not open, and a flat pack reads
    // the names beside it instead.
    const fs::path nested = dir / "nested";
    fs::create_directories(nested / "a-texture-replacements");
    write_png(nested / "a-texture-replacements" / "1-2.png", 2, 2);
    write_file(dir / "names.ini", "5-5=outside\n");
    fs::create_symlink(dir / "names.ini", nested / "Hashes.ini");
    EXPECT_EQ(open_error(nested), "no numeric PNGs or Hashes.ini + replacement directory found");
    fs::create_symlink(dir / "names.ini", root / "Hashes.ini");
    write_file(dir / "Hashes.ini", "5-5=beside\n");
    PackPtr flat{open_ok(root)};
    HdTextureEntryInfo e{};
    ASSERT_EQ(hd_texture_pack_lookup(flat.p, 5, 5, &e), 1);
    EXPECT_STREQ(e.name, "beside");
}

TEST(HdTracking, Crc32MatchesZlib) {
    const std::vector<uint16_t> words = {0x1234, 0xABCD, 0x0001, 0xFFFF};
    const std::string expected = Tamarind::hdtest::python(
        "import zlib\nprint(zlib.crc32(bytes([0x34,0x12,0xCD,0xAB,0x01,0x00,0xFF,0xFF])))\n");
    EXPECT_EQ(std::to_string(hd_texture_crc32_words_le(words.data(), words.size())), expected);
    EXPECT_EQ(hd_texture_crc32_words_le(nullptr, 3), 0u);
    EXPECT_EQ(hd_texture_crc32_words_le(words.data(), 0), 0u);
}

class HdTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "p");
        write_png(dir / "p" / "1-1.png", 1, 1);
        pack = open_ok(dir / "p");
        ASSERT_TRUE(pack);
    }
    void TearDown() override { hd_texture_pack_destroy(pack); }
    int track(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint16_t fill = 7) {
        std::vector<uint16_t> px(static_cast<size_t>(w) * h, fill);
        return hd_texture_pack_track_upload(pack, x, y, w, h, px.data(), px.size(), nullptr);
    }
    const hdpack::Upload& last() const { return pack->uploads.back(); }
    TempDir dir;
    HdTexturePack* pack = nullptr;
};

TEST_F(HdTrackingTest, WrappedUploadFragmentsAndRefusals) {
    ASSERT_EQ(track(1000, 10, 48, 4), 1);
    const auto& u = last();
    ASSERT_EQ(u.fragments.size(), 2u);
    EXPECT_EQ(u.fragments[0].x, 1000u);
    EXPECT_EQ(u.fragments[0].w, 24u);
    EXPECT_EQ(u.fragments[0].src_x, 0u);
    EXPECT_EQ(u.fragments[1].x, 0u);
    EXPECT_EQ(u.fragments[1].w, 24u);
    EXPECT_EQ(u.fragments[1].src_x, 24u);
    EXPECT_EQ(u.bounds.x, 0u);
    EXPECT_EQ(u.bounds.w, 1024u);

    ASSERT_EQ(track(1030, 520, 2, 2), 1);  // same as (6, 8)
    EXPECT_EQ(last().fragments[0].x, 6u);
    EXPECT_EQ(last().fragments[0].y, 8u);

    const size_t before = hd_texture_pack_tracking_upload_count(pack);
    EXPECT_EQ(track(0, 0, 0, 1), 0);
    EXPECT_EQ(track(0, 0, 1025, 1), 0);
    EXPECT_EQ(track(0, 0, 1, 0), 0);
    EXPECT_EQ(track(0, 0, 1, 513), 0);
    std::vector<uint16_t> px(3, 0);
    uint32_t hash = 99;
    // Too few pixels: refused before anything is invalidated.
    EXPECT_EQ(hd_texture_pack_track_upload(pack, 1000, 10, 2, 2, px.data(), px.size(), &hash), 0);
    EXPECT_EQ(hash, 0u);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(pack), before);
    const auto& wrapped = pack->uploads.front();  // under the refused rectangle, uncut
    ASSERT_EQ(wrapped.fragments.size(), 2u);
    EXPECT_EQ(wrapped.fragments[0].w, 24u);
    EXPECT_EQ(wrapped.fragments[0].h, 4u);
}

// A VRAM rectangle as the pieces it covers once it wraps, and the index's
// cell numbers.
TEST(HdTracking, PhysicalRectsAndCells) {
    struct Case {
        uint32_t x, y, w, h;
        std::vector<std::array<uint32_t, 4>> rects;
    } cases[] = {
        {10, 20, 4, 4, {{10, 20, 4, 4}}},
        {1030, 520, 2, 2, {{6, 8, 2, 2}}},
        {1020, 0, 8, 2, {{1020, 0, 4, 2}, {0, 0, 4, 2}}},
        {0, 510, 2, 4, {{0, 510, 2, 2}, {0, 0, 2, 2}}},
        {1020, 510, 8, 4, {{1020, 510, 4, 2}, {0, 510, 4, 2}, {1020, 0, 4, 2}, {0, 0, 4, 2}}},
        {0, 0, 0, 4, {}},
        {0, 0, 1025, 4, {}},
        {0, 0, 4, 513, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::array<uint32_t, 4>> got;
        for (const hdpack::Rect& r : hdpack::physical_rects(c.x, c.y, c.w, c.h)) got.push_back({r.x, r.y, r.w, r.h});
        EXPECT_EQ(got, c.rects) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    EXPECT_EQ(hdpack::upload_index_cell(0, 0), 0u);
    EXPECT_EQ(hdpack::upload_index_cell(31, 0), 31u);
    EXPECT_EQ(hdpack::upload_index_cell(0, 1), 32u);
    EXPECT_EQ(hdpack::upload_index_cell(31, 15), 511u);
}

// Uploads and invalidations wrap at VRAM's edges, and their sizes are taken
// as 16-bit values.
TEST_F(HdTrackingTest, WrapsAtBothEdgesAndSizesAreSixteenBits) {
    struct Frag {
        uint32_t x, y, w, h, src_x, src_y;
    };
    const auto fragments = [&] {
        std::vector<Frag> out;
        for (const hdpack::Fragment& f : last().fragments) out.push_back({f.x, f.y, f.w, f.h, f.src_x, f.src_y});
        return out;
    };
    const auto same = [](const std::vector<Frag>& got, const std::vector<Frag>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i) {
            const Frag &a = got[i], &b = want[i];
            if (a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h || a.src_x != b.src_x || a.src_y != b.src_y)
                return false;
        }
        return true;
    };
    ASSERT_EQ(track(1000, 500, 48, 24), 1);
    EXPECT_TRUE(same(fragments(), {{1000, 500, 24, 12, 0, 0},
                                   {0, 500, 24, 12, 24, 0},
                                   {1000, 0, 24, 12, 0, 12},
                                   {0, 0, 24, 12, 24, 12}}));
    hd_texture_pack_reset_tracking(pack);

    const std::vector<uint16_t> px(16, 7);
    ASSERT_EQ(hd_texture_pack_track_upload(pack, 0, 0, 65536 + 4, 65536 + 4, px.data(), px.size(), nullptr), 1)
        << "a size of 65,540 is 4";
    EXPECT_TRUE(same(fragments(), {{0, 0, 4, 4, 0, 0}}));
    hd_texture_pack_invalidate(pack, 0, 0, 65536, 65536);  // a size of 0: nothing
    EXPECT_TRUE(same(fragments(), {{0, 0, 4, 4, 0, 0}}));
    // A rectangle that wraps is cut at VRAM's left edge, though it lies
    // right of every upload before the wrap.
    hd_texture_pack_invalidate(pack, 1022, 0, 4, 4);
    EXPECT_TRUE(same(fragments(), {{2, 0, 2, 4, 2, 0}}));
}

// An invalidation that leaves every upload a fragment keeps the union bounds;
// one that removes an upload recomputes them.
TEST_F(HdTrackingTest, UnionBoundsShrinkOnlyWhenAnUploadGoes) {
    ASSERT_EQ(track(0, 0, 4, 4), 1);
    ASSERT_EQ(track(100, 100, 4, 4), 1);
    hd_texture_pack_invalidate(pack, 102, 100, 2, 4);
    EXPECT_EQ(last().bounds.w, 2u);
    EXPECT_EQ(pack->union_bounds.w, 104u);
    hd_texture_pack_invalidate(pack, 100, 100, 2, 4);
    ASSERT_EQ(hd_texture_pack_tracking_upload_count(pack), 1u);
    EXPECT_EQ(pack->union_bounds.w, 4u);
    EXPECT_EQ(pack->union_bounds.h, 4u);
    // Clearing the index leaves the uploads but no registration anywhere.
    ASSERT_FALSE(last().cells.empty());
    pack->upload_index_clear();
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(pack), 1u);
    EXPECT_TRUE(last().cells.empty());
    EXPECT_TRUE(pack->by_serial.empty());
    for (const auto& cell : pack->cells) EXPECT_TRUE(cell.empty());
}

// Uploads and invalidations in a fixed pseudo-random order, checked against a
// word-by-word map of which upload last wrote each VRAM word and where in its
// block that word came from: every fragment holds exactly the words its upload
// still owns, fragments never overlap, an upload that owns nothing is gone,
// and each upload is listed in the cells under its bounds.
TEST_F(HdTrackingTest, FragmentsAgreeWithAWordByWordModel) {
    struct Owner {
        uint64_t serial = 0;
        uint32_t src_x = 0, src_y = 0;
    };
    std::vector<Owner> vram(1024 * 512);
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int op = 0; op < 300; ++op) {
        const uint32_t x = next(1100), y = next(600), w = 1 + next(op % 3 ? 64 : 600), h = 1 + next(op % 5 ? 48 : 300);
        const uint32_t cw = std::min(w, 1024u), ch = std::min(h, 512u);
        const bool upload = next(3) != 0;
        if (upload) {
            ASSERT_EQ(track(x, y, cw, ch, static_cast<uint16_t>(op)), 1);
        } else {
            hd_texture_pack_invalidate(pack, x, y, cw, ch);
        }
        const uint64_t serial = upload ? last().serial : 0;
        for (uint32_t j = 0; j < ch; ++j)
            for (uint32_t i = 0; i < cw; ++i) vram[((y + j) % 512) * 1024 + (x + i) % 1024] = Owner{serial, i, j};

        std::vector<uint64_t> owned(pack->next_serial, 0);
        for (const Owner& o : vram) ++owned[o.serial];
        for (const hdpack::Upload& u : pack->uploads) {
            uint64_t area = 0;
            for (const hdpack::Fragment& f : u.fragments) {
                area += static_cast<uint64_t>(f.w) * f.h;
                for (uint32_t j = 0; j < f.h; ++j)
                    for (uint32_t i = 0; i < f.w; ++i) {
                        const Owner& o = vram[(f.y + j) * 1024 + f.x + i];
                        ASSERT_TRUE(o.serial == u.serial && o.src_x == f.src_x + i && o.src_y == f.src_y + j)
                            << "op " << op << " upload " << u.serial;
                    }
            }
            ASSERT_EQ(area, owned[u.serial]) << "op " << op << " upload " << u.serial;  // so no overlap either
            ASSERT_GT(area, 0u) << "op " << op;
            const uint32_t cx0 = u.bounds.x / 32, cx1 = (u.bounds.x + u.bounds.w - 1) / 32;
            const uint32_t cy0 = u.bounds.y / 32, cy1 = (u.bounds.y + u.bounds.h - 1) / 32;
            for (uint32_t cy = cy0; cy <= cy1; ++cy)
                for (uint32_t cx = cx0; cx <= cx1; ++cx) {
                    const auto& cell = pack->cells[hdpack::upload_index_cell(cx, cy)];
                    ASSERT_NE(std::find(cell.begin(), cell.end(), u.serial), cell.end()) << "op " << op;
                }
        }
        uint64_t live = 0;
        for (uint64_t s = 1; s < owned.size(); ++s) live += owned[s] ? 1 : 0;
        ASSERT_EQ(hd_texture_pack_tracking_upload_count(pack), live) << "op " << op;
    }
}

TEST_F(HdTrackingTest, CutsLeaveFourFragmentsAndReuploadReplaces) {
    ASSERT_EQ(track(100, 100, 16, 16), 1);
    hd_texture_pack_invalidate(pack, 107, 107, 2, 2);
    const auto& f = last().fragments;
    ASSERT_EQ(f.size(), 4u);
    const uint32_t want[4][6] = {{100, 100, 16, 7, 0, 0},
                                 {100, 109, 16, 7, 0, 9},
                                 {100, 107, 7, 2, 0, 7},
                                 {109, 107, 7, 2, 9, 7}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f[i].x, want[i][0]) << i;
        EXPECT_EQ(f[i].y, want[i][1]) << i;
        EXPECT_EQ(f[i].w, want[i][2]) << i;
        EXPECT_EQ(f[i].h, want[i][3]) << i;
        EXPECT_EQ(f[i].src_x, want[i][4]) << i;
        EXPECT_EQ(f[i].src_y, want[i][5]) << i;
    }
    const uint64_t serial = last().serial;
    ASSERT_EQ(track(100, 100, 16, 16), 1);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(pack), 1u);
    EXPECT_EQ(last().serial, serial + 1);

    hd_texture_pack_reset_tracking(pack);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(pack), 0u);
    ASSERT_EQ(track(0, 0, 1, 1), 1);
    EXPECT_EQ(last().serial, serial + 2);
}

TEST_F(HdTrackingTest, ListingIsNewestFirstAndStopsWhenFull) {
    track(0, 0, 8, 8, 1);
    track(2, 2, 8, 8, 2);
    track(4, 4, 8, 8, 3);
    char text[1024];
    // Each upload cut the older ones under it: the newest alone holds these.
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(pack, 5, 5, text, sizeof text), 1);
    EXPECT_NE(std::string(text).find("\"serial\":3"), std::string::npos);
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(pack, 1, 1, text, sizeof text), 1);
    EXPECT_NE(std::string(text).find("\"serial\":1"), std::string::npos);
    track(20, 20, 4, 4, 1);
    track(21, 20, 4, 4, 2);
    const int n = hd_texture_pack_debug_uploads_at(pack, 22, 21, text, sizeof text);
    EXPECT_EQ(n, 1);
    std::vector<uint16_t> px(16, 2);
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", hd_texture_crc32_words_le(px.data(), px.size()));
    EXPECT_EQ(std::string(text), std::string("{\"serial\":5,\"hash\":\"") + hash +
                                     "\",\"w\":4,\"h\":4,\"rect\":[21,20,4,4],\"src\":[0,0],\"in_pack\":0}");
    // Overlapping uploads that both still hold the point list newest first.
    track(40, 40, 4, 4, 1);
    hd_texture_pack_invalidate(pack, 40, 40, 1, 1);
    track(40, 40, 1, 1, 9);
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(pack, 40, 40, text, sizeof text), 1);
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(pack, 500, 500, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    char tiny[20];
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(pack, 22, 21, tiny, sizeof tiny), 0);
}

// Uploads that all hold a point (as a loaded tracking state may have them)
// are listed newest first, and the listing stops at the first that does not
// fit, even when an older one would.
TEST_F(HdTrackingTest, ListingOfOverlappingUploadsIsNewestFirstAndStopsAtTheFirstThatDoesNotFit) {
    const uint32_t widths[3] = {8, 1000, 8};  // the middle one's object is the longest
    for (uint64_t serial = 1; serial <= 3; ++serial) {
        hdpack::Upload u;
        u.serial = serial;
        u.hash = static_cast<uint32_t>(serial);
        u.w = static_cast<uint16_t>(widths[serial - 1]);
        u.h = 8;
        u.fragments = {hdpack::Fragment{0, 0, widths[serial - 1], 8, 0, 0}};
        u.bounds = hdpack::Rect{0, 0, widths[serial - 1], 8};
        pack->uploads.push_back(u);
    }
    pack->upload_index_rebuild();
    const auto object = [&](int serial) {
        char text[160];
        const unsigned w = widths[serial - 1];
        std::snprintf(text, sizeof text,
                      "{\"serial\":%d,\"hash\":\"%08x\",\"w\":%u,\"h\":8,\"rect\":[0,0,%u,8],\"src\":[0,0],"
                      "\"in_pack\":%d}",
                      serial, serial, w, w, serial == 1 ? 1 : 0);
        return std::string(text);
    };
    const std::string all = object(3) + "," + object(2) + "," + object(1);
    char text[512];
    ASSERT_EQ(hd_texture_pack_debug_uploads_at(pack, 3, 3, text, sizeof text), 3);
    EXPECT_EQ(std::string(text), all);
    // Room after the newest for the oldest's object but not the middle one's.
    const size_t size = object(3).size() + 1 + object(1).size() + 1;
    ASSERT_LT(object(1).size(), object(2).size());
    EXPECT_EQ(hd_texture_pack_debug_uploads_at(pack, 3, 3, text, size), 1);
    EXPECT_EQ(std::string(text).substr(0, object(3).size()), object(3));
}

TEST_F(HdTrackingTest, BlobEmptyStateAndRoundTrip) {
    void* blob = nullptr;
    size_t size = 0;
    ASSERT_EQ(hd_texture_pack_tracking_state_save(nullptr, &blob, &size), 1);
    const uint8_t empty[24] = {0x48, 0x44, 0x54, 0x31, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(size, 24u);
    EXPECT_EQ(std::memcmp(blob, empty, 24), 0);
    std::free(blob);

    track(1000, 10, 48, 4);
    track(5, 5, 16, 16);
    hd_texture_pack_invalidate(pack, 10, 10, 2, 2);
    ASSERT_EQ(hd_texture_pack_tracking_state_save(pack, &blob, &size), 1);
    // The second upload cut the first one's wrapped part in three.
    EXPECT_EQ(size, 24u + (20 + 12 * 3) + (20 + 12 * 4));
    const auto saved = pack->uploads;
    hd_texture_pack_reset_tracking(pack);
    ASSERT_EQ(hd_texture_pack_tracking_state_check(blob, size), 1);
    ASSERT_EQ(hd_texture_pack_tracking_state_load(pack, blob, size), 1);
    ASSERT_EQ(pack->uploads.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(pack->uploads[i].serial, saved[i].serial);
        EXPECT_EQ(pack->uploads[i].hash, saved[i].hash);
        ASSERT_EQ(pack->uploads[i].fragments.size(), saved[i].fragments.size());
        for (size_t k = 0; k < saved[i].fragments.size(); ++k) {
            EXPECT_EQ(pack->uploads[i].fragments[k].x, saved[i].fragments[k].x);
            EXPECT_EQ(pack->uploads[i].fragments[k].src_y, saved[i].fragments[k].src_y);
        }
    }
    // The index came back: an invalidation still finds the uploads.
    hd_texture_pack_invalidate(pack, 0, 0, 1024, 512);
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(pack), 0u);
    ASSERT_EQ(hd_texture_pack_tracking_state_load(pack, blob, size), 1);
    track(600, 300, 1, 1);
    EXPECT_EQ(last().serial, 3u);
    EXPECT_EQ(hd_texture_pack_tracking_state_load(nullptr, blob, size), 1);
    std::free(blob);
}

TEST_F(HdTrackingTest, BlobRefusalsLeaveThePackUnchanged) {
    track(0, 0, 8, 8);
    track(100, 0, 8, 8);
    void* raw = nullptr;
    size_t size = 0;
    ASSERT_EQ(hd_texture_pack_tracking_state_save(pack, &raw, &size), 1);
    std::vector<uint8_t> good(static_cast<uint8_t*>(raw), static_cast<uint8_t*>(raw) + size);
    std::free(raw);
    track(200, 0, 8, 8);  // the pack now differs from the blob
    const size_t count = hd_texture_pack_tracking_upload_count(pack);

    auto refused = [&](std::vector<uint8_t> b, const char* what) {
        EXPECT_EQ(hd_texture_pack_tracking_state_check(b.data(), b.size()), 0) << what;
        EXPECT_EQ(hd_texture_pack_tracking_state_load(pack, b.data(), b.size()), 0) << what;
        EXPECT_EQ(hd_texture_pack_tracking_upload_count(pack), count) << what;
    };
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const size_t rec2 = 24 + 32;  // each record: 20 bytes + one fragment
    std::vector<uint8_t> b = good;
    b.push_back(0);
    refused(b, "a byte more");
    b = good;
    b.pop_back();
    refused(b, "a byte less");
    b = good;
    b[rec2] = b[24];  // both records serial 1
    refused(b, "repeated serial");
    b = good;
    b[rec2] = b[8];  // serial equal to the next upload serial
    refused(b, "serial not below next");
    b = good;
    put16(b, 24 + 20 + 8, 1);  // src_x 1 with w 8 of an 8-wide upload
    refused(b, "fragment past the upload");
    b = good;
    b[4] = 2;
    refused(b, "version");
    b = good;
    b[20] = 1;
    refused(b, "reserved");

    // Two fragments of one record that overlap.
    std::vector<uint8_t> two(good.begin(), good.begin() + 24);
    two[16] = 1;  // one record
    std::vector<uint8_t> rec = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 2, 0, 0, 0};
    two.insert(two.end(), rec.begin(), rec.end());
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> frag(12, 0);
        put16(frag, 0, static_cast<uint16_t>(i * 2));
        put16(frag, 4, 4);
        put16(frag, 6, 4);
        put16(frag, 8, static_cast<uint16_t>(i * 2));
        two.insert(two.end(), frag.begin(), frag.end());
    }
    refused(two, "overlapping fragments");
    EXPECT_EQ(hd_texture_pack_tracking_state_check(good.data(), good.size()), 1);

    // Save refuses what load would refuse.
    pack->uploads[0].fragments[0].src_x = 1;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(hd_texture_pack_tracking_state_save(pack, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
}

// Uploads may cover the same texels (only the fragments of one upload are
// apart); the bounds and the index are rebuilt from the stored fragments.
TEST_F(HdTrackingTest, BlobRecordsMayOverlapEachOtherAndGetTheirBoundsBack) {
    std::vector<uint8_t> b;
    auto put = [&b](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto fragment = [&put](uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t sx, uint16_t sy) {
        for (uint16_t v : {x, y, w, h, sx, sy}) put(v, 2);
    };
    b.insert(b.end(), {'H', 'D', 'T', '1'});
    put(1, 4);
    put(5, 8);  // next upload serial
    put(2, 4);
    put(0, 4);
    put(3, 8);  // an upload of 4 x 4 texels in one piece
    put(0xAB, 4);
    put(4, 2);
    put(4, 2);
    put(1, 4);
    fragment(10, 20, 4, 4, 0, 0);
    put(4, 8);  // another of the same place in two side-by-side pieces
    put(0xCD, 4);
    put(4, 2);
    put(4, 2);
    put(2, 4);
    fragment(10, 20, 2, 4, 0, 0);
    fragment(12, 20, 2, 4, 2, 0);
    ASSERT_EQ(hd_texture_pack_tracking_state_check(b.data(), b.size()), 1);
    ASSERT_EQ(hd_texture_pack_tracking_state_load(pack, b.data(), b.size()), 1);
    ASSERT_EQ(pack->uploads.size(), 2u);
    for (const hdpack::Upload& u : pack->uploads) {
        EXPECT_EQ(u.bounds.x, 10u) << u.serial;
        EXPECT_EQ(u.bounds.y, 20u) << u.serial;
        EXPECT_EQ(u.bounds.w, 4u) << u.serial;
        EXPECT_EQ(u.bounds.h, 4u) << u.serial;
    }
    EXPECT_EQ(pack->union_bounds.x, 10u);
    EXPECT_EQ(pack->union_bounds.w, 4u);
    hd_texture_pack_invalidate(pack, 11, 21, 2, 2);
    ASSERT_EQ(pack->uploads.size(), 2u) << "both are cut, neither is gone";
    EXPECT_EQ(pack->uploads[0].fragments.size(), 4u);
    EXPECT_EQ(pack->uploads[1].fragments.size(), 6u);
    track(0, 0, 1, 1);
    EXPECT_EQ(last().serial, 5u) << "serials go on from the stored next one";
}

namespace {

// A pack with one entry per (hash, clut) pair named by the test.
HdTexturePack* pack_with(TempDir& dir, const std::vector<std::pair<uint32_t, uint32_t>>& keys) {
    const fs::path root = dir / "m";
    fs::create_directories(root);
    for (auto [t, c] : keys) write_png(root / (key_name(t, c) + ".png"), 1, 1);
    return open_ok(root);
}

HdTextureDrawQuery query(const std::vector<uint16_t>& vram, uint16_t page_x, uint16_t page_y, uint8_t mode,
                         uint8_t u0, uint8_t u1, uint8_t v0, uint8_t v1, uint16_t clut_x = 0, uint16_t clut_y = 500) {
    HdTextureDrawQuery q{};
    q.page_x = page_x;
    q.page_y = page_y;
    q.colour_mode = mode;
    q.u_min = u0;
    q.u_max = u1;
    q.v_min = v0;
    q.v_max = v1;
    q.clut_x = clut_x;
    q.clut_y = clut_y;
    q.vram = vram.data();
    q.vram_words = vram.size();
    return q;
}

uint32_t track_block(HdTexturePack* pack, std::vector<uint16_t>& vram, uint32_t x, uint32_t y, uint32_t w,
                     uint32_t h, uint16_t seed) {
    std::vector<uint16_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(seed + i);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) vram[((y + r) % 512) * 1024 + (x + c) % 1024] = px[r * w + c];
    uint32_t hash = 0;
    EXPECT_EQ(hd_texture_pack_track_upload(pack, x, y, w, h, px.data(), px.size(), &hash), 1);
    return hash;
}

}  // namespace

TEST(HdMatch, OffsetIndexEntriesAndCoverage) {
    TempDir dir;
    std::vector<uint16_t> vram = vram_of();
    for (int k = 0; k < 256; ++k) vram[500 * 1024 + k] = static_cast<uint16_t>(k * 3 + 1);
    const uint32_t clut16 = hd_texture_hash_clut(vram.data(), vram.size(), 0, 500, 0);
    EXPECT_EQ(hd_texture_hash_clut(vram.data(), vram.size(), 0, 500, 2), 0u);
    EXPECT_EQ(hd_texture_hash_clut(vram.data(), 10, 0, 500, 0), 0u);

    // Know the hashes first: make the blocks in a scratch pack.
    std::vector<uint16_t> scratch = vram;
    HdTexturePack* probe = pack_with(dir, {{1, 1}});
    const uint32_t big = track_block(probe, scratch, 320, 0, 64, 256, 100);
    const uint32_t left = track_block(probe, scratch, 0, 300, 8, 8, 5000);
    const uint32_t right = track_block(probe, scratch, 8, 300, 8, 8, 6000);
    hd_texture_pack_destroy(probe);
    fs::remove_all(dir / "m");

    HdTexturePack* pack = pack_with(dir, {{big, clut16}, {left, HD_TEXTURE_INDEX_CLUT}, {right, 0}});
    ASSERT_TRUE(pack);
    track_block(pack, vram, 320, 0, 64, 256, 100);
    track_block(pack, vram, 0, 300, 8, 8, 5000);
    track_block(pack, vram, 8, 300, 8, 8, 6000);

    HdTextureMatch m{};
    HdTextureDrawQuery q = query(vram, 320, 0, 0, 16, 31, 8, 15);
    ASSERT_EQ(hd_texture_pack_match(pack, &q, &m), 1);
    EXPECT_EQ(m.texture_hash, big);
    EXPECT_EQ(m.clut_hash, clut16);
    EXPECT_EQ(m.offset_x, 4);
    EXPECT_EQ(m.offset_y, 8);
    EXPECT_EQ(m.upload_w, 64);
    EXPECT_EQ(m.upload_h, 256);

    // Another palette: no exact key, and no index entry for this texture.
    q.clut_y = 501;
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), 0);

    // The index entry serves any palette of a paletted draw, never a 15-bit one.
    q = query(vram, 0, 256, 1, 0, 15, 44, 51, 0, 501);
    ASSERT_EQ(hd_texture_pack_match(pack, &q, &m), 1);
    EXPECT_EQ(m.clut_hash, HD_TEXTURE_INDEX_CLUT);
    q = query(vram, 0, 256, 2, 0, 7, 44, 51);
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), 0);

    // 15-bit over the right block: key (right, 0).
    q = query(vram, 0, 256, 2, 8, 15, 44, 51);
    ASSERT_EQ(hd_texture_pack_match(pack, &q, &m), 1);
    EXPECT_EQ(m.offset_x, 0);
    // Half over one upload, half over the other: one upload must cover it all.
    q = query(vram, 0, 256, 2, 4, 11, 44, 51);
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), 0);

    EXPECT_EQ(hd_texture_pack_match_draw(pack, 0x180, 0, 0, 0, 1, 0, 1, vram.data(), vram.size(), &m), -1);
    q.vram_words = 100;
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), -1);
    EXPECT_EQ(hd_texture_pack_match(nullptr, &q, &m), -1);
    hd_texture_pack_destroy(pack);
}

TEST(HdMatch, AmbiguousEntriesAndBusyCells) {
    TempDir dir;
    std::vector<uint16_t> vram = vram_of();
    std::vector<uint16_t> scratch = vram;
    HdTexturePack* probe = pack_with(dir, {{1, 1}});
    const uint32_t tex = track_block(probe, scratch, 0, 0, 16, 16, 77);
    hd_texture_pack_destroy(probe);
    fs::remove_all(dir / "m");
    fs::create_directories(dir / "m");
    const std::string stem = key_name(tex, 0).substr(0, 8);
    write_png(dir / "m" / (stem + "-0.png"), 1, 1);
    write_png(dir / "m" / (stem + "-00.png"), 1, 1);
    HdTexturePack* pack = open_ok(dir / "m");
    ASSERT_TRUE(pack);
    track_block(pack, vram, 0, 0, 16, 16, 77);
    HdTextureMatch m{};
    HdTextureDrawQuery q = query(vram, 0, 0, 2, 0, 15, 0, 15);
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), 2);
    EXPECT_EQ(m.path, nullptr);
    hd_texture_pack_destroy(pack);
    fs::remove_all(dir / "m");

    // Seventy small uploads in one cell, the covering one the newest: the
    // full candidate list finds it as the fixed one would.
    pack = pack_with(dir, {{tex, 0}});
    for (int i = 0; i < 70; ++i) track_block(pack, vram, 600 + (i % 30), 100 + i / 30, 1, 1, static_cast<uint16_t>(i));
    track_block(pack, vram, 600, 110, 16, 16, 77);
    q = query(vram, 576, 0, 2, 24, 39, 110, 125);
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), 1);
    EXPECT_EQ(m.offset_x, 0);
    hd_texture_pack_destroy(pack);
}

// Footprints that wrap: a texel range that runs past 255 (u max < u min),
// and a page whose footprint crosses the right edge of VRAM.
TEST(HdMatch, WrappedFootprints) {
    TempDir dir;
    std::vector<uint16_t> vram = vram_of();
    std::vector<uint16_t> scratch = vram;
    HdTexturePack* probe = pack_with(dir, {{1, 1}});
    const uint32_t edge = track_block(probe, scratch, 1000, 40, 48, 16, 900);  // wraps to x 0..23
    const uint32_t page = track_block(probe, scratch, 0, 256, 64, 256, 300);
    hd_texture_pack_destroy(probe);
    fs::remove_all(dir / "m");
    HdTexturePack* pack = pack_with(dir, {{edge, 0}, {page, HD_TEXTURE_INDEX_CLUT}});
    ASSERT_TRUE(pack);
    track_block(pack, vram, 1000, 40, 48, 16, 900);
    track_block(pack, vram, 0, 256, 64, 256, 300);
    HdTextureMatch m{};
    // 15-bit, page x 960: u 40..87 reads x 1000..1023 and 0..23.
    HdTextureDrawQuery q = query(vram, 960, 0, 2, 40, 87, 40, 55);
    ASSERT_EQ(hd_texture_pack_match(pack, &q, &m), 1);
    EXPECT_EQ(m.texture_hash, edge);
    EXPECT_EQ(m.offset_x, 0);
    q = query(vram, 960, 0, 2, 64, 87, 41, 55);
    ASSERT_EQ(hd_texture_pack_match(pack, &q, &m), 1);
    EXPECT_EQ(m.offset_x, 24) << "the first texel lies in the wrapped fragment";
    EXPECT_EQ(m.offset_y, 1);
    q = query(vram, 960, 0, 2, 39, 87, 40, 55);
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), 0) << "one word left of the upload";
    // 4-bit u 200..10 and v 250..5 read both ends of the page's rows and columns.
    q = query(vram, 0, 256, 0, 200, 10, 250, 5);
    ASSERT_EQ(hd_texture_pack_match(pack, &q, &m), 1);
    EXPECT_EQ(m.offset_x, 50);
    EXPECT_EQ(m.offset_y, 250);
    q = query(vram, 0, 256, 1, 200, 10, 250, 5);
    EXPECT_EQ(hd_texture_pack_match(pack, &q, &m), 0) << "8-bit u 200 reads past the 64-word upload";
    hd_texture_pack_destroy(pack);
}

class HdDecodeTest : public ::testing::Test {
protected:
    HdTexturePack* make(const std::vector<std::tuple<uint32_t, int, int>>& images) {
        const fs::path root = dir / "d";
        fs::create_directories(root);
        for (auto [t, w, h] : images) {
            if (w == 0) write_file(root / (key_name(t, 0) + ".png"), "");
            else write_png(root / (key_name(t, 0) + ".png"), w, h, 0x11223344u + t);
        }
        return open_ok(root);
    }
    // Waits for the worker to settle a key (ready or failed).
    int settle(HdTexturePack* pack, uint32_t t) {
        int r = 0;
        Tamarind::test::wait_until([&] { return (r = hd_texture_pack_request_decode(pack, t, 0)) != 0; });
        return r;
    }
    TempDir dir;
};

TEST_F(HdDecodeTest, DecodesOnDemandAndKeepsReferencedImagesReadable) {
    HdTexturePack* pack = make({{1, 3, 2}, {2, 0, 0}});
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 9, 0), -1);
    HdTexturePixels px{};
    EXPECT_EQ(hd_texture_pack_acquire_decoded(pack, 1, 0, &px), -1);  // never requested
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 1, 0), 0);
    ASSERT_EQ(settle(pack, 1), 1);
    ASSERT_EQ(hd_texture_pack_acquire_decoded(pack, 1, 0, &px), 1);
    EXPECT_EQ(px.width, 3u);
    EXPECT_EQ(px.height, 2u);
    EXPECT_EQ(px.stride, 12u);
    EXPECT_EQ(px.pixels[0], 0x11);
    EXPECT_EQ(px.pixels[3], 0x45);

    // A budget of 0 drops the image from the cache, yet the reference holds.
    hd_texture_pack_set_decode_budget(pack, 0);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 1, 0), -1);
    EXPECT_EQ(px.pixels[1], 0x22);
    hd_texture_pixels_release(&px);
    EXPECT_EQ(px.holder, nullptr);
    hd_texture_pixels_release(nullptr);

    hd_texture_pack_set_decode_budget(pack, 1 << 20);
    EXPECT_EQ(settle(pack, 2), -1);  // the empty file fails for good
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 2, 0), -1);
    EXPECT_EQ(hd_texture_pack_acquire_decoded(pack, 2, 0, &px), -1);
    hd_texture_pack_destroy(pack);
}

TEST_F(HdDecodeTest, HeaderPromisingTooManyPixelsIsNeverDecoded) {
    // A small file whose header claims 1,048,576 x 256 pixels (1 GiB of RGBA).
    static const uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                  0x44, 0x52, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x06, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> bytes(png, png + sizeof png);
    EXPECT_EQ(hdpack::decode_rgba(bytes, 64u << 20), nullptr);
    fs::create_directories(dir / "d");
    write_file(dir / "d" / "5-0.png", std::string(bytes.begin(), bytes.end()));
    HdTexturePack* pack = open_ok(dir / "d");
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 5, 0), 0);
    EXPECT_EQ(settle(pack, 5), -1);
    hd_texture_pack_destroy(pack);
}

TEST(HdPngDecode, UnsoundChunksAreRefusedBeforeDecoding) {
    const std::string good = Tamarind::hdtest::solid_png_bytes(2, 2, 0xFF0000FFu);
    const std::vector<uint8_t> ok(good.begin(), good.end());
    ASSERT_NE(hdpack::decode_rgba(ok, 1 << 20), nullptr);
    const size_t ihdr_end = 8 + 12 + 13;
    // An empty image-data chunk first: the decoder would copy into nothing.
    std::vector<uint8_t> empty_first = ok;
    const uint8_t empty_idat[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    empty_first.insert(empty_first.begin() + ihdr_end, empty_idat, empty_idat + 12);
    EXPECT_EQ(hdpack::decode_rgba(empty_first, 1 << 20), nullptr);
    // A chunk longer than the file: the decoder would grow its buffer to it.
    std::vector<uint8_t> lying(ok.begin(), ok.begin() + ihdr_end);
    const uint8_t huge_idat[12] = {0x7F, 0xFF, 0xFF, 0x00, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0, 0};
    lying.insert(lying.end(), huge_idat, huge_idat + 12);
    EXPECT_EQ(hdpack::decode_rgba(lying, 1 << 20), nullptr);
    std::vector<uint8_t> not_png = ok;
    not_png[1] = 'Q';
    EXPECT_EQ(hdpack::decode_rgba(not_png, 1 << 20), nullptr);
}

// The shared decoder reads JPEG and WebP too; this format takes PNG only.
TEST(HdPngDecode, OtherImageKindsAreRefused) {
    if (!Tamarind::test::have_tool("convert") || !Tamarind::test::have_tool("cwebp"))
        GTEST_SKIP() << "imagemagick or cwebp is not installed";
    TempDir dir;
    const fs::path png = dir / "a.png";
    write_png(png, 4, 4, 0x336699FFu);
    ASSERT_TRUE(Tamarind::test::run_tool({"convert", png.string(), (dir / "a.jpg").string()}));
    ASSERT_TRUE(Tamarind::test::run_tool({"cwebp", "-quiet", "-lossless", png.string(), "-o", (dir / "a.webp").string()}));
    for (const char* name : {"a.png", "a.jpg", "a.webp"}) {
        const std::string text = Tamarind::test::read_file(dir / name);
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        DecodedTextureImage shared;
        std::string error;
        ASSERT_TRUE(texture_image_decode(bytes.data(), bytes.size(), 1 << 20, shared, error)) << name << ": " << error;
        const auto img = hdpack::decode_rgba(bytes, 1 << 20);
        if (std::string(name) == "a.png") {
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->width, 4u);
            EXPECT_EQ(img->rgba, shared.pixels);
        } else {
            EXPECT_EQ(img, nullptr) << name;
        }
    }
}

TEST_F(HdDecodeTest, PipeInAnImagesPlaceFailsWithoutStallingTheWorker) {
    HdTexturePack* pack = make({{5, 2, 2}, {6, 2, 2}});
    const fs::path image = dir / "d" / (key_name(5, 0) + ".png");
    fs::remove(image);
    ASSERT_EQ(mkfifo(image.c_str(), 0600), 0);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 5, 0), 0);
    EXPECT_EQ(settle(pack, 5), -1);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 6, 0), 0);
    EXPECT_EQ(settle(pack, 6), 1);
    hd_texture_pack_destroy(pack);
}

// The preload, which blocks the session's opening, never waits on a pipe
// in an image's place: that image fails and the others are pinned.
TEST_F(HdDecodeTest, PreloadNeverWaitsOnAPipeInAnImagesPlace) {
    HdTexturePack* pack = make({{5, 2, 2}, {6, 2, 2}});
    const fs::path image = dir / "d" / (key_name(5, 0) + ".png");
    fs::remove(image);
    ASSERT_EQ(mkfifo(image.c_str(), 0600), 0);
    TexturePreloadStats st{};
    EXPECT_EQ(hd_texture_pack_preload(pack, 1 << 20, 2, &st), 0);
    EXPECT_EQ(st.considered, 2);
    EXPECT_EQ(st.loaded, 1);
    EXPECT_EQ(st.failed, 1);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 6, 0), 1);
    hd_texture_pack_destroy(pack);
}

TEST_F(HdDecodeTest, QueueHoldsThirtyTwoKeys) {
    std::vector<std::tuple<uint32_t, int, int>> images;
    for (uint32_t t = 1; t <= 34; ++t) images.emplace_back(t, 1, 1);
    HdTexturePack* pack = make(images);
    pack->cache.worker_started = true;  // no worker takes keys: the queue only fills
    for (uint32_t t = 1; t <= 32; ++t) EXPECT_EQ(hd_texture_pack_request_decode(pack, t, 0), 0);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 33, 0), 0);
    EXPECT_EQ(pack->cache.items.count(hdpack::make_key(33, 0)), 0u);
    pack->cache.queue.pop_front();  // as the worker would take one
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 33, 0), 0);
    EXPECT_EQ(pack->cache.items.count(hdpack::make_key(33, 0)), 1u);
    hd_texture_pack_destroy(pack);
}

TEST_F(HdDecodeTest, BudgetFitsExactlySixtyFourMebibytes) {
    HdTexturePack* pack = make({{1, 4096, 4096}, {2, 4097, 4096}});
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 1, 0), 0);
    EXPECT_EQ(settle(pack, 1), 1);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 2, 0), 0);
    EXPECT_EQ(settle(pack, 2), -1);
    hd_texture_pack_destroy(pack);
}

// Images go through the shared texture-image decoder, which takes sides of at
// most 8,192 pixels and at most 64 MiB of pixels whatever budget the pack has.
TEST_F(HdDecodeTest, TheSharedDecodersLimitsHoldWithinTheBudget) {
    HdTexturePack* pack = make({{1, 8192, 1}, {2, 8193, 1}, {3, 4097, 4096}});
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 1, 0), 0);
    EXPECT_EQ(settle(pack, 1), 1);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 2, 0), 0);
    EXPECT_EQ(settle(pack, 2), -1) << "32 KiB of pixels, yet a side past 8,192";
    hd_texture_pack_set_decode_budget(pack, 65ull << 20);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 3, 0), 0);
    EXPECT_EQ(settle(pack, 3), -1) << "within a 65 MiB budget, yet past 64 MiB of pixels";
    TexturePreloadStats st{};
    EXPECT_EQ(hd_texture_pack_preload(pack, 1ull << 30, 2, &st), 0);
    EXPECT_EQ(st.considered, 3);
    EXPECT_EQ(st.loaded, 1);
    EXPECT_EQ(st.over_budget, 0);
    EXPECT_EQ(st.failed, 2);
    hd_texture_pack_destroy(pack);
}

TEST_F(HdDecodeTest, PreloadPinsWithinTheCap) {
    HdTexturePack* pack = make({{1, 4, 4}, {2, 4, 4}, {3, 0, 0}});
    TexturePreloadStats st{};
    EXPECT_EQ(hd_texture_pack_preload(pack, 0, 2, &st), 0);
    EXPECT_EQ(st.considered, 3);
    EXPECT_EQ(st.loaded, 0);
    EXPECT_EQ(st.over_budget, 2);
    EXPECT_EQ(st.failed, 1);

    EXPECT_EQ(hd_texture_pack_preload(pack, 64, 4, &st), 0);  // one of two fits
    EXPECT_EQ(st.loaded, 1);
    EXPECT_EQ(st.over_budget, 1);
    EXPECT_EQ(st.loaded_bytes, 64u);
    EXPECT_EQ(hd_texture_pack_preload(pack, 32, 4, &st), -1);  // below what is pinned
    EXPECT_EQ(st.loaded_bytes, 64u);
    EXPECT_EQ(hd_texture_pack_preload(pack, 1 << 20, 4, &st), 0);
    EXPECT_EQ(st.loaded, 2);
    EXPECT_EQ(st.failed, 1);
    // Pinned images survive a budget of 0.
    hd_texture_pack_set_decode_budget(pack, 0);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 1, 0), 1);
    EXPECT_EQ(hd_texture_pack_preload(nullptr, 1, 1, &st), -1);
    hd_texture_pack_destroy(pack);

    // A pack whose every key is ambiguous has nothing to consider.
    fs::remove_all(dir / "d");
    fs::create_directories(dir / "d");
    write_png(dir / "d" / "a-0.png", 1, 1);
    write_png(dir / "d" / "0a-0.png", 1, 1);
    pack = open_ok(dir / "d");
    EXPECT_EQ(hd_texture_pack_preload(pack, 0, 1, &st), 1);
    EXPECT_EQ(st.considered, 0);
    EXPECT_EQ(hd_texture_pack_request_decode(pack, 0xA, 0), -1);
    hd_texture_pack_destroy(pack);
}

TEST(HdPreloadRun, EveryJobRunsOnceAndErrorsAreCounted) {
    std::vector<std::atomic<int>> seen(100);
    const uint64_t errors = psx_texpreload::run(100, 8, [&](uint64_t i) {
        seen[i].fetch_add(1);
        if (i % 10 == 0) throw std::runtime_error("job failed");
    });
    EXPECT_EQ(errors, 10u);
    for (auto& s : seen) EXPECT_EQ(s.load(), 1);
    EXPECT_EQ(psx_texpreload::run(0, 4, [](uint64_t) {}), 0u);
}
