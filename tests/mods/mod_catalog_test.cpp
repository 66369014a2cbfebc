#include "mods/mod_packages.h"
#include "platform/process.h"
#include "support/hostile_toml.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <toml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace TamarindV4;
namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;

// Writes a file, making its folders first.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    Tamarind::test::write_file(path, bytes);
}

std::string head(const std::string& id, const std::string& version, int format = 7) {
    return "format_version = " + std::to_string(format) + "\nid = \"" + id + "\"\nversion = \"" + version +
           "\"\nname = \"" + id + "\"\n[[target]]\ngame_id = \"*\"\n";
}

class ModCatalog : public ::testing::Test {
protected:
    void put(const std::string& where, const std::string& id, const std::string& version, const std::string& text) {
        write_file(root() / where / id / version / "manifest.toml", text);
    }
    fs::path root() const { return dir.path() / "mods"; }
    ModPackageManager scanned() {
        ModPackageManager m(root());
        std::string error;
        EXPECT_TRUE(m.scan(&error)) << error;
        return m;
    }
    TempDir dir;
};

TEST_F(ModCatalog, ScanReadsBothFoldersAndReportsMismatches) {
    ModPackageManager empty(root());
    EXPECT_TRUE(empty.scan(nullptr));
    EXPECT_TRUE(empty.packages.empty());

    put("bundled", "demo", "1.0.0", head("demo", "1.0.0"));
    put("installed", "demo", "1.0.0", head("demo", "1.0.0"));
    put("installed", "demo", "1.10.0", head("demo", "1.10.0"));
    put("installed", "Bee", "1.9.0", head("bee", "1.9.0"));
    put("installed", "demo", "1.0.1", head("demo", "1.0.2"));
    fs::create_directories(root() / "installed" / "demo" / "2.0.0");  // no manifest: skipped quietly
    fs::create_directories(root() / "installed" / "demo" / "3.0.0" / "manifest.toml");
    write_file(root() / "installed" / "stray.txt", "x");

    ModPackageManager m = scanned();
    ASSERT_EQ(m.packages.size(), 1u);
    const auto& versions = m.packages.at("demo");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions.begin()->first, "1.0.0");  // text order: 1.0.0, 1.10.0
    EXPECT_EQ(versions.at("1.0.0").origin, kModOriginInstalled);
    ASSERT_EQ(m.scan_errors.size(), 3u);
    const std::string mismatch = (root() / "installed" / "demo" / "1.0.1" / "manifest.toml").string();
    EXPECT_NE(std::find(m.scan_errors.begin(), m.scan_errors.end(),
                        mismatch + ": package path does not match manifest id/version"),
              m.scan_errors.end());
    EXPECT_EQ(m.selected_package("demo")->version, "1.10.0");
}

// Only a version folder with nothing under the manifest's name is passed
// over in silence: a link there that leads nowhere is a manifest that cannot
// be read, and the player is told which.
TEST_F(ModCatalog, AManifestLinkThatLeadsNowhereIsReported) {
    fs::create_directories(root() / "installed" / "demo" / "1.0.0");
    const fs::path manifest = root() / "installed" / "demo" / "1.0.0" / "manifest.toml";
    fs::create_symlink(dir.path() / "gone.toml", manifest);
    fs::create_directories(root() / "installed" / "demo" / "2.0.0");  // nothing there: no word

    ModPackageManager m = scanned();
    EXPECT_TRUE(m.packages.empty());
    ASSERT_EQ(m.scan_errors.size(), 1u);
    EXPECT_EQ(m.scan_errors[0].rfind(manifest.string() + ": " + manifest.string() + ": cannot open " + manifest.string(), 0),
              0u)
        << m.scan_errors[0];
}

