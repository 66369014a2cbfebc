// IPS, IPS32 and BPS patches: records, runs, end markers, growth past the
// source, refusals of damaged patches, BPS checksums and overlapping target
// copies, outputs too large to allocate; and the launch-time preparation of
// a patched image with its cache file.
#include "launcher/model/patches.h"

#include "runtime/disc/digest.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Applied {
    bool ok = false;
    Bytes out;
};

Applied patched(const Bytes& source, const Bytes& patch) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t size = 7;
    Applied a;
    a.ok = rom_patch_apply(source.data(), source.size(), patch.data(), patch.size(), &out, &size) != 0;
    if (a.ok) {
        a.out.assign(out, out + size);
        std::free(out);
    } else {
        EXPECT_EQ(out, nullptr) << "a refusal leaves no buffer";
        EXPECT_EQ(size, 0u);
    }
    return a;
}

// IPS records: offset (3 or 4 bytes), size, data; or a run.
void record(Bytes& p, uint32_t offset, const Bytes& data, int offset_bytes = 3) {
    for (int i = offset_bytes - 1; i >= 0; --i) p.push_back(uint8_t(offset >> (8 * i)));
    p.push_back(uint8_t(data.size() >> 8));
    p.push_back(uint8_t(data.size()));
    p.insert(p.end(), data.begin(), data.end());
}
void run(Bytes& p, uint32_t offset, uint16_t length, uint8_t fill, int offset_bytes = 3) {
    for (int i = offset_bytes - 1; i >= 0; --i) p.push_back(uint8_t(offset >> (8 * i)));
    p.insert(p.end(), {0, 0, uint8_t(length >> 8), uint8_t(length), fill});
}

TEST(IpsPatches, RecordsRunsAndEndMarker) {
    const Bytes src = bytes("0123456789");
    struct Case {
        const char* what;
        Bytes patch;
        bool ok;
        std::string out;
    };
    std::vector<Case> cases;
    cases.push_back({"magic and end only", bytes("PATCHEOF"), true, "0123456789"});
    {
        Bytes p = bytes("PATCH");
        record(p, 2, bytes("ab"));
        run(p, 6, 3, 'z');
        Bytes tail = bytes("EOF");
        p.insert(p.end(), tail.begin(), tail.end());
        record(p, 0, bytes("ignored"));
        cases.push_back({"record, run, bytes after the end marker ignored", p, true, "01ab45zzz9"});
    }
    {
        Bytes p = bytes("PATCH");
        record(p, 12, bytes("X"));
        Bytes tail = bytes("EOF");
        p.insert(p.end(), tail.begin(), tail.end());
        cases.push_back({"past the end: zero-filled gap", p, true, std::string("0123456789\0\0X", 13)});
    }
    {
        Bytes p = bytes("PATCH");
        record(p, 0, bytes("A"));
        cases.push_back({"no end marker after a whole record", p, true, "A123456789"});
        Bytes cut = p;
        cut.pop_back();
        cases.push_back({"ends inside a record's data", cut, false, ""});
        Bytes header_only = bytes("PATCH");
        header_only.insert(header_only.end(), {0, 0, 1, 0});
        cases.push_back({"ends inside a record's size", header_only, false, ""});
    }
    {
        // Offset 0x454F46 spells "EOF": it ends the patch instead.
        Bytes p = bytes("PATCH");
        record(p, 0x454F46, bytes("Q"));
        cases.push_back({"an offset spelling EOF", p, true, "0123456789"});
    }
    {
        Bytes p = bytes("IPS32");
        record(p, 3, bytes("w"), 4);
        run(p, 0, 2, '#', 4);
        Bytes tail = bytes("EEOF");
        p.insert(p.end(), tail.begin(), tail.end());
        cases.push_back({"IPS32", p, true, "##2w456789"});
    }
    {
        Bytes p = bytes("PATCH");
        run(p, 12, 0, 'z');
        run(p, 4, 0, 'z');
        Bytes tail = bytes("EOF");
        p.insert(p.end(), tail.begin(), tail.end());
        cases.push_back({"runs of no bytes: past the end zero-filled, inside unchanged", p, true,
                         std::string("0123456789\0\0", 12)});
    }
    cases.push_back({"wrong magic", bytes("PATCX" "EOF"), false, ""});
    cases.push_back({"too short", bytes("PATCH"), false, ""});
    cases.push_back({"IPS32 too short", bytes("IPS32EEO"), false, ""});
    for (const Case& c : cases) {
        const Applied a = patched(src, c.patch);
        EXPECT_EQ(a.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(std::string(a.out.begin(), a.out.end()), c.out) << c.what;
        }
    }
}

