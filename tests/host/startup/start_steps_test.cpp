// The start steps between the checks and the guest, seen in a real headless
// run of the game program on the native-boot test disc: the player's
// settings at start (a Vulkan request, a broken settings file set aside),
// the renderer choice, the video start-up options read from the environment,
// the disc speed of game.toml, and a match's preconditions.
#include "host/startup/guest_start.h"
#include "support/game_process.h"
#include "support/hostile_toml.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

Tamarind::test::GameRun run_one_frame(const fs::path& dir, const std::vector<std::string>& env = {},
                                      const std::vector<std::string>& more_args = {}) {
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    std::vector<std::string> args = {"--headless", "--disc", disc, "--exit-at-frame", "1"};
    args.insert(args.end(), more_args.begin(), more_args.end());
    return Tamarind::test::run_game_program(dir, args, env);
}

bool has_line(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(StartSteps, SettingsRendererVideoOptionsAndDiscSpeedReachTheMachine) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(), "[runtime]\ndisc_speed = \"2x\"\n");
    write_file(dir / "settings.toml", "[video]\nrenderer = \"vulkan\"\n");
    const Tamarind::test::GameRun r = run_one_frame(dir.path(), {"PSX_INTERNAL_RESOLUTION=1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "tamarind: settings requested Vulkan, but this game does not offer Vulkan in the "
                                "launcher; using OpenGL."))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "tamarind: renderer backend requested: software (headless)")) << r.out;
    EXPECT_TRUE(has_line(r.out, "tamarind: PSX_INTERNAL_RESOLUTION=1 not understood (native, 720p, 1080p, 1440p, "
                                "4k, 5k, 8k, display, or lines)"))
        << r.out;
    EXPECT_NE(r.out.find("tamarind: disc speed divisor=2 (applied post-BIOS, instant budget "), std::string::npos)
        << r.out;
}

// A broken settings file, also one shaped to crash the TOML library, is set
// aside under a name of its own, the earlier broken copies kept, and the run
// goes on with defaults.
// game.toml's [video] fov_scale is read at start; an unusable value is named
// on one line and the run goes on with the console's own projection.
TEST(StartSteps, AnUnusableFovScaleIsNamedAndTheRunGoesOn) {
    const struct {
        const char* tail;
        const char* reason;
    } cases[] = {
        {"[video]\nfov_scale = 9\n", "must be > 0 and <= 8"},
        {"[video]\nfov_scale = \"1.5\"\n", "must be a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path(), c.tail);
        const Tamarind::test::GameRun r = run_one_frame(dir.path());
        EXPECT_TRUE(has_line(r.err, std::string("tamarind: [video] fov_scale ignored (") + c.reason +
                                        "); using 1.0 (faithful)"))
            << r.err.substr(0, 2000);
        EXPECT_TRUE(has_line(r.out, "tamarind: renderer backend requested: software (headless)")) << r.out;
    }
}

TEST(StartSteps, ABrokenSettingsFileIsSetAsideAndTheRunGoesOn) {
    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> cases = {{"a syntax error", "[video\nrenderer = = \"opengl\"\n"}};
    for (const auto& h : Tamarind::test::hostile_toml_files()) cases.push_back({h.what, h.text});
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write_file(dir / "settings.toml.bad", "an older broken file\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        write_file(dir / "settings.toml", cases[i].text);
        const Tamarind::test::GameRun r = run_one_frame(dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err.substr(0, 2000);
        const fs::path bad = dir / ("settings.toml.bad." + std::to_string(i + 2));
        EXPECT_EQ(read_file(bad), cases[i].text);
        EXPECT_EQ(read_file(dir / "settings.toml.bad"), "an older broken file\n") << "the first copy kept";
        // The warning names the line the reader stopped at.
        const std::string head =
            "Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it were ignored this "
            "run (renderer, BIOS/disc paths, everything).\n\nThe error is on line ";
        const std::string tail =
            "\n\nThe broken file was preserved as:\n" + bad.string() +
            "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a fresh "
            "settings.toml will be written).";
        const size_t at = r.err.find(head);
        ASSERT_NE(at, std::string::npos) << r.err.substr(0, 2000);
        const size_t end = r.err.find(tail, at);
        EXPECT_NE(end, std::string::npos) << r.err.substr(0, 2000);
        if (i == 0) {
            EXPECT_EQ(r.err.substr(at + head.size(), end - at - head.size()), "1:\n[video") << r.err;
        }
        EXPECT_EQ(r.err.find("legacy player settings"), std::string::npos) << "nothing else was lost:\n" << r.err;
        EXPECT_TRUE(has_line(r.out, "tamarind: renderer backend requested: software (headless)")) << r.out;
    }
}

// A value of the wrong kind or out of its range in settings.toml is passed
// over, each one named; the rest of the file is used, and a key that takes
// two kinds (fullscreen: true or a mode number) takes either.
TEST(StartSteps, SettingsValuesThatAreIgnoredAreNamed) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write_file(dir / "settings.toml", "settings_format = 2\n[video]\nrenderer = \"metal\"\nwindow_width = \"wide\"\n"
                                      "fullscreen = false\nfov_scale = \"x\"\nvsync = 1\n"
                                      "[audio]\nvolume = \"loud\"\n[controller]\np1_deadzone = 99999\n"
                                      "multitap = \"yes\"\n");
    const Tamarind::test::GameRun r = Tamarind::test::run_one_frame(dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const char* named[] = {
        "[video] renderer = \"metal\" is not software, opengl or vulkan",
        "[video] window_width is not a whole number",
        "[video] fov_scale is not a number",
        "[video] vsync is not a text in quotes",
        "[audio] volume is not a whole number",
        "[controller] p1_deadzone = 99999 is out of range (0 to 32767)",
        "[controller] multitap is not true or false",
    };
    for (const char* n : named) {
        EXPECT_NE(r.err.find(std::string("tamarind: settings.toml: ") + n + "; the line is ignored\n"), std::string::npos)
            << n << "\n" << r.err;
    }
    EXPECT_EQ(r.err.find("fullscreen"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Settings file ignored"), std::string::npos) << r.err;
}

// A folder or a named pipe in the place of settings.toml is named for what
// it is (no syntax error, and no blocking read), and left where it is; the
// run goes on with the defaults.
TEST(StartSteps, ASettingsFileThatIsNoFileIsNamedForWhatItIs) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        const char* said;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "is a folder, not a file"},
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is a named pipe, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        c.make(dir / "settings.toml");
        const Tamarind::test::GameRun r = Tamarind::test::run_one_frame(dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.err.find(std::string("Settings file ignored: settings.toml ") + c.said +
                             ", so no setting was read from it this run (renderer, BIOS/disc paths, everything).\n\n"
                             "It was left where it is:\n" + (dir / "settings.toml").string()),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("syntax error"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "settings.toml.bad"))) << "nothing was moved";
    }
}

