// Opening Duck-format packs: the directory scan, its limits and notes, and
// config.yaml with its aliases, over trees the tests make.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/gpu/textures/hdpack_pack.h"
#include "runtime/gpu/textures/hdpack_path.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::string c16_name(unsigned n, const char* ext = ".png") {
    char buf[96];
    std::snprintf(buf, sizeof buf, "texupload-C16-%016X-64x64-0-0-64x64%s", n, ext);
    return buf;
}

struct Opened {
    DuckTexturePack* pack = nullptr;
    std::string error;
    int result = 0;
    DuckTexturePackInfo info{};
    ~Opened() { duck_texture_pack_destroy(pack); }
};

void open_pack(const fs::path& root, Opened& o) {
    char error[1024] = {};
    o.result = duck_texture_pack_create(root.string().c_str(), &o.pack, error, sizeof error);
    o.error = error;
    duck_texture_pack_get_info(o.pack, &o.info);
}

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    write_file(p, "x");
}

TEST(DuckTexturePackScan, RootsMissingFileOrReplacementsFolder) {
    TempDir dir;
    {
        Opened o;
        open_pack(dir / "absent", o);
        EXPECT_EQ(o.result, 1) << o.error;
        EXPECT_EQ(o.info.replacement_count, 0u);
        EXPECT_STREQ(o.info.info_text, "");
    }
    write_file(dir / "plain", "x");
    {
        Opened o;
        open_pack(dir / "plain", o);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.pack, nullptr);
        EXPECT_EQ(o.error, "texture pack root is not a directory");
    }
    {
        DuckTexturePack* pack = reinterpret_cast<DuckTexturePack*>(1);
        char error[64] = {};
        EXPECT_EQ(duck_texture_pack_create("", &pack, error, sizeof error), 0);
        EXPECT_EQ(pack, nullptr);
        EXPECT_STREQ(error, "texture pack root is unset");
        EXPECT_EQ(duck_texture_pack_create("x", nullptr, error, 5), 0);
        EXPECT_STREQ(error, "text");  // cut to the buffer
    }
    fs::create_directories(dir / "filepack");
    write_file(dir / "filepack" / "replacements", "not a folder");
    {
        Opened o;
        open_pack(dir / "filepack", o);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.info.replacement_count, 0u);
    }
    // The replacements folder itself, in any letter case, opens its parent's pack.
    touch(dir / "pack" / "RePlacements" / c16_name(1));
    Opened a, b;
    open_pack(dir / "pack" / "RePlacements", a);
    ASSERT_EQ(a.result, 1) << a.error;
    EXPECT_EQ(a.info.replacement_count, 1u);
    EXPECT_EQ(fs::path(a.info.root), fs::absolute(dir / "pack"));
    EXPECT_EQ(a.pack->dumps_dir, fs::absolute(dir / "pack") / "dumps");
}

