#include "mods/mod_archive.h"
#include "mods/mod_fixture.h"
#include "mods/mod_packages.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "support/hostile_toml.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <set>

namespace {

using namespace TamarindV4;
using namespace Tamarind::mod_test;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
namespace fs = std::filesystem;

std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        out[rel] = e.is_directory() ? "<dir>" : read_file(e.path());
    }
    return out;
}

void run(const std::vector<std::string>& argv, const fs::path& cwd = {}) {
    Tamarind::platform::ProcessOptions options;
    options.working_dir = cwd;
    const auto r = Tamarind::platform::run_process(argv, options);
    ASSERT_TRUE(r.succeeded()) << argv[0] << ": " << r.err << r.out;
}

std::string deflate_raw(const std::string& data, int level = 9) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class ModArchive : public ::testing::Test {
protected:
    void SetUp() override {
        src = dir / "src";
        write(src / "manifest.toml", manifest_head("demo", "1.2.0") + "[[feature]]\nid = \"f\"\nname = \"F\"\n");
        std::string big;
        for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i % 977) + "\n";
        write(src / "data" / "big.txt", big);
        write(src / "data" / "empty.bin", "");
        std::string noise;
        uint32_t x = 1;
        for (int i = 0; i < 70000; ++i) noise.push_back(char((x = x * 1103515245u + 12345u) >> 24));
        write(src / "noise.bin", noise);
        fs::create_directories(src / "emptydir");
    }
    bool install(const fs::path& archive, std::string& error, const fs::path& root = {}) {
        ModPackageManager m(root.empty() ? dir / "mods" : root);
        std::string id, version;
        const bool ok = m.install_archive(archive, &id, &version, &error);
        if (ok) {
            EXPECT_EQ(id, "demo");
            EXPECT_EQ(m.packages.at("demo").at("1.2.0").origin, kModOriginInstalled);
        }
        return ok;
    }
    TempDir dir;
    fs::path src;
};

TEST_F(ModArchive, ToolArchivesInstallByteExact) {
    const fs::path py = dir / "make.py";
    write(py, "import sys, zipfile, os\n"
              "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
              "for root, dirs, files in os.walk('.'):\n"
              "    for d in dirs: z.write(os.path.join(root, d)[2:])\n"
              "    for f in files: z.write(os.path.join(root, f)[2:])\n"
              "z.close()\n");
    std::vector<std::pair<std::string, std::vector<std::string>>> makers = {
        {"stored.zip", {"zip", "-q", "-0", "-r", (dir / "stored.zip").string(), "."}},
        {"best.zip", {"zip", "-q", "-9", "-r", (dir / "best.zip").string(), "."}},
        {"python.zip", {"python3", py.string(), (dir / "python.zip").string()}},
    };
    if (!Tamarind::platform::find_program("7z").empty()) {
        makers.push_back({"seven.zip", {"7z", "a", "-tzip", "-mx=9", (dir / "seven.zip").string(), "."}});
    } else {
        ADD_FAILURE() << "7z (p7zip-full) is missing; scripts/setup.sh installs it";
    }
    for (const auto& [name, argv] : makers) run(argv, src);
    // Streamed: zip writing to a pipe uses data descriptors.
    run({"sh", "-c", "zip -q -r - . > \"$0\"", (dir / "streamed.zip").string()}, src);
    makers.push_back({"streamed.zip", {}});

    for (const auto& [name, argv] : makers) {
        const fs::path root = dir / ("mods-" + name);
        std::string error;
        ASSERT_TRUE(install(dir / name, error, root)) << name << ": " << error;
        const fs::path reference = dir / ("unzip-" + name);
        run({"unzip", "-q", (dir / name).string(), "-d", reference.string()});
        EXPECT_EQ(tree(root / "installed" / "demo" / "1.2.0"), tree(reference)) << name;
        EXPECT_TRUE(fs::is_empty(root / ".staging")) << name;
        // Twice: refused, and no staging folder is left.
        EXPECT_FALSE(install(dir / name, error, root));
        EXPECT_EQ(error, "package version is already installed");
        EXPECT_TRUE(fs::is_empty(root / ".staging")) << name;
    }
}

