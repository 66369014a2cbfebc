// The start-up's side steps as a player's run meets them: choices an earlier
// version kept as builtin mod features move into settings.toml once, the
// game's options are armed from game_options.toml, and the launcher's disc
// check judges the disc it is given, and the overlay worker's failure
// refuses the start.
#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

const fs::path& forever_disc() { return Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue; }

Tamarind::test::GameRun short_run(const fs::path& dir) {
    return Tamarind::test::run_game_program(dir, {"--headless", "--disc", forever_disc().string(), "--exit-at-frame",
                                                  "5"});
}

TEST(StartPeriphery, LegacyChoicesMigrateOnceAndGameOptionsAreArmed) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write_file(dir / "settings.toml", "# mine\n");
    fs::create_directories(dir / "mods");
    write_file(dir / "mods" / "state.toml",
               "format_version = 2\n[[package]]\nid = \"psx.enhancement.internal-resolution\"\nenabled = true\n"
               "[[feature]]\npackage_id = \"psx.enhancement.internal-resolution\"\nid = \"internal-resolution\"\n"
               "enabled = true\nvalues = { resolution = \"2x\" }\n");
    write_file(dir / "game_options.toml", "[[option]]\nname = \"difficulty\"\naddr = \"0x800A0000\"\nsize = 2\n");

    const Tamarind::test::GameRun first = short_run(dir.path());
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string migrated = read_file(dir / "settings.toml");
    EXPECT_NE(migrated.find("legacy_builtin_settings_migrated = true"), std::string::npos) << migrated;
    EXPECT_NE(migrated.find("internal_resolution = \"2x\""), std::string::npos) << migrated;
    EXPECT_EQ(read_file(dir / "settings.toml.pre-migration"), "# mine\n");
    EXPECT_NE(first.out.find("tamarind: game options persistence armed (1 field(s)) -> "), std::string::npos)
        << first.out;

    // A second start finds the file migrated and leaves it alone.
    write_file(dir / "mods" / "state.toml",
               "format_version = 1\n[[package]]\nid = \"psx.enhancement.enhanced-audio\"\nenabled = true\n");
    const Tamarind::test::GameRun second = short_run(dir.path());
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(read_file(dir / "settings.toml.pre-migration"), "# mine\n");
    EXPECT_EQ(read_file(dir / "settings.toml").find("enhanced"), std::string::npos);
}

// The saved option values are written back only by a run that built the
// machine: a start that ends before (the launcher's disc check here) has no
// guest values to keep and leaves the file as the last game left it.
TEST(StartPeriphery, OptionValuesAreKeptByAStartThatEndsBeforeTheMachine) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write_file(dir / "game_options.toml", "[[option]]\nname = \"difficulty\"\naddr = \"0x800A0000\"\nsize = 2\n");
    fs::create_directories(dir / "cards");
    const fs::path values = dir / "cards" / "game.options";
    write_file(values, "difficulty=2\n");

    const Tamarind::test::GameRun check = Tamarind::test::run_game_program(
        dir.path(), {"--launcher-disc-check", "--memcard-dir", "cards", "--disc", forever_disc().string()});
    EXPECT_NE(check.out.find("tamarind: game options persistence armed (1 field(s)) -> "), std::string::npos)
        << check.out << check.err;
    EXPECT_EQ(read_file(values), "difficulty=2\n");

    // A run of the game writes them back at its exit.
    const Tamarind::test::GameRun run = Tamarind::test::run_game_program(
        dir.path(),
        {"--headless", "--memcard-dir", "cards", "--disc", forever_disc().string(), "--exit-at-frame", "5"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_file(values).rfind("# Persistent game options (issue #5). Written by the runtime on exit.\n"
                                      "format_version=1\ndifficulty=", 0),
              0u)
        << read_file(values) << run.out << run.err;
}

TEST(StartPeriphery, LauncherDiscCheckJudgesTheGivenDisc) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::GameRun good =
        Tamarind::test::run_game_program(dir.path(), {"--launcher-disc-check", "--disc", forever_disc().string()});
    EXPECT_NE(good.out.find("launcher-disc-check expected="), std::string::npos) << good.out << good.err;
    EXPECT_NE(good.out.find(" iso=1 "), std::string::npos) << good.out;

    write_file(dir / "junk.bin", std::string(4096, 'x'));
    const Tamarind::test::GameRun junk = Tamarind::test::run_game_program(
        dir.path(), {"--launcher-disc-check", "--disc", (dir / "junk.bin").string()});
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.out.find(" iso=0 "), std::string::npos) << junk.out;
}