TEST(IpsPatches, EmptySourceAndDetection) {
    Bytes p = bytes("PATCH");
    record(p, 5000, bytes("hi"));
    const Applied a = patched({}, p);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.out.size(), 5002u);
    EXPECT_EQ(a.out[4999], 0);
    EXPECT_EQ(a.out[5001], 'i');
    EXPECT_EQ(ips_detect_format(p.data(), p.size()), ROM_PATCH_IPS);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("IPS32"), 5), ROM_PATCH_IPS32);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("BPS1"), 4), ROM_PATCH_BPS);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("PATCH"), 4), ROM_PATCH_UNKNOWN);
    uint8_t* out = nullptr;
    EXPECT_EQ(ips_apply(nullptr, 4, p.data(), p.size(), &out, nullptr), 0) << "no outputs";
}

// IPS32 offsets reach 4 GiB: an output above the limit is refused before
// anything is allocated for it.
TEST(IpsPatches, HugeOffsetRefused) {
    Bytes p = bytes("IPS32");
    record(p, 0xFFFFFF00u, bytes("x"), 4);
    EXPECT_FALSE(patched(bytes("abc"), p).ok);
    Bytes at_limit = bytes("IPS32");
    run(at_limit, ROM_PATCH_MAX_OUTPUT - 1, 2, 1, 4);
    EXPECT_FALSE(patched(bytes("abc"), at_limit).ok) << "one byte past the limit";
    // Found by the fuzz target: a one-byte record at 160 MiB, from a patch of
    // a few bytes, had the image built in memory at that size.
    Bytes far = bytes("IPS32");
    record(far, 0x0A0000FFu, bytes("q"), 4);
    EXPECT_FALSE(patched(bytes("ABCDEFGH"), far).ok);
}

// ---- BPS ----

void number(Bytes& p, uint64_t v) {
    for (;;) {
        const uint8_t x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            p.push_back(0x80 | x);
            return;
        }
        p.push_back(x);
        --v;
    }
}
void put32(Bytes& p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p.push_back(uint8_t(v >> (8 * i)));
}
struct Bps {
    Bytes body = bytes("BPS1");
    Bps(uint64_t source, uint64_t target, const std::string& meta = "") {
        number(body, source);
        number(body, target);
        number(body, meta.size());
        body.insert(body.end(), meta.begin(), meta.end());
    }
    Bps& source_read(uint64_t n) {
        number(body, (n - 1) << 2 | 0);
        return *this;
    }
    Bps& target_read(const std::string& s) {
        number(body, (s.size() - 1) << 2 | 1);
        body.insert(body.end(), s.begin(), s.end());
        return *this;
    }
    Bps& copy(int action, uint64_t n, int64_t move) {
        number(body, (n - 1) << 2 | uint64_t(action));
        number(body, uint64_t(move < 0 ? -move : move) << 1 | (move < 0 ? 1 : 0));
        return *this;
    }
    Bytes finish(const Bytes& source, const Bytes& target, uint32_t source_crc_xor = 0) const {
        Bytes p = body;
        put32(p, crc32_compute(source.data(), source.size()) ^ source_crc_xor);
        put32(p, crc32_compute(target.data(), target.size()));
        put32(p, crc32_compute(p.data(), p.size()));
        return p;
    }
};

TEST(BpsPatches, CommandsBuildTheTarget) {
    const Bytes src = bytes("ABCDEFGH");
    // Source read, patch bytes, a source copy from a moved cursor, and a
    // target copy that overlaps its own output ("xy" repeated).
    const Bytes want = bytes("ABCxyxyxyxyFGHAB");
    Bps b(src.size(), want.size(), "meta");
    b.source_read(3).target_read("xy").copy(3, 6, 3).copy(2, 3, 5).copy(2, 2, -8);
    const Applied a = patched(src, b.finish(src, want));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(std::string(a.out.begin(), a.out.end()), "ABCxyxyxyxyFGHAB");
}

