// The builtin texture-pack mod in a real run: a package whose feature runs
// "psx.hd-textures", enabled in the selection file with a pack folder and
// its options, makes the started program open a texture-replacement session
// on that folder with the switches the options give.
#include "mods/mod_fixture.h"
#include "support/game_process.h"
#include "support/hd_texture_pack_support.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::mod_test::manifest_head;
using Tamarind::mod_test::write;

// One headless frame with a texture package installed and its feature
// enabled with the given pack folder and option values.
Tamarind::test::GameRun run_with_texture_pack(const fs::path& dir, const fs::path& pack, const std::string& values) {
    Tamarind::test::install_test_game_folder(dir);
    write(dir / "mods" / "installed" / "tex.pack" / "1.0.0" / "manifest.toml",
          manifest_head("tex.pack", "1.0.0", 12) +
              "[[feature]]\nid = \"tex\"\nname = \"Textures\"\n"
              "[[option]]\nfeature = \"tex\"\nid = \"replacements\"\nlabel = \"Replacements\"\n"
              "type = \"boolean\"\ndefault = \"true\"\n"
              "[[option]]\nfeature = \"tex\"\nid = \"dump\"\nlabel = \"Dump\"\ntype = \"boolean\"\n"
              "default = \"false\"\n"
              "[[plugin]]\nfeature = \"tex\"\nid = \"psx.hd-textures\"\n"
              "[[resource]]\nfeature = \"tex\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n");
    write(dir / "mods" / "state.toml", "format_version = 2\n\n[[feature]]\npackage_id = \"tex.pack\"\nid = \"tex\"\n"
                                       "enabled = true\n[feature.values]\n" +
                                           values + "[feature.resources]\npack = \"" + pack.string() + "\"\n");
    const fs::path& cue = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue;
    return Tamarind::test::run_game_program(dir, {"--headless", "--disc", cue.string(), "--exit-at-frame", "1"});
}

TEST(ModTexturePackStart, TheSelectedPackOpensWithTheSwitchesItsOptionsGive) {
    Tamarind::test::TempDir dir;
    const fs::path pack = dir / "my pack";
    const std::string name = "texupload-C16-00000000000000AB-16x16-0-0-16x16.png";
    fs::create_directories(pack / "replacements");
    Tamarind::hdtest::write_png(pack / "replacements" / name, 32, 32);
    const Tamarind::test::GameRun r = run_with_texture_pack(dir.path(), pack, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: texture pack '" + pack.string() + "': 1 replacements, 0 ambiguous, 0 ignored\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tamarind: HD textures: " + pack.string() + " (replacements on, dumping off)\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_directory(pack / "dumps")) << "the Duck-format layout gains its dumps folder";

    // Dumping asked for, replacements off.
    Tamarind::test::TempDir again;
    const Tamarind::test::GameRun d =
        run_with_texture_pack(again.path(), pack, "replacements = \"false\"\ndump = \"true\"\n");
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    EXPECT_NE(d.out.find("tamarind: HD textures: " + pack.string() + " (replacements off, dumping on)\n"),
              std::string::npos)
        << d.out;
}

// With no pack folder chosen the start gives the feature one of its own
// under the mods folder and makes its layout, saying nothing when it works.
TEST(ModTexturePackStart, WithoutAChosenFolderTheStartMakesOneQuietly) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write(dir.path() / "mods" / "installed" / "tex.pack" / "1.0.0" / "manifest.toml",
          manifest_head("tex.pack", "1.0.0", 12) +
              "[[feature]]\nid = \"tex\"\nname = \"Textures\"\ndefault_enabled = true\n"
              "[[plugin]]\nfeature = \"tex\"\nid = \"psx.hd-textures\"\n"
              "[[resource]]\nfeature = \"tex\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n");
    const fs::path& cue = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue;
    const Tamarind::test::GameRun r =
        Tamarind::test::run_game_program(dir.path(), {"--headless", "--disc", cue.string(), "--exit-at-frame", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("texture pack folder"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("texture pack folder"), std::string::npos) << r.err;
    const fs::path packs = dir.path() / "mods" / "texture-packs";
    std::vector<fs::path> made;
    for (const fs::directory_entry& e : fs::directory_iterator(packs)) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u) << "one folder for the game";
    EXPECT_TRUE(fs::is_directory(made[0] / "replacements")) << made[0];
    EXPECT_TRUE(fs::is_directory(made[0] / "dumps")) << made[0];
}

}  // namespace