// The disc check holds the disc to the dump the build requires, as the
// launcher window's check does.
TEST(StartPeriphery, LauncherDiscCheckRefusesADiscThatIsNotTheRequiredDump) {
    const struct {
        const char* required;
        const char* verdict;
        int status;
    } cases[] = {{"", " verdict=1 ", 0},
                 {"required_disc_fps = [\"" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" "\"]\n",
                  " verdict=3 ", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.required);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        std::string toml = read_file(dir / "game.toml");
        toml.replace(toml.find("[game]\n"), 7, std::string("[game]\n") + c.required);
        write_file(dir / "game.toml", toml);
        const Tamarind::test::GameRun r =
            Tamarind::test::run_game_program(dir.path(), {"--launcher-disc-check", "--disc", forever_disc().string()});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(c.verdict), std::string::npos) << r.out << r.err;
    }
}

TEST(StartPeriphery, OverlayWorkerRunsBeforeTheLauncherAndItsErrorRefusesTheStart) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(), "[runtime]\noverlay_cache = true\n");
    const Tamarind::test::GameRun ok = short_run(dir.path());
    ASSERT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("tamarind: additive overlay capture store = "), std::string::npos) << ok.out;

    // The toolchain names a bundled compiler that is not there.
    fs::create_directories(dir / "overlay_toolchain");
    write_file(dir / "overlay_toolchain" / "compiler.txt", "bin/cc\n");
    const Tamarind::test::GameRun refused = short_run(dir.path());
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_EQ(Tamarind::test::refusal_json_of(refused.report),
              Tamarind::test::refusal_record("overlay_cache", "Game could not start",
                                             "The cache of compiled game code could not be prepared, so the game "
                                             "cannot start.\n\nbundled overlay compiler is missing: cc"));
    EXPECT_NE(refused.err.find("tamarind: overlay cache init failed: bundled overlay compiler is missing: " +
                               (dir / "overlay_toolchain" / "bin/cc").string() + "\n"),
              std::string::npos)
        << refused.err;
}

// The launch stages the start sequence times itself reach the ring the debug
// server reads: the overlay worker's run, the join that waits for it and
// the mod commit, each a success.
TEST(StartPeriphery, TheStartsTimedStagesAreRecorded) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(), "[runtime]\noverlay_cache = true\n");
    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    Tamarind::test::RunningGame game(dir.path(),
                                     {"--headless", "--disc", forever_disc().string(), "--debug-port",
                                      std::to_string(port)},
                                     {"PSX_DEBUG_SERVER=1"});
    const std::string reply = Tamarind::test::game_debug_request(port, R"({"cmd":"host_launch_timings","id":1})");
    game.stop();
    ASSERT_FALSE(reply.empty()) << game.output();
    const nlohmann::json timings = nlohmann::json::parse(reply);
    std::map<std::string, bool> stages;
    for (const nlohmann::json& e : timings["entries"]) stages[e["stage"].get<std::string>()] = e["ok"].get<bool>();
    for (const char* stage : {"overlay_worker", "overlay_join", "runtime_commit"}) {
        ASSERT_TRUE(stages.count(stage)) << stage << "\n" << reply;
        EXPECT_TRUE(stages[stage]) << stage;
    }
}

// A standalone build finds its disc beside the program and keeps only the
// first card in sight: the second moves into "internal" (verified move).
TEST(StartPeriphery, StandaloneFindsItsGameDataAndTucksAwayTheRuntimeFiles) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(),
                                             "[runtime]\nstandalone = true\ngame_data = \"game/ruckus.cue\"\n");
    fs::create_directories(dir / "game");
    const fs::path cue = forever_disc();
    for (const fs::directory_entry& e : fs::directory_iterator(cue.parent_path())) {
        if (e.path().stem() == cue.stem()) {
            fs::copy_file(e.path(), dir / "game" / e.path().filename());
        }
    }
    write_file(dir / "card2.mcd", std::string(128 * 1024, 'c'));
    const Tamarind::test::GameRun r =
        Tamarind::test::run_game_program(dir.path(), {"--headless", "--exit-at-frame", "5"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The named image is not there: the one image in its folder is taken.
    EXPECT_NE(r.out.find("tamarind: game data: " + (dir / "game" / cue.filename()).string() + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "card2.mcd"));
    EXPECT_EQ(read_file(dir / "internal" / "slot2.dat"), std::string(128 * 1024, 'c'));
}

}  // namespace