TEST(BpsPatches, DamagedPatchesRefused) {
    const Bytes src = bytes("ABCDEFGH");
    const Bytes want = bytes("ABCD");
    struct Case {
        const char* what;
        Bytes patch;
        Bytes source;
    };
    Bps good(src.size(), want.size());
    good.source_read(4);
    std::vector<Case> cases;
    cases.push_back({"wrong source bytes", good.finish(src, want), bytes("ABCDEFGX")});
    cases.push_back({"source checksum differs", good.finish(src, want, 1), src});
    Bps sizes(7, want.size());
    sizes.source_read(4);
    cases.push_back({"source size differs", sizes.finish(src, want), src});
    Bps short_commands(src.size(), 6);
    short_commands.source_read(4);
    cases.push_back({"commands stop short of the footer", short_commands.finish(src, bytes("ABCDEF")), src});
    Bps extra(src.size(), want.size());
    extra.source_read(4).body.push_back(0x80);
    cases.push_back({"bytes left before the footer", extra.finish(src, want), src});
    Bps past(src.size(), 10);
    past.source_read(10);
    cases.push_back({"source read past the source", past.finish(src, bytes("ABCDEFGH\0\0")), src});
    Bps behind(src.size(), 4);
    behind.copy(2, 2, -1);
    cases.push_back({"source cursor below zero", behind.finish(src, bytes("ABCD")), src});
    Bps ahead(src.size(), 4);
    ahead.target_read("A").copy(3, 3, 1);
    cases.push_back({"target copy of bytes not yet written", ahead.finish(src, bytes("AAAA")), src});
    Bps huge(src.size(), uint64_t(ROM_PATCH_MAX_OUTPUT) + 1);
    huge.source_read(4);
    cases.push_back({"target above the output limit", huge.finish(src, want), src});
    Bytes corrupt = good.finish(src, want);
    corrupt[5] ^= 1;
    cases.push_back({"patch checksum", corrupt, src});
    Bytes wrong_target = good.finish(src, bytes("ABCE"));
    cases.push_back({"target checksum", wrong_target, src});
    Bytes long_number = bytes("BPS1");
    long_number.insert(long_number.end(), 11, 0x00);
    put32(long_number, crc32_compute(src.data(), src.size()));
    put32(long_number, 0);
    put32(long_number, crc32_compute(long_number.data(), long_number.size()));
    cases.push_back({"a number longer than ten bytes", long_number, src});
    for (const Case& c : cases) EXPECT_FALSE(patched(c.source, c.patch).ok) << c.what;
    EXPECT_TRUE(patched(src, good.finish(src, want)).ok) << "the undamaged patch applies";
}

}  // namespace

// ---- Launch-time preparation ----