// A root written with a trailing separator is the same folder: the
// replacements folder chosen as "replacements/" still opens its parent's pack.
TEST(DuckTexturePackScan, ATrailingSeparatorNamesTheSameFolder) {
    TempDir dir;
    touch(dir / "pack" / "replacements" / c16_name(1));
    Opened o;
    open_pack((dir / "pack" / "replacements").string() + "/", o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_EQ(o.info.replacement_count, 1u);
    EXPECT_EQ(fs::path(o.info.root), fs::absolute(dir / "pack"));
}

TEST(DuckTexturePackScan, NamesFormatsAndDuplicates) {
    TempDir dir;
    const fs::path r = dir / "p" / "replacements";
    touch(r / c16_name(1, ".PNG"));
    touch(r / c16_name(2, ".bmp"));                       // noted: format
    touch(r / "readme.txt");                              // skipped silently
    touch(r / ("vram-write-" + c16_name(3).substr(10)));  // noted: no such kind
    touch(r / "texupload-C16-bad.png");                   // noted: name
    // The same name three times: the first path in sorted order keeps the entry.
    touch(r / "a" / c16_name(7, ".webp"));
    touch(r / "b" / c16_name(7, ".png"));
    touch(r / "c" / c16_name(7, ".jpg"));
    Opened o;
    open_pack(dir / "p", o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_EQ(o.info.replacement_count, 2u);
    EXPECT_EQ(o.info.ambiguous_count, 1u);
    EXPECT_EQ(o.info.ignored_count, 3u);
    EXPECT_STREQ(o.info.info_text,
                 "unsupported replacement image format; invalid or unsupported replacement filename; "
                 "invalid or unsupported replacement filename");
    const auto& e = o.pack->entries;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[0].file.find("/a/") != std::string::npos) << e[0].file;
    EXPECT_TRUE(e[0].ambiguous);
    EXPECT_FALSE(e[1].ambiguous);
    EXPECT_EQ(o.pack->texupload_index[2].at(1).size(), 1u);
}

// Paths sort by the UTF-16 code units of their names: a folder named by a
// character above U+FFFF sorts before one named by U+E000, so its file keeps
// the entry of a name both folders give.
TEST(DuckTexturePackScan, PathsSortByTheirUtf16CodeUnits) {
    TempDir dir;
    const fs::path r = dir / "p" / "replacements";
    const std::string private_use = "\xEE\x80\x80", supplementary = "\xF0\x90\x80\x80";  // U+E000, U+10000
    touch(r / private_use / c16_name(7));
    touch(r / supplementary / c16_name(7));
    Opened o;
    open_pack(dir / "p", o);
    ASSERT_EQ(o.result, 1) << o.error;
    const auto& e = o.pack->entries;
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NE(e[0].file.find("/" + supplementary + "/"), std::string::npos) << e[0].file;
    EXPECT_TRUE(e[0].ambiguous);
}

// The order the scan sorts by is one order over every name a folder can hold:
// names that are not UTF-8 beside names that are never make a cycle, which
// would leave the sort without a defined result.
TEST(DuckTexturePackScan, NameOrderIsOneOrderOverAnyBytes) {
    const std::vector<std::string> names = {
        "",         "a",        "b",        "a\xFF",   "\xC3\xA9", "\xEE\x80\x80", "\xF0\x90\x80\x80",
        "\xEF\xFF", "\xFF",     "\x80",     "\xC0\xAF", "\xED\xA0\x80", "\xEF\xBF\xBD", "a\xEE\x80\x80"};
    const auto less = [](const std::string& x, const std::string& y) { return psx_path::compare_utf16(x, y) < 0; };
    for (const std::string& x : names) {
        EXPECT_EQ(psx_path::compare_utf16(x, x), 0) << testing::PrintToString(x);
        for (const std::string& y : names) {
            EXPECT_EQ(psx_path::compare_utf16(x, y) == 0, x == y) << testing::PrintToString(x) << " " << testing::PrintToString(y);
            EXPECT_FALSE(less(x, y) && less(y, x)) << testing::PrintToString(x) << " " << testing::PrintToString(y);
            for (const std::string& z : names) {
                if (less(x, y) && less(y, z)) {
                    EXPECT_TRUE(less(x, z)) << testing::PrintToString(x) << " < " << testing::PrintToString(y) << " < "
                                            << testing::PrintToString(z);
                }
            }
        }
    }
    EXPECT_LT(psx_path::compare_utf16("\xF0\x90\x80\x80", "\xEE\x80\x80"), 0) << "UTF-16 code units";
    EXPECT_LT(psx_path::compare_utf16("a", "a\xFF"), 0);
}

TEST(DuckTexturePackScan, NestingLinksAndNotesCap) {
    TempDir dir;
    fs::path r = dir / "p" / "replacements";
    fs::path deep = r;
    for (int i = 0; i < 16; ++i) deep /= "d";
    touch(deep / c16_name(1));           // depth 16: added with a note
    touch(deep / "d" / c16_name(2));     // inside a folder at depth 16: not reached
    // Links: one inside the pack counts, one to a file outside is refused.
    touch(dir / "outside" / "img.png");
    touch(r / "inner" / "img.png");
    fs::create_symlink(dir / "outside" / "img.png", r / c16_name(3));
    fs::create_symlink(r / "inner" / "img.png", r / c16_name(4));
    fs::create_directory_symlink(dir / "outside", r / "dirlink");  // never followed
    fs::rename(dir / "outside" / "img.png", dir / "outside" / c16_name(5));
    fs::create_symlink(dir / "outside" / c16_name(5), dir / "outside" / "img.png");
    Opened o;
    open_pack(dir / "p", o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_EQ(o.info.replacement_count, 2u);  // names 1 and 4
    std::string text = o.info.info_text;
    EXPECT_NE(text.find("replacement nesting exceeds 16 levels"), std::string::npos) << text;
    EXPECT_NE(text.find("replacement link leaves the pack"), std::string::npos) << text;
    EXPECT_EQ(o.pack->entry_by_name.count(c16_name(2, "")), 0u);
}

TEST(DuckTexturePackScan, NotesStopGrowingAfterTwoKilobytes) {
    TempDir dir;
    const fs::path r = dir / "p" / "replacements";
    for (int i = 0; i < 100; ++i) touch(r / ("texupload-bad-" + std::to_string(i) + ".png"));
    Opened o;
    open_pack(dir / "p", o);
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(o.info.ignored_count, 100u);
    const size_t one = std::string("invalid or unsupported replacement filename; ").size();
    EXPECT_LT(std::string(o.info.info_text).size(), 2048 + one);
    EXPECT_GE(std::string(o.info.info_text).size(), 2048u);
}

TEST(DuckTexturePackScan, FileLimitFailsTheCreation) {
    TempDir dir;
    const fs::path r = dir / "p" / "replacements";
    fs::create_directories(r);
    // Empty files are enough: the scan counts names, it reads nothing.
    for (unsigned i = 0; i <= 262144; ++i) std::ofstream(r / c16_name(i));
    Opened o;
    open_pack(dir / "p", o);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.error, "texture replacement file limit (262144) exceeded");
    fs::remove(r / c16_name(262144));
    Opened ok;
    open_pack(dir / "p", ok);
    EXPECT_EQ(ok.result, 1) << ok.error;
    EXPECT_EQ(ok.info.replacement_count, 262144u);
}

void write_config(const fs::path& root, const std::string& text) {
    fs::create_directories(root / "replacements");
    write_file(root / "config.yaml", text);
}

TEST(DuckTextureConfig, DefaultsWithoutAFile) {
    TempDir dir;
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1);
    DuckTexturePackConfig c{};
    duck_texture_pack_get_config(o.pack, &c);
    EXPECT_TRUE(c.reduce_palette_range);
    EXPECT_TRUE(c.dump_vram_write_force_alpha_channel);
    EXPECT_FALSE(c.dump_texture_pages || c.dump_full_texture_pages || c.dump_texture_force_alpha_channel ||
                 c.dump_c16_textures || c.convert_copies_to_writes || c.replacement_scale_linear_filter);
    EXPECT_EQ(c.dump_texture_width_threshold, 16);
    EXPECT_EQ(c.dump_vram_write_height_threshold, 128);
    EXPECT_EQ(o.pack->hash_cache_entry_limit, 256u);
    EXPECT_EQ(o.pack->hash_cache_byte_limit, 64u << 20);
    EXPECT_EQ(o.pack->worker.decode_budget, 64u << 20);
    EXPECT_EQ(duck_texture_pack_revision(o.pack), 1u);
    EXPECT_EQ(duck_texture_pack_linear_filter(o.pack), 0);
    duck_texture_pack_get_config(nullptr, &c);
    EXPECT_EQ(c.dump_texture_width_threshold, 0);
}

