// A named pipe in the place of a file the start reads, in real headless runs
// of the game program: it is refused with what it is, as a damaged file is,
// and never waited on (an ordinary open of a pipe waits for a writer that
// never comes, before any window or word).
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using Tamarind::test::RunningGame;
using Tamarind::test::TempDir;

namespace {

struct PipeCase {
    const char* what;
    std::string file;               // the pipe's place, under the game folder
    std::vector<std::string> args;  // after the disc; "@" stands for the pipe's path
    std::vector<std::string> env;   // "@" as in args
    std::string said;               // what the output says of it ("@" as in args)
};

std::vector<std::string> with_pipe(std::vector<std::string> list, const std::string& pipe) {
    for (std::string& s : list) {
        if (const size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, pipe);
    }
    return list;
}

TEST(NamedPipeStart, EveryFileTheStartReadsIsRefusedAsAPipeAndNeverWaitedOn) {
    const std::string manifest_folder = "mods/installed/psx.test.pipe/1.0.0";
    const PipeCase cases[] = {
        {"the mod selection", "mods/state.toml", {}, {}, "@: is a named pipe, not a file"},
        {"memory card 1", "card1.mcd", {}, {}, "@: is a named pipe, not a file; the card is left out"},
        {"memory card 2", "card2.mcd", {}, {}, "@: is a named pipe, not a file; the card is left out"},
        {"an installed mod's manifest", manifest_folder + "/manifest.toml", {}, {}, "@: is a named pipe, not a file"},
        {"the slot PSX_LOAD_SLOT loads", "zovirarodu/state_80010000_slot01.pst", {}, {"PSX_LOAD_SLOT=1"},
         "@ is a named pipe, not a file"},
        {"the file of --replay", "take.psxrpl", {"--replay", "@"}, {},
         "Replay not played: the file is a named pipe, not a file"},
        {"the file of --input-script", "script.txt", {"--input-script", "@"}, {},
         "cannot open --input-script @: it is a named pipe, not a file"},
        {"the file of --load-state", "state.pst", {"--load-state", "@"}, {},
         "cannot load '@': it is a named pipe, not a file"},
    };
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        const fs::path pipe = dir / c.file;
        fs::create_directories(pipe.parent_path());
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::vector<std::string> args = {"--headless", "--disc", disc, "--exit-at-frame", "5"};
        for (const std::string& a : with_pipe(c.args, pipe.string())) args.push_back(a);
        RunningGame game(dir.path(), args, with_pipe(c.env, pipe.string()));
        // Only a guard against a hang: a start that waits on the pipe never ends.
        ASSERT_TRUE(game.ended_within(120.0)) << "the start waits on the pipe:\n" << game.output();
        game.stop();
        EXPECT_NE(game.output().find(with_pipe({c.said}, pipe.string())[0]), std::string::npos) << game.output();
        // Refused, never replaced or removed (the damaged selection is set
        // aside under another name, as a damaged file is).
        struct stat st {};
        const bool set_aside = c.file == "mods/state.toml";
        EXPECT_EQ(::lstat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode), !set_aside) << pipe;
    }
}

}  // namespace