namespace prep {

using Tamarind::test::TempDir;

struct Prepared {
    TempDir dir;
    LauncherRomPatch p{};
    std::string cache = (dir / "cache").string();
    Prepared() {
        std::filesystem::create_directories(cache);
        p.offered = 1;
        p.cache_dir = cache.c_str();
        p.rom_chosen = 1;
        p.rom_verified = 1;
        std::snprintf(p.rom_sha1, sizeof p.rom_sha1, "%s", "1111111111111111111111111111111111111111");
        const std::string rom = (dir / "game.smc").string();
        Tamarind::test::write_file(rom, "0123456789");
        std::snprintf(p.rom_path, sizeof p.rom_path, "%s", rom.c_str());
    }
    void patch_file(const Bytes& b) {
        const std::string path = (dir / "fix.ips").string();
        Tamarind::test::write_file(path, std::string(b.begin(), b.end()));
        launcher_rom_patch_set(&p, path.c_str());
    }
};

TEST(RomPatchPrepare, CacheNames) {
    const struct {
        const char* folder;
        const char* rom;
        const char* name;
    } cases[] = {
        {"C:\\cache\\", "D:\\roms\\game.smc", "C:\\cache\\aaa-bbb.smc"},
        {"/cache", "/roms/game.smc", "/cache/aaa-bbb.smc"},
        {"/cache/", "/roms/game", "/cache/aaa-bbb.rom"},
        {"/cache", "/roms.d/game", "/cache/aaa-bbb.rom"},
        {"/cache", "/roms/game.abcdefghijkl", "/cache/aaa-bbb.rom"},
        {"/cache", "/roms/game.abcdefghijk", "/cache/aaa-bbb.abcdefghijk"},
    };
    for (const auto& c : cases) {
        char out[512];
        ASSERT_EQ(launcher_rom_patch_cache_name(c.folder, "aaa", "bbb", c.rom, out, sizeof out), 1) << c.rom;
        EXPECT_STREQ(out, c.name) << c.rom;
    }
    char out[512];
    const std::string deep(500, 'd');
    EXPECT_EQ(launcher_rom_patch_cache_name(deep.c_str(), "aaa", "bbb", "/r/g.smc", out, sizeof out), 0);
}

// A cache name (folder, separator, two 40-digit digests, "-" and ".smc":
// the folder plus 86 characters) stays below 512 characters.
TEST(RomPatchPrepare, ACacheNameOf512CharactersIsTooLong) {
    const std::string sha(40, 'a');
    char out[ROM_PATCH_PATH_BYTES];
    const std::string fits = "/" + std::string(424, 'f');
    ASSERT_EQ(launcher_rom_patch_cache_name(fits.c_str(), sha.c_str(), sha.c_str(), "/r/g.smc", out, sizeof out), 1);
    EXPECT_EQ(std::strlen(out), 511u);
    const std::string deeper = fits + "f";
    EXPECT_EQ(launcher_rom_patch_cache_name(deeper.c_str(), sha.c_str(), sha.c_str(), "/r/g.smc", out, sizeof out), 0);

    Prepared s;
    Bytes patch = bytes("PATCH");
    record(patch, 0, bytes("AB"));
    s.patch_file(patch);
    std::snprintf(s.p.rom_sha1, sizeof s.p.rom_sha1, "%s", sha.c_str());
    s.p.cache_dir = deeper.c_str();
    EXPECT_EQ(launcher_rom_patch_prepare(&s.p), 0);
    EXPECT_STREQ(s.p.status, "The patched-ROM cache path is too long.");
    EXPECT_STREQ(s.p.cache_path, "") << "nothing prepared";
}

TEST(RomPatchPrepare, PublishesTheCheckedImage) {
    Prepared s;
    Bytes patch = bytes("PATCH");
    record(patch, 0, bytes("AB"));
    s.patch_file(patch);
    ASSERT_EQ(s.p.enabled, 1);
    ASSERT_EQ(launcher_rom_patch_prepare(&s.p), 1) << s.p.status;
    EXPECT_STREQ(s.p.status, "Patch prepared and checksum-verified.");
    EXPECT_EQ(Tamarind::test::read_file(s.p.cache_path), "AB23456789");
    EXPECT_EQ(std::string(s.p.cache_path).rfind(s.cache + "/1111111111111111111111111111111111111111-", 0), 0u);
    EXPECT_EQ(std::string(s.p.cache_path).substr(std::strlen(s.p.cache_path) - 4), ".smc");
    EXPECT_FALSE(std::filesystem::exists(std::string(s.p.cache_path) + ".tmp"));
    uint8_t d[20];
    const std::string image = "AB23456789";
    psx_sha1_compute(image.data(), image.size(), d);
    char hex[41];
    psx_digest_hex(d, 20, hex);
    EXPECT_STREQ(s.p.prepared_sha1, hex);
    EXPECT_STREQ(s.p.cache_sha1, hex);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", crc32_compute(image.data(), image.size()));
    EXPECT_STREQ(s.p.prepared_crc, crc);
    EXPECT_STREQ(s.p.prepared_source, s.p.rom_path);
}

// A link or a left-over file at the temporary's name is replaced: the image
// is never written through a link into the file it leads to.
TEST(RomPatchPrepare, TheTemporaryNeverWritesThroughALink) {
    Prepared s;
    Bytes patch = bytes("PATCH");
    record(patch, 0, bytes("AB"));
    s.patch_file(patch);
    ASSERT_EQ(launcher_rom_patch_prepare(&s.p), 1) << s.p.status;
    const std::string name = s.p.cache_path;
    std::filesystem::remove(name);
    const std::string other = (s.dir / "other.txt").string();
    Tamarind::test::write_file(other, "not the cache");
    std::filesystem::create_symlink(other, name + ".tmp");
    launcher_rom_patch_toggle(&s.p);
    launcher_rom_patch_toggle(&s.p);
    ASSERT_EQ(launcher_rom_patch_prepare(&s.p), 1) << s.p.status;
    EXPECT_EQ(Tamarind::test::read_file(other), "not the cache");
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(Tamarind::test::read_file(name), "AB23456789");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name + ".tmp")));
}