TEST(DuckTextureConfig, OptionsByTable) {
    TempDir dir;
    write_config(dir.path(),
                 "# a comment\n"
                 "DumpTexturePages: Yes\n"
                 "DumpC16Textures: y\n"  // invalid, stays false
                 "ReplacementScaleLinearFilter: \"on\"\n"
                 "ReducePaletteRange: 'no' # quoted, then a comment\n"  // keeps its quote: invalid
                 "DumpFullTexturePages: on # trailing comment\n"
                 "MaxHashCacheEntries: 100000\n"
                 "MaxReplacementCacheVRAMUsage: 128\n"
                 "MaxHashCacheVRAMUsageMB: 0\n"
                 "MaxVRAMWriteSplits: -1\n"
                 "MaxVRAMWriteCoalesceWidth: 70000\n"
                 "MaxVRAMWriteCoalesceHeight: 0042\n"
                 "DumpTextureWidthThreshold: 8\n"
                 "DumpTextureWidthThreshold: 9\n"
                 "Unknown: 1\n"
                 "no colon here\n"
                 "Other:\n"
                 "  Nested: 1\n"
                 "\xEF\xBB\xBF" "DumpTextureForceAlphaChannel: true\n"
                 "# " + std::string(5000, 'c') + "\n" +
                 "DumpTextureHeightThreshold: " + std::string(4097 - 28, '1') + "\n");
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1);
    DuckTexturePackConfig c{};
    duck_texture_pack_get_config(o.pack, &c);
    EXPECT_TRUE(c.dump_texture_pages);
    EXPECT_FALSE(c.dump_c16_textures);
    EXPECT_TRUE(c.replacement_scale_linear_filter);
    EXPECT_EQ(duck_texture_pack_linear_filter(o.pack), 1);
    EXPECT_TRUE(c.reduce_palette_range);
    EXPECT_TRUE(c.dump_full_texture_pages);
    EXPECT_FALSE(c.dump_texture_force_alpha_channel);
    EXPECT_EQ(o.pack->hash_cache_entry_limit, 4096u);
    EXPECT_EQ(o.pack->worker.decode_budget, 64u << 20);
    EXPECT_EQ(o.pack->hash_cache_byte_limit, 0u);
    EXPECT_EQ(c.max_vram_write_splits, 0);
    EXPECT_EQ(c.max_vram_write_coalesce_width, 0);
    EXPECT_EQ(c.max_vram_write_coalesce_height, 42);
    EXPECT_EQ(c.dump_texture_width_threshold, 9);
    EXPECT_EQ(c.dump_texture_height_threshold, 16);
    EXPECT_STREQ(o.info.info_text,
                 "invalid config.yaml boolean: DumpC16Textures; invalid config.yaml boolean: ReducePaletteRange; "
                 "invalid config.yaml integer: MaxVRAMWriteSplits; "
                 "invalid config.yaml integer: MaxVRAMWriteCoalesceWidth; "
                 "unsupported config.yaml option: Unknown; unsupported config.yaml syntax; "
                 "unsupported config.yaml option: Other; unsupported nested config.yaml option: Nested; "
                 "unsupported config.yaml option: \xEF\xBB\xBF" "DumpTextureForceAlphaChannel; "
                 "oversized config.yaml line");
}

