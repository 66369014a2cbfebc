// The game.toml the build puts beside the program: it reads, it names this
// game as the system describes it, and the real program run from a folder
// holding it uses it (the launcher's header shows the game's name, a disc of
// another game is refused with the serial this build needs). The file read is
// the source tree's: the copy beside the built program is the player's once
// the build has put it there (the README's BIOS steps add a line to it).
#include "config/game_config.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using Tamarind::test::GameRun;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;

namespace {

fs::path shipped_config() { return fs::path(TAMARIND_SOURCE_DIR) / "game.toml"; }

// A player's folder: the program and the game.toml shipped with it.
void install_shipped_folder(const fs::path& dir) {
    Tamarind::test::install_game_program(dir);
    fs::copy_file(shipped_config(), dir / "game.toml");
}

TEST(ShippedConfig, LiesBesideTheProgramAndNamesTheGame) {
    const fs::path beside = fs::path(TAMARIND_GAME_EXE).parent_path() / "game.toml";
    EXPECT_TRUE(fs::is_regular_file(beside)) << beside;
    ASSERT_TRUE(fs::is_regular_file(shipped_config())) << shipped_config();
    const TamarindV4::GameConfig c = TamarindV4::load_game_config(shipped_config());
    EXPECT_EQ(c.name, "Ruckus");
    EXPECT_EQ(c.id, "SLUS-99999");
    EXPECT_EQ(c.players, 4);
    EXPECT_EQ(c.load_address, 0x80010000u);
    EXPECT_EQ(c.entry_pc, 0x8005832Cu);
    EXPECT_EQ(c.text_size, 0x8E000u);
    EXPECT_EQ(c.exe_path.filename(), "SLUS_999.99");
    EXPECT_TRUE(c.discs.empty()) << "the player supplies the disc";
}

TEST(ShippedConfig, TheProgramUsesItAndWantsThisGamesDisc) {
    TempDir dir;
    install_shipped_folder(dir.path());
    const GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", Tamarind::test::native_boot_disc("hello").cue.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: loaded game config " + (dir / "game.toml").string() + " (Ruckus, SLUS-99999)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("Disc verification failed: This disc is TEST-00001. This build needs SLUS-99999.\n"),
              std::string::npos)
        << r.err;
}

// The README's line added at the end of a game.toml whose last table is not
// [recompiler] (as an earlier launcher left it) is not read there: the
// terminal says so, naming the table that reads it.
TEST(ShippedConfig, ALineAddedUnderATableThatDoesNotReadItIsNamed) {
    TempDir dir;
    install_shipped_folder(dir.path());
    Tamarind::test::write_file(dir / "game.toml", read_file(shipped_config()) +
                                                      "\n[controller]\nmultitap_analog = false\n"
                                                      "bios_config = \"bios.toml\"        # add this line\n");
    const GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", Tamarind::test::native_boot_disc("hello").cue.string()});
    EXPECT_NE(r.err.find("tamarind: " + (dir / "game.toml").string() +
                         ": bios_config is under [controller], which does not read it; it is read only in "
                         "[recompiler]: move the line into that table\n"),
              std::string::npos)
        << r.err;
}

TEST(ShippedConfig, TheLaunchersHeaderShowsTheGamesName) {
    std::vector<std::string> env = Tamarind::test::x_display_env();
    if (env.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    install_shipped_folder(dir.path());
    const fs::path dump = dir / "launcher_text.txt";
    env.push_back("DUD_SCRIPT=wait:10;dump:" + dump.string() + ";wait:2;quit");
    const GameRun r = Tamarind::test::run_game_program(dir.path(), {}, env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = read_file(dump);
    // The header: the game's title over the platform's name.
    EXPECT_NE(text.find("Ruckus\nPLAYSTATION"), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(text.find("(null)"), std::string::npos);
}

}  // namespace