// What stands at the cache name goes before the image moves there: an empty
// folder is replaced; a folder that still holds files refuses the publish,
// and no temporary is left behind.
TEST(RomPatchPrepare, WhatStandsAtTheCacheNameIsRemovedFirst) {
    Prepared s;
    Bytes patch = bytes("PATCH");
    record(patch, 0, bytes("AB"));
    s.patch_file(patch);
    ASSERT_EQ(launcher_rom_patch_prepare(&s.p), 1) << s.p.status;
    const std::string name = s.p.cache_path;

    std::filesystem::remove(name);
    std::filesystem::create_directory(name);
    launcher_rom_patch_toggle(&s.p);
    launcher_rom_patch_toggle(&s.p);
    ASSERT_EQ(launcher_rom_patch_prepare(&s.p), 1) << s.p.status;
    EXPECT_TRUE(std::filesystem::is_regular_file(name));
    EXPECT_EQ(Tamarind::test::read_file(name), "AB23456789");

    std::filesystem::remove(name);
    std::filesystem::create_directory(name);
    Tamarind::test::write_file(name + "/kept.txt", "kept");
    launcher_rom_patch_toggle(&s.p);
    launcher_rom_patch_toggle(&s.p);
    std::snprintf(s.p.prepared_sha1, sizeof s.p.prepared_sha1, "%s", "earlier");
    EXPECT_EQ(launcher_rom_patch_prepare(&s.p), 0);
    EXPECT_STREQ(s.p.status, "Could not publish the patched-ROM cache.");
    EXPECT_STREQ(s.p.prepared_sha1, "earlier") << "the prepared fields stay";
    EXPECT_STREQ(s.p.cache_path, "") << "forgotten by the toggle, not set by the refusal";
    EXPECT_EQ(Tamarind::test::read_file(name + "/kept.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name + ".tmp")));
}

// A patch and a ROM in a folder deeper than 511 characters are read from
// their whole paths, and the ROM's whole path is the launch source.
TEST(RomPatchPrepare, PathsDeeperThan511CharactersAreKeptWhole) {
    Prepared s;
    std::filesystem::path deep = s.dir.path();
    for (char c : {'a', 'b', 'c'}) deep /= std::string(200, c);
    std::filesystem::create_directories(deep);
    const std::string rom = (deep / "game.smc").string();
    ASSERT_GT(rom.size(), 600u);
    Tamarind::test::write_file(rom, "0123456789");
    std::snprintf(s.p.rom_path, sizeof s.p.rom_path, "%s", rom.c_str());
    Bytes patch = bytes("PATCH");
    record(patch, 0, bytes("AB"));
    const std::string patch_path = (deep / "fix.ips").string();
    Tamarind::test::write_file(patch_path, std::string(patch.begin(), patch.end()));
    launcher_rom_patch_set(&s.p, patch_path.c_str());
    EXPECT_EQ(s.p.patch_path, patch_path);
    ASSERT_EQ(launcher_rom_patch_prepare(&s.p), 1) << s.p.status;
    EXPECT_EQ(Tamarind::test::read_file(s.p.cache_path), "AB23456789");
    EXPECT_EQ(s.p.prepared_source, rom);
    s.p.enabled = 0;
    ASSERT_EQ(launcher_rom_patch_prepare(&s.p), 1);
    EXPECT_EQ(s.p.prepared_source, rom) << "the unpatched ROM, whole";
}

// The host's expected digest names the patched image in hex digits of
// either case.
TEST(RomPatchPrepare, TheExpectedDigestMatchesInEitherCase) {
    Prepared s;
    Bytes patch = bytes("PATCH");
    record(patch, 0, bytes("AB"));
    s.patch_file(patch);
    const std::string image = "AB23456789";
    uint8_t d[20];
    psx_sha1_compute(image.data(), image.size(), d);
    char hex[41];
    psx_digest_hex(d, 20, hex);
    std::string upper(hex);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(upper, std::string(hex)) << "the digest has letters to change";
    s.p.expected_sha1 = upper.c_str();
    EXPECT_EQ(launcher_rom_patch_prepare(&s.p), 1) << s.p.status;
    EXPECT_STREQ(s.p.prepared_sha1, hex) << "stored in lower case";
}

TEST(RomPatchPrepare, Refusals) {
    Bytes good = bytes("PATCH");
    record(good, 0, bytes("AB"));
    const struct {
        const char* what;
        void (*change)(Prepared&);
        const char* status;
    } cases[] = {
        {"unverified ROM", [](Prepared& s) { s.p.rom_verified = 0; },
         "The source ROM must verify before applying a patch."},
        {"no ROM SHA-1", [](Prepared& s) { s.p.rom_sha1[0] = '\0'; },
         "The source ROM must verify before applying a patch."},
        {"no cache folder", [](Prepared& s) { s.p.cache_dir = ""; }, "Patch file or cache directory is unavailable."},
        {"missing ROM", [](Prepared& s) { std::filesystem::remove(s.p.rom_path); },
         "Could not read the source ROM or patch file."},
        {"bad patch", [](Prepared& s) { s.patch_file(bytes("PATCX" "EOF")); },
         "Patch rejected: wrong source, invalid data, or checksum failure."},
        {"other release", [](Prepared& s) { s.p.expected_sha1 = "0000000000000000000000000000000000000000"; },
         "This executable was built for a different patch release."},
        {"cache folder missing", [](Prepared& s) { std::filesystem::remove_all(s.cache); },
         "Could not write the patched-ROM cache."},
    };
    for (const auto& c : cases) {
        Prepared s;
        s.patch_file(good);
        std::snprintf(s.p.prepared_sha1, sizeof s.p.prepared_sha1, "%s", "earlier");
        std::snprintf(s.p.prepared_crc, sizeof s.p.prepared_crc, "%s", "1234abcd");
        c.change(s);
        EXPECT_EQ(launcher_rom_patch_prepare(&s.p), 0) << c.what;
        EXPECT_STREQ(s.p.status, c.status) << c.what;
        EXPECT_STREQ(s.p.prepared_sha1, "earlier") << c.what << ": the prepared fields stay";
        EXPECT_STREQ(s.p.prepared_crc, "1234abcd") << c.what;
    }
}

TEST(RomPatchPrepare, SwitchedOffAndChoices) {
    Prepared s;
    launcher_rom_patch_toggle(&s.p);
    EXPECT_EQ(s.p.enabled, 0);
    EXPECT_STREQ(s.p.status, "Select a patch file first.");
    EXPECT_EQ(launcher_rom_patch_prepare(&s.p), 1);
    EXPECT_STREQ(s.p.prepared_source, s.p.rom_path) << "the unpatched ROM is the launch source";
    EXPECT_STREQ(s.p.cache_path, "");

    s.patch_file(bytes("PATCHEOF"));
    std::snprintf(s.p.cache_path, sizeof s.p.cache_path, "%s", "/old");
    launcher_rom_patch_toggle(&s.p);
    EXPECT_EQ(s.p.enabled, 0);
    EXPECT_STREQ(s.p.cache_path, "") << "toggling forgets the prepared cache";
    launcher_rom_patch_toggle(&s.p);
    EXPECT_EQ(s.p.enabled, 1);
    launcher_rom_patch_set(&s.p, nullptr);
    EXPECT_EQ(s.p.enabled, 0);
    launcher_rom_patch_clear(&s.p);
    EXPECT_STREQ(s.p.patch_path, "");

    LauncherRomPatch not_offered{};
    launcher_rom_patch_set(&not_offered, "/p.ips");
    EXPECT_STREQ(not_offered.patch_path, "") << "a host without patches keeps none";
    EXPECT_EQ(launcher_rom_patch_prepare(nullptr), 1);
}

}  // namespace prep