TEST_F(ModArchive, RefusalsWriteNothingOutsideTheCatalog) {
    const std::string manifest = read_file(src / "manifest.toml");
    const std::string deflated = deflate_raw("x");
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
        std::string message;
    };
    std::vector<ZipItem> many(4097, ZipItem{"", "x"});
    for (size_t i = 0; i < many.size(); ++i) many[i].name = "f" + std::to_string(i);
    many[0] = {"manifest.toml", manifest};
    const Case cases[] = {
        {"subfolder manifest", {{"pack/manifest.toml", manifest}}, "archive root does not contain manifest.toml"},
        {"backslash parent", {{"manifest.toml", manifest}, {"..\\evil.txt", "x"}}, "unsafe ZIP path: ../evil.txt"},
        {"drive", {{"manifest.toml", manifest}, {"C:/x", "x"}}, "unsafe ZIP path: C:/x"},
        {"absolute", {{"manifest.toml", manifest}, {"/abs", "x"}}, "unsafe ZIP path: /abs"},
        {"root folder", {{"manifest.toml", manifest}, {"/", ""}}, "unsafe ZIP path: /"},
        {"NUL in the name", {{"manifest.toml", manifest}, {std::string("ok\0/../../x", 11), "x"}},
         "unsafe ZIP path: " + std::string("ok\0/../../x", 11)},
        {"control byte", {{"manifest.toml", manifest}, {"a\x1b" "b", "x"}}, "unsafe ZIP path: a\x1b" "b"},
        {"encrypted", {{"manifest.toml", manifest, 0, 1}}, "encrypted ZIP entries are not supported"},
        {"deflate64", {{"manifest.toml", manifest, 9}}, "ZIP compression method is not supported"},
        {"bzip2", {{"manifest.toml", manifest, 12}}, "ZIP compression method is not supported"},
        {"lzma", {{"manifest.toml", manifest, 14}}, "ZIP compression method is not supported"},
        {"too large expanded", {{"manifest.toml", manifest}, {"a", "", 0, 0, 134217728}, {"b", "", 0, 0, 134217729}},
         "expanded archive exceeds the size limit"},
        {"4097 entries", many, "ZIP central directory is invalid"},
        {"stored size mismatch", {{"manifest.toml", manifest}, {"s", "0123456789", 0, 0, 12}},
         "stored ZIP entry has inconsistent size"},
        {"inflates short", {{"manifest.toml", manifest}, {"d", deflated, 8, 0, 2}}, "cannot inflate ZIP entry: d"},
        {"empty", {}, "archive root does not contain manifest.toml"},
    };
    for (const Case& c : cases) {
        write(dir / "case.zip", zip_archive(c.items));
        std::string error;
        EXPECT_FALSE(install(dir / "case.zip", error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "mods" / "installed"));

    // Exactly the limits are fine as far as the directory goes.
    std::vector<uint8_t> archive = zip_archive(
        {{"manifest.toml", manifest}, {"a", "", 0, 0, int64_t(134217728 - manifest.size())}, {"b", "", 0, 0, 134217728}});
    std::vector<ZipEntry> entries;
    std::string error;
    EXPECT_TRUE(read_zip_directory(archive, entries, &error)) << error;
    many.pop_back();
    EXPECT_TRUE(read_zip_directory(zip_archive(many), entries, &error)) << error;
    // A comment of 65,535 bytes is searched past; 65,536 bytes of junk are not.
    EXPECT_TRUE(read_zip_directory(zip_archive({{"manifest.toml", manifest}}, 65535), entries, &error)) << error;
    EXPECT_FALSE(read_zip_directory(zip_archive({{"manifest.toml", manifest}}, 65536), entries, &error));
    EXPECT_EQ(error, "ZIP end record is missing");
    EXPECT_FALSE(read_zip_directory(std::vector<uint8_t>(21), entries, &error));
    EXPECT_EQ(error, "not a ZIP archive");
}