// A file with CR LF line ends reads as text: the line end is no part of a
// line, so a line of 4,096 bytes before it is read and one of 4,097 is not,
// and a continuation line of blanks is an empty path, not a block error.
TEST(DuckTextureConfig, CrLfLineEndsAreNoPartOfTheLine) {
    TempDir dir;
    touch(dir / "replacements" / c16_name(1));
    const std::string key = "DumpTextureHeightThreshold: ";
    write_config(dir.path(), key + std::string(4096 - key.size() - 2, '0') + "42\r\n" +
                                 "DumpTextureWidthThreshold: " + std::string(4097 - 27, '1') + "\r\n" +
                                 "Aliases:\r\n  " + c16_name(2, "") + ": |\r\n\r\n");
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_EQ(o.pack->config.dump_texture_height_threshold, 42);
    EXPECT_EQ(o.pack->config.dump_texture_width_threshold, 16);
    EXPECT_STREQ(o.info.info_text, "oversized config.yaml line; unsupported alias path");
}

// Alias paths are paths of this system: '/' alone separates, and a drive
// letter, a share or a backslash is part of a name. Such a path names a file
// inside the replacements folder, never one outside it.
TEST(DuckTextureConfig, AliasPathsAreThisSystemsPaths) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    touch(r / c16_name(1));
    touch(r / "C:" / "art.png");
    touch(dir / "outside.png");
    write_config(dir.path(), "Aliases:\n"
                             "  " + c16_name(2, "") + ": C:/art.png\n"            // a folder of the pack
                             "  " + c16_name(3, "") + ": ..\\outside.png\n"      // one name, no climb
                             "  " + c16_name(4, "") + ": \\\\host\\share\\x.png\n");
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_EQ(o.info.replacement_count, 2u);
    EXPECT_STREQ(o.info.info_text, "alias target missing; alias target missing");
}

