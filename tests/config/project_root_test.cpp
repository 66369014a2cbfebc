// Project root, relative_to_folder and derive_out_stem.
#include "config/project_root.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
using TamarindV4::find_project_root;

TEST(ProjectRoot, NearestMarkerWithinEightFolders) {
    TempDir t;
    write_file(t / "CMakeLists.txt", "");
    const fs::path three = t.path() / "a/b/c";
    const fs::path nine = t.path() / "a/b/c/d/e/f/g/h/i";
    fs::create_directories(nine);
    EXPECT_EQ(find_project_root(three / "game.toml"), t.path());
    EXPECT_EQ(find_project_root(nine / "game.toml"), nine);  // eight folders looked at, marker is the ninth
    EXPECT_EQ(find_project_root(t.path() / "a/b/c/d/e/f/g/game.toml"), t.path());  // the eighth folder
    EXPECT_EQ(find_project_root(t / "game.toml"), t.path());
}

TEST(ProjectRoot, EachMarkerCountsAndNearestWins) {
    TempDir t;
    fs::create_directories(t.path() / "outer/inner/cfg");
    fs::create_directory(t.path() / "outer/.git");
    EXPECT_EQ(find_project_root(t.path() / "outer/inner/cfg/game.toml"), t.path() / "outer");
    write_file(t.path() / "outer/inner/.gitignore", "");
    EXPECT_EQ(find_project_root(t.path() / "outer/inner/cfg/game.toml"), t.path() / "outer/inner");
}

TEST(ProjectRoot, NoMarkerMeansTheFilesFolder) {
    TempDir t;
    fs::create_directories(t.path() / "ship");
    EXPECT_EQ(find_project_root(t.path() / "ship/game.toml"), t.path() / "ship");
}

TEST(ProjectRoot, RelativePathIsMadeAbsolute) {
    TempDir t;
    fs::create_directories(t.path() / "proj/sub");
    write_file(t.path() / "proj/.gitignore", "");
    ScopedCwd cwd(t.path() / "proj/sub");
    EXPECT_EQ(find_project_root("game.toml"), t.path() / "proj");
    EXPECT_EQ(find_project_root("./x/../game.toml"), t.path() / "proj");
}

// A path spelled through "..": the search runs up the folders the file is
// really in, not through the spelling's own parents, so a marker in a
// sibling folder the path passes through decides nothing.
TEST(ProjectRoot, ASpellingThroughDotDotSearchesTheFilesOwnFolders) {
    TempDir t;
    fs::create_directories(t.path() / "sibling/.git");
    fs::create_directories(t.path() / "ship");
    EXPECT_EQ(find_project_root(t.path() / "sibling/../ship/game.toml"), t.path() / "ship");
    EXPECT_EQ(find_project_root(t.path() / "ship/../sibling/x/../game.toml"), t.path() / "sibling");
}

// A marker is a file or folder that is there: a link whose target is gone
// marks nothing (the search goes on above it), one that leads to a file
// marks its folder.
TEST(ProjectRoot, AMarkerLinkWhoseTargetIsGoneMarksNothing) {
    TempDir t;
    fs::create_directories(t.path() / "tree/ship/cfg");
    write_file(t.path() / "tree/CMakeLists.txt", "");
    fs::create_symlink(t.path() / "gone", t.path() / "tree/ship/.git");
    EXPECT_EQ(find_project_root(t.path() / "tree/ship/game.toml"), t.path() / "tree");
    write_file(t.path() / "kept", "");
    fs::create_symlink(t.path() / "kept", t.path() / "tree/ship/cfg/.gitignore");
    EXPECT_EQ(find_project_root(t.path() / "tree/ship/cfg/game.toml"), t.path() / "tree/ship/cfg");
}

// A folder that does not exist anchors no search: its own spelling is the root.
TEST(ProjectRoot, MissingFolderIsItsOwnRoot) {
    TempDir t;
    write_file(t / "CMakeLists.txt", "");
    EXPECT_EQ(find_project_root(t.path() / "gone/game.toml"), t.path() / "gone");
}