TEST_F(ModCatalog, LegacyFolderMovesIntoInstalled) {
    put("bundled", "demo", "1.0.0", head("demo", "1.0.0"));
    put("packages", "demo", "1.0.0", head("demo", "1.0.0") + "# legacy copy\n");
    put("packages", "other", "2.0.0", head("other", "2.0.0"));
    write_file(root() / "packages" / "loose.txt", "x");
    ModPackageManager m = scanned();
    EXPECT_FALSE(fs::exists(root() / "packages"));
    EXPECT_TRUE(fs::exists(root() / "installed" / "other" / "2.0.0" / "manifest.toml"));
    EXPECT_FALSE(fs::exists(root() / "installed" / "demo"));
    EXPECT_EQ(m.packages.at("demo").at("1.0.0").origin, kModOriginBundled);
    EXPECT_EQ(m.packages.at("other").at("2.0.0").origin, kModOriginInstalled);

    // A version whose package folder cannot be made in "installed" (a file
    // stands there) stays where it is, and the count names it.
    put("packages", "fourth", "1.0.0", head("fourth", "1.0.0"));
    write_file(root() / "installed" / "fourth", "a file");
    ModPackageManager kept = scanned();
    ASSERT_EQ(kept.scan_errors.size(), 1u);
    EXPECT_EQ(kept.scan_errors[0], (root() / "packages").string() + ": could not migrate 1 package version(s) to " +
                                       (root() / "installed").string() + "; the old catalog was left in place");
    EXPECT_TRUE(fs::exists(root() / "packages" / "fourth" / "1.0.0" / "manifest.toml"));
    fs::remove_all(root() / "packages");
    fs::remove(root() / "installed" / "fourth");

    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    put("packages", "third", "1.0.0", head("third", "1.0.0"));
    fs::permissions(root() / "installed", fs::perms::owner_read | fs::perms::owner_exec);
    ModPackageManager blocked = scanned();
    fs::permissions(root() / "installed", fs::perms::owner_all);
    ASSERT_EQ(blocked.scan_errors.size(), 1u);
    EXPECT_EQ(blocked.scan_errors[0], (root() / "packages").string() + ": could not migrate 1 package version(s) to " +
                                          (root() / "installed").string() + "; the old catalog was left in place");
    EXPECT_TRUE(fs::exists(root() / "packages" / "third" / "1.0.0"));
}

// A manifest or a state file that would crash or stall the TOML library is
// refused by its path, line and reason; the catalog around it still scans.
TEST_F(ModCatalog, HostileManifestsAndStateFilesAreRefusedByLineAndReason) {
    put("installed", "good", "1.0.0", head("good", "1.0.0"));
    const fs::path manifest = root() / "installed" / "demo" / "1.0.0" / "manifest.toml";
    const fs::path state = root() / "state.toml";
    for (const auto& h : Tamarind::test::hostile_toml_files()) {
        SCOPED_TRACE(h.what);
        write_file(manifest, h.text);
        ModPackageManager m = scanned();
        EXPECT_EQ(m.scan_errors, std::vector<std::string>{manifest.string() + ": " + manifest.string() + ": " + h.reason});
        EXPECT_TRUE(m.packages.count("good"));
        EXPECT_FALSE(m.packages.count("demo"));

        write_file(state, h.text);
        std::string error;
        EXPECT_FALSE(m.load_state(&error));
        EXPECT_EQ(error, state.string() + ": " + h.reason);
    }
}

// A link in the legacy catalog is listed, but nothing behind it is moved or
// deleted: the folder it leads to lies outside the catalog.
TEST_F(ModCatalog, LegacyMigrationNeverMovesOrDeletesThroughALink) {
    struct Case {
        const char* what;
        const char* link;    // below root(), a link to the outside folder
        const char* beyond;  // the rest of packages/demo/1.0.0 inside the outside folder
        bool bundled;        // the same version ships: the legacy copy would be deleted
    };
    const Case cases[] = {
        {"a package folder that is a link, its version bundled", "packages/demo", "1.0.0", true},
        {"a package folder that is a link, its version new", "packages/demo", "1.0.0", false},
        {"a version folder that is a link", "packages/demo/1.0.0", "", false},
        {"the legacy folder itself a link", "packages", "demo/1.0.0", true},
    };
    const fs::path outside = dir.path() / "outside";
    const std::string text = head("demo", "1.0.0") + "# outside\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root());
        fs::remove_all(outside);
        write_file(outside / c.beyond / "manifest.toml", text);
        const fs::path link = root() / c.link;
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(outside, link);
        if (c.bundled) put("bundled", "demo", "1.0.0", head("demo", "1.0.0"));

        ModPackageManager m = scanned();
        EXPECT_EQ(read_file(outside / c.beyond / "manifest.toml"), text);
        EXPECT_FALSE(fs::exists(root() / "installed" / "demo"));
        EXPECT_TRUE(fs::is_symlink(link));
        ASSERT_EQ(m.scan_errors.size(), 2u);
        EXPECT_EQ(m.scan_errors[0], (root() / "packages" / "demo" / "1.0.0").string() + ": not migrated: " +
                                        link.string() +
                                        " is a symbolic link, and the migration moves or deletes nothing through a "
                                        "link");
        EXPECT_EQ(m.scan_errors[1], (root() / "packages").string() + ": could not migrate 1 package version(s) to " +
                                        (root() / "installed").string() + "; the old catalog was left in place");
    }
}

