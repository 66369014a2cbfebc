// The game program in a run folder it may not write (the player's home and
// the program's folder alike): a start that needs to write nothing writes
// nothing and plays; what it cannot write (the memory cards) it names, on the
// terminal and, in a window, in a dialog. Root may write anywhere, so there
// the program runs as an unprivileged user in a folder root owns.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// Every entry under dir with its bytes ("" for a folder).
std::map<std::string, std::string> listing(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? read_file(e.path()) : std::string();
    }
    return out;
}

// A test game folder with the forever-running test disc inside it, made
// read-only for the program; the folder is writable again when it goes.
class ReadOnlyGame {
public:
    ReadOnlyGame() {
        Tamarind::test::install_test_game_folder(dir_.path());
        const Tamarind::test::NativeBootDisc& disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"});
        fs::copy(disc.cue.parent_path(), dir_ / "disc");
        cue_ = (dir_ / "disc" / disc.cue.filename()).string();
    }
    ~ReadOnlyGame() {
        for (const fs::path& p : locked_) ::chmod(p.c_str(), 0755);
    }
    const fs::path& dir() const { return dir_.path(); }
    const std::string& cue() const { return cue_; }

    // Makes the folder read-only for the program; answers the command that
    // starts it, empty when this machine cannot make it so.
    std::vector<std::string> lock() {
        std::vector<fs::path> folders{dir_.path()};
        for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
            if (e.is_directory()) folders.push_back(e.path());
        }
        if (::geteuid() != 0) {
            for (const fs::path& p : folders) ::chmod(p.c_str(), 0555);
            locked_ = folders;
            return {"env"};
        }
        if (!Tamarind::test::have_tool("setpriv")) return {};
        // Root's folder, open to read for everyone else.
        for (const fs::path& p : folders) ::chmod(p.c_str(), 0755);
        return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }

private:
    TempDir dir_;
    std::string cue_;
    std::vector<fs::path> locked_;
};

TEST(ReadOnlyFolder, AStartThatChangesNothingWritesNothingAndPlays) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
    };
    const Case cases[] = {
        {"a first start", {}},
        {"a selection file naming a mod this build lacks",
         {{"mods/state.toml", "format_version = 2\n\n[[package]]\nid = \"psx.not-installed\"\n"}}},
        {"a selection file with a mod switched off",
         {{"mods/state.toml", "format_version = 2\n\n[[package]]\nid = \"psx.fast-loading\"\n\n[[feature]]\n"
                              "package_id = \"psx.fast-loading\"\nid = \"fast-loading\"\nenabled = false\n"}}},
        {"a player's settings file", {{"settings.toml", "[video]\nrenderer = \"software\"\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadOnlyGame game;
        for (const auto& [name, text] : c.files) {
            fs::create_directories((game.dir() / name).parent_path());
            write_file(game.dir() / name, text);
        }
        const std::vector<std::string> wrapper = game.lock();
        if (wrapper.empty()) GTEST_SKIP() << "setpriv is missing: root cannot be kept from writing";
        const auto before = listing(game.dir());
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            game.dir(), {"--headless", "--disc", game.cue(), "--exit-at-frame", "1"}, {}, wrapper);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("hello from the guest"), std::string::npos) << "the game ran:\n" << r.out << r.err;
        EXPECT_EQ(r.err.find("cannot launch with selected mods"), std::string::npos) << r.err;
        EXPECT_EQ(listing(game.dir()), before) << "the start wrote into the folder:\n" << r.err;
        // What it could not write it names.
        const std::string card = (game.dir() / "card1.mcd").string();
        EXPECT_NE(r.err.find("Memory Card Warning: " + card + ": a new card file could not be written; the card is "
                             "left out"),
                  std::string::npos)
            << r.err;
    }
}

TEST(ReadOnlyFolder, TheCardsItCannotWriteAreNamedOnScreen) {
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
    Tamarind::test::PrivateXScreen screen(1024, 768);
    ASSERT_EQ(screen.error(), "");
    ReadOnlyGame game;
    const std::vector<std::string> wrapper = game.lock();
    if (wrapper.empty()) GTEST_SKIP() << "setpriv is missing: root cannot be kept from writing";
    // A player's start: no capture option, which would hide every window.
    Tamarind::test::RunningGame run(game.dir(), {"--no-launcher", "--disc", game.cue()},
                                    {"SDL_VIDEODRIVER=x11", "LC_ALL=C", screen.display_env()}, wrapper);
    const std::string dialog = screen.find_window("Memory Card Warning");
    ASSERT_FALSE(dialog.empty()) << "nothing on screen:\n" << run.output();
    ASSERT_TRUE(screen.type(dialog, "Return"));
    // After OK the game plays without its cards.
    EXPECT_FALSE(screen.find_window("Ruckus Zovirarodu").empty()) << run.output();
    EXPECT_NE(run.output().find("card1.mcd: a new card file could not be written; the card is left out"),
              std::string::npos)
        << run.output();
}

}  // namespace