// A file beside the program belongs to the installed build: its folder is
// the root even inside a source tree or a folder kept in git, and the
// reason given names which rule chose the folder.
TEST(ProjectRoot, TheProgramsFolderIsTheRootOfTheFilesBesideIt) {
    struct ProgramFolder {
        explicit ProgramFolder(const fs::path& p) { TamarindV4::set_program_folder(p); }
        ~ProgramFolder() { TamarindV4::set_program_folder({}); }
    };
    TempDir t;
    write_file(t / ".gitignore", "");
    fs::create_directories(t.path() / "build/bios");
    fs::create_directories(t.path() / "plain");
    const struct {
        fs::path program, config, root;
        const char* why;
    } cases[] = {
        {t.path() / "build", t.path() / "build/game.toml", t.path() / "build", "That is the program's folder"},
        {t.path() / "build", t.path() / "build/./game.toml", t.path() / "build", "That is the program's folder"},
        {t.path() / "build/", t.path() / "build/bios.toml", t.path() / "build", "That is the program's folder"},
        // Only the folder itself: a file below it, or one beside a program
        // elsewhere, still finds the tree's root.
        {t.path() / "build", t.path() / "build/bios/bios.toml", t.path(), "holding .gitignore"},
        {{}, t.path() / "build/game.toml", t.path(), "holding .gitignore"},
        {t.path() / "plain", "/nonexistent-folder/game.toml", "/nonexistent-folder", "the file's own folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.string());
        ProgramFolder program(c.program);
        EXPECT_EQ(find_project_root(c.config), c.root);
        const TamarindV4::ProjectRoot why = TamarindV4::explain_project_root(c.config);
        EXPECT_EQ(why.folder, c.root);
        EXPECT_NE(why.why.find(c.why), std::string::npos) << why.why;
    }
    // The folder search of the runtime files keeps to the markers.
    ProgramFolder program(t.path() / "build");
    EXPECT_EQ(TamarindV4::find_project_root_of_folder(t.path() / "build"), t.path());
}

TEST(ProjectRoot, RelativeToFolder) {
    using TamarindV4::relative_to_folder;
    TempDir t;
    const fs::path root = t.path();
    const fs::path folder = root / "app";
    fs::create_directories(folder / "bios");
    fs::create_directories(root / "cards");
    EXPECT_EQ(relative_to_folder(folder / "bios/x.bin", folder, ""), "bios/x.bin");
    EXPECT_EQ(relative_to_folder(folder, folder, ""), ".");
    EXPECT_EQ(relative_to_folder(root / "cards/a.mcd", folder, root), "../cards/a.mcd");
    EXPECT_EQ(relative_to_folder(root / "cards/a.mcd", folder, ""), root / "cards/a.mcd");
    EXPECT_EQ(relative_to_folder(root / "cards/a.mcd", folder, root / "cards"), root / "cards/a.mcd");
    EXPECT_EQ(relative_to_folder("/elsewhere/x", folder, root), "/elsewhere/x");
    EXPECT_EQ(relative_to_folder("rel/x", folder, root), "rel/x");
    EXPECT_EQ(relative_to_folder("", folder, root), "");
    EXPECT_EQ(relative_to_folder(folder / "x", "", root), folder / "x");
}

TEST(ProjectRoot, DeriveOutStem) {
    using TamarindV4::derive_out_stem;
    const std::pair<const char*, const char*> cases[] = {
        {"game.EXE", "game"}, {"boot.bin", "boot"}, {"SLUS_999.99", "SLUS_999.99"}, {"main.elf", "main.elf"},
        {"abc", "abc"}, {".bin", ""}, {"x.BiN", "x"}, {"bin", "bin"},
    };
    for (const auto& [name, stem] : cases) EXPECT_EQ(derive_out_stem(name), stem) << name;
}

}  // namespace