// The installed folder on another volume: the old layout is copied, not
// renamed. A copy that fails part-way leaves nothing behind, so the next
// start does not take the remains for an installed copy and delete the old
// one.
TEST_F(ModCatalog, ACopyAcrossVolumesThatFailsLeavesNoPartialFolder) {
    struct stat here{}, there{};
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second volume at /dev/shm";
    }
    const fs::path elsewhere = fs::path("/dev/shm") / ("tamarind-catalog-" + std::to_string(::getpid()));
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{elsewhere};
    fs::create_directories(root());
    fs::create_directory_symlink(elsewhere, root() / "installed");
    put("packages", "demo", "1.0.0", head("demo", "1.0.0"));
    // A named pipe cannot be copied: the copy fails after it has begun.
    ASSERT_EQ(::mkfifo((root() / "packages" / "demo" / "1.0.0" / "pipe").c_str(), 0600), 0);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ModPackageManager m = scanned();
        ASSERT_EQ(m.scan_errors.size(), 1u);
        EXPECT_EQ(m.scan_errors[0], (root() / "packages").string() + ": could not migrate 1 package version(s) to " +
                                        (root() / "installed").string() + "; the old catalog was left in place");
        EXPECT_FALSE(fs::exists(elsewhere / "demo" / "1.0.0")) << "no partial copy is left";
        EXPECT_EQ(read_file(root() / "packages" / "demo" / "1.0.0" / "manifest.toml"), head("demo", "1.0.0"));
        EXPECT_TRUE(m.packages.empty());
    }
}

TEST_F(ModCatalog, StatusLines) {
    const fs::path base = dir.path();
    write_file(base / "notes" / "a.txt", "ok\r\nsecond\n");
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += "\xc3\xa9";
    write_file(base / "notes" / "wide.txt", wide);
    write_file(base / "notes" / "empty.txt", "");
    write_file(dir.path().parent_path() / ("outside-" + dir.path().filename().string()), "secret");
    fs::create_symlink(dir.path().parent_path() / ("outside-" + dir.path().filename().string()), base / "link.txt");
    EXPECT_EQ(mod_feature_status_text(base, "notes/./a.txt"), "ok");
    EXPECT_EQ(mod_feature_status_text(base, "notes/wide.txt").size(), 254u);
    EXPECT_EQ(mod_feature_status_text(base, "notes/empty.txt"), "");
    EXPECT_EQ(mod_feature_status_text(base, "../x.txt"), "");
    write_file(base / "x.txt", "root\n");
    EXPECT_EQ(mod_feature_status_text(base, (base / "x.txt").string()), "") << "a full path is refused";
    EXPECT_EQ(mod_feature_status_text(base, std::string("notes/a.txt\0x", 13)), "") << "a NUL byte is refused";
    EXPECT_EQ(mod_feature_status_text(base, "link.txt"), "");
    fs::remove(dir.path().parent_path() / ("outside-" + dir.path().filename().string()));
}

// ---- state.toml -------------------------------------------------------------