TEST_F(ModArchive, UnsafeVersionsAndLeftoverStaging) {
    const std::string evil = manifest_head("demo", "1.0.0-/../../../../escaped") + "[[feature]]\nid = \"f\"\nname = \"F\"\n";
    write(dir / "evil.zip", zip_archive({{"manifest.toml", evil}}));
    std::string error;
    EXPECT_FALSE(install(dir / "evil.zip", error));
    EXPECT_EQ(error, "unsafe package version");
    EXPECT_FALSE(fs::exists(dir / "escaped"));
    EXPECT_TRUE(fs::is_empty(dir / "mods" / ".staging"));

    const std::vector<uint8_t> good = zip_archive({{"manifest.toml", read_file(src / "manifest.toml")}, {"docs/../readme.txt", "r"}, {"data/", ""}});
    write(dir / "good.zip", good);
    const fs::path leftover = dir / "mods" / ".staging" / ("install-" + std::to_string(crc32_compute(good.data(), good.size())));
    fs::create_directories(leftover);
    EXPECT_FALSE(install(dir / "good.zip", error));
    EXPECT_EQ(error, "install staging path already exists; remove " + leftover.string());
    fs::remove(leftover);

    // A staging folder that is a link out of the catalog is not used.
    fs::remove(dir / "mods" / ".staging");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "mods" / ".staging");
    EXPECT_FALSE(install(dir / "good.zip", error));
    EXPECT_EQ(error, "cannot create install staging root: it leads outside " + (dir / "mods").string());
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    fs::remove(dir / "mods" / ".staging");

    ASSERT_TRUE(install(dir / "good.zip", error)) << error;
    EXPECT_EQ(read_file(dir / "mods" / "installed" / "demo" / "1.2.0" / "readme.txt"), "r");
    EXPECT_TRUE(fs::is_directory(dir / "mods" / "installed" / "demo" / "1.2.0" / "data"));
}

// A package folder that is a link out of the catalog never receives a
// version: the install is refused and the unpacked copy goes.
TEST_F(ModArchive, APackageFolderLinkingOutsideIsNotPublishedThrough) {
    write(dir / "good.zip", zip_archive({{"manifest.toml", read_file(src / "manifest.toml")}}));
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "mods" / "installed");
    fs::create_directory_symlink(dir / "outside", dir / "mods" / "installed" / "demo");
    ModPackageManager m(dir / "mods");
    std::string error;
    EXPECT_FALSE(m.install_archive(dir / "good.zip", nullptr, nullptr, &error));
    EXPECT_EQ(error, "unsafe package version");
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_TRUE(fs::is_empty(dir / "mods" / ".staging"));
    EXPECT_TRUE(m.packages.empty());
}

// A manifest that would crash the TOML library is refused like any other
// bad manifest: the message names the player's archive (the staging folder
// is gone by then), nothing is left behind, and the same archive is refused
// the same way again instead of by a leftover staging folder.
TEST_F(ModArchive, AHostileManifestIsRefusedByTheArchiveNameAndLeavesNothing) {
    const fs::path archive = dir / "hostile.zip";
    for (const auto& h : Tamarind::test::hostile_toml_files()) {
        SCOPED_TRACE(h.what);
        write(archive, zip_archive({{"manifest.toml", h.text}, {"data/a.txt", "a"}}));
        const std::string expected = (archive / "manifest.toml").string() + ": " + h.reason;
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string error;
            EXPECT_FALSE(install(archive, error));
            EXPECT_EQ(error, expected);
            EXPECT_TRUE(fs::is_empty(dir / "mods" / ".staging"));
        }
    }
    // The reader's own refusals name the archive too.
    write(archive, zip_archive({{"manifest.toml", manifest_head("demo", "1.2.0") + "[[feature]]\nid = 7\n"}}));
    std::string error;
    EXPECT_FALSE(install(archive, error));
    EXPECT_EQ(error.find((dir / "mods" / ".staging").string()), std::string::npos) << error;
    EXPECT_EQ(error.rfind((archive / "manifest.toml").string() + ": ", 0), 0u) << error;
}

// Staging folders an interrupted install left are cleared; one that a
// running install holds is not.
TEST_F(ModArchive, StaleStagingFoldersAreClearedAndLiveOnesKept) {
    const std::vector<uint8_t> good = zip_archive({{"manifest.toml", read_file(src / "manifest.toml")}});
    write(dir / "good.zip", good);
    const fs::path staging = dir / "mods" / ".staging";
    const fs::path leftover = staging / ("install-" + std::to_string(crc32_compute(good.data(), good.size())));
    write(leftover / "manifest.toml", "half");
    write(staging / "install-17" / "data" / "x.bin", "x");
    fs::create_directories(staging / "install-18");
    fs::create_directories(dir / "elsewhere" / "keep");
    fs::create_directory_symlink(dir / "elsewhere", staging / "install-19");
    fs::create_directories(staging / "install-x");
    fs::create_directories(staging / "notes");
    Tamarind::platform::PathLock running;
    ASSERT_TRUE(running.lock(staging / "install-18", Tamarind::platform::LockMode::exclusive, false));

    ModPackageManager m(dir / "mods");
    const std::vector<fs::path> removed = m.clear_stale_staging();
    EXPECT_EQ(std::set<fs::path>(removed.begin(), removed.end()), (std::set<fs::path>{leftover, staging / "install-17"}));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(staging / "install-17"));
    EXPECT_TRUE(fs::is_directory(staging / "install-18")) << "a running install holds it";
    EXPECT_TRUE(fs::is_directory(dir / "elsewhere" / "keep")) << "a link is not followed";
    EXPECT_TRUE(fs::is_symlink(staging / "install-19"));
    EXPECT_TRUE(fs::is_directory(staging / "install-x"));
    EXPECT_TRUE(fs::is_directory(staging / "notes"));
    std::string error;
    EXPECT_TRUE(install(dir / "good.zip", error)) << error;

    // The sweep waits for an install to have made and locked its folder.
    running.unlock();
    Tamarind::platform::PathLock installing;
    ASSERT_TRUE(installing.lock(staging, Tamarind::platform::LockMode::shared, false));
    Tamarind::platform::PathLock sweeper;
    EXPECT_FALSE(sweeper.lock(staging, Tamarind::platform::LockMode::exclusive, false));
    installing.unlock();
    EXPECT_EQ(m.clear_stale_staging(), std::vector<fs::path>{staging / "install-18"});
    EXPECT_TRUE(ModPackageManager(dir / "nothing").clear_stale_staging().empty());
}