// Temporary files that writes of a killed run left beside settings.toml, the
// mod selection file, the memory cards and in the screenshots folder are cleared at start by their own name pattern when no
// live process owns them, and so is a mod install's staging folder; look-
// alikes and another running program's temporaries stay.
TEST(StartSteps, LitterOfInterruptedWritesIsClearedAtStart) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    unsigned long max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    const std::string dead = std::to_string(max + 1), live = std::to_string(::getpid());
    const fs::path cards = dir.path();  // the program's folder holds its cards
    const std::vector<fs::path> stale = {
        dir / ("settings.toml.tmp." + dead + ".3"),
        cards / ("card1.mcd.tmp." + dead + ".1"),
        cards / ("card1.mcd.tmp." + dead + ".2"),
        cards / ("card2.mcd.tmp." + dead + ".9"),
        dir / "mods" / ("state.toml.tmp." + dead + ".5"),
        dir / "screenshots" / ("shot.png.tmp." + dead + ".4"),
    };
    const std::vector<fs::path> kept = {
        dir / ("settings.toml.tmp." + live + ".3"),
        dir / "settings.toml.tmp.notes",
        dir / "mods" / ("state.toml.tmp." + live + ".5"),
        cards / ("card1.mcd.tmp." + dead),
        cards / "card1.mcd.bak",
        dir / "screenshots" / ("shot.png.tmp." + live + ".4"),
    };
    fs::create_directories(dir / "mods");
    fs::create_directories(dir / "screenshots");
    for (const fs::path& p : stale) write_file(p, "torn");
    for (const fs::path& p : kept) write_file(p, "keep");
    const fs::path staging = dir / "mods" / ".staging" / "install-123456";
    fs::create_directories(staging);
    write_file(staging / "manifest.toml", "half");

    const Tamarind::test::GameRun r = run_one_frame(dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_EQ(read_file(p), "keep") << p;
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(fs::is_directory(dir / "mods" / ".staging"));
    for (const char* file : {"settings.toml", "mods/state.toml"}) {
        EXPECT_NE(r.err.find("tamarind: removed 1 temporary file(s) an interrupted write of " + (dir / file).string() +
                             " left\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_NE(r.err.find("tamarind: removed 1 temporary file(s) interrupted screenshots left\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tamarind: removed the staging folder of an interrupted mod install: " + staging.string()),
              std::string::npos)
        << r.err;
}

}  // namespace

namespace {

// A match is refused before the guest runs when its disc fails the game's
// online expectations, no address to listen on is given or the title has no
// qualified host profiles.
TEST(StartSteps, MatchPreconditionsRefuseWithTheirRecords) {
    struct Case {
        const char* what;
        std::string game_toml_tail;
        std::vector<std::string> env;
        std::string refusal;
        std::string log;
        std::vector<std::string> args = {};
    };
    const std::string reason = "Disc has 1 track(s); netplay requires 3 (use the supported multi-track .cue dump).";
    const std::vector<Case> cases = {
        {"a disc without the tracks the game needs", "[netplay]\nrequired_tracks = 3\n",
         {"PSX_NETPLAY=1", "PSX_NET_BIND=127.0.0.1:7000"},
         Tamarind::test::refusal_record(
             "netplay_disc", "Disc not valid for online play",
             "This disc image cannot be used for online play, so the match cannot start.\n\n" + reason),
         "tamarind: netplay refused \xE2\x80\x94 disc mount not valid for online (" + reason + ")"},
        {"no bind address", "", {"PSX_NETPLAY=1"},
         Tamarind::test::refusal_record("netplay_address", "Match could not start",
                                        "No address to listen on was given for this match, so it cannot start."),
         "tamarind: netplay refused \xE2\x80\x94 empty bind (bind='' peer='' session=1)", {"--net-bind", ""}},
        // The session switch is read at start as C reads an unsigned
        // number: a minus sign negates it within 32 bits.
        {"no bind address, a session number with a minus sign", "", {"PSX_NETPLAY=1", "PSX_NET_SESSION_ID=-5"},
         Tamarind::test::refusal_record("netplay_address", "Match could not start",
                                        "No address to listen on was given for this match, so it cannot start."),
         "tamarind: netplay refused \xE2\x80\x94 empty bind (bind='' peer='' session=4294967291)", {"--net-bind", ""}},
        {"a title without a host profile catalog", "", {"PSX_NETPLAY=yes"},
         Tamarind::test::refusal_record("netplay_host_profile", "Match could not start",
                                        "This title has no qualified host simulation catalog."),
         "tamarind: netplay refused: This title has no qualified host simulation catalog."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path(), c.game_toml_tail);
        const Tamarind::test::GameRun r = run_one_frame(dir.path(), c.env, c.args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.log + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(Tamarind::test::refusal_json_of(r.report), c.refusal);
        EXPECT_EQ(r.out.find("tamarind runtime: executing from PC="), std::string::npos) << "no guest ran";
    }
}

TEST(NetplaySlots, LocalSlotAndSlotCountRules) {
    const int none[5] = {0, 0, 0, 0, 0}, p1[5] = {1, 0, 1, 0, 0}, p3[5] = {0, 0, 1, 0, 0}, p34[5] = {0, 0, 1, 1, 0};
    EXPECT_EQ(netplay_local_slot(2, 0, p1), 2) << "a chosen slot stays";
    EXPECT_EQ(netplay_local_slot(5, 3, p1), 0) << "player 1 has a device";
    EXPECT_EQ(netplay_local_slot(5, 3, p34), 3) << "the hint's player has a device";
    EXPECT_EQ(netplay_local_slot(5, 1, p3), 2) << "the only player with a device";
    EXPECT_EQ(netplay_local_slot(5, 1, p34), 0) << "two others: slot 0";
    EXPECT_EQ(netplay_local_slot(9, -1, none), 0);
    EXPECT_EQ(netplay_slot_count(1, 1), 2);
    EXPECT_EQ(netplay_slot_count(0, 4), 4);
    EXPECT_EQ(netplay_slot_count(1, 8), 5);
    EXPECT_EQ(netplay_slot_count(3, 1), 3);
    EXPECT_EQ(netplay_slot_count(9, 1), 5);
}

// The game's colour overrides beside the program are read at start even when
// no launcher opens: the in-game menu draws with them, and so does the notice
// of a start refused for a broken game.toml. Each bad line is reported once,
// so the two skips below show the file was read exactly once.
TEST(StartSteps, TheGamesThemeFileIsReadAtStartWithoutTheLauncher) {
    for (const bool broken_config : {false, true}) {
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        if (broken_config) write_file(dir / "game.toml", read_file(dir / "game.toml") + "\n[game\n");
        fs::create_directories(dir / "assets");
        write_file(dir / "assets" / "theme_game.ini", "[colors]\naccent = #FF8800\nAccent = #00FF00\ntext = #12345\n");
        const Tamarind::test::GameRun r = run_one_frame(dir.path());
        EXPECT_EQ(r.status != 0, broken_config) << r.out << r.err;
        for (const char* line : {"Accent = #00FF00", "text = #12345"}) {
            const std::string said = std::string("vazevo-ze: theme_game.ini: skipped \"") + line + "\"\n";
            const size_t at = r.err.find(said);
            EXPECT_NE(at, std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
        }
    }
}

}  // namespace

// The disc's region sets the console's power-on video standard before the
// guest starts: a PAL boot serial gives PAL pacing, an NTSC one keeps NTSC.
TEST(StartSteps, TheDiscsRegionSetsThePowerOnVideoStandard) {
    const struct {
        const char* boot;
        const char* region_line;
        bool pal;
    } cases[] = {
        {"SLES_000.01", "tamarind: disc region PAL (serial SLES-00001)", true},
        {"SLUS_000.01", "tamarind: disc region NTSC-U (serial SLUS-00001)", false},
    };
    const Tamarind::test::NativeBootDisc& hello = Tamarind::test::native_boot_disc("hello", {"FOREVER"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boot);
        TempDir dir, disc_dir;
        Tamarind::test::install_test_game_folder(dir.path());
        const std::string cnf = Tamarind::test::system_cnf(c.boot);
        const fs::path cue = Tamarind::test::make_boot_disc(
            disc_dir.path(), {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())}, {c.boot, hello.exe}});
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            dir.path(), {"--headless", "--disc", cue.string(), "--exit-at-frame", "1"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has_line(r.out, c.region_line)) << r.out;
        EXPECT_EQ(has_line(r.out, "tamarind: guest video standard PAL: pacing 50.00 Hz"), c.pal) << r.out;
    }
}

// Programs of one set share the memory cards: while another program of the
// set holds the folder's lock the start is refused, with the warning the
// player sees; a single-program game takes no lock and starts.
TEST(StartSteps, AnotherProgramOfTheSetHoldingTheCardsRefusesTheStart) {
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    for (const bool program_set : {true, false}) {
        SCOPED_TRACE(program_set ? "program set" : "single program");
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        if (program_set) {
            std::string toml = read_file(dir / "game.toml");
            toml.insert(toml.find("\n[recompiler]"),
                        "\ndiscs = [\"" + disc + "\", \"" + disc + "\"]\nprogram_discs = [1, 2]\n");
            write_file(dir / "game.toml", toml);
        }
        const fs::path cards = dir / "cards";
        fs::create_directories(cards);
        // The other program: a lock on the folder's lock file, as a running
        // program of the set holds it.
        const int held = ::open((cards / ".program-set.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            dir.path(), {"--headless", "--disc", disc, "--memcard-dir", cards.string(), "--exit-at-frame", "1"});
        ::close(held);
        if (program_set) {
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("Already running: Another program of this game is running from this folder. They "
                                 "share the same memory cards, so only one can run at a time."),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("tamarind: start refused (already_running)"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.err.find("already_running"), std::string::npos) << r.err;
        }
    }
}

// The retired precision switches: switched off in any letter case they are
// let through; any other value ends the start with the warning, status 1.
TEST(StartSteps, ARetiredPrecisionSwitchThatIsOnEndsTheStart) {
    const struct {
        const char* env;
        const char* named;  // null: the start goes on
    } cases[] = {
        {"PSX_PGXP_DATAFLOW=Off", nullptr},
        {"PSX_NATIVE_PRECISION_SLICES=FALSE", nullptr},
        {"PSX_PGXP_OPERATIONS=", nullptr},
        {"PSX_PGXP_DATAFLOW=1", "PSX_PGXP_DATAFLOW"},
        {"PSX_PGXP_OPERATIONS=falsey", "PSX_PGXP_OPERATIONS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        const Tamarind::test::GameRun r = run_one_frame(dir.path(), {c.env});
        if (!c.named) {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.err.find("Deprecated PGXP method"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("Deprecated PGXP method: " + std::string(c.named) +
                             " is DEPRECATED and disabled. Use PSX_PGXP_DEMAND_REGIONS only with regenerated, "
                             "qualified ENHANCED sources, or leave the deprecated options OFF for full precision "
                             "tracking and REFERENCE builds."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("hello from the guest"), std::string::npos) << r.out;
    }
}