TEST_F(ModCatalog, StateFileTextAndRoundTrip) {
    ModPackageManager m(root());
    std::string error;
    ASSERT_TRUE(m.save_state(&error)) << error;
    EXPECT_EQ(read_file(root() / "state.toml"), "format_version = 2\n");

    put("installed", "legacy", "1.0.0",
        head("legacy", "1.0.0") + "[[option]]\nid = \"o\"\nlabel = \"O\"\ntype = \"choice\"\ndefault = \"a\"\n"
                                  "choice = [{ value = \"a\", label = \"A\" }]\n");
    put("installed", "feat", "1.2.0", head("feat", "1.2.0") + "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    m = scanned();
    m.quick_mods["feat/f"] = false;
    m.sources["disc"] = "/some where/disc.bin";
    m.selections["legacy"].enabled = true;
    m.selections["legacy"].values["o"] = "quote\" line\nfeed\ttab \x01 back\\slash";
    m.selections["legacy"].values["dotted.id"] = "x";
    m.selections["feat"].version = "1.2.0";
    m.selections["feat"].enabled = true;  // not written: the package has features of its own
    m.selections["feat"].features["f"].values["v"] = "1";
    m.selections["feat"].features["f"].resources["r"] = "/tmp/r.bin";
    m.selections["gone"].enabled = true;
    ASSERT_TRUE(m.save_state(&error)) << error;
    const std::string text = read_file(root() / "state.toml");
    EXPECT_EQ(text,
              "format_version = 2\n"
              "\n[quick_mods]\n\"feat/f\" = false\n"
              "\n[sources]\n\"disc\" = \"/some where/disc.bin\"\n"
              "\n[[package]]\nid = \"feat\"\nversion = \"1.2.0\"\n"
              "\n[[package]]\nid = \"gone\"\n"
              "\n[[package]]\nid = \"legacy\"\nenabled = true\n[package.values]\n\"dotted.id\" = \"x\"\n"
              "o = \"quote\\\" line\\nfeed\ttab \\u0001 back\\\\slash\"\n"
              "\n[[feature]]\npackage_id = \"feat\"\nid = \"f\"\nenabled = true\n"
              "[feature.values]\nv = \"1\"\n[feature.resources]\nr = \"/tmp/r.bin\"\n");

    // The file is TOML to the library and to Python.
    EXPECT_NO_THROW(toml::parse((root() / "state.toml").string()));
    const auto py = Tamarind::platform::run_process(
        {"python3", "-c", "import sys,tomllib; d=tomllib.load(open(sys.argv[1],'rb')); print(d['package'][2]['values']['o'])",
         (root() / "state.toml").string()});
    EXPECT_TRUE(py.succeeded()) << py.err;
    EXPECT_EQ(py.out, "quote\" line\nfeed\ttab \x01 back\\slash\n");

    ModPackageManager back(root());
    back.packages = m.packages;
    ASSERT_TRUE(back.load_state(&error)) << error;
    EXPECT_EQ(back.selections.at("legacy").values, m.selections.at("legacy").values);
    EXPECT_EQ(back.selections.at("feat").features.at("f").enabled, std::optional<bool>(true));
    EXPECT_EQ(back.selections.at("feat").features.at("f").resources.at("r"), "/tmp/r.bin");
    EXPECT_FALSE(back.selections.at("gone").enabled);  // a dormant package's switch is not kept
    EXPECT_EQ(back.sources.at("disc"), fs::path("/some where/disc.bin"));
    EXPECT_FALSE(back.quick_mods.at("feat/f"));
    EXPECT_FALSE(fs::exists(root() / "state.toml.tmp"));
}

// Only a file that is not there is an empty selection: one whose state
// cannot even be looked up (here a link that leads to itself) is a failed
// read, not a selection of nothing.
TEST_F(ModCatalog, AStateFileThatCannotBeLookedUpFailsTheRead) {
    fs::create_directories(root());
    const fs::path path = root() / "state.toml";
    fs::create_symlink("state.toml", path);
    ModPackageManager m(root());
    std::string error;
    EXPECT_FALSE(m.load_state(&error));
    EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << error;

    fs::remove(path);
    EXPECT_TRUE(m.load_state(&error)) << error;
    EXPECT_TRUE(m.selections.empty());
}

// The selection file is read only as a regular file, opened without waiting:
// a named pipe in its place fails the load at once and nothing of what a
// writer put in it is taken.
TEST_F(ModCatalog, AStateFileThatIsANamedPipeIsNotRead) {
    const fs::path state = root() / "state.toml";
    fs::create_directories(root());
    ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0);
    const int fd = ::open(state.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string text = "format_version = 2\n[[package]]\nid = \"a\"\nenabled = true\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ModPackageManager m(root());
    std::string error;
    EXPECT_FALSE(m.load_state(&error));
    EXPECT_EQ(error.rfind(state.string() + ": cannot open ", 0), 0u) << error;
    EXPECT_TRUE(m.selections.empty());
    ::close(fd);
}

TEST_F(ModCatalog, StateFileRefusals) {
    const std::string path = (root() / "state.toml").string() + ": ";
    struct Case {
        const char* text;
        const char* message;  // "" accepted, "*" the library's words
    };
    const Case cases[] = {
        {"format_version = 3\n", "unsupported state format_version"},
        {"format_version = \"2\"\n", "*"},
        {"format_version = 2\n[sources]\nBad = \"x\"\n", "invalid shared source binding"},
        {"format_version = 2\n[sources]\nok = 1\n", "invalid shared source binding"},
        {"format_version = 2\n[[package]]\nid = \"A\"\n", "invalid state package id"},
        {"format_version = 2\n[[package]]\nid = \"a\"\nvalues = { o = 1.5 }\n", "state option values must be scalar"},
        {"format_version = 2\n[[feature]]\npackage_id = \"a\"\nid = \"f\"\n", "*"},
        {"format_version = 2\n[[feature]]\npackage_id = \"a\"\nid = \"F\"\nenabled = true\n", "invalid state feature identity"},
        {"format_version = 2\n[[feature]]\npackage_id = \"a\"\nid = \"f\"\nenabled = true\nvalues = { o = [1] }\n",
         "state feature option values must be scalar"},
        {"format_version = 2\n[[feature]]\npackage_id = \"a\"\nid = \"f\"\nenabled = true\nresources = { R = \"x\" }\n",
         "invalid state feature resource id"},
        {"format_version = 2\n[[feature]]\npackage_id = \"a\"\nid = \"f\"\nenabled = true\nresources = { r = 1 }\n",
         "state feature resource paths must be strings"},
        {"format_version = 2\n[quick_mods]\n\"a/f\" = true\n[sources]\nmusic = \"x\"\n[[package]]\nid = \"a\"\n"
         "[[feature]]\npackage_id = \"a\"\nid = \"F\"\nenabled = true\n",
         "invalid state feature identity"},
        {"format_version = 2\nbroken = [\n", "*"},
        {"format_version = 2\nx = \"\xc3\x28\"\n", "*"},
        {"format_version = 1\n[[feature]]\npackage_id = \"A\"\n", ""},
        {"format_version = 2\n[quick_mods]\n\"a/f\" = \"yes\"\n[[package]]\nid = \"a\"\nenabled = \"yes\"\n"
         "values = { n = 7, b = true }\n",
         ""},
    };
    for (const Case& c : cases) {
        write_file(root() / "state.toml", c.text);
        ModPackageManager m(root());
        std::string error;
        const bool ok = m.load_state(&error);
        if (!ok) {
            // Nothing read before the fault is kept.
            EXPECT_TRUE(m.selections.empty() && m.quick_mods.empty() && m.sources.empty()) << c.text;
        }
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(ok) << c.text << error;
        } else if (std::string(c.message) == "*") {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        } else {
            EXPECT_EQ(error, path + c.message) << c.text;
        }
    }
    ModPackageManager m(root());
    ASSERT_TRUE(m.load_state(nullptr));
    EXPECT_TRUE(m.quick_mods.empty());
    EXPECT_FALSE(m.selections.at("a").enabled);
    EXPECT_EQ(m.selections.at("a").values.at("n"), "7");
    EXPECT_EQ(m.selections.at("a").values.at("b"), "true");

    // Two tables of one package: the later wins, features apply on top.
    write_file(root() / "state.toml",
               "format_version = 2\n[[package]]\nid = \"a\"\nversion = \"1.0.0\"\n[[package]]\nid = \"a\"\nenabled = true\n"
               "[[feature]]\npackage_id = \"a\"\nid = \"f\"\nenabled = false\n");
    ASSERT_TRUE(m.load_state(nullptr));
    EXPECT_EQ(m.selections.at("a").version, "");
    EXPECT_TRUE(m.selections.at("a").enabled);
    EXPECT_EQ(m.selections.at("a").features.at("f").enabled, std::optional<bool>(false));
}

