#include "config/game_toml_edit.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using TamarindV4::upsert_controller_bool_text;

TEST(ControllerUpsert, EditsOnlyTheKeyLineAndKeepsEverythingElse) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a = 1", "a = 1\n\n[controller]\nmultitap_analog = true\n"},
        {"", "\n[controller]\nmultitap_analog = true\n"},
        {"[controller]\nmultitap_analog=false\n", "[controller]\nmultitap_analog = true\n"},
        {"# top\n[controller]\n  multitap_analog = false # old\nx = 1\n",
         "# top\n[controller]\nmultitap_analog = true\nx = 1\n"},
        {"[controller]\n# multitap_analog = false\nmultitap = true\n\n\n[video]\nv = 1\n",
         "[controller]\n# multitap_analog = false\nmultitap = true\nmultitap_analog = true\n\n\n[video]\nv = 1\n"},
        {"[controller.extra]\nmultitap_analog = false\n[[controller]]\n[ controller ]\n",
         "[controller.extra]\nmultitap_analog = false\n[[controller]]\n\n[controller]\nmultitap_analog = true\n\n"
         "[ controller ]\n"},
        // A new table goes before the last one, above its comments: a line
        // added at the end of the file still lands in [recompiler].
        {"[game]\nname = \"x\"\n\n[recompiler]\nseeds = \"s\"",
         "[game]\nname = \"x\"\n\n[controller]\nmultitap_analog = true\n\n[recompiler]\nseeds = \"s\""},
        {"[game]\nname = \"x\"\n# the code\n[recompiler]\n",
         "[game]\nname = \"x\"\n\n[controller]\nmultitap_analog = true\n\n# the code\n[recompiler]\n"},
        {"  [controller] # pads\r\nmode = 1\r\n", "  [controller] # pads\nmode = 1\nmultitap_analog = true\n"},
        {"[controller]", "[controller]\nmultitap_analog = true"},
        // A line aligned with blanks or a tab before "=" is the key's line:
        // a second one would make the file invalid TOML.
        {"[controller]\nmultitap        = true\nmultitap_analog   = false\n",
         "[controller]\nmultitap        = true\nmultitap_analog = true\n"},
        {"[controller]\nmultitap_analog\t= false\n", "[controller]\nmultitap_analog = true\n"},
        {"[controller]\nmultitap_analog_x = 1\n", "[controller]\nmultitap_analog_x = 1\nmultitap_analog = true\n"},
        // A quoted key is the same key to TOML.
        {"[controller]\n\"multitap_analog\" = false\n", "[controller]\nmultitap_analog = true\n"},
        {"[controller]\n'multitap_analog'\t= false\n", "[controller]\nmultitap_analog = true\n"},
        {"[controller]\n\"multitap_analog_x\" = 1\n\"multitap_analog' = 2\n",
         "[controller]\n\"multitap_analog_x\" = 1\n\"multitap_analog' = 2\nmultitap_analog = true\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(upsert_controller_bool_text(c.in, "multitap_analog", true), c.out) << c.in;
}

TEST(ControllerUpsert, WritesTheFileThroughATemporaryName) {
    Tamarind::test::TempDir dir;
    const auto path = dir / "game.toml";
    EXPECT_EQ(TamarindV4::upsert_game_toml_controller_bool(path, "", true), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(TamarindV4::upsert_game_toml_controller_bool(path, "multitap_analog", false), 1);
    EXPECT_EQ(Tamarind::test::read_file(path), "\n[controller]\nmultitap_analog = false\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
    // A folder in the file's place cannot be replaced: 0, and it stays.
    std::filesystem::create_directory(dir / "dir.toml");
    EXPECT_EQ(TamarindV4::upsert_game_toml_controller_bool(dir / "dir.toml", "k", true), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "dir.toml"));
}

// Only a missing game.toml is created: a pipe (or any file that cannot be
// read) in its place is left as it is, and nothing is written.
TEST(ControllerUpsert, AFileThatCannotBeReadIsLeftAlone) {
    Tamarind::test::TempDir dir;
    const auto path = dir / "game.toml";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(TamarindV4::upsert_game_toml_controller_bool(path, "multitap_analog", true), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// A game.toml that is a symbolic link stays one: the file it leads to gets
// the line, as a write through the link would give it; a link that leads
// round in a loop is not written.
TEST(ControllerUpsert, AGameTomlThatIsALinkIsWrittenThroughTheLink) {
    Tamarind::test::TempDir dir;
    std::filesystem::create_directory(dir / "kept");
    Tamarind::test::write_file(dir / "kept" / "real.toml", "[controller]\nmultitap_analog = false\n");
    std::filesystem::create_symlink("kept/real.toml", dir / "hop.toml");
    std::filesystem::create_symlink("hop.toml", dir / "game.toml");
    EXPECT_EQ(TamarindV4::upsert_game_toml_controller_bool(dir / "game.toml", "multitap_analog", true), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "game.toml"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "hop.toml"));
    EXPECT_EQ(Tamarind::test::read_file(dir / "kept" / "real.toml"), "[controller]\nmultitap_analog = true\n");

    std::filesystem::create_symlink("loop_b.toml", dir / "loop_a.toml");
    std::filesystem::create_symlink("loop_a.toml", dir / "loop_b.toml");
    EXPECT_EQ(TamarindV4::upsert_game_toml_controller_bool(dir / "loop_a.toml", "multitap_analog", true), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop_a.toml"));
}

}  // namespace
