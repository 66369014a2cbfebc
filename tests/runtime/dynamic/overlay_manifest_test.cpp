// Shard file names, cache paths and unit names; the manifest format, the
// structural and delay-slot rules, and matching a manifest entry with RAM.
#include "tests/runtime/dynamic/shard_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace Tamarind::test {
namespace {

using namespace mips;

TEST(OverlayCacheNames, OnlyTheTwoShardNameShapesParse) {
    struct Case {
        const char* name;
        int ok;
        uint32_t region, tag;
    };
    const Case cases[] = {
        {"00010000_1A2B3C4D.so", 1, 0x10000u, 0x1A2B3C4Du},
        {"00010000_1a2b3c4d_00000000.so", 1, 0x10000u, 0x1A2B3C4Du},
        {"00010000-1A2B3C4D.so", 0, 0, 0},
        {"0001000_01A2B3C4D.so", 0, 0, 0},
        {"00010000_1A2B3C4D.SO", 0, 0, 0},
        {"00010000_1A2B3C4D.dll", 0, 0, 0},
        {"0001000G_1A2B3C4D.so", 0, 0, 0},
        {"00010000_1A2B3C4D_0000000.so", 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t region = 0, tag = 0;
        EXPECT_EQ(psx_overlay_cache_name_parse(c.name, &region, &tag), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(region, c.region) << c.name;
            EXPECT_EQ(tag, c.tag) << c.name;
        }
    }
    EXPECT_EQ(psx_overlay_cache_name_parse(nullptr, nullptr, nullptr), 0);
}

// A shard's export names its function's entry with exactly eight
// hexadecimal digits; a sign, a blank or a 0x prefix names no entry.
TEST(OverlayExportNames, OnlyFuncAndEightHexDigitsNameAnEntry) {
    struct Case {
        const char* name;
        int ok;
        uint32_t entry;
    };
    const Case cases[] = {
        {"func_80100000", 1, 0x80100000u}, {"func_8010abcd", 1, 0x8010ABCDu}, {"func_00000000", 0, 0},
        {"func_8010000", 0, 0},            {"func_801000000", 0, 0},          {"func_+8010000", 0, 0},
        {"func_ 8010000", 0, 0},           {"func_-7FEFFFF", 0, 0},           {"func_0x801000", 0, 0},
        {"func_8010000G", 0, 0},           {"fun_c80100000", 0, 0},           {"overlay_init", 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t entry = 0;
        EXPECT_EQ(ovl_export_entry(c.name, &entry), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(entry, c.entry) << c.name;
        }
    }
    EXPECT_EQ(ovl_export_entry(nullptr, nullptr), 0);
}

TEST(OverlayCachePaths, SegmentFolderRootAndUnitNames) {
    EXPECT_EQ(cache_seg_from_path("/c/R/gcc/linux-x64/cg/00010000_00000000.so"), 0x80000000u);
    EXPECT_EQ(cache_seg_from_path("/c/R/gcc/linux-x64/cg/SEG-KuSeg/00010000_00000000.so"), 0x00000000u);
    EXPECT_EQ(cache_seg_from_path("/c/R/gcc/linux-x64/cg/seg-kseg1/00010000_00000000.so"), 0xA0000000u);
    EXPECT_EQ(cache_seg_from_path("00010000_00000000.so"), 0x80000000u);

    EXPECT_TRUE(cache_path_has_root("/home/u/cache/R/x.so", "/home/u/cache/"));
    EXPECT_FALSE(cache_path_has_root("/home/u/cache2/R/x.so", "/home/u/cache"));
    // Letter case counts on this platform: another folder is not the root.
    EXPECT_FALSE(cache_path_has_root("/home/u/Cache/R/x.so", "/home/u/cache"));
    // A root of the file system holds every absolute path, and nothing relative.
    EXPECT_TRUE(cache_path_has_root("/home/u/cache/R/x.so", "/"));
    EXPECT_TRUE(cache_path_has_root("/x.so", "//"));
    EXPECT_FALSE(cache_path_has_root("home/x.so", "/"));
    EXPECT_TRUE(cache_path_equal("/a\\b/c", "/a/b\\c"));
    EXPECT_FALSE(cache_path_equal(nullptr, "/a"));
    EXPECT_TRUE(path_component_eq("/x/GCC/y", "gcc"));
    EXPECT_FALSE(path_component_eq("/x/gccx/y", "gcc"));

    char out[128];
    const struct {
        const char* unit;
        const char* local;
    } units[] = {
        {"tcc/win-x64/cg/00010000_00000000.dll", "tcc/" PSX_DYNLIB_ARCH_TAG "/cg/00010000_00000000.so"},
        {"gcc/macos-arm64/cg/seg-kuseg/00010000_00000000.so", "gcc/" PSX_DYNLIB_ARCH_TAG "/cg/seg-kuseg/00010000_00000000.so"},
        {"gcc/linux-x64/cg/00010000_00000000.so", "gcc/" PSX_DYNLIB_ARCH_TAG "/cg/00010000_00000000.so"},
        {"gcc/other/cg/00010000_00000000.dll", "gcc/other/cg/00010000_00000000.dll"},
        // The architecture tags are written in lower case; another spelling is no tag.
        {"gcc/WIN-x64/cg/00010000_00000000.dll", "gcc/WIN-x64/cg/00010000_00000000.dll"},
        {"gcc/Linux-x64/cg/00010000_00000000.so", "gcc/Linux-x64/cg/00010000_00000000.so"},
        // A tag that ends the name: the extension follows the tag, nothing between.
        {"gcc/win-x64.dll", "gcc/" PSX_DYNLIB_ARCH_TAG PSX_DYNLIB_EXTENSION},
        {"gcc/macos-arm64.so", "gcc/" PSX_DYNLIB_ARCH_TAG PSX_DYNLIB_EXTENSION},
    };
    for (const auto& u : units) {
        ASSERT_EQ(overlay_loader_unit_local(u.unit, out, sizeof out), 1) << u.unit;
        EXPECT_STREQ(out, u.local);
    }
    EXPECT_EQ(overlay_loader_unit_local(units[0].unit, out, 8), 0) << "a result that does not fit";
}

// The canonical path of a file or folder is the one the system resolves:
// absolute, with every link followed and no "." or ".." left; from an open
// file the same. It must fit the output with its terminator.
TEST(OverlayCachePaths, ACanonicalPathFollowsLinksAndFitsItsOutput) {
    TempDir dir;
    namespace fs = std::filesystem;
    const fs::path real = fs::canonical(dir.path()) / "real";
    fs::create_directories(real / "sub");
    std::FILE* f = std::fopen((real / "x.so").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    fs::create_directory_symlink(real, dir / "link");
    const std::string want = (real / "x.so").string();
    char out[1024];
    ASSERT_EQ(overlay_path_canonicalize((dir / "link" / "sub" / ".." / "x.so").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), want);
    ASSERT_EQ(overlay_path_canonicalize((dir / "link").c_str(), out, sizeof out), 1) << "a folder";
    EXPECT_EQ(std::string(out), real.string());
    EXPECT_EQ(overlay_path_canonicalize((dir / "link" / "none.so").c_str(), out, sizeof out), 0) << "no such file";
    EXPECT_EQ(overlay_path_canonicalize(want.c_str(), out, want.size()), 0) << "no room for the terminator";
    EXPECT_EQ(overlay_path_canonicalize(want.c_str(), out, want.size() + 1), 1);
    EXPECT_EQ(overlay_path_canonicalize(nullptr, out, sizeof out), 0);
    EXPECT_EQ(overlay_path_canonicalize(want.c_str(), nullptr, sizeof out), 0);

    const int fd = ::open((dir / "link" / "x.so").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(overlay_path_canonicalize_handle(fd, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), want);
    EXPECT_EQ(overlay_path_canonicalize_handle(fd, out, 1), 0) << "an output below two bytes";
    EXPECT_EQ(overlay_path_canonicalize_handle(fd, nullptr, sizeof out), 0);
    EXPECT_EQ(overlay_path_canonicalize_handle(-1, out, sizeof out), 0) << "no open file";
    ::close(fd);
}

class OverlayCacheScan : public ShardTest {
protected:
    void TearDown() override {
        psx_switch_set(PSX_SW_OVERLAY_CACHE_INVENTORY, nullptr);
        ShardTest::TearDown();
    }
    static void touch(const fs::path& p) {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr) << p;
        std::fclose(f);
    }
    static std::string shard(uint32_t region, uint32_t tag) {
        char name[64];
        std::snprintf(name, sizeof name, "%08X_%08X%s", region, tag, PSX_DYNLIB_EXTENSION);
        return name;
    }
};

// Each folder of the layout gives its files their segment and tier; a file
// of another name shape is no shard; the names' fields are the region and tag.
TEST_F(OverlayCacheScan, TheFoldersGiveSegmentAndTier) {
    touch(folder("gcc") / shard(0x10000u, 0xABCDu));
    touch(folder("gcc", "seg-kuseg") / shard(0x20000u, 1));
    touch(folder("tcc", "seg-kseg1") / shard(0x30000u, 2));
    touch(folder("tcc") / "00040000-00000003.so");
    touch(folder("tcc") / "notes_x.so");
    fs::create_directory(folder("tcc") / shard(0x50000u, 5));  // a folder of a shard's name
    touch(folder("tcc") / "00060000_00000006.SO");
    start_loader();
    ASSERT_EQ(s_ol.cache_n, 3);
    const struct {
        uint32_t region, tag, segment;
        uint8_t tier;
    } want[] = {{0x10000u, 0xABCDu, 0x80000000u, 2}, {0x20000u, 1, 0x00000000u, 2}, {0x30000u, 2, 0xA0000000u, 1}};
    for (int i = 0; i < 3; ++i) {
        const OvlCacheEntry& ce = s_ol.cache[i];
        EXPECT_EQ(ce.region, want[i].region) << i;
        EXPECT_EQ(ce.tag, want[i].tag) << i;
        EXPECT_EQ(ce.segment, want[i].segment) << i;
        EXPECT_EQ(ce.tier, want[i].tier) << i;
        EXPECT_EQ(ce.loaded_chk_count, -1) << i;
    }
}

// The index holds 4,096 files: the first file past that is reported with
// its folder and the rest of that folder is not listed.
TEST_F(OverlayCacheScan, AFullIndexIgnoresTheRestOfTheFolder) {
    const fs::path dir = folder();
    for (uint32_t i = 0; i <= 4096; ++i) touch(dir / shard(0x10000u + i * 4u, i));
    start_loader();
    EXPECT_EQ(s_ol.cache_n, 4096);
    EXPECT_EQ(last_msg().rfind("*** CACHE INDEX FULL (4096): further DLLs in " + dir.string() +
                                   " are being IGNORED \xE2\x80\x94 their regions will run interpreted. Raise CACHE_IDX_CAP.",
                               0),
              0u)
        << last_msg();
}

// The inventory on standard error, asked for by the switch (not "0").
TEST_F(OverlayCacheScan, TheInventoryListsEveryIndexedFile) {
    const fs::path dir = folder();
    touch(dir / shard(0x10000u, 1));
    std::FILE* m = std::fopen((dir / "00010000_00000001.resident").c_str(), "wb");
    ASSERT_NE(m, nullptr);
    std::fputs("tamarind bios resident shard v1\n", m);
    std::fclose(m);
    for (const char* value : {"0", ""}) {
        overlay_loader_reset();
        psx_switch_set(PSX_SW_OVERLAY_CACHE_INVENTORY, value);
        testing::internal::CaptureStderr();
        start_loader();
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("overlay cache scan"), std::string::npos) << value;
    }
    overlay_loader_reset();
    psx_switch_set(PSX_SW_OVERLAY_CACHE_INVENTORY, "1");
    testing::internal::CaptureStderr();
    start_loader();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("overlay cache scan: 1 shared library file(s) indexed [arch=" PSX_DYNLIB_ARCH_TAG "]\n"
                        "  [0] 00010000_00000001" PSX_DYNLIB_EXTENSION " (region=0x00010000, functions=0, BIOS-resident)\n"),
              std::string::npos)
        << text;
    // A marker that is a named pipe is no marker, and the scan does not wait on it.
    touch(dir / shard(0x20000u, 2));
    ASSERT_EQ(::mkfifo((dir / "00020000_00000002.resident").c_str(), 0600), 0);
    overlay_loader_reset();
    start_loader();
    ASSERT_EQ(s_ol.cache_n, 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s_ol.cache[i].resident, s_ol.cache[i].region == 0x10000u) << i;
}

// A folder with no shard library passed its check: it gets the marker. A
// library without a manifest is not loaded to be checked, stays in the
// index and leaves its folder without one, so the next scan looks again.
TEST_F(OverlayCacheScan, TheAbiMarkerIsLeftOnlyWhereEveryLibraryWasChecked) {
    const fs::path empty = folder("gcc"), unchecked = folder("tcc");
    touch(unchecked / shard(0x10000u, 1));
    start_loader();
    EXPECT_TRUE(fs::exists(empty / ".abi_00040028.ok"));
    EXPECT_FALSE(fs::exists(unchecked / ".abi_00040028.ok"));
    EXPECT_EQ(s_ol.cache_n, 1);
    EXPECT_FALSE(fs::exists(root_ / kGame / "gcc" / PSX_DYNLIB_ARCH_TAG / cg_tag() / "seg-kuseg"))
        << "a folder that does not exist is not made";
}

// A shard's unit name is what follows the last "/<game>/" of its path, with
// "/" separators, at most 767 characters; the whole path when the game id
// is not a component of it or is empty.
TEST_F(OverlayCacheScan, AUnitNameIsThePathBelowTheGamesFolder) {
    start_loader();
    const std::string g = kGame;
    const struct {
        std::string path, unit;
    } cases[] = {
        {"/c/" + g + "/gcc/x/00010000_00000001.so", "gcc/x/00010000_00000001.so"},
        {"/c/" + g + "/b/" + g + "/c.so", "c.so"},
        {"C:\\c\\" + g + "\\gcc\\x.so", "gcc/x.so"},
        {"/a/b/c.so", "/a/b/c.so"},
        {"/a/" + g + "X/b.so", "/a/" + g + "X/b.so"},
        {"/a\\b/c.so", "/a/b/c.so"},
    };
    char out[1024];
    for (const auto& c : cases) {
        unit_line(c.path.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.unit) << c.path;
    }
    const std::string longer = "/c/" + g + "/" + std::string(900, 'a') + ".so";
    unit_line(longer.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(767, 'a'));
    unit_line(longer.c_str(), out, 8);
    EXPECT_EQ(std::string(out), "aaaaaaa") << "cut to the output";
    overlay_loader_reset();
    overlay_loader_init(root_.c_str(), "", kConfigHash);
    unit_line(("/c/" + g + "/gcc/x.so").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), "/c/" + g + "/gcc/x.so") << "no game id";
}

// The resident marker's text counts within its first 255 bytes, NUL bytes
// before it included.
TEST_F(OverlayCacheScan, TheResidentMarkersTextCountsInItsFirst255Bytes) {
    const fs::path dir = folder();
    const std::string text = "tamarind bios resident shard v1";
    const struct {
        uint32_t region;
        std::string marker;
        bool resident;
    } cases[] = {
        {0x10000u, std::string(255 - text.size(), ' ') + text, true},
        {0x20000u, std::string(256 - text.size(), ' ') + text, false},
        {0x30000u, std::string("\0\0", 2) + text, true},
        {0x40000u, "tamarind bios resident shard v2", false},
    };
    for (const auto& c : cases) {
        touch(dir / shard(c.region, 1));
        char name[32];
        std::snprintf(name, sizeof name, "%08X_00000001.resident", c.region);
        std::ofstream(dir / name, std::ios::binary) << c.marker;
    }
    start_loader();
    ASSERT_EQ(s_ol.cache_n, 4);
    for (int i = 0; i < 4; ++i) {
        bool want = false;
        for (const auto& c : cases)
            if (c.region == s_ol.cache[i].region) want = c.resident;
        EXPECT_EQ(s_ol.cache[i].resident != 0, want) << std::hex << s_ol.cache[i].region;
    }
}

// With nothing indexed, other code-generator folders are reported only
// when they hold shard files.
TEST_F(OverlayCacheScan, AnotherCodeGeneratorsFolderWithoutShardsIsNotReported) {
    const fs::path other = root_ / kGame / "gcc" / PSX_DYNLIB_ARCH_TAG / "cg18_00000000_gc00000000_f4";
    fs::create_directories(other);
    touch(other / "notes.txt");
    start_loader();
    EXPECT_EQ(s_ol.cache_n, 0);
    EXPECT_EQ(last_msg().find("HASH MISMATCH"), std::string::npos) << last_msg();
    // Shards there, but the index holds this build's own: nothing to report.
    touch(other / shard(0x10000u, 1));
    touch(folder("tcc") / shard(0x20000u, 2));
    overlay_loader_reset();
    start_loader();
    EXPECT_EQ(s_ol.cache_n, 1);
    EXPECT_EQ(last_msg().find("HASH MISMATCH"), std::string::npos) << last_msg();
    // Without the own shard the foreign ones are reported, with both names;
    // the loader keeps the message's first 255 characters.
    fs::remove(folder("tcc") / shard(0x20000u, 2));
    overlay_loader_reset();
    start_loader();
    const std::string whole = "*** OVERLAY CACHE HASH MISMATCH: this build reads gcc/" + cg_tag() +
                              " but shards exist under gcc/cg18_00000000_gc00000000_f4. The autocompile is writing to "
                              "a DIFFERENT codegen/config hash than this runtime reads -> ALL overlays run INTERPRETED "
                              "(slow). Fix overlay_autocompile_cmd's --recompiler/--runtime-include to match THIS "
                              "build's framework.";
    ASSERT_GT(whole.size(), 255u);
    EXPECT_EQ(last_msg(), whole.substr(0, 255));
}

class Manifest : public ShardTest {
protected:
    // Parses text as a manifest; the entry count, or -1 when refused.
    int parse(const std::string& text, uint32_t* segment = nullptr, int* kind = nullptr) {
        fs::path p = tmp_.path() / "m.ranges";
        write_file(p, text);
        int n = -7;
        uint32_t seg = 0;
        int k = 0;
        OvlManEntry* e = parse_manifest(p.c_str(), &n, nullptr, nullptr, &k, &seg);
        if (segment) *segment = seg;
        if (kind) *kind = k;
        free(e);
        return e ? n : -1;
    }
};

TEST_F(Manifest, TheFormatsRules) {
    const std::string f = "F 80012344 0\nR 80012000 1000\n";
    struct Case {
        const char* what;
        std::string text;
        int entries;
    };
    std::string sixteen = "F 80012000 0\n", seventeen;
    for (int i = 0; i < 16; i++) sixteen += "R " + std::to_string(80012000 + i * 10) + " 4\n";
    seventeen = sixteen + "R 80013000 4\n";
    const Case cases[] = {
        {"one entry", f, 1},
        {"CRLF lines", "F 80012344 0\r\nR 80012000 1000\r\n", 1},
        {"zero-length range", "F 80012344 0\nR 80012000 0\n", -1},
        {"16 ranges", sixteen, 1},
        {"17 ranges", seventeen, -1},
        {"entry outside the segment", "S A0000000\nF 80012344 0\nR 80012000 1000\n", -1},
        {"KSEG1 entry, KSEG0 ranges", "S A0000000\nF A0012344 0\nR 80012000 1000\n", 1},
        {"S after F", f + "S 80000000\n", -1},
        {"second P", "P 1\nP 2\n" + f, -1},
        {"17 digits of P", "P 11111111111111111\n" + f, -1},
        {"line of 129 characters", f + "#" + std::string(128, 'x') + "\n", -1},
        {"line of 128 characters", f + "#" + std::string(127, 'x') + "\n", 1},
        // A CR ends a line only before its LF; a last line without one keeps its CR.
        {"last line of 128 characters and a CR", f + "#" + std::string(127, 'x') + "\r", -1},
        {"last line of 127 characters and a CR", f + "#" + std::string(126, 'x') + "\r", 1},
        {"a byte 0xC3", f + "# caf\xC3\xA9\n", -1},
        {"letter F followed by x is ignored", f + "Fx 80013000 0\n", 1},
        {"two entries, one address", f + f, -1},
        {"junk after the last field", "F 80012344 0 z\nR 80012000 1000\n", -1},
        {"entry outside its ranges", "F 80014000 0\nR 80012000 1000\n", -1},
        {"R before any F is ignored", "R 80012000 4\n" + f, 1},
        {"no entries", "# nothing\n", -1},
        {"other letters are ignored", "X 1 2 3\n" + f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.text), c.entries) << c.what;
        int n = -7;
        OvlManEntry* e = parse_manifest_bytes(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &n,
                                              nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(e ? n : -1, c.entries) << c.what << " (from memory)";
        free(e);
    }

    uint32_t seg = 0;
    int kind = 0;
    EXPECT_EQ(parse("S A0000000\nF A0012344 0\nR 80012000 1000\n", &seg, &kind), 1);
    EXPECT_EQ(seg, 0xA0000000u);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(parse("# tamarind overlay provenance orphan-v1\n" + f, nullptr, &kind), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(parse("# tamarind overlay provenance hosted-v1\n# tamarind overlay provenance hosted-v1\n" + f, nullptr,
                    &kind),
              1);
    EXPECT_EQ(kind, -1);
}

// A large manifest's duplicate-address check takes n log n steps, not n
// squared (a scan parses every manifest of the cache each time), and still
// finds two entries with one address however far apart they are.
TEST_F(Manifest, ALargeManifestsAddressesAreCheckedInNLogNSteps) {
    constexpr int kEntries = 4096;
    std::string text;
    char line[64];
    for (int i = 0; i < kEntries; i++) {
        const unsigned a = 0x80010000u + 4u * unsigned(i);
        std::snprintf(line, sizeof line, "F %08X 0\nR %08X 4\n", a, a);
        text += line;
    }
    const auto entries = [](const std::string& t) {
        int n = 0;
        OvlManEntry* e = parse_manifest_bytes(reinterpret_cast<const uint8_t*>(t.data()), t.size(), &n, nullptr,
                                              nullptr, nullptr, nullptr);
        free(e);
        return e ? n : -1;
    };
    EXPECT_EQ(entries(text), kEntries);
    EXPECT_LE(ovl_manifest_duplicate_steps_for_test(), uint64_t(32) * kEntries)
        << "the check compared every pair of entries";
    // The first entry again, as the last one (its range a word of its own).
    EXPECT_EQ(entries(text + "F 80010000 0\nR 80010000 4\n"), -1);
}

// The publisher's thread parses manifests while the emulation thread scans
// the cache: each thread's count is its own parse's, not the other's.
TEST_F(Manifest, EachThreadCountsItsOwnParsesSteps) {
    const auto parse = [](int entries) {
        std::string text;
        char line[64];
        for (int i = 0; i < entries; i++) {
            const unsigned a = 0x80010000u + 4u * unsigned(i);
            std::snprintf(line, sizeof line, "F %08X 0\nR %08X 4\n", a, a);
            text += line;
        }
        int n = 0;
        free(parse_manifest_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &n, nullptr, nullptr,
                                  nullptr, nullptr));
        return n;
    };
    ASSERT_EQ(parse(2), 2);
    const uint64_t mine = ovl_manifest_duplicate_steps_for_test();
    uint64_t theirs = 0;
    std::thread other([&] {
        EXPECT_EQ(parse(512), 512);
        theirs = ovl_manifest_duplicate_steps_for_test();
    });
    other.join();
    EXPECT_GT(theirs, mine);
    EXPECT_EQ(ovl_manifest_duplicate_steps_for_test(), mine) << "another thread's parse changed this thread's count";
}

TEST_F(Manifest, EveryDelaySlotMustBeInsideTheHashedRanges) {
    const uint32_t a = 0x80100000u;
    // A branch as the last word of one range, its slot first of the next.
    place({NOP, beq(0, 0, 2)}, a);
    place({NOP}, a + 8);
    uint32_t starts[2] = {a, a + 8}, lens[2] = {8, 4};
    EXPECT_EQ(ranges_delay_slots_hashed(starts, lens, 2), 1);
    EXPECT_EQ(ranges_delay_slots_hashed(starts, lens, 1), 0) << "the slot lies in no range";
    place({jr(31), beq(1, 2, 3)}, a);
    lens[0] = 8;
    EXPECT_EQ(ranges_delay_slots_hashed(starts, lens, 1), 0) << "a branch in a delay slot";
    place({0x50000000u /* BEQL */, NOP}, a);
    EXPECT_EQ(ranges_delay_slots_hashed(starts, lens, 1), 0) << "branch-likely forms are refused";
    place({NOP, NOP}, a);
    EXPECT_EQ(ranges_delay_slots_hashed(starts, lens, 1), 1);
}

TEST_F(Manifest, ALazyRowIsCheckedAgainstRamOnlyAfterAWrite) {
    place(add_one_code(), kFnAddr);
    write_file(folder() / "00100000_00000000.ranges", manifest_text(spec_of({add_one_fn()})));
    write_file(folder() / "00100000_00000000.so", "");  // never loaded here
    write_file(folder() / ".abi_00040028.ok", "");
    start_loader();
    ASSERT_EQ(overlay_loader_lazy_manifest_count(), 1);
    EXPECT_EQ(lazy_man_matches(0), 1);
    s_ol.last_crc = 0;
    EXPECT_EQ(lazy_man_matches(0), 1);
    EXPECT_EQ(s_ol.last_crc, 0u) << "the second match took the page-generation path";
    ctx().write_byte(kFnAddr + 1, 0x7F);
    EXPECT_EQ(lazy_man_matches(0), 0);
    EXPECT_NE(s_ol.last_crc, 0u);
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0), 0);
    ctx().write_byte(kFnAddr + 1, 0x00);
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0), 1);
    // Another tag or region is not this file; a file whose load failed is
    // no cached code.
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 1), 0);
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00101000u, 0), 0);
    s_ol.cache[0].load_failed = 1;
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0), 0);
}

}  // namespace
}  // namespace Tamarind::test