TEST(DuckTextureConfig, OversizedFileIsNotRead) {
    TempDir dir;
    write_config(dir.path(), "DumpTexturePages: true\n" + std::string(1048576, '#'));
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1);
    EXPECT_FALSE(o.pack->config.dump_texture_pages);
    EXPECT_STREQ(o.info.info_text, "config.yaml exceeds 1 MiB");
}

TEST(DuckTextureConfig, AliasesAndTheirRefusals) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    touch(r / c16_name(1));
    touch(r / "art" / "shared.png");
    touch(dir / "outside.png");
    fs::create_symlink(dir / "outside.png", r / "escape.png");
    write_config(dir.path(),
                 "Aliases:\n"
                 "  " + c16_name(2, "") + ": art/shared.png\n"        // added
                 "  " + c16_name(3, ".png") + ": |\n"                  // block, four blanks: added
                 "      art/shared.png\n"
                 "  " + c16_name(4, "") + ": >-\n"                     // block, two blanks: refused
                 "  art/shared.png\n"
                 "  " + c16_name(1, "") + ": art/shared.png\n"        // a file has it: silent
                 "  " + c16_name(5, "") + ": ../outside.png\n"
                 "  " + c16_name(6, "") + ": /etc/passwd.png\n"
                 "  " + c16_name(7, "") + ": art/shared.bmp\n"
                 "  " + c16_name(8, "") + ": art/missing.png\n"
                 "  " + c16_name(9, "") + ": escape.png\n"
                 "  not-a-name: art/shared.png\n"
                 "DumpTexturePages: true\n"
                 "  " + c16_name(10, "") + ": art/shared.png\n");      // after a new key: nested
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_EQ(o.info.replacement_count, 3u);
    EXPECT_EQ(o.info.ambiguous_count, 0u);
    EXPECT_TRUE(o.pack->config.dump_texture_pages);
    EXPECT_STREQ(o.info.info_text,
                 ("unsupported alias block; unsupported alias path; "
                  "unsupported alias path; unsupported alias path; alias target missing; "
                  "alias target leaves the replacements folder; invalid alias key; "
                  "unsupported nested config.yaml option: " + c16_name(10, "")).c_str());
    EXPECT_EQ(o.pack->entries[1].file, o.pack->entries[2].file);
    EXPECT_NE(o.pack->entries[1].file.find("art/shared.png"), std::string::npos);
}

// An alias path ends in an image extension when its last dot starts one, also
// when nothing stands before that dot.
TEST(DuckTextureConfig, AnAliasToAFileNamedOnlyByItsExtension) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    touch(r / c16_name(1));
    touch(r / "art" / ".png");
    write_config(dir.path(), "Aliases:\n  " + c16_name(2, "") + ": art/.png\n");
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_STREQ(o.info.info_text, "");
    EXPECT_EQ(o.info.replacement_count, 2u);
}

// A config.yaml that exists but cannot be read reads as an empty file: the
// defaults hold and the pack has nothing to report.
TEST(DuckTextureConfig, AnUnreadableFileReadsAsEmpty) {
    TempDir dir;
    touch(dir / "replacements" / c16_name(1));
    std::error_code ec;
    fs::create_symlink("/sys/bus/pci/rescan", dir / "config.yaml", ec);  // a file that cannot be opened for reading
    if (ec || !fs::is_regular_file(dir / "config.yaml")) GTEST_SKIP() << "no write-only system file to link to";
    Opened o;
    open_pack(dir.path(), o);
    ASSERT_EQ(o.result, 1) << o.error;
    EXPECT_STREQ(o.info.info_text, "");
    EXPECT_EQ(o.info.ignored_count, 0u);
    EXPECT_TRUE(o.pack->config.reduce_palette_range);
}

TEST(DuckTextureConfig, TrimAndUnquote) {
    EXPECT_EQ(duck_pack::trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(duck_pack::unquote(" 'a # b' "), "a # b");
    EXPECT_EQ(duck_pack::unquote("\"x'"), "\"x'");
    EXPECT_EQ(duck_pack::unquote("v # c"), "v");
    EXPECT_EQ(duck_pack::unquote("v#c"), "v#c");
    EXPECT_EQ(duck_pack::unquote("'"), "'");
}

}  // namespace