TEST(ModInflate, AgreesWithZlibAndRefusesWhatTheFormatForbids) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "abc" + std::to_string(i * 31 % 97);
    for (int level : {0, 1, 6, 9}) {
        const std::string packed = deflate_raw(text, level);
        std::vector<uint8_t> out;
        ASSERT_TRUE(inflate_deflate(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), text.size(), out)) << level;
        EXPECT_EQ(std::string(out.begin(), out.end()), text);
        EXPECT_FALSE(inflate_deflate(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), text.size() - 1, out));
        EXPECT_FALSE(inflate_deflate(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), text.size() + 1, out));
    }
    // A literal and a match of 258 at distance 1 (fixed codes).
    const std::string run = deflate_raw(std::string(259, 'q'));
    std::vector<uint8_t> out;
    ASSERT_TRUE(inflate_deflate(reinterpret_cast<const uint8_t*>(run.data()), run.size(), 259, out));
    EXPECT_EQ(out, std::vector<uint8_t>(259, 'q'));
    // An empty stored block, final.
    const uint8_t stored[] = {0x01, 0x00, 0x00, 0xff, 0xff};
    EXPECT_TRUE(inflate_deflate(stored, sizeof stored, 0, out));
    // Block type 3.
    const uint8_t reserved[] = {0x07};
    EXPECT_FALSE(inflate_deflate(reserved, sizeof reserved, 0, out));
    // A non-final empty stored block, then the input ends.
    const uint8_t unfinished[] = {0x00, 0x00, 0x00, 0xff, 0xff};
    EXPECT_FALSE(inflate_deflate(unfinished, sizeof unfinished, 0, out));
}

}  // namespace

namespace {

// One stored entry at the start of an archive image: its local header, name
// and data, and the central directory's record of it.
ZipEntry stored_entry(std::vector<uint8_t>& archive, const std::string& name, const std::string& data) {
    ZipEntry e;
    e.name = name;
    e.crc32 = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    e.compressed_size = e.uncompressed_size = uint32_t(data.size());
    e.local_header_offset = uint32_t(archive.size());
    std::vector<uint8_t> header(30, 0);
    header[0] = 0x50, header[1] = 0x4B, header[2] = 0x03, header[3] = 0x04;
    header[26] = uint8_t(name.size());
    archive.insert(archive.end(), header.begin(), header.end());
    archive.insert(archive.end(), name.begin(), name.end());
    archive.insert(archive.end(), data.begin(), data.end());
    return e;
}

}  // namespace

// Unpacking never writes through a link it meets below the destination: a
// folder link or a file link leading outside is refused, and nothing outside
// changes.
TEST(ModArchiveExtract, EntriesAreNeverWrittenThroughALinkLeadingOutside) {
    TempDir dir;
    const fs::path outside = dir / "outside", dest = dir / "staging";
    fs::create_directories(outside);
    fs::create_directories(dest);
    Tamarind::test::write_file(outside / "victim.txt", "kept");
    fs::create_directory_symlink(outside, dest / "folder");
    fs::create_symlink(outside / "victim.txt", dest / "file");
    const std::pair<std::string, std::string> cases[] = {{"folder/x.txt", "x"}, {"file", "overwritten"}};
    for (const auto& [name, data] : cases) {
        std::vector<uint8_t> archive;
        const std::vector<ZipEntry> entries = {stored_entry(archive, name, data)};
        std::string error;
        EXPECT_FALSE(extract_zip(archive, entries, dest, &error)) << name;
        EXPECT_EQ(error, "unsafe ZIP path: " + name);
    }
    EXPECT_FALSE(fs::exists(outside / "x.txt"));
    EXPECT_EQ(read_file(outside / "victim.txt"), "kept");
}