// A save of a selection that did not change since the file was read writes
// nothing (not even the mods folder); a damaged file counts as the empty
// selection and stays until the player chooses again.
TEST_F(ModCatalog, StateFileSaveFailuresAreNamed) {
    {
        // The catalog root is a file: no folder can be made there.
        write_file(dir.path() / "mods", "x");
        ModPackageManager m(root());
        m.selections["a"].enabled = true;
        std::string error;
        EXPECT_FALSE(m.save_state(&error));
        EXPECT_EQ(error.rfind("cannot create mods directory: ", 0), 0u) << error;
        fs::remove(dir.path() / "mods");
    }
    // A folder in the file's place cannot be replaced.
    fs::create_directories(root() / "state.toml" / "kept");
    ModPackageManager m(root());
    m.selections["a"].enabled = true;
    std::string error;
    EXPECT_FALSE(m.save_state(&error));
    EXPECT_EQ(error.rfind("cannot write " + (root() / "state.toml").string() + ": ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(root() / "state.toml" / "kept"));
}

TEST_F(ModCatalog, StateFileIsWrittenOnlyWhenTheSelectionChanged) {
    ModPackageManager fresh(root());
    ASSERT_TRUE(fresh.load_state(nullptr));
    ASSERT_TRUE(fresh.save_state(nullptr));
    EXPECT_FALSE(fs::exists(root())) << "nothing chosen, nothing to keep";

    struct Case {
        const char* what;
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {"an older format", "format_version = 1\n[[package]]\nid = \"a\"\nenabled = true\n", true},
        {"another program's layout", "# mine\nformat_version = 2\n\n[quick_mods]\n\"a/f\" = true\n", true},
        {"a damaged file", "format_version = 2\n[[package]\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(root() / "state.toml", c.text);
        ModPackageManager m(root());
        EXPECT_EQ(m.load_state(nullptr), c.readable);
        std::string error;
        ASSERT_TRUE(m.save_state(&error)) << error;
        EXPECT_EQ(read_file(root() / "state.toml"), c.text);
        m.quick_mods["b/g"] = true;
        ASSERT_TRUE(m.save_state(&error)) << error;
        EXPECT_NE(read_file(root() / "state.toml"), c.text) << "a change is written";
        EXPECT_NE(read_file(root() / "state.toml").find("\"b/g\" = true"), std::string::npos);
        // Back to what was read: that is a change from what the file holds now.
        m.quick_mods.erase("b/g");
        ASSERT_TRUE(m.save_state(&error)) << error;
        EXPECT_EQ(read_file(root() / "state.toml").find("b/g"), std::string::npos);
    }
}

// Several programs saving into one mods folder at once: every reader finds
// a whole state.toml at every moment, and no temporary file is left.
TEST_F(ModCatalog, ConcurrentSavesNeverLeaveTheStateFileMissing) {
    write_file(root() / "state.toml", "format_version = 2\n");
    constexpr int kWriters = 4, kSaves = 300;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ModPackageManager m(root());
            bool ok = true;
            for (int i = 0; i < kSaves && ok; ++i) {
                m.quick_mods["w" + std::to_string(w) + "/f"] = i % 2 == 0;
                ok = m.save_state(nullptr);
            }
            ::_exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    size_t reads = 0, missing = 0, torn = 0;
    for (size_t running = writers.size(); running > 0;) {
        struct stat st {};
        ++reads;
        if (::stat((root() / "state.toml").c_str(), &st) != 0) ++missing;
        else if (read_file(root() / "state.toml").rfind("format_version = 2\n", 0) != 0) ++torn;
        running = 0;
        for (pid_t& pid : writers) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
                pid = -1;
            }
            if (pid > 0) ++running;
        }
    }
    EXPECT_EQ(missing, 0u) << "of " << reads << " reads";
    EXPECT_EQ(torn, 0u) << "of " << reads << " reads";
    for (const auto& e : fs::directory_iterator(root())) {
        EXPECT_EQ(e.path().filename(), "state.toml") << "left behind: " << e.path();
    }
}

// ---- Selection edits and effective selections --------------------------------

class ModSelectionEdits : public ModCatalog {
protected:
    void SetUp() override {
        put("installed", "legacy", "1.0.0",
            head("legacy", "1.0.0") + "[[option]]\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 10\ndefault = 1\n");
        // a requires b with x = 2; c requires a; lo <= hi on a.
        put("installed", "p", "1.0.0",
            head("p", "1.0.0", 7) +
                "[[feature]]\nid = \"a\"\nname = \"A\"\n[[feature]]\nid = \"b\"\nname = \"Bee\"\n[[feature]]\nid = \"c\"\nname = \"C\"\n"
                "[[feature]]\nid = \"solo\"\nname = \"Solo\"\n"
                "[[option]]\nfeature = \"b\"\nid = \"x\"\nlabel = \"X\"\ntype = \"integer\"\nmin = 0\nmax = 5\ndefault = 0\n"
                "[[option]]\nfeature = \"a\"\nid = \"lo\"\nlabel = \"Low\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"
                "[[option]]\nfeature = \"a\"\nid = \"hi\"\nlabel = \"High\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 5\n"
                "[[resource]]\nfeature = \"a\"\nid = \"file\"\nlabel = \"File\"\n"
                "[[resource]]\nfeature = \"a\"\nid = \"dir\"\nlabel = \"Dir\"\nformat = \"folder\"\n"
                "[[constraint]]\nfeature = \"a\"\nkind = \"requires_feature\"\nrequires_feature = \"b\"\n"
                "requires_option = \"x\"\nrequires_value = \"2\"\n"
                "[[constraint]]\nfeature = \"c\"\nkind = \"requires_feature\"\nrequires_feature = \"a\"\n"
                "[[constraint]]\nfeature = \"a\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\n"
                "options = [\"lo\", \"hi\"]\n"
                "[[requirement]]\nfeature = \"solo\"\npackage = \"q\"\nversion = \"^1.0.0\"\nrequires_feature = \"g\"\n");
        m = scanned();
    }
    void install_q(const std::string& version) {
        put("installed", "q", version,
            head("q", version, 7) +
                "[[feature]]\nid = \"g\"\nname = \"G\"\n[[feature]]\nid = \"h\"\nname = \"H\"\n"
                "[[constraint]]\nfeature = \"g\"\nkind = \"requires_feature\"\nrequires_feature = \"h\"\n");
        ModPackageManager fresh = scanned();
        m.packages = fresh.packages;
    }
    ModPackageManager m{fs::path()};
};

TEST_F(ModSelectionEdits, RefusalsByTable) {
    struct Case {
        std::function<bool(std::string*)> edit;
        const char* message;
    };
    const fs::path file = dir.path() / "f.bin";
    write_file(file, "x");
    const Case cases[] = {
        {[&](std::string* e) { return m.set_enabled("nope", true, e); }, "package is not installed"},
        {[&](std::string* e) { return m.set_enabled("p", true, e); }, "feature-style packages must be enabled per feature"},
        {[&](std::string* e) { return m.select_version("legacy", "01.0.0", e); }, "package version is not installed"},
        {[&](std::string* e) { return m.set_option("legacy", "n", "11", e); }, "invalid option value"},
        {[&](std::string* e) { return m.set_option("legacy", "m", "1", e); }, "unknown package option"},
        {[&](std::string* e) { return m.set_option("p", "x", "1", e); }, "feature-style package options must name a feature"},
        {[&](std::string* e) { return m.set_feature_enabled("p", "zz", true, e); }, "unknown package feature"},
        {[&](std::string* e) { return m.set_feature_enabled("legacy", "legacy", true, e); }, "unknown package feature"},
        {[&](std::string* e) { return m.set_feature_option("p", "b", "y", "1", e); }, "unknown feature option"},
        {[&](std::string* e) { return m.set_feature_option("p", "b", "x", "6", e); }, "invalid feature option value"},
        {[&](std::string* e) { return m.set_feature_resource_path("p", "a", "zz", file, e); }, "unknown feature resource"},
        {[&](std::string* e) { return m.set_feature_resource_path("p", "a", "file", "", e); }, "resource path is empty"},
        {[&](std::string* e) { return m.set_feature_resource_path("p", "a", "file", dir.path(), e); },
         "selected resource path is not a file"},
        {[&](std::string* e) { return m.set_feature_resource_path("p", "a", "dir", file, e); },
         "selected resource path is not a directory"},
        {[&](std::string* e) { return m.set_quick_visible("p", "zz", true, e); }, "unknown feature: p/zz"},
    };
    for (const Case& c : cases) {
        const ModSelections before = m.selections;
        std::string error;
        EXPECT_FALSE(c.edit(&error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(before.size(), m.selections.size()) << c.message;
    }
    m.selections["legacy"].version = "9.9.9";
    std::string error;
    EXPECT_FALSE(m.set_enabled("legacy", true, &error));
    EXPECT_EQ(error, "package/version is not installed");
}

TEST_F(ModSelectionEdits, PropagationCascadeAndConstraints) {
    std::string error;
    ASSERT_TRUE(m.set_feature_enabled("p", "a", true, &error)) << error;
    EXPECT_TRUE(m.feature_enabled("p", "a"));
    EXPECT_TRUE(m.feature_enabled("p", "b"));
    EXPECT_EQ(m.feature_option_value("p", "b", "x"), "2");
    ASSERT_TRUE(m.set_feature_enabled("p", "c", true, &error)) << error;

    // An ordering that the owner breaks is refused; while the owner is off it
    // is accepted.
    EXPECT_FALSE(m.set_feature_option("p", "a", "lo", "7", &error));
    EXPECT_EQ(error, "p/a: Low must be less than or equal to High");
    EXPECT_EQ(m.feature_option_value("p", "a", "lo"), "1");

    // Switching b off switches a off, and c (which needs a) too.
    ASSERT_TRUE(m.set_feature_enabled("p", "b", false, &error)) << error;
    EXPECT_FALSE(m.feature_enabled("p", "a"));
    EXPECT_FALSE(m.feature_enabled("p", "c"));
    EXPECT_TRUE(m.set_feature_option("p", "a", "lo", "7", &error)) << error;
    ASSERT_TRUE(m.set_feature_option("p", "b", "x", "0", &error)) << error;

    ASSERT_TRUE(m.set_feature_resource_path("p", "a", "dir", dir.path(), &error)) << error;
    EXPECT_EQ(m.selections.at("p").features.at("a").resources.at("dir"), dir.path().string());

    ASSERT_TRUE(m.set_quick_visible("p", "solo", true, &error)) << error;
    EXPECT_TRUE(m.quick_visible("p", "solo"));
    EXPECT_NE(read_file(root() / "state.toml").find("\"p/solo\" = true"), std::string::npos);
}

// A quick-list choice that cannot be saved is not kept; a shared source's
// file is bound to the source, not to the feature; a plan's values are the
// ones it was resolved from.
TEST_F(ModSelectionEdits, QuickListSharedSourcesAndPlanValues) {
    std::string error;
    fs::create_directories(root() / "state.toml" / "kept");
    EXPECT_FALSE(m.set_quick_visible("p", "solo", true, &error));
    EXPECT_EQ(error.rfind("cannot write " + (root() / "state.toml").string() + ": ", 0), 0u) << error;
    EXPECT_FALSE(m.quick_visible("p", "solo"));
    EXPECT_TRUE(m.quick_mods.empty());
    fs::remove_all(root() / "state.toml");

    ModResource source;
    source.feature = "a";
    source.id = "src";
    source.label = "Source";
    source.shared_source = "disc";
    m.packages.at("p").at("1.0.0").resources.push_back(source);
    const fs::path file = dir.path() / "disc.bin";
    write_file(file, "x");
    ASSERT_TRUE(m.set_feature_resource_path("p", "a", "src", file, &error)) << error;
    EXPECT_EQ(m.sources.at("disc"), file);
    EXPECT_FALSE(m.selections.count("p") && m.selections.at("p").features.count("a") &&
                 m.selections.at("p").features.at("a").resources.count("src"));

    ASSERT_TRUE(m.set_feature_option("p", "a", "lo", "3", &error)) << error;
    ModResolution plan;
    plan.selections = m.selections;
    ASSERT_TRUE(m.set_feature_option("p", "a", "lo", "4", &error)) << error;
    EXPECT_EQ(m.feature_option_value(plan, "p", "a", "lo"), "3");
    EXPECT_EQ(m.feature_option_value("p", "a", "lo"), "4");
    EXPECT_EQ(m.feature_option_value(ModResolution(), "p", "a", "lo"), "1") << "no entry: the default";
}

TEST_F(ModSelectionEdits, RequirementsAcrossPackages) {
    std::string error;
    ASSERT_TRUE(m.set_feature_enabled("p", "solo", true, &error)) << error;

    std::vector<std::string> errors;
    std::vector<ModResolution::Diagnostic> diagnostics;
    (void)m.effective_selections(nullptr, &diagnostics, &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "p/solo requires q/g, but package q is not in this build's mod catalog");
    EXPECT_EQ(diagnostics[0].resource, "requirement:q/g");

    install_q("2.0.0");
    errors.clear();
    const ModSelections unchanged = m.effective_selections(nullptr, nullptr, &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "p/solo requires q/g, but q 2.0.0 does not satisfy ^1.0.0");
    EXPECT_FALSE(unchanged.count("q"));

    install_q("1.4.0");
    ASSERT_TRUE(m.select_version("q", "1.4.0", &error)) << error;
    std::vector<ModResolution::ImplicitFeature> implicit;
    errors.clear();
    const ModSelections effective = m.effective_selections(&implicit, nullptr, &errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(implicit.size(), 1u);
    EXPECT_EQ(implicit[0].package, "q");
    EXPECT_EQ(implicit[0].feature, "g");
    EXPECT_EQ(implicit[0].required_by_feature, "solo");
    EXPECT_EQ(effective.at("q").features.at("h").enabled, std::optional<bool>(true));
    EXPECT_FALSE(m.selections.at("q").features.count("g"));  // the stored selection is untouched
    EXPECT_TRUE(m.feature_implicitly_enabled("q", "g"));
    EXPECT_FALSE(m.feature_implicitly_enabled("q", "h"));

    m.selections["gone"].enabled = true;
    EXPECT_EQ(m.dormant_selections(), std::vector<std::string>{"gone"});
}

}  // namespace
