// The player's mod selection file at start, seen in real headless runs of
// the game program: a file that cannot be read is kept under a name of its
// own, the run goes on with no mod switched on, and the player is told where
// the file went.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::run_one_frame;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// 300 bytes of a fixed pseudo-random sequence: the same file on every run.
std::string noise() {
    std::string out;
    uint32_t x = 0x9E3779B9u;
    for (int i = 0; i < 300; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += char(x & 0xFF);
    }
    return out;
}

TEST(ModStateStart, ADamagedSelectionFileIsSetAsideAndTheRunGoesOnWithoutMods) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string selection = "format_version = 2\n\n[[package]]\nid = \"psx.fast-loading\"\n\n[[feature]]\n"
                                  "package_id = \"psx.fast-loading\"\nid = \"fast-loading\"\nenabled = true\n";
    const std::vector<Case> cases = {
        {"an empty file", ""},
        {"300 random bytes", noise()},
        {"a file cut off in the middle of a table", selection.substr(0, selection.size() / 2 + 7)},
        {"a Latin-1 byte in a comment", "# caf\xE9\n" + selection},
        {"a duplicate key", "format_version = 2\nformat_version = 2\n"},
    };
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    fs::create_directories(dir / "mods");
    write_file(dir / "mods" / "state.toml.bad", "an older damaged file\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        write_file(dir / "mods" / "state.toml", cases[i].text);
        const Tamarind::test::GameRun r = run_one_frame(dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const fs::path kept = dir / "mods" / ("state.toml.bad." + std::to_string(i + 2));
        EXPECT_EQ(read_file(kept), cases[i].text) << "the damaged file is kept whole";
        EXPECT_EQ(read_file(dir / "mods" / "state.toml.bad"), "an older damaged file\n") << "earlier copies stay";
        EXPECT_NE(r.err.find("Mod choices ignored: mods/state.toml could not be read, so no mod is switched on this "
                             "run.\n\n" + (dir / "mods" / "state.toml").string() + ": "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\n\nThe damaged file was preserved as:\n" + kept.string() +
                             "\n\nChoose your mods again in the launcher (a fresh mods/state.toml will be written)."),
                  std::string::npos)
            << r.err;
        // The reason is the reader's one line, without its drawing of the file.
        const size_t said = r.err.find("so no mod is switched on this run.\n\n");
        const size_t kept_at = r.err.find("\n\nThe damaged file was preserved as:", said);
        ASSERT_NE(kept_at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(said, kept_at - said).find('\n', 36), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("mods unavailable"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("legacy player settings"), std::string::npos) << "nothing else was lost";
        EXPECT_EQ(r.err.find("cannot establish save-state scope"), std::string::npos) << r.err;
    }
    // The next start reads what this one left: nothing to warn about.
    const Tamarind::test::GameRun again = run_one_frame(dir.path());
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(again.err.find("Mod choices ignored"), std::string::npos) << again.err;
    EXPECT_FALSE(fs::exists(dir / "mods" / ("state.toml.bad." + std::to_string(cases.size() + 2))));
}

// With every name for a kept copy taken, the damaged file stays where it is,
// whole, through the run: the start goes on without mods and writes nothing
// over it, as with a settings file in the same case.
TEST(ModStateStart, ADamagedSelectionFileWithNoFreeNameStaysWhole) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    fs::create_directories(dir / "mods");
    write_file(dir / "mods" / "state.toml.bad", "copy 1\n");
    for (int n = 2; n <= 100; ++n) write_file(dir / "mods" / ("state.toml.bad." + std::to_string(n)), "copy\n");
    const std::string damaged = "format_version = 2\n[[package]\nid = \"psx.fast-loading\"\n";
    write_file(dir / "mods" / "state.toml", damaged);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Tamarind::test::GameRun r = run_one_frame(dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.err.find("\n\nThe damaged file was left at:\n" + (dir / "mods" / "state.toml").string() + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_file(dir / "mods" / "state.toml"), damaged) << "the damaged content is lost";
        EXPECT_FALSE(fs::exists(dir / "mods" / "state.toml.bad.101"));
    }
}