// Every way one entry can fail stops the unpacking with its own words; an
// empty entry still makes its (empty) file.
TEST(ModArchiveExtract, EachEntryFaultIsNamedAndAnEmptyEntryMakesAFile) {
    struct Case {
        const char* label;
        void (*spoil)(std::vector<uint8_t>& archive, ZipEntry& e);
        std::string message;
    };
    const Case cases[] = {
        {"header past the end", [](std::vector<uint8_t>& a, ZipEntry& e) { e.local_header_offset = uint32_t(a.size()); },
         "ZIP local entry is invalid"},
        {"wrong signature", [](std::vector<uint8_t>& a, ZipEntry&) { a[3] = 0x05; }, "ZIP local entry is invalid"},
        {"data past the end", [](std::vector<uint8_t>&, ZipEntry& e) { e.compressed_size = e.uncompressed_size = 99; },
         "ZIP entry payload is invalid"},
        {"checksum", [](std::vector<uint8_t>&, ZipEntry& e) { e.crc32 ^= 1; }, "ZIP entry checksum failed: d/f.txt"},
        {"a folder of that name", [](std::vector<uint8_t>&, ZipEntry&) {}, "cannot extract archive entry: d/f.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path dest = dir / "staging";
        if (c.message.rfind("cannot extract", 0) == 0) fs::create_directories(dest / "d" / "f.txt");
        std::vector<uint8_t> archive;
        ZipEntry e = stored_entry(archive, "d/f.txt", "body");
        c.spoil(archive, e);
        std::string error;
        EXPECT_FALSE(extract_zip(archive, {e}, dest, &error)) << c.label;
        EXPECT_EQ(error, c.message) << c.label;
    }
    TempDir dir;
    std::vector<uint8_t> archive;
    const std::vector<ZipEntry> entries = {stored_entry(archive, "empty.bin", "")};
    std::string error;
    ASSERT_TRUE(extract_zip(archive, entries, dir / "staging", &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(dir / "staging" / "empty.bin"));
    EXPECT_EQ(fs::file_size(dir / "staging" / "empty.bin"), 0u);
}

// A dynamic block of literals alone must still declare a distance code: one
// whose single distance code length is 0 is refused, the same block with a
// one-bit distance code decodes.
TEST(ModInflate, ADynamicBlockWithNoDistanceCodeIsRefused) {
    const auto block = [](unsigned distance_length) {
        std::vector<uint8_t> out;
        unsigned buffer = 0, count = 0;
        const auto bits = [&](unsigned value, unsigned n) {  // least significant first
            for (unsigned i = 0; i < n; ++i) {
                buffer |= ((value >> i) & 1u) << count;
                if (++count == 8) out.push_back(uint8_t(buffer)), buffer = 0, count = 0;
            }
        };
        const auto code = [&](unsigned value, unsigned n) {  // Huffman codes go most significant first
            for (unsigned i = n; i-- > 0;) bits((value >> i) & 1u, 1);
        };
        bits(1, 1), bits(2, 2);            // final, dynamic
        bits(0, 5), bits(0, 5), bits(14, 4);  // 257 literal/length codes, 1 distance code, 18 code-length lengths
        // Code-length code: 0, 1 and 18 two bits each (codes 00, 01, 10), in the format's order.
        const unsigned order_lengths[18] = {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
        for (unsigned l : order_lengths) bits(l, 3);
        code(1, 2);                       // literal 0: length 1
        code(2, 2), bits(127, 7);         // 138 zeros
        code(2, 2), bits(106, 7);         // 117 zeros: literals 1 to 255
        code(1, 2);                       // end of block: length 1
        code(distance_length, 2);         // the one distance code
        code(0, 1), code(1, 1);           // literal 0, end of block
        if (count) out.push_back(uint8_t(buffer));
        return out;
    };
    std::vector<uint8_t> out;
    const std::vector<uint8_t> with_distance = block(1);
    ASSERT_TRUE(inflate_deflate(with_distance.data(), with_distance.size(), 1, out));
    EXPECT_EQ(out, std::vector<uint8_t>(1, 0));
    const std::vector<uint8_t> without = block(0);
    EXPECT_FALSE(inflate_deflate(without.data(), without.size(), 1, out));
}

// Removing one version: refused while it or a dependant is in use, or when
// it ships with the game; otherwise its folder and catalog record go.
TEST(ModRemoveVersion, RefusalsAndRemovalsByTable) {
    const std::string feature_on = "[[feature]]\nid = \"core\"\nname = \"Core\"\ndefault_enabled = true\n";
    const std::string feature_off = "[[feature]]\nid = \"core\"\nname = \"Core\"\n";
    struct Package {
        const char* origin;
        const char* id;
        const char* version;
        std::string body;
    };
    struct Case {
        const char* name;
        std::vector<Package> packages;
        const char* id;
        const char* version;
        const char* message;  // empty: the removal succeeds
    };
    const std::vector<Case> cases = {
        {"selected version of an enabled package",
         {{"installed", "base", "1.0.0", feature_on}, {"installed", "base", "1.2.0", feature_on}},
         "base", "1.2.0", "cannot remove an active package version"},
        {"older unselected version",
         {{"installed", "base", "1.0.0", feature_on}, {"installed", "base", "1.2.0", feature_on}},
         "base", "1.0.0", ""},
        {"selected version of a package with nothing enabled",
         {{"installed", "base", "1.2.0", feature_off}}, "base", "1.2.0", ""},
        {"feature enabled by another package's requirement",
         {{"installed", "base", "1.2.0", feature_off},
          {"installed", "addon", "1.0.0",
           "[[feature]]\nid = \"extra\"\nname = \"Extra\"\ndefault_enabled = true\n"
           "[[requirement]]\nfeature = \"extra\"\npackage = \"base\"\nversion = \"^1.0.0\"\nrequires_feature = \"core\"\n"}},
         "base", "1.2.0", "cannot remove a version required by addon/extra"},
        {"matching dependency of an enabled package",
         {{"installed", "base", "1.0.0", feature_off}, {"installed", "base", "1.2.0", feature_off},
          {"installed", "addon", "1.0.0", "[[dependency]]\nid = \"base\"\nversion = \"^1.0.0\"\n" + feature_on}},
         "base", "1.0.0", "cannot remove a version required by addon"},
        {"non-matching dependency of an enabled package",
         {{"installed", "base", "0.9.0", feature_off}, {"installed", "base", "1.2.0", feature_off},
          {"installed", "addon", "1.0.0", "[[dependency]]\nid = \"base\"\nversion = \"^1.0.0\"\n" + feature_on}},
         "base", "0.9.0", ""},
        {"version not in the catalog", {{"installed", "base", "1.2.0", feature_off}}, "base", "2.0.0",
         "package version is not installed"},
        {"inactive version only under bundled",
         {{"bundled", "base", "1.0.0", feature_on}, {"installed", "base", "1.2.0", feature_on}},
         "base", "1.0.0", "cannot remove a bundled package; it ships with the game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const Package& p : c.packages) {
            write(dir / "mods" / p.origin / p.id / p.version / "manifest.toml", manifest_head(p.id, p.version) + p.body);
        }
        ModPackageManager m(dir / "mods");
        std::string error;
        ASSERT_TRUE(m.scan(&error)) << error;
        ASSERT_TRUE(m.scan_errors.empty()) << m.scan_errors[0];
        const ModCatalog before = m.packages;
        const bool removed = m.remove_version(c.id, c.version, &error);
        if (*c.message) {
            EXPECT_FALSE(removed);
            EXPECT_EQ(error, c.message);
            EXPECT_EQ(m.packages.size(), before.size());
            for (const Package& p : c.packages) {
                EXPECT_TRUE(fs::exists(dir / "mods" / p.origin / p.id / p.version / "manifest.toml")) << p.version;
                EXPECT_TRUE(m.packages.at(p.id).count(p.version)) << p.version;
            }
        } else {
            EXPECT_TRUE(removed) << error;
            EXPECT_FALSE(fs::exists(dir / "mods" / "installed" / c.id / c.version));
            EXPECT_FALSE(m.packages.count(c.id) && m.packages.at(c.id).count(c.version));
            const bool others = std::any_of(c.packages.begin(), c.packages.end(), [&](const Package& p) {
                return std::string(p.id) == c.id && std::string(p.version) != c.version;
            });
            EXPECT_EQ(m.packages.count(c.id), others ? 1u : 0u) << "an id with no version left leaves the catalog";
        }
    }
}