// A readable selection file is used as it is and never moved.
TEST(ModStateStart, AReadableSelectionFileStaysWhereItIs) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    fs::create_directories(dir / "mods");
    write_file(dir / "mods" / "state.toml", "format_version = 2\n\n[[package]]\nid = \"psx.not-installed\"\n");
    const Tamarind::test::GameRun r = run_one_frame(dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(dir / "mods" / "state.toml.bad"));
    EXPECT_EQ(r.err.find("Mod choices ignored"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("tamarind: mod selection kept but inactive: psx.not-installed is not in this build's mod "
                         "catalog\n"),
              std::string::npos)
        << r.out;
}

}  // namespace

// A selection of a version of a package that is not installed (another
// version of it is) is set aside as a damaged file is: the start goes on
// without mods and says which version was asked for and which are there.
TEST(ModStateStart, ASelectionOfAVersionThatIsNotInstalledIsSetAside) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    fs::create_directories(dir / "mods");
    fs::copy(fs::path(TAMARIND_BINARY_DIR) / "mods/bundled", dir / "mods/bundled", fs::copy_options::recursive);
    const std::string selection = "format_version = 2\n\n[[package]]\nid = \"psx.enhancement.fast-loading\"\n"
                                  "version = \"9.9.9\"\n\n[[feature]]\npackage_id = \"psx.enhancement.fast-loading\"\n"
                                  "id = \"fast-loading\"\nenabled = true\n";
    write_file(dir / "mods" / "state.toml", selection);
    const Tamarind::test::GameRun r = run_one_frame(dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("hello from the guest"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "mods" / "state.toml.bad"), selection) << "the player's file is kept whole";
    EXPECT_NE(r.err.find("Mod choices ignored: mods/state.toml selects a version that is not installed, so no mod "
                         "is switched on this run.\n\n" + (dir / "mods" / "state.toml").string() +
                         ": psx.enhancement.fast-loading 9.9.9 is not installed (installed: 1.0.0)\n\nThe file was "
                         "preserved as:\n" + (dir / "mods" / "state.toml.bad").string()),
              std::string::npos)
        << r.err;
    // The next start has nothing to set aside.
    const Tamarind::test::GameRun again = run_one_frame(dir.path());
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(again.err.find("Mod choices ignored"), std::string::npos) << again.err;
}

namespace {

// A mods folder whose packages cannot be listed leaves the run without mods:
// it is said once, and the game still starts, its savestates those of
// unmodded play.
TEST(ModStateStart, AModsFolderThatCannotBeScannedLeavesTheRunWithoutMods) {
    for (const char* blocked : {"installed", "bundled"}) {
        SCOPED_TRACE(blocked);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        fs::create_directories(dir / "mods");
        write_file(dir / "mods" / blocked, "a file where the packages' folder belongs\n");
        const Tamarind::test::GameRun r = run_one_frame(dir.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.err.find("tamarind: mods unavailable: cannot scan packages: Not a directory\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("cannot establish save-state scope"), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

// A selected HD texture pack gets its folder under the mods folder at start,
// named after the game's id; a game.toml without an id gives "game".
TEST(ModStateStart, ASelectedTexturePackGetsItsFolderAtStart) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const fs::path package = dir / "mods" / "installed" / "test.hd-pack" / "1.0.0";
    fs::create_directories(package);
    write_file(package / "manifest.toml",
               "format_version = 11\nid = \"test.hd-pack\"\nversion = \"1.0.0\"\nname = \"HD pack\"\n"
               "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"tex\"\nname = \"Textures\"\ndefault_enabled = true\n"
               "[[plugin]]\nfeature = \"tex\"\nid = \"psx.hd-textures\"\n"
               "[[resource]]\nfeature = \"tex\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n");
    write_file(dir / "mods" / "state.toml",
               "format_version = 2\n[[package]]\nid = \"test.hd-pack\"\nenabled = true\nversion = \"1.0.0\"\n");
    const Tamarind::test::GameRun r = run_one_frame(dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path folder = dir / "mods" / "texture-packs" / "game";
    EXPECT_TRUE(fs::is_directory(folder / "replacements")) << r.out << r.err;
    EXPECT_TRUE(fs::is_directory(folder / "dumps"));
    EXPECT_EQ(r.err.find("tamarind: texture pack folder:"), std::string::npos) << r.err;
}

}  // namespace
